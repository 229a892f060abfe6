// editor.cpp - EditField, the editor of one input field: it lays the
// caller's variable out as a text under the field's template, lets the user
// move and type in it, and when a key that leaves the field arrives, stores
// the text back into the variable and returns that key.
//
// Two modes: in navigation mode the arrow keys and Enter act on the list of
// fields, in edit mode inside the field. In BrowseStyle a field is entered in
// navigation mode and Enter switches to edit mode; outside it Right, Delete
// and the word keys switch to edit mode.
//
// A field with LineEditing (a prompt's) edits as a line editor does: it is
// in edit mode from the first key, never runs off or skips on when full,
// only Enter (and Esc) leave it, and the text it offers is selected at
// first: a typed character replaces it, Ctrl-Y clears it, and any other
// editing key keeps it and acts as it always does.
//
// Positions below are 0-based indexes into Text and the template; Text is a
// string of Unicode characters (the variable holds it as UTF-8), one per
// template position. The cursor stands on Text index offset + cursor. The
// field's visible cells show Text from offset on, and the template's
// literals (or blanks) past its end; a wide character takes two cells, so
// the cells are laid out from the characters (LayoutFieldCells) and the
// offset follows the cursor so that its character is always shown. After
// every key only the cells that differ from what they show are rewritten.
#include <algorithm>

#include "entry/entry.h"
#include "entry/entry_int.h"
#include "platform/platform.h"
#include "util/unicode.h"

namespace virno {

namespace {

// A character typed beyond ASCII has key code 0; inside the editor it is
// kept apart as kTypedChar + its Unicode character.
constexpr int kTypedChar = 256;
constexpr int kStay = kKeyBackspace;  // a key that never leaves the field

bool IsDigit(char32_t c) {
  return c >= U'0' && c <= U'9';
}

char32_t Upper(char32_t c) {
  return (c >= U'a' && c <= U'z') ? c - U'a' + U'A' : c;
}

// The text without its trailing run of blanks and code-0 characters.
std::u32string TrimRight32(std::u32string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == U' ' || s[n - 1] == 0)) {
    --n;
  }
  return std::u32string(s.substr(0, n));
}

std::u32string TrimRightBlanks32(std::u32string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == U' ') {
    --n;
  }
  return std::u32string(s.substr(0, n));
}

struct Editor {
  EntryField& field;
  bool cut;            // the cut last field of a grid row
  bool& start_at_end;  // owned by the read

  std::string templ{};          // Template
  std::u32string blank{};       // BlankTemplate: literals, blanks elsewhere
  std::u32string text{};        // Text
  std::u32string start_text{};  // Text as built at entry, for Undo
  int full = 0;                 // FullLength
  int first_pos = 1;            // FirstPos, 1-based
  int last_pos = 0;             // LastPos, 1-based; 0 = nothing editable
  int content = 0;              // ContentLength, never above text.size()
  int dw = 1;                   // DisplayWidth, at least 1
  int cells = 0;                // cells the field occupies on the screen
  bool scrolls = false;
  int offset = 0;
  int cursor = 0;
  bool in_edit = false;
  bool selected = false;  // LineEditing: the text offered is still selected
  bool shown_selected = false;  // the cells show it selected
  int key_count = 0;            // only 0, 1 and "more" matter
  int home_count = 0;

  int x0 = 1;  // first cell, 1-based screen column and row
  int y0 = 1;
  int width = 80;          // columns of the edit window
  std::uint8_t attr = 0;   // colour while edited
  std::u32string shown{};  // what the visible cells show (0 in the second
                           // cell of a wide character)
  bool drawn = false;      // the cells have been drawn once

  int key = 0;  // the key being handled
};

int P(const Editor& e) {
  return e.offset + e.cursor;
}

bool Editable(const Editor& e, int i) {
  return i >= 0 && i < e.full &&
         IsEditableChar(e.templ[static_cast<std::size_t>(i)]);
}

// The character at index i, a blank past the end of Text.
char32_t CharAt(const Editor& e, int i) {
  return i >= 0 && i < static_cast<int>(e.text.size())
             ? e.text[static_cast<std::size_t>(i)]
             : ' ';
}

// Read-only fields that do not scroll ignore every movement inside them.
bool Locked(const Editor& e) {
  return e.field.ReadOnly && !e.scrolls;
}

// A read-only field that scrolls is only looked at: in edit mode its keys
// move the text through its cells, the cursor staying on the first cell.
bool Viewer(const Editor& e) {
  return e.field.ReadOnly && e.scrolls;
}

// The cut last field of a grid row, read-only: Enter and the word keys
// leave it so that the columns scroll and it comes back in edit mode.
bool LeaveToScroll(Editor& e) {
  if (!(e.cut && e.field.ReadOnly && g_entry.BrowseStyle)) {
    return false;
  }
  e.key = kKeyTab;
  g_entry.ResumeInEdit = true;
  return true;
}

bool EditAllowed(const Editor& e) {
  return e.in_edit && !Locked(e);
}

// Index of the first literal after i that comes before the last editable
// position; -1 when there is none.
int LiteralAfter(const Editor& e, int i) {
  for (int j = i + 1; j < e.last_pos; ++j) {
    if (!Editable(e, j)) {
      return j;
    }
  }
  return -1;
}

