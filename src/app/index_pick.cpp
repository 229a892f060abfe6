// index_pick.cpp - F5, the controlling index chosen from a list: the open
// indexes and the .NDX files beside the table that can serve it, each with
// its key expression. Arrows move the highlight and Enter chooses; typed
// letters move it to the first name they begin and Enter then chooses that
// one, or, when no name begins with them, opens the file of that name. An
// index opened here that does not look as if it belongs to its table leaves
// a notice saying so. ChooseIndex is the command; IndexWarnings the words
// for the indexes opened at the start.
#include <algorithm>

#include "app/app.h"
#include "browse/browse.h"
#include "entry/entry.h"
#include "error/error.h"
#include "ndx/ndx.h"
#include "platform/platform.h"
#include "table/table.h"
#include "util/unicode.h"

namespace virno {

namespace {

constexpr std::uint8_t kBoxFrame = 0x1F;    // white on blue
constexpr std::uint8_t kBoxText = 0x1E;     // yellow on blue
constexpr std::uint8_t kChosenText = 0x70;  // black on grey: the highlight
constexpr std::uint8_t kAlertText = 0x4E;   // yellow on red
constexpr int kMinInside = 44;              // columns inside the box at least
constexpr std::string_view kTitle = " Choose an Index ";
constexpr std::string_view kKeysLine = " ↑↓ Enter: choose  ESC to Cancel ";
constexpr std::string_view kBesideLine = "─ beside the table, not open ─";

// The rows of the list as drawn: an entry, or the line before the files
// that are not open.
struct Row {
  int entry = -1;  // index into the entries; -1 = the separator line
};

std::vector<Row> Rows(const IndexPick& pick) {
  std::vector<Row> rows;
  for (int i = 0; i < static_cast<int>(pick.entries.size()); ++i) {
    const IndexEntry& e = pick.entries[static_cast<std::size_t>(i)];
    if (!e.open &&
        (i == 0 || pick.entries[static_cast<std::size_t>(i - 1)].open)) {
      rows.push_back({-1});
    }
    rows.push_back({i});
  }
  return rows;
}

// Where the list sits on this screen.
struct PickPlace {
  int top = 0;     // the frame's top row
  int left = 0;    // the frame's left column
  int inside = 0;  // columns inside the frame
  int shown = 0;   // rows of the list shown
  int name_cells = 8;
};

PickPlace PlacePick(const IndexPick& pick) {
  PickPlace p;
  for (const IndexEntry& e : pick.entries) {
    p.name_cells = std::max(p.name_cells, TextCells(e.name));
  }
  int want = kMinInside;
  for (const IndexEntry& e : pick.entries) {
    want = std::max(want, 4 + p.name_cells + 2 + TextCells(e.expression));
  }
  p.inside = std::clamp(want, 1, std::max(ScreenWidth() - 4, 1));
  const int rows = static_cast<int>(Rows(pick).size());
  // Frame, "Index:" line, a blank line, the list, frame.
  p.shown = std::clamp(rows, 1, std::max(ScreenHeight() - 8, 1));
  p.top = std::max((ScreenHeight() - (p.shown + 4)) / 2, 0);
  p.left = std::max((ScreenWidth() - (p.inside + 2)) / 2, 0);
  return p;
}

// The row of the list (among Rows) that shows entry i.
int RowOfEntry(const std::vector<Row>& rows, int i) {
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    if (rows[static_cast<std::size_t>(r)].entry == i) return r;
  }
  return 0;
}

void DrawPick(const IndexPick& pick) {
  const PickPlace p = PlacePick(pick);
  const std::vector<Row> rows = Rows(pick);
  tb_PushColors();
  const bool clear = g_entry.ClearBoxes;
  g_entry.ClearBoxes = true;
  g_entry.Colors.FrameColor = kBoxFrame;
  g_entry.Colors.BoxFill = kBoxText;
  const int bottom = p.top + p.shown + 3;
  Box(static_cast<std::uint8_t>(p.top), static_cast<std::uint8_t>(p.left),
      static_cast<std::uint8_t>(std::min(bottom, 255)),
      static_cast<std::uint8_t>(std::min(p.left + p.inside + 1, 255)),
      kDoubleFrame);
  g_entry.ClearBoxes = clear;
  tb_PopColors();
  const int inside_left = p.left + 1;
  const auto centred = [&](int row, std::string_view text, std::uint8_t attr) {
    const std::string shown = FitToCells(text, p.inside);
    WriteClipped(row, inside_left + (p.inside - TextCells(shown)) / 2, attr,
                 shown);
  };
  centred(p.top, kTitle, kAlertText);
  centred(bottom, kKeysLine, kAlertText);
  WriteClipped(p.top + 1, inside_left + 1, kBoxText,
               FitToCells("Index: " + pick.typed, p.inside - 2));
  for (int k = 0; k < p.shown; ++k) {
    const int r = pick.first_row + k;
    if (r >= static_cast<int>(rows.size())) break;
    const int screen_row = p.top + 3 + k;
    const int entry = rows[static_cast<std::size_t>(r)].entry;
    if (entry < 0) {
      centred(screen_row, kBesideLine, kBoxText);
      continue;
    }
    const IndexEntry& e = pick.entries[static_cast<std::size_t>(entry)];
    std::string line = e.controlling ? " ▸ " : "   ";
    line += e.name;
    line += std::string(
        static_cast<std::size_t>(p.name_cells - TextCells(e.name) + 2), ' ');
    line += e.expression;
    line = FitToCells(line, p.inside);
    line +=
        std::string(static_cast<std::size_t>(p.inside - TextCells(line)), ' ');
    WriteClipped(screen_row, inside_left,
                 entry == pick.chosen ? kChosenText : kBoxText, line);
  }
  // The cursor after the typed name.
  const int x = inside_left + 1 + TextCells("Index: " + pick.typed);
  CrtGotoXY(std::min(x, ScreenWidth() - 1) + 1, p.top + 2);
}

void PaintPick(const Painter& /*self*/) {
  DrawPick(g_app.pick);
}

// Keeps the chosen entry's row among the rows shown.
void ScrollToChosen(IndexPick& pick) {
  const PickPlace p = PlacePick(pick);
  const std::vector<Row> rows = Rows(pick);
  int r = RowOfEntry(rows, pick.chosen);
  // A separator line just above the first entry after it shows with it.
  if (r > 0 && rows[static_cast<std::size_t>(r - 1)].entry < 0 &&
      pick.chosen > 0 && pick.first_row == r) {
    --r;
  }
  if (pick.chosen == 0) r = 0;
  if (r < pick.first_row) pick.first_row = r;
  const int last = RowOfEntry(rows, pick.chosen);
  if (last >= pick.first_row + p.shown) pick.first_row = last - p.shown + 1;
  pick.first_row = std::clamp(
      pick.first_row, 0, std::max(static_cast<int>(rows.size()) - p.shown, 0));
}

// The first entry whose name begins with the typed text (in any case);
// -1 when none does.
int EntryBeginningWith(const IndexPick& pick) {
  const std::string typed = UpperCase(pick.typed);
  for (int i = 0; i < static_cast<int>(pick.entries.size()); ++i) {
    if (UpperCase(pick.entries[static_cast<std::size_t>(i)].name)
            .starts_with(typed)) {
      return i;
    }
  }
  return -1;
}

// The entry a click on the screen cell (col, row), 1-based, falls on; -1 on
// none, -2 outside the box.
int ClickedEntry(const IndexPick& pick, int col, int row) {
  const PickPlace p = PlacePick(pick);
  const int x = col - 1;
  const int y = row - 1;
  if (x < p.left || x > p.left + p.inside + 1 || y < p.top ||
      y > p.top + p.shown + 3) {
    return -2;
  }
  const int k = y - (p.top + 3);
  const std::vector<Row> rows = Rows(pick);
  if (k < 0 || k >= p.shown || x == p.left || x == p.left + p.inside + 1) {
    return -1;
  }
  const int r = pick.first_row + k;
  return r < static_cast<int>(rows.size())
             ? rows[static_cast<std::size_t>(r)].entry
             : -1;
}

// The entries of the list: the open indexes in opening order, then the
// .NDX files of the table's folder that are not open and can serve it, in
// name order.
std::vector<IndexEntry> ListEntries() {
  std::vector<IndexEntry> entries;
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr) return entries;
  const std::string controlling =
      g_app.index_names.substr(0, g_app.index_names.find(','));
  for (int n = 0; n < g_app.index_count && n < wa->index_count; ++n) {
    IndexEntry e;
    e.name = g_app.IndexNames[static_cast<std::size_t>(n)];
    e.open = true;
    e.controlling = e.name == controlling;
    NdxHeaderInfo info;
    if (wa->indexes[static_cast<std::size_t>(n)] &&
        NdxInfo(*wa->indexes[static_cast<std::size_t>(n)], &info) == kOk) {
      e.expression = DisplayText(info.expression.substr(0, kNdxExpressionSize));
    }
    entries.push_back(e);
  }
  const std::string table = DosResolveName(wa->file_name);
  const std::string folder(FolderPart(table));
  for (const std::string& file : DosListFiles(folder, ".NDX")) {
    const std::string name = BaseName(file).substr(0, kIndexNameLength);
    const bool open = std::any_of(
        entries.begin(), entries.end(),
        [&](const IndexEntry& e) { return e.open && e.name == name; });
    const std::string path = folder.empty() ? file : folder + "/" + file;
    std::string expression;
    if (open || !IndexServesTable(path, &expression)) continue;
    IndexEntry e;
    e.name = name;
    e.expression = DisplayText(expression);
    e.file = path;
    entries.push_back(e);
  }
  return entries;
}

