// Random key sequences against random fields: after every key the field's
// cells must show exactly Text from Offset on (checked by the read harness),
// the hardware cursor must stand on the cursor's cell, and no cell outside
// the field may change while it is edited.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "entry/entry.h"
#include "platform/platform.h"
#include "read_harness.h"

namespace virno {
namespace {

using entry_test::FieldSpec;
using entry_test::FieldValue;

// Shared between calls of CheckViewAndOutside and reset each round; failed stops the comparison
// after the first change is reported.
struct OutsideCheck {
  const EntryField* field = nullptr;  // field of the last check
  std::vector<Cell> screen;           // the screen then
  bool failed = false;
};

OutsideCheck g_outside;

// Field cells run row by row from (x0, y0), width to a row: with width 5, cell 7 is at x0 + 2, y0
// + 1.
bool IsFieldCell(const EditView& v, int col, int row) {
  for (int c = 0; c < v.cells; ++c) {
    if (v.x0 + c % v.width == col && v.y0 + c / v.width == row) {
      return true;
    }
  }
  return false;
}

// The screen check of the harness, and between two keys of one edit no
// change outside the field's cells.
void CheckViewAndOutside(const EditView& v) {
  entry_test::CheckEditView(v);
  const std::vector<Cell>& cells = g_machine.cells;
  // Screens are compared only between two calls for the same field; a new field just takes a new
  // copy below.
  if (v.field == g_outside.field && !g_outside.failed) {
    const int cols = ScreenWidth();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      // Cells are stored row by row, so index i is 1-based column i % cols + 1 and row i / cols +
      // 1.
      const int col = static_cast<int>(i) % cols + 1;
      const int row = static_cast<int>(i) / cols + 1;
      if (!(cells[i] == g_outside.screen[i]) && !IsFieldCell(v, col, row)) {
        g_outside.failed = true;
        ADD_FAILURE() << "cell (" << col << "," << row
                      << ") outside the field changed";
        break;
      }
    }
  }
  g_outside.field = v.field;
  g_outside.screen = cells;
}

class Random {
 public:
  // A fixed seed gives the same rounds on every run, so a failing round can be found again.
  explicit Random(unsigned seed) : rng_(seed) {}
  int Below(int n) {
    // Uniform over 0..n-1; n must be at least 1.
    return std::uniform_int_distribution<int>(0, n - 1)(rng_);
  }
  bool OneIn(int n) { return Below(n) == 0; }
  // Repeated characters weigh the choice: in "####99,." a '#' comes half the time.
  char Pick(std::string_view s) {
    return s[static_cast<std::size_t>(Below(static_cast<int>(s.size())))];
  }