// Lengthens Text to n characters (at most the template's length) with the
// blank template's characters.
void ExtendTo(Editor& e, int n) {
  n = std::min(n, e.full);
  while (static_cast<int>(e.text.size()) < n) {
    e.text += e.blank[e.text.size()];
  }
}

void ClampContent(Editor& e) {
  e.content = std::clamp(e.content, 0, static_cast<int>(e.text.size()));
}

// Text without trailing blanks and code-0 characters.
void TrimText(Editor& e) {
  e.text = TrimRight32(e.text);
  ClampContent(e);
}

// Cursor after the content, scrolling a field that scrolls so that the
// cursor stays on one of its cells.
void PlaceAtEnd(Editor& e) {
  if (e.content < e.dw) {
    e.cursor = e.content;
  } else if (e.scrolls) {
    e.cursor = e.dw - 1;
    e.offset = e.content - e.dw + 1;
  } else {
    e.cursor = e.dw - 1;
  }
}

// Keeps the cursor on one of the field's cells; a field that scrolls
// follows it with its offset.
void FitCursor(Editor& e) {
  if (e.cursor > e.dw - 1) {
    if (e.scrolls) {
      e.offset += e.cursor - (e.dw - 1);
    }
    e.cursor = e.dw - 1;
  }
  e.cursor = std::max(e.cursor, 0);
  e.offset = std::max(e.offset, 0);
}

// ---------------------------------------------------------------------------
// Screen

// The character of index i as the field shows it: Text, then the blank
// template, then blanks.
char32_t ShownAt(const Editor& e, int i) {
  if (i < static_cast<int>(e.text.size())) {
    return e.text[static_cast<std::size_t>(i)];
  }
  return i < e.full ? e.blank[static_cast<std::size_t>(i)] : U' ';
}

// The characters from offset on that the visible cells can show.
std::u32string VisibleChars(const Editor& e) {
  std::u32string chars;
  int used = 0;
  for (int i = e.offset; used < e.cells && i < e.offset + e.cells; ++i) {
    const char32_t c = ShownAt(e, i);
    chars.push_back(c);
    used += FieldCells(c, e.width);
  }
  return chars;
}

// Cells the characters offset .. i - 1 take, as the field lays them out
// (a wide character moved to the next row counts the cells it skips).
int CellsBefore(const Editor& e, int i) {
  int k = 0;
  for (int j = e.offset; j < i; ++j) {
    const int w = FieldCells(ShownAt(e, j), e.width);
    if (k % e.width + w > e.width) {
      k += e.width - k % e.width;
    }
    k += w;
  }
  return k;
}

// Whether the character at index i is shown whole in the visible cells.
bool ShownWhole(const Editor& e, int i) {
  const int w = FieldCells(ShownAt(e, i), e.width);
  int k = CellsBefore(e, i);
  if (k % e.width + w > e.width) {
    k += e.width - k % e.width;
  }
  return k + w <= e.cells;
}

// Moves the offset, keeping the cursor's index, until the cursor's
// character is shown whole (wide characters can take more cells than the
// character positions count); a field that does not scroll shows from its
// start whenever that shows the cursor's character.
void FitCells(Editor& e) {
  const int p = P(e);
  if (!e.scrolls && e.offset > 0) {
    const int offset = e.offset;
    e.offset = 0;
    if (!ShownWhole(e, p)) {
      e.offset = offset;
    }
  }
  while (e.offset < p && !ShownWhole(e, p)) {
    ++e.offset;
  }
  e.cursor = p - e.offset;
}

// Screen column and row of visible cell c.
void CellPosition(const Editor& e, int c, int* col, int* row) {
  *col = e.x0 + c % e.width;
  *row = e.y0 + c / e.width;
}

// A field with MoreMark on one row: the cell after its cells shows "→"
// while its text goes on past them, a blank when it does not, in the
// colour the cell has.
void ShowMoreMark(const Editor& e) {
  if (!e.field.MoreMark || e.cells >= e.width) {
    return;
  }
  const int col = e.x0 + e.cells;
  const int row = e.y0;
  const Cell* cell = VideoCell(row - 1, col - 1);
  if (cell == nullptr || col > ScreenWidth()) {
    return;
  }
  const bool more = e.content > 0 && !ShownWhole(e, e.content - 1);
  WriteFieldCells(col, row, 1, cell->attr, more ? U"→" : U" ", 1);
}

