// grid_keys.cpp - BrowseGrid, the grid's key loop: each turn builds the
// read-only fields of the current row, reads them, and acts on the key that
// ended the read by moving the current row, paging, scrolling the columns or
// showing the command menu; Esc and the caller's trap keys end the grid.
#include <algorithm>

#include "browse/browse.h"
#include "browse/browse_int.h"
#include "entry/entry.h"
#include "error/error.h"
#include "table/table.h"

namespace virno {

namespace {

// Keys after which the next read starts on the field where this one ended.
const KeySet kKeepColumnKeys = MakeKeySet(
    {kKeyBackspace, kKeyTab, kKeyCtrlPgUp, kKeyShiftTab, kKeyF7, kKeyF8, kKeyUp,
     kKeyPgUp, kKeyDown, kKeyPgDn, kKeyCtrlPgDn, kKeyResize, kKeyWheelUp,
     kKeyWheelDown, kKeyClick, kKeyEnter, kKeyAltV});

// Records the wheel scrolls the grid by.
constexpr int kWheelRecords = 3;

// The keys the grid's command menu accepts.
const KeySet kGridMenuKeys =
    MakeKeySet({kKeyCtrlD, kKeyEsc, kKeyCtrlPgUp, 186, 187, 188, 189, 190, 191,
                192, 193, 194, 195, 211, 212, 213, 214, 215, 216, 217, 218, 219,
                220, kKeyCtrlEnd, kKeyCtrlPgDn, kKeyCtrlHome, kKeyF11, kKeyAltV,
                // export, copy and find
                kKeyAltE, kKeyAltC, kKeyAltR, kKeyF12, kKeyShiftF12, '/',
                kKeyCtrlF, 'n', 'N'});

// Takes every key waiting in the keyboard out up to the first event (which
// stays); returns how many of them were one of the two codes given
// (extended keys only), at most cap.
int DrainKeys(KeyCode a, KeyCode b, int cap) {
  int counted = 0;
  KeyCode code = 0;
  bool is_char = false;
  while (PeekKey(code, &is_char) && !(!is_char && IsEventKey(code))) {
    (void)GetKey(code, &is_char);
    if (!is_char && (code == a || code == b) && counted < cap) {
      ++counted;
    }
  }
  return counted;
}

KeyCode CommandMenu(void (*menu_painter)()) {
  const KeyCode key =
      WaitForMenuKey(menu_painter, kGridMenuKeys, g_browse.menu_click);
  // Esc and F1 close the menu; 8 is a key the dispatch does nothing with.
  return key == kKeyEsc || key == kKeyF1 ? KeyCode{kKeyBackspace} : key;
}

void RowUp(GridState& s) {
  if (IsBof() || s.RowRecords[1] == 0) {
    return;
  }
  if (s.CurRow > s.Top + 1) {
    --s.CurRow;
    tb_Skip(-1);
    return;
  }
  tb_Go(s.RowRecords[1]);
  const int n = 1 + DrainKeys(kKeyF7, kKeyUp, kGridRows);
  tb_Skip(-n);
  s.RowRecords[1] = CurrentRecordNumber();
  FillGrid(s);
}

void RowDown(GridState& s) {
  if (s.RowRecords[1] == 0) {
    return;  // no record to move from
  }
  if (s.CurRow < s.Bottom) {
    ++s.CurRow;
    tb_Skip(1);
  } else {
    tb_Skip(1);
    if (!IsEof()) {
      tb_Skip(-1);
      // Down keys typed ahead scroll as far at once, at most a window.
      int n = 2 + DrainKeys(kKeyF8, kKeyDown, s.Bottom - s.Top);
      n = std::min(n, kGridRows);
      while (n > 1 && s.RowRecords[static_cast<std::size_t>(n)] == 0) {
        --n;
      }
      tb_Go(s.RowRecords[static_cast<std::size_t>(n)]);
      s.RowRecords[1] = CurrentRecordNumber();
      FillGrid(s);
    }
    if (WorkArea* wa = CurrentWorkArea()) {
      wa->eof = false;
    }
  }
  if (IsEof() && s.CurRow > s.Top + 1) {
    --s.CurRow;
  }
}

void Page(GridState& s, int rows) {
  if (s.RowRecords[1] != 0) {
    tb_Go(s.RowRecords[1]);
    tb_Skip(rows);
  }
  s.RowRecords[1] = CurrentRecordNumber();
  FillGrid(s);
  (void)DrainKeys(0, 0, 0);
}

void TopRow(GridState& s) {
  tb_GoTop();
  s.CurRow = s.Top + 1;
  s.RowRecords[1] = CurrentRecordNumber();
  FillGrid(s);
}

// The last screenful: the last record on the bottom row (or, with fewer
// records than rows, on the row below the others), the highlight on it.
void BottomRow(GridState& s) {
  tb_GoBottom();
  const std::int32_t last = CurrentRecordNumber();
  if (last != 0) {
    tb_Skip(-(s.Bottom - s.Top - 1));  // stops at the first record
  }
  s.RowRecords[1] = CurrentRecordNumber();
  s.CurRow = s.Bottom;
  FillGrid(s);
  for (int k = 1; k <= s.Bottom - s.Top && k <= kGridRows; ++k) {
    if (s.RowRecords[static_cast<std::size_t>(k)] == last) {
      s.CurRow = s.Top + k;
      tb_Go(last);
      break;
    }
  }
}

// Shows the columns from left_col on: a new layout when it changes the
// leftmost column, else only the rows again.
void ScrollColumnsTo(GridState& s, int left_col) {
  if (left_col != s.LeftCol) {
    s.LeftCol = left_col;
    ClearGrid();
    LayoutColumns(s);
  }
  FillGrid(s);
}

void ColumnRight(GridState& s) {
  const bool on_cut =
      g_entry.CutFieldNumber != 0 && s.StartColumn == g_entry.CutFieldNumber;
  if ((s.LastCol < s.ColCount || on_cut) && s.LeftCol < s.ColCount) {
    const int last = s.LastCol;
    ScrollColumnsTo(s, s.LeftCol + 1);
    // The field that was cut stays highlighted now that it shows whole.
    if (on_cut && s.LastCol > last && s.StartColumn > 1) {
      --s.StartColumn;
    }
    return;
  }
  FillGrid(s);
}

// The wheel: the rows scroll by kWheelRecords records (fewer at either end
// of the table) and the highlight keeps its screen row.
void WheelRows(GridState& s, int direction) {
  if (s.RowRecords[1] == 0) {
    return;
  }
  int n = kWheelRecords;
  if (direction > 0) {
    // Down only as far as records follow the last row.
    const int rows = s.Bottom - s.Top;
    int last = rows;
    while (last > 1 && s.RowRecords[static_cast<std::size_t>(last)] == 0) {
      --last;
    }
    if (last < rows) {
      return;  // the last record shows already
    }
    tb_Go(s.RowRecords[static_cast<std::size_t>(last)]);
    n = 0;
    while (n < kWheelRecords) {
      tb_Skip(1);
      if (IsEof()) {
        break;
      }
      ++n;
    }
    if (n == 0) {
      tb_Go(s.RowRecords[static_cast<std::size_t>(s.CurRow - s.Top)]);
      return;
    }
  }
  tb_Go(s.RowRecords[1]);
  tb_Skip(direction * n);
  s.RowRecords[1] = CurrentRecordNumber();
  FillGrid(s);
}

// A click inside the grid window: a record row becomes the current row, and
// a click on a column of it (its header's width and the blank after it)
// makes that field current too.
void ClickGrid(GridState& s, int col, int row) {
  const int k = row - s.Top;
  if (k < 1 || row > s.Bottom || col < s.Left || col > s.Right ||
      s.RowRecords[static_cast<std::size_t>(k)] == 0) {
    return;
  }
  s.CurRow = row;
  tb_Go(s.RowRecords[static_cast<std::size_t>(k)]);
  for (int n = s.LeftCol; n <= s.LastCol; ++n) {
    const int x = s.ColX[static_cast<std::size_t>(n)];
    const int next =
        n < s.LastCol ? s.ColX[static_cast<std::size_t>(n + 1)] : s.Right + 1;
    if (col >= x && col < next) {
      s.StartColumn = n - s.LeftCol + 1;
      break;
    }
  }
}

// Enter on a memo cell, Alt-V on any cell: the viewer on the field the read
// ended on (a type it cannot show beeps).
void ViewCurrentColumn(GridState& s) {
  const int k = g_entry.CurrentFieldNo;
  ColumnDescription info;
  if (k < 1 || static_cast<std::size_t>(k) > s.field_columns.size() ||
      !ColumnInfo(s.field_columns[static_cast<std::size_t>(k - 1)], &info) ||
      !ViewColumn(info)) {
    Beep();
  }
}

void Dispatch(GridState& s, KeyCode key) {
  switch (key) {
    case kKeyEnter:
    case kKeyAltV:
      ViewCurrentColumn(s);
      break;
    case kKeyResize:
      if (g_screen.view_painter != nullptr) {
        RepaintScreen();
      } else {
        RepaintGrid(s);
      }
      break;
    case kKeyWheelUp:
      WheelRows(s, -1);
      break;
    case kKeyWheelDown:
      WheelRows(s, 1);
      break;
    case kKeyClick:
      ClickGrid(s, g_screen.mouse_col - 1, g_screen.mouse_row - 1);
      break;
    case kKeyPgUp:
      Page(s, 1 - (s.Bottom - s.Top));
      break;
    case kKeyPgDn:
      Page(s, (s.Bottom - s.Top) - 1);
      break;
    case kKeyUp:
    case kKeyLeft:
    case kKeyF7:
      RowUp(s);
      break;
    case kKeyDown:
    case kKeyF8:
      RowDown(s);
      break;
    case kKeyTab:
      ColumnRight(s);
      break;
    case kKeyShiftTab:
      ScrollColumnsTo(s, std::max(s.LeftCol - 1, 1));
      break;
    case kKeyCtrlHome:
      ScrollColumnsTo(s, 1);
      break;
    case kKeyCtrlEnd:
      ScrollColumnsTo(s, std::max(s.ColCount, s.LeftCol));
      break;
    case kKeyCtrlPgUp:
      TopRow(s);
      break;
    case kKeyCtrlPgDn:
      BottomRow(s);
      break;
    case kKeyEsc:
    case kKeyCtrlD:    // the deletion toggle is off
    case kKeyShiftF1:  // appending is off
      break;
    default:
      s.trap_hit = IsTrapKey(key);
      break;
  }
}

// The start of a grid that keeps the view the last one left (a copy, a
// find): its rows and leftmost column, the current record on its row, and
// the column asked for current and shown.
void ResumeGrid(GridState& s, const GridState& last) {
  g_browse.resume = false;
  const std::int32_t current = CurrentRecordNumber();
  const int rows = s.Bottom - s.Top;
  if (last.Top == s.Top && last.Bottom == s.Bottom && current != 0) {
    for (int k = 1; k <= rows && k <= kGridRows; ++k) {
      if (last.RowRecords[static_cast<std::size_t>(k)] == current) {
        s.RowRecords[1] = last.RowRecords[1];
        s.CurRow = s.Top + k;
        break;
      }
    }
  }
  const int count = std::max(s.ColCount, 1);
  const int column = std::clamp(g_browse.resume_column, 1, count);
  s.LeftCol = std::min(std::clamp(last.LeftCol, 1, count), column);
  LayoutColumns(s);
  // The column shows whole: not beyond the last one shown, nor cut there.
  while (s.LeftCol < column &&
         (column > s.LastCol ||
          (column == s.LastCol && g_entry.CutFieldNumber != 0))) {
    ++s.LeftCol;
    ClearGrid();
    LayoutColumns(s);
  }
  s.StartColumn = column - s.LeftCol + 1;
  FillGrid(s);
  if (current != 0 &&
      s.RowRecords[static_cast<std::size_t>(s.CurRow - s.Top)] != current) {
    tb_Go(current);
    s.RowRecords[1] = current;
    s.CurRow = s.Top + 1;
    FillGrid(s);
  }
}

}  // namespace

int GridCurrentColumn() {
  const GridState& s = g_browse.grid;
  return std::max(s.LeftCol + s.ExitColumn - 1, 1);
}

namespace {

// The painter stack's entry of an open menu: its painter, again.
void PaintOpenMenu(const Painter& /*self*/) {
  const std::uint8_t standard = g_entry.Colors.Standard;
  if (g_browse.menu_painter != nullptr) {
    g_browse.menu_painter();
  }
  g_entry.Colors.Standard = standard;
}

}  // namespace

KeyCode WaitForMenuKey(void (*painter)(), const KeySet& accepted,
                       KeyCode (*clicked)(int col, int row)) {
  ScreenImage screen;
  SaveScreen(screen);
  const std::uint8_t standard = g_entry.Colors.Standard;
  if (painter != nullptr) {
    painter();
    g_browse.menu_painter = painter;
    PushPainter(Painter{.paint = PaintOpenMenu});
  }
  KeyCode key = 0;
  bool is_char = false;
  char32_t typed = 0;
  while (true) {
    while (!GetKey(key, &is_char, &typed)) {
    }
    if (key == kKeyResize) {
      RepaintScreen();
      continue;
    }
    if (key == kKeyClick && clicked != nullptr) {
      key = clicked(g_screen.mouse_col, g_screen.mouse_row);
    }
    if (!(is_char && typed >= 0x80) && InKeySet(accepted, key)) {
      break;
    }
  }
  g_entry.Colors.Standard = standard;
  RestoreScreen(screen);
  return key;
}

void BrowseGrid(void (*menu_painter)()) {
  RemoveKeys(MakeKeySet({kKeyDown}), g_entry.NextKeys);
  RemoveKeys(MakeKeySet({kKeyUp}), g_entry.PrevKeys);
  DetectVideo();
  GridState& s = g_browse.grid;
  if (RecordCountAsNumber() < 1) {
    AddKeys(MakeKeySet({kKeyDown}), g_entry.NextKeys);
    AddKeys(MakeKeySet({kKeyUp}), g_entry.PrevKeys);
    return;
  }
  g_entry.ConfirmDefault = false;
  for (const KeyCode k :
       {kKeyCtrlD, kKeyCtrlPgUp, kKeyCtrlPgDn, kKeyShiftF1, kKeyAltV}) {
    AddTrapKey(k);
  }
  const GridState last = s;
  s = GridState{};
  s.running = true;
  s.DisplayOnly = true;
  s.Left = g_browse.Left;
  s.Top = g_browse.Top;
  s.Right = g_browse.Right;
  s.Bottom = g_browse.Bottom;
  s.CurRow = s.Top + 1;
  s.StartColumn = 1;
  const WorkArea* wa = CurrentWorkArea();
  s.ColCount = g_browse.GridColumns.empty()
                   ? (wa != nullptr ? ShownFieldCount(wa->fields) : 0)
                   : static_cast<int>(g_browse.GridColumns.size());
  s.LeftCol = 1;
  s.RowRecords[1] = CurrentRecordNumber();
  DrawBrowseFrame();
  if (g_browse.resume) {
    ResumeGrid(s, last);
  } else {
    LayoutColumns(s);
    FillGrid(s);
  }
  if (g_browse.RedrawHook != nullptr) {
    g_browse.RedrawHook();
  }
  if (g_browse.drawn_hook != nullptr) {
    ShowRecordNumber(s);
    g_browse.drawn_hook();
  }
  ShowNotice(s.Bottom + 1);

  KeyCode key = 0;
  do {
    s.DisplayOnly = false;
    PaintRow(s);
    ShowRecordNumber(s);
    s.DisplayOnly = true;
    g_entry.StartField =
        static_cast<std::uint8_t>(std::clamp(s.StartColumn, 1, 255));
    g_entry.CursorAtEndDefault = false;
    ReadFields(0);
    FullScreenWindow();
    ClearNotice();
    key = g_entry.LastExitKey;
    s.ExitColumn = std::max<int>(g_entry.CurrentFieldNo, 1);
    if (key == kKeyClick) {
      // An item of the key line acts as its key.
      const KeyCode named =
          KeyLineClick(g_screen.mouse_col, g_screen.mouse_row);
      if (named != 0) {
        key = named;
        g_entry.LastExitKey = key;
      }
    }
    if (key == kKeyF1) {
      key = CommandMenu(menu_painter);
      g_entry.LastExitKey = key;
    }
    s.StartColumn = InKeySet(kKeepColumnKeys, key) ? g_entry.CurrentFieldNo : 1;
    s.field_buffers.clear();
    s.number_cells.clear();
    PaintRow(s);
    // Esc during a long walk of the key (a movement across many rejected
    // records) leaves the view as it was before the key.
    g_table.cancelled = false;
    const GridState before = s;
    const TablePosition position = SavePosition();
    ScreenImage screen;
    SaveScreen(screen);
    Dispatch(s, key);
    if (g_table.cancelled) {
      g_table.cancelled = false;
      s = before;
      RestorePosition(position);
      RestoreScreen(screen);
      g_browse.notice = "Cancelled: the view stays";
      ShowNotice(s.Bottom + 1);
    }
    if (g_browse.RedrawHook != nullptr) {
      g_browse.RedrawHook();
    }
  } while (key != kKeyEsc && !s.trap_hit);

  s.running = false;
  s.ShownWidths.clear();
  ClearTrapKeys();
  AddGridField("", false);
  g_entry.StartField = 1;
  g_entry.TrapFired = false;
  CursorOn();
  AddKeys(MakeKeySet({kKeyDown}), g_entry.NextKeys);
  AddKeys(MakeKeySet({kKeyUp}), g_entry.PrevKeys);
}

}  // namespace virno