// Runs the list until a choice or Esc: the entry chosen, or -1 after Esc
// (and a click outside the box); *typed_name is the typed text when Enter
// came while no name begins with it.
int RunPick(std::string* typed_name) {
  IndexPick& pick = g_app.pick;
  PushPainter(Painter{.paint = PaintPick});
  ScrollToChosen(pick);
  DrawPick(pick);
  CursorOn();
  while (true) {
    KeyCode key = 0;
    bool is_char = false;
    char32_t typed = 0;
    while (!GetKey(key, &is_char, &typed)) {
    }
    const int count = static_cast<int>(pick.entries.size());
    if (key == kKeyResize) {
      RepaintScreen();
      continue;
    }
    if (key == kKeyEsc) return -1;
    if (key == kKeyEnter) {
      const int match = EntryBeginningWith(pick);
      if (pick.typed.empty() || match >= 0) {
        return count > 0 ? (pick.typed.empty() ? pick.chosen : match) : -1;
      }
      *typed_name = pick.typed;
      return -1;
    }
    if (key == kKeyClick) {
      const int at = ClickedEntry(pick, g_screen.mouse_col, g_screen.mouse_row);
      if (at == -2) return -1;
      if (at >= 0) return at;
      continue;
    }
    if (is_char && key == kKeyBackspace) {
      if (!pick.typed.empty()) {
        std::u32string chars = DecodeUtf8Text(pick.typed);
        chars.pop_back();
        pick.typed = EncodeUtf8Text(chars);
      }
    } else if (is_char && key == kKeyCtrlY) {
      pick.typed.clear();
    } else if (is_char && (typed >= 0x80 || (key >= 32 && key < 127))) {
      if (TextCells(pick.typed) < static_cast<int>(kIndexNameLength) + 60) {
        AppendUtf8(typed >= 0x80 ? typed : static_cast<char32_t>(key),
                   &pick.typed);
      }
      const int match = EntryBeginningWith(pick);
      if (match >= 0) pick.chosen = match;
    } else if (!is_char && count > 0) {
      // The wheel moves the highlight as the arrows do.
      KeyCode move = key;
      if (key == kKeyWheelUp) move = kKeyUp;
      if (key == kKeyWheelDown) move = kKeyDown;
      const int moved =
          ListMove(move, pick.chosen, count, PlacePick(pick).shown);
      if (moved >= 0) pick.chosen = moved;
    }
    ScrollToChosen(pick);
    DrawPick(pick);
  }
}