// Rewrites the cells whose character changed (every cell the first time).
void Show(Editor& e) {
  const std::u32string chars = VisibleChars(e);
  std::vector<int> starts;
  LayoutFieldCells(chars, e.cells, e.width, &starts);
  std::u32string want(static_cast<std::size_t>(e.cells), U' ');
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const auto k = static_cast<std::size_t>(starts[i]);
    want[k] = chars[i];
    if (FieldCells(chars[i], e.width) == 2) {
      want[k + 1] = 0;
    }
  }
  bool changed = !e.drawn;
  for (int c = 0; c < e.cells && !changed; ++c) {
    changed = e.shown[static_cast<std::size_t>(c)] !=
              want[static_cast<std::size_t>(c)];
  }
  if (changed) {
    // Rows that changed are written whole, so that a wide character is
    // never written over half of another.
    for (int first = 0; first < e.cells; first += e.width) {
      const int n = std::min(e.width, e.cells - first);
      const auto from = static_cast<std::size_t>(first);
      const auto count = static_cast<std::size_t>(n);
      if (e.drawn && e.shown.compare(from, count, want, from, count) == 0) {
        continue;
      }
      int col = 0;
      int row = 0;
      CellPosition(e, first, &col, &row);
      std::u32string line;
      for (int c = first; c < first + n; ++c) {
        if (want[static_cast<std::size_t>(c)] != 0) {
          line.push_back(want[static_cast<std::size_t>(c)]);
        }
      }
      WriteFieldCells(col, row, e.width, e.attr, line, n);
    }
  }
  e.shown = want;
  e.drawn = true;
  ShowMoreMark(e);
  if (e.selected || e.shown_selected != e.selected) {
    // The selected characters (all of the content) in the selection colour,
    // the others back in the field's.
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const int index = e.offset + static_cast<int>(i);
      const std::uint8_t attr =
          e.selected && index < e.content ? SelectionAttr(e.attr) : e.attr;
      const int cells = FieldCells(chars[i], e.width);
      for (int k = starts[i]; k < starts[i] + cells; ++k) {
        int col = 0;
        int row = 0;
        CellPosition(e, k, &col, &row);
        if (Cell* cell = VideoCell(row - 1, col - 1)) {
          cell->attr = attr;
        }
      }
    }
    e.shown_selected = e.selected;
  }
}

// Puts the hardware cursor on the cursor's cell (relative to the edit
// window, which starts at column x0 of row 1).
void PlaceCursor(const Editor& e) {
  int k = CellsBefore(e, P(e));
  const int w = FieldCells(ShownAt(e, P(e)), e.width);
  if (k % e.width + w > e.width) {
    k += e.width - k % e.width;
  }
  int col = 0;
  int row = 0;
  CellPosition(e, k, &col, &row);
  CrtGotoXY(col - e.x0 + 1, row);
}

void Observe(const Editor& e) {
  if (g_entry.edit_observer == nullptr) {
    return;
  }
  EditView view;
  view.field = &e.field;
  view.text = e.text;
  view.blank_template = e.blank;
  view.shown = e.shown;
  view.offset = e.offset;
  view.cursor = e.cursor;
  view.cells = e.cells;
  view.x0 = e.x0;
  view.y0 = e.y0;
  view.width = e.width;
  view.attr = e.attr;
  view.in_edit = e.in_edit;
  view.selected_end = e.selected ? e.content : 0;
  view.selection_attr = SelectionAttr(e.attr);
  g_entry.edit_observer(view);
}

// The field shown from its variable in attr, as fields are shown when they
// are not edited (positions are 1-based here).
void ShowFromVariable(const Editor& e, std::uint8_t attr) {
  const std::uint8_t standard = g_entry.Colors.Standard;
  const bool adjust = g_entry.AdjustCoords;
  g_entry.Colors.Standard = attr;
  g_entry.AdjustCoords = false;
  const EntryField& f = e.field;
  switch (f.Kind) {
    case kKindNumber: {
      const Real value = *f.Variable.number;
      SayNumber(e.y0, e.x0, value, f.Width, f.Decimals,
                f.BlankZero && value == 0 ? "@Z" + e.templ : e.templ);
      break;
    }
    case kKindLogical:
      SayLogical(e.y0, e.x0, *f.Variable.logical);
      break;
    default:
      SayText(e.y0, e.x0, *f.Variable.text, e.dw, e.templ);
      break;
  }
  g_entry.Colors.Standard = standard;
  g_entry.AdjustCoords = adjust;
}

