// A table whose text shows as East Asian characters and emoji, two cells
// each: through the grid (columns cut, scrolled, a cut field scrolled inside
// itself), the double view, the form view and changes of the screen's size,
// no cell is ever written outside its column or its frame. Every cell of
// the screen is checked whenever a field is read.
//
// The table's text is decoded by a code page made for the test in which
// every byte from A0h on is a CJK ideograph and every byte 80h..9Fh an
// emoji: a column then holds twice as many cells of text as it is wide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "browse/browse_test_util.h"
#include "util/unicode.h"

namespace virno {
namespace {

std::string WideDecoder(std::string_view bytes) {
  std::string out;
  for (const char b : bytes) {
    const auto u = static_cast<std::uint8_t>(b);
    const char32_t c = u == 0      ? U' '
                       : u >= 0xA0 ? 0x4E00 + u
                       : u >= 0x80 ? 0x1F600 + (u - 0x80)
                                   : u;
    AppendUtf8(c, &out);
  }
  return out;
}

struct Column {
  std::string name;
  char type;
  int width;
};

const std::vector<Column> kColumns =
    {
        {"A", 'C', 10},     {"B", 'C', 5},     {"\xB5\xB6", 'C', 3},
        {"N", 'N', 6},      {"LONG", 'C', 30}, {"MORE", 'C', 12},
        {"LAST", 'C', 120},  // wider than the window: shown cut, it scrolls
};

// The bytes of field n of record r (1-based), blank-padded to its width.
std::string Value(int r, std::size_t n) {
  const Column& c = kColumns[n];
  std::string v;
  switch (n) {
    case 0:  // ten ideographs, or fewer with ASCII among them
      for (int i = 0; i < c.width; ++i) {
        v += (i + r) % 4 == 0 ? 'a'
                              : static_cast<char>(0xA0 + (r * 7 + i) % 0x5F);
      }
      break;
    case 1:
      v = r % 2 ? "x\x81y\x82z" : "\x83\x84\x85\x86\x87";
      break;
    case 2:
      v = r % 3 ? "\xC0\xC1\xC2" : "ab\xC3";
      break;
    case 3:  // a number, right-aligned
      v = std::to_string(r * 3 % 1000) + ".5";
      v.insert(0, static_cast<std::size_t>(c.width) - v.size(), ' ');
      break;
    default:
      for (int i = 0; i < c.width; ++i) {
        v += (i + r + static_cast<int>(n)) % 5 == 0
                 ? ' '
                 : static_cast<char>(i % 3 ? 0xB0 + i % 40 : 0x80 + i % 30);
      }
      break;
  }
  v.resize(static_cast<std::size_t>(c.width), ' ');
  return v;
}

constexpr int kRecords = 60;

testdata::TableSpec WideTable() {
  testdata::TableSpec t;
  for (const Column& c : kColumns) {
    t.fields.push_back({c.name, c.type, c.width, c.type == 'N' ? 1 : 0});
  }
  for (int r = 1; r <= kRecords; ++r) {
    testdata::RecordSpec rec;
    for (std::size_t n = 0; n < kColumns.size(); ++n) {
      rec.values.push_back(Value(r, n));
    }
    t.records.push_back(rec);
  }
  return t;
}

std::string CellText(int row, int col) {
  const Cell* cell = VideoCell(row, col);
  if (cell == nullptr) {
    return "?";
  }
  if (cell->flags & kCellPadding) {
    return "|";
  }
  return Utf8Of(cell->ch);
}

struct Checks {
  int grid = 0;  // screens checked in the grid
  int form = 0;  // in the form view
  bool failed = false;
};
Checks g_checks;

void Fail(const std::string& what, int row, int col) {
  if (!g_checks.failed) {
    g_checks.failed = true;
    ADD_FAILURE() << what << " at row " << row << ", column " << col
                  << " on a screen of " << ScreenWidth() << " x "
                  << ScreenHeight() << ":\n"
                  << ScreenText();
  }
}

// Every row of the screen: no half of a wide character, no control.
void CheckCellsInOrder() {
  for (int r = 0; r < ScreenHeight(); ++r) {
    for (int c = 0; c < ScreenWidth(); ++c) {
      const Cell& cell = *VideoCell(r, c);
      const bool next_pad =
          c + 1 < ScreenWidth() && (VideoCell(r, c + 1)->flags & kCellPadding);
      if (((cell.flags & kCellWide) != 0) != next_pad ||
          ((cell.flags & kCellPadding) &&
           (c == 0 || !(VideoCell(r, c - 1)->flags & kCellWide)))) {
        Fail("half a wide character", r, c);
      }
      if (!(cell.flags & kCellPadding) && ShownChar(cell.ch) != cell.ch) {
        Fail("a control character", r, c);
      }
    }
  }
}

// The grid as it must be: each record row is its deletion mark and, in each
// shown column, the column's text fitted to its cells, blanks between, and
// after a cut column "→" when its text goes on past its cells; the current
// row (being read) holds in each column only characters of its field's text
// (or the mark); the frame stands on both sides.
void CheckGrid() {
  const GridState& s = g_browse.grid;
  ++g_checks.grid;
  for (int r = s.Top; r <= s.Bottom; ++r) {
    if (CellText(r, s.Left - 1) != "║" || CellText(r, s.Right + 1) != "║") {
      Fail("the frame", r, s.Left - 1);
    }
    const int k = r - s.Top;
    const std::int32_t rec =
        k >= 1 ? s.RowRecords[static_cast<std::size_t>(k)] : 0;
    if (k < 1 || rec == 0) {
      continue;
    }
    std::vector<std::string> want(static_cast<std::size_t>(ScreenWidth()), " ");
    std::vector<std::string> field_chars(want.size());  // current row
    for (int n = s.LeftCol; n <= s.LastCol; ++n) {
      const auto slot = static_cast<std::size_t>(n - s.LeftCol);
      const int shown = s.ShownWidths[slot];
      const int x = s.ColX[static_cast<std::size_t>(n)];
      const std::string text =
          WideDecoder(Value(rec, static_cast<std::size_t>(n - 1)));
      const std::u32string fitted = DecodeUtf8Text(FitToCells(text, shown));
      int at = x;
      for (const char32_t c : fitted) {
        want[static_cast<std::size_t>(at)] = Utf8Of(c);
        if (CharWidth(c) == 2) {
          want[static_cast<std::size_t>(at + 1)].assign(1, '|');
        }
        at += CharWidth(c);
      }
      for (int cell = x; cell < x + shown; ++cell) {
        field_chars[static_cast<std::size_t>(cell)] = text;
      }
      // A cut column: the cell after it marks a value that goes on.
      if (shown < kColumns[static_cast<std::size_t>(n - 1)].width) {
        const auto mark = static_cast<std::size_t>(x + shown);
        std::string_view trimmed = text;
        while (trimmed.ends_with(' ')) trimmed.remove_suffix(1);
        want[mark] = TextCells(trimmed) > shown ? "→" : " ";
        field_chars[mark] = "→";
      }
    }
    for (int c = s.Left + 2; c <= s.Right; ++c) {
      const std::string got = CellText(r, c);
      const auto u = static_cast<std::size_t>(c);
      if (r == s.CurRow) {
        // The field being read may scroll: its cells hold characters of its
        // own text, or blanks; nothing between the columns.
        const bool ok = got == " " || got == "|" ||
                        (!field_chars[u].empty() &&
                         field_chars[u].find(got) != std::string::npos);
        if (!ok) {
          Fail("a character outside its column in the current row", r, c);
        }
      } else if (got != want[u]) {
        std::string what = "a cell of the grid (want ";
        what.append(want[u]).append(", got ").append(got).append(")");
        Fail(what, r, c);
      }
    }
  }
  CheckCellsInOrder();
}

// The form: its frame on both sides of every row, and nothing between the
// end of the values' columns and the frame.
void CheckForm() {
  ++g_checks.form;
  const int right = ScreenWidth() - 1;
  const int last = FormAreaBottom();
  for (int r = 1; r <= last; ++r) {
    if (CellText(r, 0) != "║" || CellText(r, right) != "║") {
      Fail("the form's frame", r, 0);
    }
    for (int c = 14 + FormEditWidth(); c < right; ++c) {
      if (CellText(r, c) != " ") {
        Fail("a value beyond its columns", r, c);
      }
    }
  }
  CheckCellsInOrder();
}

void CheckScreen(const EditView& /*view*/) {
  if (g_crt.last_event.word == kWordResize) {
    return;  // the read ends so that the screen can be drawn at its size
  }
  if (g_browse.grid.running && g_entry.BrowseStyle) {
    CheckGrid();
  } else if (g_app.in_form && g_browse.RedrawHook == nullptr) {
    CheckForm();
  } else {
    CheckCellsInOrder();
  }
}

TEST(WideText, NoCellIsWrittenOutsideItsColumnOrFrame) {
  std::string tabs;
  for (int i = 0; i < 8; ++i) {
    tabs += "Tab ";
  }
  const std::string keys =
      "Down Down Down " + tabs +
      "C-End Enter Right Right Right Right Right Esc C-Home Tab S-Tab "
      "C-End C-Home PgDn Down Resize:132x43 Tab Tab Down Resize:80x24 "
      "Resize:100x30 " +
      tabs +
      "C-Home S-F6 Down Down Tab Tab S-F6 F6 Down Down PgDn PgUp F8 F8 "
      "Resize:132x43 Down Resize:80x25 F6 Resize:240x67 Down Tab Tab Tab "
      "Esc";
  test::TableFolder folder;
  test::StartBrowse(keys);
  AppReset();
  folder.Open("WIDE.DBF", WideTable());
  g_table.display_decoder = WideDecoder;
  g_entry.BrowseStyle = true;
  g_entry.edit_observer = CheckScreen;
  g_checks = Checks{};
  BrowseLayout layout;
  EXPECT_TRUE(RunBrowseLoop(layout));
  g_entry.edit_observer = nullptr;
  g_table.display_decoder = nullptr;
  EXPECT_GT(g_checks.grid, 30);
  EXPECT_GT(g_checks.form, 5);
}

}  // namespace
}  // namespace virno