 private:
  std::mt19937 rng_;
};

std::string RandomTemplate(Random& r, std::string_view chars, int max_len) {
  std::string t;
  // The template has 1..max_len characters.
  const int n = 1 + r.Below(max_len);
  for (int i = 0; i < n; ++i) {
    t += r.Pick(chars);
  }
  return t;
}

FieldSpec RandomField(Random& r) {
  FieldSpec f;
  // 0-based row 0..24 and column 0..79.
  f.row = r.Below(25);
  f.col = r.Below(80);
  f.read_only = r.OneIn(5);
  // One in ten is a date, one in ten is logical, two in ten are numbers and the rest are text.
  switch (r.Below(10)) {
    case 0:
      f.kind = kKindDate;
      f.text = r.OneIn(2) ? "12/31/1999" : "";
      break;
    case 1:
      f.kind = kKindLogical;
      f.logical = static_cast<std::uint8_t>(r.Below(2));
      break;
    case 2:
    case 3: {
      f.kind = kKindNumber;
      f.picture = RandomTemplate(r, "####99,.", 9);
      if (r.OneIn(4)) {
        f.picture = "@Z" + f.picture;
      }
      // (0..20000 - 10000) / 100 gives -100.00 to 100.00 in hundredths.
      f.number = (r.Below(20001) - 10000) / 100.0;
      break;
    }
    default: {
      f.kind = kKindText;
      f.picture = r.OneIn(3) ? RandomTemplate(r, "XXXX!#9AYL-/. ", 30) : "";
      f.width = f.picture.empty() ? 1 + r.Below(40)
                                  : static_cast<int>(f.picture.size());
      if (r.OneIn(2)) {
        // About half the text fields get fewer cells than characters, so they scroll.
        f.display_width = 1 + r.Below(f.width);
      }
      const std::string letters = "ab cd1-.Z";
      // Up to width characters; "字" counts as one of them.
      for (int i = r.Below(f.width + 1); i > 0; --i) {
        if (r.OneIn(8)) {
          f.text += "字";  // a wide character
        } else {
          f.text += r.Pick(letters);
        }
      }
      break;
    }
  }
  return f;
}

std::string RandomKeys(Random& r, int count) {
  static const char* const kMoves[] = {
      "Left",   "Right",   "Home", "End", "Bksp",  "Del",       "Ins",
      "C-Left", "C-Right", "C-T",  "C-Y", "C-U",   "C-A",       "C-F",
      "C-S",    "C-D",     "C-G",  "C-V", "Enter", "Home Home",
  };
  static const char* const kLeaving[] = {"Tab", "S-Tab", "Up", "Down",
                                         "Esc", "A-D",   "A-T"};
  std::string keys;
  for (int i = 0; i < count; ++i) {
    // 50 in 100 type an ASCII character, 3 a wider one, 44 are moves or edits, and 3 leave the
    // field.
    const int what = r.Below(100);
    if (what < 50) {
      keys += "\"";
      keys += r.Pick("abcXYZ0123456789.- ,tfyn");
      keys += "\" ";
    } else if (what < 53) {
      static const char* const kWider[] = {"\"Ü\" ", "\"é\" ", "\"漢\" ",
                                           "\"😀\" ", "\"e\u0301\" "};
      keys += kWider[r.Below(std::size(kWider))];
    } else if (what < 97) {
      keys += kMoves[r.Below(std::size(kMoves))];
      keys += ' ';
    } else {
      keys += kLeaving[r.Below(std::size(kLeaving))];
      keys += ' ';
    }
  }
  return keys + "Esc Esc";  // ends any read of these fields
}

TEST(EditorProperties, CellsShowTextAfterEveryKey) {
  Random r(20240601);
  int checked = 0;
  for (int round = 0; round < 2000; ++round) {
    const std::vector<FieldSpec> specs = [&] {
      std::vector<FieldSpec> s;
      // The fixed field ahead of the random one gives a second field, which CutFieldNumber 2 can
      // name.
      if (r.OneIn(5)) {  // a grid row whose last field may be cut
        s.push_back(FieldSpec{
            .kind = kKindText, .row = 3, .col = 0, .text = "ab", .width = 4});
      }
      s.push_back(RandomField(r));
      return s;
    }();
    const std::string keys = RandomKeys(r, 40);
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << keys);
    entry_test::StartSession(keys);
    g_entry.BrowseStyle = r.OneIn(2);
    g_entry.ConfirmDefault = r.OneIn(2);
    g_entry.Overwrite = r.OneIn(3);
    g_entry.ClearOnFirstKeyDefault = r.OneIn(4);
    g_entry.CursorAtEndDefault = r.OneIn(4);
    g_entry.EditWidth =
        static_cast<std::uint16_t>(r.OneIn(2) ? 80 : 1 + r.Below(40));
    g_entry.CutFieldNumber = specs.size() == 2 && r.OneIn(2) ? 2 : 0;
    // Starts on the last field, which is the random one.
    g_entry.StartField = static_cast<std::uint8_t>(specs.size());
    // A '.' background in attribute 0x02 makes changes outside the field show.
    for (int row = 1; row <= ScreenHeight(); ++row) {
      WriteAttrString(1, row, 0x02, std::string(80, '.'));
    }
    std::vector<FieldValue> values;
    entry_test::MakeFields(specs, values);
    entry_test::InstallScreenCheck();
    g_outside = OutsideCheck{};
    g_entry.edit_observer = CheckViewAndOutside;
    ReadFields(0);
    checked += entry_test::ScreenChecks();
    // Stops at the first failing round, so the trace names it and its keys.
    if (HasFailure()) {
      break;
    }
  }
  EXPECT_GT(checked, 2000);  // the editor ran on most fields
}

}  // namespace
}  // namespace virno