// Stores Text into the variable; with date_keys, Alt-D and Alt-T first put
// today's date or the time into a text or date field.
void StoreVariable(Editor& e, bool date_keys) {
  EntryField& f = e.field;
  switch (f.Kind) {
    case kKindNumber: {
      std::string t = Narrow(e.text);
      if (!t.empty() && t.back() == '.') {
        t += '0';
      }
      *f.Variable.number = EditTextToNumber(t, e.templ);
      break;
    }
    case kKindLogical: {
      const char32_t c = e.text.empty() ? U' ' : e.text[0];
      *f.Variable.logical = (c == U'T' || c == U'Y' || c == U't' || c == U'y');
      break;
    }
    default: {
      if (date_keys && (e.key == kKeyAltD || e.key == kKeyAltT)) {
        g_entry.FieldChanged = true;
        if (e.key == kKeyAltD) {
          e.text = Widen(TodayText());
        } else if (f.Kind == kKindText) {
          e.text = Widen(NowText());
        }
      }
      std::u32string value = e.text.substr(0, static_cast<std::size_t>(e.full));
      while (value.size() < static_cast<std::size_t>(e.full)) {
        value += e.blank[value.size()];
      }
      value.resize(std::min(value.size(), kMaxText));
      *f.Variable.text = EncodeUtf8Text(value);
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Operations

// The cursor passes the end of the field: it leaves with Tab (grid) or
// Enter, unless it has Confirm or scrolls.
void RunOff(Editor& e) {
  if (e.field.Confirm || e.scrolls || e.field.LineEditing) {
    return;
  }
  e.start_at_end = false;
  e.key = g_entry.BrowseStyle ? kKeyTab : kKeyEnter;
  if (e.cut) {
    g_entry.ResumeColumn = static_cast<std::uint8_t>(e.cursor);
  }
}

// The cursor moves to the next editable position right of it, not past
// the last editable position nor the last visible cell; it stays when there
// is none.
void StepRight(Editor& e) {
  const int limit = std::min(e.last_pos - 1, e.offset + e.dw - 1);
  for (int j = P(e) + 1; j <= limit; ++j) {
    if (Editable(e, j)) {
      e.cursor = j - e.offset;
      return;
    }
  }
}

void RightOp(Editor& e) {
  e.in_edit = true;
  if (Locked(e)) {
    return;
  }
  if (Viewer(e)) {
    if (e.content > 0 && !ShownWhole(e, e.content - 1)) {
      ++e.offset;
    }
    e.cursor = 0;
    return;
  }
  const int p = P(e);
  if (e.field.LineEditing && p >= e.content) {
    return;  // a line ends where its text ends
  }
  if (p < e.content && e.cursor < e.dw - 1) {
    StepRight(e);
  } else if (p >= e.content && e.cursor < e.dw - 1 &&
             static_cast<int>(e.text.size()) < e.last_pos - 1) {
    StepRight(e);
    ExtendTo(e, P(e));
  } else if (e.scrolls && p < e.last_pos - 1) {
    ++e.offset;
    ExtendTo(e, P(e) + 1);
  } else {
    RunOff(e);
  }
}

void LeftOp(Editor& e) {
  if (Locked(e)) {
    return;
  }
  if (e.cursor > 0) {
    for (int j = P(e) - 1; j >= e.offset; --j) {
      if (Editable(e, j)) {
        e.cursor = j - e.offset;
        return;
      }
    }
    return;
  }
  if (e.scrolls && e.offset >= 1) {
    --e.offset;
    return;
  }
  if (!e.field.Confirm && !e.field.LineEditing) {
    e.start_at_end = true;
    e.key = kKeyShiftTab;
  }
}

bool LeftIsBlank(const Editor& e) {
  return P(e) == 0 || CharAt(e, P(e) - 1) == ' ';
}

bool AtWordStart(const Editor& e) {
  const int p = P(e);
  return p > 0 && p < static_cast<int>(e.text.size()) && CharAt(e, p) != ' ' &&
         CharAt(e, p - 1) == ' ';
}

// Whether a word starts at index i: a character after a blank (or the
// first one).
bool WordStartsAt(const Editor& e, int i) {
  return i >= 0 && i < e.content && CharAt(e, i) != ' ' &&
         (i == 0 || CharAt(e, i - 1) == ' ');
}

// The largest offset a viewer needs: the one at which its last character
// shows whole.
int LastOffset(Editor& e) {
  const int offset = e.offset;
  int last = 0;
  e.offset = 0;
  while (e.content > 0 && e.offset < e.content - 1 &&
         !ShownWhole(e, e.content - 1)) {
    ++e.offset;
  }
  last = e.offset;
  e.offset = offset;
  return last;
}

// The word keys in a viewer: the next (previous) word starts in the first
// cell, as far as the end of the text lets it.
void ViewWord(Editor& e, bool right) {
  int q = e.offset;
  if (right) {
    const int last = LastOffset(e);
    do {
      ++q;
    } while (q < last && !WordStartsAt(e, q));
    e.offset = std::max(e.offset, std::min(q, last));
  } else {
    do {
      --q;
    } while (q > 0 && !WordStartsAt(e, q));
    e.offset = std::max(q, 0);
  }
  e.cursor = 0;
}

void WordLeft(Editor& e) {
  e.in_edit = true;
  if (Locked(e)) {
    (void)LeaveToScroll(e);
    return;
  }
  if (Viewer(e)) {
    ViewWord(e, false);
    return;
  }
  if (e.cursor > 0) {
    do {
      --e.cursor;
    } while (e.cursor > 0 && !LeftIsBlank(e));
  }
  if (e.cursor == 0 && e.scrolls) {
    while (e.offset > 0 && !LeftIsBlank(e)) {
      --e.offset;
    }
  }
}

void WordRight(Editor& e) {
  e.in_edit = true;
  if (Locked(e)) {
    (void)LeaveToScroll(e);
    return;
  }
  if (Viewer(e)) {
    ViewWord(e, true);
    return;
  }
  while (P(e) < e.content - 1 && e.cursor < e.dw - 1) {
    ++e.cursor;
    if (AtWordStart(e)) {
      return;
    }
  }
  if (e.scrolls) {
    while (P(e) < e.content - 1) {
      ++e.offset;
      if (AtWordStart(e)) {
        return;
      }
    }
  }
}

void DeleteOp(Editor& e) {
  e.in_edit = true;
  const int p = P(e);
  if (e.field.ReadOnly || p >= e.content) {
    return;
  }
  g_entry.FieldChanged = true;
  const int lit = LiteralAfter(e, p);
  if (lit >= 0 && lit < static_cast<int>(e.text.size())) {
    // The characters up to the literal close up; the literal stays.
    for (int q = p; q < lit - 1; ++q) {
      e.text[static_cast<std::size_t>(q)] =
          e.text[static_cast<std::size_t>(q + 1)];
    }
    e.text[static_cast<std::size_t>(lit - 1)] = ' ';
  } else {
    e.text.erase(static_cast<std::size_t>(p), 1);
    --e.content;
  }
}

void BackspaceOp(Editor& e) {
  const int p = P(e);
  if (p == 0) {
    return;
  }
  // At the end of a full field Backspace removes the character under the
  // cursor.
  const bool on_last_of_full = e.cursor == e.dw - 1 &&
                               static_cast<int>(e.text.size()) >= e.last_pos &&
                               CharAt(e, p) != ' ';
  if (!on_last_of_full) {
    LeftOp(e);
  }
  DeleteOp(e);
}

void DeleteWord(Editor& e) {
  e.in_edit = true;
  if (e.field.ReadOnly) {
    return;
  }
  // Each Delete either shortens the content or moves a blank towards the
  // cursor, so the loop ends; the bound only guards that.
  for (int guard = 0; P(e) < e.content && guard <= e.full; ++guard) {
    const char32_t c = CharAt(e, P(e));
    DeleteOp(e);
    if (c == U' ') {
      break;
    }
  }
}

void ClearToEnd(Editor& e) {
  e.in_edit = true;
  const int p = P(e);
  if (e.field.ReadOnly || p >= e.content) {
    return;
  }
  g_entry.FieldChanged = true;
  ExtendTo(e, e.last_pos);
  for (int q = p; q < e.last_pos; ++q) {
    e.text[static_cast<std::size_t>(q)] = e.blank[static_cast<std::size_t>(q)];
  }
  e.content = static_cast<int>(e.text.size());
}

void Undo(Editor& e) {
  if (Locked(e)) {
    return;
  }
  e.offset = 0;
  g_entry.FieldChanged = false;
  e.in_edit = false;
  e.text = TrimRightBlanks32(e.start_text);
  e.content = static_cast<int>(e.text.size());
  if (e.start_at_end) {
    PlaceAtEnd(e);
  } else {
    e.cursor = e.first_pos - 1;
  }
  e.key_count = e.field.ClearOnFirstKey ? 0 : 1;
  if (e.field.LineEditing) {
    e.in_edit = true;  // the text offered is back, selected
    e.selected = e.content > 0;
  }
}

void HomeOp(Editor& e) {
  if (Locked(e)) {
    return;
  }
  e.offset = 0;
  e.cursor = e.first_pos - 1;
  if (++e.home_count >= 2) {
    e.home_count = 0;
    WordRight(e);  // the second Home goes to the second word
    return;
  }
  TrimText(e);
}

void EndOp(Editor& e) {
  if (Locked(e)) {
    return;
  }
  TrimText(e);
  const int len = static_cast<int>(e.text.size());
  e.cursor = len;
  if (e.scrolls) {
    e.offset = std::max(len - e.dw, 0);
    e.cursor = std::min(e.dw, len);
  }
  if (e.cut) {
    e.cursor = std::min(len, e.dw);
  }
  if (e.cursor >= e.dw) {
    --e.cursor;
  }
}

// Puts c at index i of Text, lengthening it when i is at or past its end.
void WriteAt(Editor& e, int i, char32_t c) {
  ExtendTo(e, i);
  if (i < static_cast<int>(e.text.size())) {
    e.text[static_cast<std::size_t>(i)] = c;
  } else if (i < e.full) {
    e.text += c;
  }
}

// Whether template character t takes the typed character c, and as what.
bool Accepts(char t, char32_t c, char32_t* typed) {
  *typed = c;
  switch (t) {
    case 'X':
      return true;
    case '!':
      *typed = Upper(c);
      return true;
    case '#':
      return c == U'+' || c == U'-' || c == U'.' || IsDigit(c);
    case '9':
      return c == U' ' || IsDigit(c);
    case 'A':
      return c == U' ' || c == U',' || c == U'-' || c == U'.' || IsLetter(c);
    case 'Y':
      *typed = Upper(c);
      return c == U'Y' || c == U'N' || c == U'y' || c == U'n';
    case 'L':
      *typed = Upper(c);
      return c == U'T' || c == U'F' || c == U't' || c == U'f';
    default:
      return false;
  }
}

// Steps the cursor over a literal just written at its position.
void StepOverLiteral(Editor& e) {
  if (e.cursor >= e.dw - 1 && e.scrolls) {
    ++e.offset;
  } else {
    ++e.cursor;
  }
}

// Finds the position for a typed character in a text, date or logical
// field, writing the literals the cursor passes; false when refused.
bool FindTextPosition(Editor& e, char32_t c, char32_t* typed) {
  while (P(e) < e.full) {
    const int p = P(e);
    const char t = e.templ[static_cast<std::size_t>(p)];
    if (IsEditableChar(t)) {
      return Accepts(t, c, typed);
    }
    if (static_cast<int>(e.text.size()) > e.last_pos || p >= e.last_pos ||
        e.cut) {
      return false;
    }
    WriteAt(e, p, static_cast<unsigned char>(t));
    if (!g_entry.Overwrite || p == e.content) {
      ++e.content;
    }
    ClampContent(e);
    StepOverLiteral(e);
  }
  return false;
}

// The typed point lines a number up at the template's point: the integer
// part is laid out before it and the cursor goes to the first decimal.
void AlignAtPoint(Editor& e, std::size_t point) {
  const Real value = EditTextToNumber(Narrow(e.text), e.templ);
  e.text = Widen(IntegerToEditText(value, e.templ).substr(0, point + 1));
  e.content = static_cast<int>(point + 1);
  e.offset = 0;
  e.cursor = static_cast<int>(point + 1);
}

// As FindTextPosition for a number field; the point either aligns the
// number, steps over the template's point or (without one) leaves the field.
bool FindNumberPosition(Editor& e, char32_t c, char32_t* typed) {
  *typed = c;
  while (P(e) < e.full) {
    const int p = P(e);
    const char t = e.templ[static_cast<std::size_t>(p)];
    if (t == '#') {
      if (c == U'.') {
        const std::size_t point = e.templ.find('.');
        if (point == std::string::npos) {
          e.key = kKeyEnter;
        } else {
          AlignAtPoint(e, point);
        }
        return false;
      }
      return c == U'-' || IsDigit(c);
    }
    if (t == '9') {
      return c == U' ' || IsDigit(c);
    }
    if (t == '.') {
      WriteAt(e, p, U'.');
      ++e.cursor;
      if (c == U'.') {
        return false;
      }
      continue;
    }
    // Any other literal, the separator "," among them, is written over the
    // text at its place, so that the digits keep their positions.
    if (static_cast<int>(e.text.size()) > e.dw || e.cursor >= e.dw) {
      return false;
    }
    WriteAt(e, p, static_cast<unsigned char>(t));
    ++e.cursor;
  }
  return false;
}

void TypeOverwrite(Editor& e, char32_t typed) {
  const int p = P(e);
  WriteAt(e, p, typed);
  if (p >= e.content) {
    e.content = p + 1;
  }
  e.content = std::min(e.content, e.last_pos);
  ClampContent(e);
  int next = p + 1;
  for (int j = p + 1; j < e.last_pos; ++j) {
    if (Editable(e, j)) {
      next = j;
      break;
    }
  }
  if (next - e.offset <= e.dw - 1) {
    e.cursor = next - e.offset;
  } else if (e.scrolls && p < e.last_pos) {
    e.offset = next - (e.dw - 1);
    e.cursor = e.dw - 1;
  } else {
    RunOff(e);
  }
}

void TypeInsert(Editor& e, char32_t typed) {
  const int p = P(e);
  const int lit = LiteralAfter(e, p);
  if (lit >= 0) {
    // The characters up to the literal move right; the last of them is
    // lost, the literal stays.
    ExtendTo(e, lit);
    for (int q = lit - 1; q > p; --q) {
      e.text[static_cast<std::size_t>(q)] =
          e.text[static_cast<std::size_t>(q - 1)];
    }
    e.text[static_cast<std::size_t>(p)] = typed;
  } else {
    ExtendTo(e, p);
    e.text.insert(static_cast<std::size_t>(p), 1, typed);
    if (static_cast<int>(e.text.size()) > e.last_pos) {
      e.text.resize(static_cast<std::size_t>(e.last_pos));
    }
  }
  ++e.content;
  ClampContent(e);
  if (e.cursor < e.dw - 1) {
    ++e.cursor;
  } else if (e.scrolls && p < e.last_pos - 1) {
    ++e.offset;
  } else {
    RunOff(e);
  }
}

void TypeChar(Editor& e, char32_t c) {
  if (e.field.ReadOnly) {
    return;
  }
  if (e.key_count == 1 && !e.text.empty()) {  // the first key clears
    e.text = e.blank;
    g_entry.FieldChanged = true;
    e.offset = 0;
    e.cursor = e.first_pos - 1;
    e.content = static_cast<int>(e.text.size());
    TrimText(e);
  }
  char32_t typed = 0;
  const bool accepted = e.field.Kind == kKindNumber
                            ? FindNumberPosition(e, c, &typed)
                            : FindTextPosition(e, c, &typed);
  if (e.key == kKeyEnter) {
    return;  // the point typed into a number without one leaves the field
  }
  if (accepted && e.field.LineEditing && !g_entry.Overwrite &&
      e.content >= e.last_pos) {
    return;  // a full line takes no more
  }
  if (accepted) {
    g_entry.FieldChanged = true;
    if (g_entry.Overwrite) {
      TypeOverwrite(e, typed);
    } else {
      TypeInsert(e, typed);
    }
  }
  // Auto-skip: the field is full and the cursor stands after it.
  if (static_cast<int>(e.text.size()) >= e.last_pos && e.cursor == e.last_pos &&
      !e.field.Confirm && !e.scrolls && !e.field.LineEditing) {
    e.key = g_entry.BrowseStyle ? kKeyTab : kKeyEnter;
    if (e.cut) {
      g_entry.ResumeColumn = static_cast<std::uint8_t>(e.cursor);
    }
  }
}

// Acts on e.key, which some keys replace by the key that leaves the field
// or by kStay.
void Act(Editor& e) {
  switch (e.key) {
    case kKeyBackspace:
      if (!e.text.empty()) {
        BackspaceOp(e);
      }
      break;
    case kKeyLeft:
    case kKeyCtrlS:
      if (EditAllowed(e)) {
        LeftOp(e);
      } else {
        e.key = kKeyShiftTab;
      }
      break;
    case kKeyCtrlLeft:
    case kKeyCtrlA:
      WordLeft(e);
      break;
    case kKeyCtrlRight:
    case kKeyCtrlF:
      WordRight(e);
      break;
    case kKeyRight:
    case kKeyCtrlD:
      if (!g_entry.BrowseStyle || EditAllowed(e)) {
        RightOp(e);
      } else {
        e.key = kKeyTab;
      }
      break;
    case kKeyDel:
    case kKeyCtrlG:
      DeleteOp(e);
      break;
    case kKeyIns:
    case kKeyCtrlV:
      g_entry.Overwrite = !g_entry.Overwrite;
      break;
    case kKeyCtrlT:
      DeleteWord(e);
      break;
    case kKeyCtrlY:
      ClearToEnd(e);
      break;
    case kKeyCtrlU:
      Undo(e);
      break;
    case kKeyHome:
      if (EditAllowed(e)) {
        HomeOp(e);
        e.key = kStay;
      }
      break;
    case kKeyEnd:
      if (EditAllowed(e)) {
        EndOp(e);
        e.key = kStay;
      }
      break;
    case kKeyEnter:
      if (g_entry.BrowseStyle) {
        if (!e.in_edit && !Locked(e)) {
          e.in_edit = true;
          e.key = kStay;
        } else if (e.in_edit || !LeaveToScroll(e)) {
          e.key = kKeyTab;
        }
      }
      break;
    case kKeyEsc:
      // Esc in edit mode of the grid takes the edit back and returns to
      // navigation mode; the field stays.
      if (g_entry.BrowseStyle && EditAllowed(e)) {
        Undo(e);
        e.key = kStay;
      }
      break;
    case kKeyUp:
    case kKeyCtrlE:
    case kKeyShiftTab:
    case kKeyDown:
    case kKeyCtrlX:
    case kKeyTab:
    case kKeyF12:
      e.start_at_end = e.field.CursorAtEnd;
      break;
    default:
      if ((e.key >= 32 && e.key <= 127) || e.key >= kTypedChar) {
        TypeChar(e, static_cast<char32_t>(
                        e.key >= kTypedChar ? e.key - kTypedChar : e.key));
      }
      break;
  }
}

// A key in a field with LineEditing while its text may be selected: a
// typed character replaces the selected text, Ctrl-Y clears it (and
// becomes a key that stays), and every other editing key keeps it and only
// ends the selection.
void LineEditKey(Editor& e) {
  if (!e.selected) {
    return;
  }
  const bool typed = (e.key >= 32 && e.key <= 127) || e.key >= kTypedChar;
  if (typed || e.key == kKeyCtrlY) {
    e.selected = false;
    if (e.field.ReadOnly) {
      return;
    }
    e.text = TrimRight32(e.blank);
    g_entry.FieldChanged = true;
    e.offset = 0;
    e.cursor = e.first_pos - 1;
    e.content = static_cast<int>(e.text.size());
    if (e.key == kKeyCtrlY) {
      e.key = kStay;
    }
    return;
  }
  switch (e.key) {
    case kKeyLeft:
    case kKeyCtrlS:
    case kKeyRight:
    case kKeyCtrlD:
    case kKeyHome:
    case kKeyEnd:
    case kKeyCtrlLeft:
    case kKeyCtrlA:
    case kKeyCtrlRight:
    case kKeyCtrlF:
    case kKeyDel:
    case kKeyCtrlG:
    case kKeyBackspace:
    case kKeyCtrlT:
      e.selected = false;
      break;
    default:
      break;
  }
}

bool LeavesField(int key) {
  if (key >= kTypedChar) {
    return false;
  }
  const auto k = static_cast<KeyCode>(key);
  return k == kKeyEsc || IsEventKey(k) || InKeySet(g_entry.PrevKeys, k) ||
         InKeySet(g_entry.NextKeys, k) || InKeySet(g_entry.FirstKeys, k) ||
         InKeySet(g_entry.LastKeys, k) || InKeySet(g_entry.ExitKeys, k);
}

// Builds the template, Text and the positions from the field and its
// variable.
void Prepare(Editor& e) {
  const EntryField& f = e.field;
  e.templ = f.Picture;
  e.full = static_cast<int>(e.templ.size());
  switch (f.Kind) {
    case kKindNumber:
      e.text =
          Widen(NumberToEditText(*f.Variable.number, e.templ, f.BlankZero));
      break;
    case kKindLogical:
      e.text = Widen(LogicalText(*f.Variable.logical));
      break;
    default:
      e.text = DecodeUtf8Text(*f.Variable.text);
      e.text.resize(std::min(e.text.size(), kMaxText));
      break;
  }
  e.blank = Widen(e.templ);
  for (int i = 0; i < e.full; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const bool editable = Editable(e, i);
    if (editable) {
      e.blank[u] = U' ';
    }
    if (u >= e.text.size()) {
      e.text += e.blank[u];
    } else if (!editable) {
      e.text[u] = static_cast<unsigned char>(e.templ[u]);
    }
    if (editable) {
      e.last_pos = i + 1;
    }
  }
  e.first_pos = 1;
  if (e.full > 2) {
    for (int i = 0; i < e.full; ++i) {
      if (Editable(e, i)) {
        e.first_pos = i + 1;
        break;
      }
    }
  }
  e.text.resize(std::min(e.text.size(), static_cast<std::size_t>(e.last_pos)));
  e.start_text = e.text;
  e.text = TrimRightBlanks32(e.text);
  e.content = static_cast<int>(e.text.size());
  e.dw = std::max<int>(f.DisplayWidth, 1);
  e.cells = std::min(e.dw, e.full);
  e.shown.assign(static_cast<std::size_t>(e.cells), U' ');
  e.scrolls = e.last_pos > e.dw && !e.cut;
}

}  // namespace

KeyCode EditField(EntryField& field, bool cut, bool& start_at_end) {
  Editor e{.field = field, .cut = cut, .start_at_end = start_at_end};
  const CrtPlace entry_place = SaveCrtPlace();
  e.x0 = g_machine.cursor_col + 1;
  e.y0 = g_machine.cursor_row + 1;
  Prepare(e);
  if (e.last_pos == 0) {
    // Nothing can be typed anywhere in the field: it is passed over.
    g_entry.LastExitKey = kKeyTab;
    return kKeyTab;
  }

  if (start_at_end) {
    PlaceAtEnd(e);
  } else {
    e.cursor = e.first_pos - 1;
  }
  // A cursor asked for (the place of a fault) puts the text up for editing
  // there, not selected for replacing.
  const bool placed = g_entry.StartCursor >= 0;
  if (placed) {
    e.offset = 0;
    e.cursor = std::clamp(g_entry.StartCursor, e.first_pos - 1, e.content);
    g_entry.StartCursor = -1;
  }
  e.key_count = field.ClearOnFirstKey ? 0 : 1;
  if (field.LineEditing) {
    e.in_edit = true;
    e.selected = e.content > 0 && !placed;
  }
  if (g_entry.Resume.cursor >= 0) {
    // The same read asked again: on where the last edit ended.
    e.offset = 0;
    e.cursor = std::min(g_entry.Resume.cursor, std::max(e.last_pos - 1, 0));
    e.in_edit = g_entry.Resume.in_edit;
    e.selected = g_entry.Resume.selected && e.content > 0;
    e.key_count = 2;
    g_entry.Resume = EditResume{};
  }
  if (g_entry.ResumeInEdit) {
    // Back on a field whose columns moved so that it can scroll.
    e.in_edit = true;
    e.key_count = 1;
    g_entry.ResumeInEdit = false;
  }
  if (g_entry.ResumeColumn > 0) {
    e.cursor = g_entry.ResumeColumn + 1;
    e.key_count = 1;
    e.in_edit = true;
    g_entry.ResumeColumn = 0;
  }

  const std::uint8_t standard = g_entry.Colors.Standard;
  const bool adjust = g_entry.AdjustCoords;
  e.attr = field.ActiveColor != 0 ? field.ActiveColor : field.GetColor;
  g_entry.AdjustCoords = false;
  e.width = WrapRight(e.x0) - e.x0 + 1;
  Show(e);
  CrtWindow(e.x0, 1, e.x0 + e.width - 1, ScreenHeight());
  g_crt.TextAttr = e.attr;

  if (e.cursor >= e.last_pos) {
    --e.cursor;
  }
  FitCursor(e);
  FitCells(e);
  Show(e);
  PlaceCursor(e);
  if (g_entry.BrowseStyle) {
    CursorOff();
  } else {
    CursorOn();
  }
  Observe(e);

  while (true) {
    if (!e.in_edit && !Locked(e)) {
      CursorOn();
    }
    KeyCode code = 0;
    bool is_char = false;
    char32_t typed = 0;
    while (!GetKey(code, &is_char, &typed)) {
    }
    e.key =
        is_char && typed >= 0x80 ? kTypedChar + static_cast<int>(typed) : code;
    if (e.key != kKeyHome) {
      e.home_count = 0;
    }
    if (e.key_count < 2) {
      ++e.key_count;
    }
    if (e.key < kTypedChar && (IsTrapKey(static_cast<KeyCode>(e.key)) ||
                               (e.key == kKeyEnter && field.EnterTraps))) {
      // A trap key ends the edit at once, keeping what was typed.
      g_entry.LastExitKey = static_cast<KeyCode>(e.key);
      g_entry.LastEdit = EditResume{
          .cursor = P(e), .in_edit = e.in_edit, .selected = e.selected};
      g_entry.TrapFired = true;
      StoreVariable(e, false);
      ShowFromVariable(e, field.GetColor);
      g_entry.Colors.Standard = standard;
      g_entry.AdjustCoords = adjust;
      CrtWindow(e.x0, 1, e.x0 + e.width - 1, ScreenHeight());
      return g_entry.LastExitKey;
    }
    if (field.LineEditing) {
      LineEditKey(e);
    }
    Act(e);
    if (field.LineEditing && LeavesField(e.key) && e.key != kKeyEnter &&
        e.key != kKeyEsc && !IsEventKey(static_cast<KeyCode>(e.key))) {
      e.key = kStay;  // only Enter confirms a line
    }
    FitCursor(e);
    FitCells(e);
    Show(e);
    PlaceCursor(e);
    Observe(e);
    if (LeavesField(e.key)) {
      break;
    }
  }

  const auto k = static_cast<KeyCode>(e.key);
  g_entry.LastExitKey = k;
  g_entry.LastEdit =
      EditResume{.cursor = P(e), .in_edit = e.in_edit, .selected = e.selected};
  if (!field.ReadOnly) {
    StoreVariable(e, true);
  }
  ShowFromVariable(e, field.GetColor);
  RestoreCrtPlace(entry_place);
  g_entry.Colors.Standard = standard;
  g_entry.AdjustCoords = adjust;
  return k;
}

}  // namespace virno