// Opens the index file (a file of the list, or a name typed) and makes it
// the controlling index; true when it opened. A failure is said in a box.
bool OpenChosen(const std::string& file) {
  if (g_app.index_count >= kMaxIndexNames) {
    (void)PressAnyKeyBox(13, 13, "At most seven indexes can be open");
    return false;
  }
  g_error.ErrorStatus = kOk;
  if (!AddIndex(file)) {
    if (g_error.ErrorStatus == kErrFileNotFound ||
        g_error.ErrorStatus == kErrPathNotFound) {
      (void)PressAnyKeyBox(13, 13, "Invalid Index");
    } else {
      std::string words = ErrorMessageWithFile(g_error.ErrorStatus);
      if (!ErrorWords().empty()) words += ": " + std::string(ErrorWords());
      (void)NoticeBox(words);
    }
    g_error.ErrorStatus = kOk;
    return false;
  }
  const std::string name = BaseName(file).substr(0, kIndexNameLength);
  g_app.IndexNames[static_cast<std::size_t>(g_app.index_count++)] = name;
  (void)SelectIndexByName(name);
  const WorkArea* wa = CurrentWorkArea();
  const std::string words = IndexMismatchWords(wa->order);
  if (!words.empty()) g_app.notice = words;
  return true;
}

}  // namespace

std::string IndexWarnings() {
  const WorkArea* wa = CurrentWorkArea();
  std::string words;
  for (int n = 1; wa != nullptr && n <= wa->index_count; ++n) {
    const std::string w = IndexMismatchWords(n);
    if (!w.empty()) {
      words += (words.empty() ? "" : "\n") + w;
    }
  }
  return words;
}

void ChooseIndex() {
  IndexPick& pick = g_app.pick;
  pick = IndexPick{};
  pick.entries = ListEntries();
  for (int i = 0; i < static_cast<int>(pick.entries.size()); ++i) {
    if (pick.entries[static_cast<std::size_t>(i)].controlling) pick.chosen = i;
  }
  std::string typed_name;
  const std::size_t depth = g_screen.painters.size();
  const int chosen = RunPick(&typed_name);
  if (g_screen.painters.size() > depth) g_screen.painters.resize(depth);
  if (chosen >= 0) {
    const IndexEntry e = pick.entries[static_cast<std::size_t>(chosen)];
    if (e.open) {
      (void)SelectIndexByName(e.name);
    } else {
      (void)OpenChosen(e.file);
    }
  } else if (!typed_name.empty()) {
    // No name of the list begins with it: the name of a file to open.
    std::string file;
    char32_t unmapped = 0;
    if (SelectIndexByName(BaseName(TrimBlanks(typed_name)))) {
      // An open index typed with its folder or extension.
    } else if (!EngineText(TrimBlanks(typed_name), &file, &unmapped) ||
               !DosCanOpen(DosResolveName(FileNameWithDefault(file, ".NDX")))) {
      (void)PressAnyKeyBox(13, 13, "Invalid Index");
    } else {
      (void)OpenChosen(file);
    }
  }
  pick = IndexPick{};
}

}  // namespace virno
