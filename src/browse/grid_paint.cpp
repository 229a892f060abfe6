// grid_paint.cpp - the grid view's window, its columns and its painting:
// the engine's state with its reset, SetBrowseWindow, AddGridField,
// ColumnInfo, DrawBrowseFrame, LayoutColumns, FillGrid, PaintRow,
// ShowRecordNumber, ClearGrid, and the helpers shared with the form.
//
// No cell is written wider than its column's display width, and a row is
// painted only from a record that is there: without a current record the
// rows stay blank and the record line shows 0.
#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "browse/browse.h"
#include "browse/browse_int.h"
#include "entry/entry.h"
#include "error/error.h"
#include "table/table.h"
#include "util/unicode.h"

namespace virno {

BrowseState g_browse;

// Assigning a value-initialised BrowseState returns every field of the engine's state to its
// default, including the grid column list, the window bounds and any saved notice.
void BrowseReset() {
  g_browse = BrowseState{};
}

// ---------------------------------------------------------------------------
// Shared helpers

void WriteClipped(int row, int col, std::uint8_t attr, std::string_view text) {
  // Rows off the screen and columns at or past its right edge are dropped; the zero-based row and
  // column become the one-based position WriteClippedText takes, and the text is clipped at the
  // screen width.
  if (row < 0 || row >= ScreenHeight() || col >= ScreenWidth()) {
    return;
  }
  WriteClippedText(col + 1, row + 1, ScreenWidth(), attr, text);
}

int DoubleViewTop() {
  // The lower view starts at half the screen height but leaves at least eight rows below it: with
  // 25 rows this gives min(12, 17) = 12, and with 12 rows min(6, 4) = 4.
  return std::min(ScreenHeight() / 2, ScreenHeight() - 8);
}

KeyCode KeyLineKeyAt(std::string_view key_line, int start, int col) {
  // Items are words of the line; each names its key before the "-".
  const std::u32string chars = DecodeUtf8Text(key_line);
  // x counts screen cells from start: a space takes one cell, and a word takes the sum of its
  // characters' CharWidth, so wide characters move the columns correctly.
  int x = start;
  std::size_t i = 0;
  while (i < chars.size()) {
    if (chars[i] == U' ') {
      ++x;
      ++i;
      continue;
    }
    std::size_t end = i;
    int cells = 0;
    while (end < chars.size() && chars[end] != U' ') {
      cells += CharWidth(chars[end]);
      ++end;
    }
    if (col >= x && col < x + cells) {
      const std::string item = EncodeUtf8Text(chars.substr(i, end - i));
      // The key is the part of the item before its first "-", or the whole item when it has none;
      // "F2-Save" gives "F2", and so kKeyF1 + 1.
      const std::string key = item.substr(0, item.find('-'));
      if (key == "ESC") {
        return kKeyEsc;
      }
      if (key.size() >= 2 && key[0] == 'F') {
        const int n = std::atoi(key.c_str() + 1);
        if (n >= 1 && n <= 10) {
          return static_cast<KeyCode>(kKeyF1 + n - 1);
        }
      }
      // A click on an item whose key is neither ESC nor F1 to F10 gives 0, as does a click on a
      // space or past the end of the line.
      return 0;
    }
    x += cells;
    i = end;
  }
  return 0;
}

KeyCode KeyLineClick(int col, int row) {
  // The click's row and column are one-based, while key_line_row and key_line_col are the
  // zero-based screen position recorded by DrawBrowseFrame; a key_line_row of -1 (no key line)
  // never matches.
  if (row - 1 != g_browse.key_line_row) {
    return 0;
  }
  return KeyLineKeyAt(g_browse.key_line, g_browse.key_line_col, col - 1);
}

std::string RecordLineText(std::int32_t record) {
  // The record number is padded on the left to the digit count of the record count, so the line's
  // width depends only on the count: record 7 of 120 gives " REC   7/120 ". Negative values show
  // as 0.
  const std::string count = std::to_string(std::max<std::int64_t>(
      static_cast<std::int64_t>(RecordCountAsNumber()), 0));
  std::string number = std::to_string(std::max(record, 0));
  if (number.size() < count.size()) {
    number.insert(0, count.size() - number.size(), ' ');
  }
  return " REC " + number + "/" + count + " ";
}

std::int32_t CurrentRecordNumber() {
  // 0 stands for "no current record": no current work area, or one without a loaded record.
  const WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || wa->record == nullptr) {
    return 0;
  }
  return wa->record_number;
}

bool CurrentRecordDeleted() {
  const WorkArea* wa = CurrentWorkArea();
  // A record with no values counts as not deleted.
  return wa != nullptr && wa->values != nullptr && !wa->values->empty() &&
         ValuesDeleted(wa->values->data());
}

bool CurrentRecordCut() {
  const WorkArea* wa = CurrentWorkArea();
  // A cut_record of 0 means no record is cut, so it never matches.
  return wa != nullptr && wa->record != nullptr && wa->table != nullptr &&
         wa->table->cut_record != 0 &&
         wa->record_number == wa->table->cut_record;
}

void GoToAcceptedRecord(bool forward_first) {
  // Without a current record the walk restarts at the top.
  if (CurrentRecordNumber() == 0) {
    tb_GoTop();
    return;
  }
  // Up to two tries: the first skips one record in the forward_first direction, the second one
  // record the other way; each skip is taken only while the record in hand is not accepted.
  for (int attempt = 0; attempt < 2 && !Accept(); ++attempt) {
    tb_Skip(forward_first == (attempt == 0) ? 1 : -1);
  }
  // If neither neighbour is accepted, the work area is left without a current record, which
  // callers see as CurrentRecordNumber() == 0.
  if (!Accept()) {
    NoCurrentRecord();
  }
}

void FullScreenWindow() {
  // The window's corners are one-based, so this covers the whole screen.
  CrtWindow(1, 1, ScreenWidth(), ScreenHeight());
}

std::string_view FieldTextOf(int area, std::uint16_t offset,
                             std::uint16_t width) {
  // The view points into the work area's saved copy of its current record, so it stays valid only
  // while that buffer is unchanged.
  if (area < 1 || area > kWorkAreas) {
    return {};
  }
  const WorkArea* wa =
      g_table.WorkAreas[static_cast<std::size_t>(area - 1)].get();
  if (wa == nullptr || wa->record == nullptr || offset >= wa->saved.size()) {
    return {};
  }
  // A field running past the end of the saved record is cut to the bytes there; an offset at or
  // past the end gives an empty view.
  const std::size_t n = std::min<std::size_t>(width, wa->saved.size() - offset);
  return std::string_view(
      reinterpret_cast<const char*>(wa->saved.data()) + offset, n);
}

namespace {

// The field of a column; null when its work area or field is gone.
const DBFField* ColumnField(const ColumnDescription& info,
                            const WorkArea** area) {
  // On failure *area is left as it was, so callers start with a null area and test the returned
  // field before using it.
  if (info.work_area < 1 || info.work_area > kWorkAreas) return nullptr;
  const WorkArea* wa =
      g_table.WorkAreas[static_cast<std::size_t>(info.work_area - 1)].get();
  if (wa == nullptr || wa->table == nullptr || info.field_number < 1 ||
      static_cast<std::size_t>(info.field_number) > wa->table->fields.size()) {
    return nullptr;
  }
  *area = wa;
  return &wa->table->fields[static_cast<std::size_t>(info.field_number - 1)];
}

}  // namespace

bool ColumnValue(const ColumnDescription& info, FieldValue* value) {
  const WorkArea* wa = nullptr;
  const DBFField* f = ColumnField(info, &wa);
  // The field must lie wholly inside the saved record; otherwise no value is read and the caller
  // gets false.
  if (f == nullptr || wa->record == nullptr ||
      info.record_offset + std::size_t{f->width} > wa->saved.size()) {
    return false;
  }
  const std::uint8_t* record = wa->saved.data();
  // The record's null flags are passed along, so ReadField can mark value as null.
  ReadField(*f, record + info.record_offset,
            NullFlagsOf(wa->table->fields, record), value);
  return true;
}

std::string ColumnText(const ColumnDescription& info, const FieldValue& value) {
  const WorkArea* wa = nullptr;
  const DBFField* f = ColumnField(info, &wa);
  // An empty string when the column's work area or field is gone.
  return f == nullptr ? std::string() : FormatField(*f, value);
}

bool ShownFormatted(const ColumnDescription& info, const FieldValue& value) {
  const WorkArea* wa = nullptr;
  const DBFField* f = ColumnField(info, &wa);
  return f != nullptr && FormattedValue(*f, value);
}

std::string NumberPicture(int width, int decimals) {
  // For example, width 8 with 2 decimals gives "#####.##": the point goes at index 8 - 2 - 1 = 5.
  // With no decimals, or as many decimals as the width, there is no point.
  std::string picture(static_cast<std::size_t>(width), '#');
  if (decimals > 0 && decimals < width) {
    picture[static_cast<std::size_t>(width - decimals - 1)] = '.';
  }
  return picture;
}

bool FormattedValue(const DBFField& f, const FieldValue& value) {
  const ShownAs shown = FieldTypeOf(f).shown;
  // Formatted text is needed for types always shown formatted, for NULL or malformed values, and
  // for empty numbers and logicals, which a number or logical field cannot show as they are.
  if (shown == ShownAs::kFormatted || value.null || value.malformed ||
      ((shown == ShownAs::kNumber || shown == ShownAs::kLogical) &&
       value.empty)) {
    return true;
  }
  // Other types than numbers are shown raw.
  if (shown != ShownAs::kNumber) return false;
  const auto trimmed = [](const std::string& s) {
    const std::size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string()
                                      : std::string(TrimRightBlanks(
                                            std::string_view(s).substr(first)));
  };
  // A number needs formatted text only when its formatted form and its rendering through the edit
  // picture differ once leading and trailing blanks are dropped, that is when the number field
  // would show it differently.
  const int width = std::min<int>(f.width, kMaxText);
  return trimmed(FormatField(f, value)) !=
         trimmed(NumberToEditText(value.number,
                                  NumberPicture(width, f.decimals), false));
}

std::string MemoColumnText(const ColumnDescription& info) {
  MemoCell cell;
  (void)MemoCellIn(info.work_area, info.field_number, &cell);
  return MemoCellText(cell);
}

// ---------------------------------------------------------------------------
// Window and columns

void SetBrowseWindow(int top, int left, int bottom, int right,
                     std::string_view frame) {
  SetErrorWhere("SetBrowseWindow");
  // LastError is set to the failure first, so HandleError sees it when the window is too small.
  g_error.LastError = kErrFailed;
  // The frame needs at least four rows and six columns between its edges; the stored bounds are
  // the inner area, one inside each edge: top 2 and bottom 20 give Top 3 and Bottom 19.
  if (bottom - top < 4 || right - left < 6) {
    HandleError();
    return;
  }
  g_error.LastError = kOk;
  g_browse.Left = left + 1;
  g_browse.Right = right - 1;
  g_browse.Top = top + 1;
  g_browse.Bottom = bottom - 1;
  std::u32string chars = DecodeUtf8Text(frame);
  // At most eight characters of the frame are kept, counted as decoded characters rather than
  // bytes.
  chars.resize(std::min<std::size_t>(chars.size(), 8));
  g_browse.frame = EncodeUtf8Text(chars);
}

namespace {

// The work-area number after "#" in a grid field name; 0 when it is not a
// number of a work area holding a table.
int WorkAreaNumber(std::string_view text) {
  int n = 0;
  // The whole text must be the number: "3x" and an empty text are rejected, as are area numbers
  // out of range or areas holding no table.
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 1 ||
      n > kWorkAreas) {
    return 0;
  }
  const auto& slot = g_table.WorkAreas[static_cast<std::size_t>(n - 1)];
  return slot != nullptr && slot->table != nullptr ? n : 0;
}

}  // namespace

void AddGridField(std::string_view name, bool read_only) {
  SetErrorWhere("AddGridField");
  const WorkArea* current = CurrentWorkArea();
  // A grid field can be added only while the current work area holds a table.
  if (current == nullptr || current->table == nullptr) {
    (void)RaiseError(kErrDbfNotOpen);
    return;
  }
  // A blank name empties the grid list, so ColumnInfo goes back to showing every shown field of
  // the current area.
  if (TrimRightBlanks(name).empty()) {
    g_browse.GridColumns.clear();
    return;
  }
  // "CITY#2" names field CITY of work area 2; without "#" the field comes from the current area.
  int area = g_table.CurrentArea;
  const std::size_t hash = name.find('#');
  if (hash != std::string_view::npos) {
    area = WorkAreaNumber(name.substr(hash + 1));
    if (area == 0) {
      (void)RaiseError(kErrIllegalFieldName);
      return;
    }
    name = name.substr(0, hash);
  }
  // area is now either the checked current area or one that WorkAreaNumber found holding a table,
  // so the slot and its table are there.
  const WorkArea& wa = *g_table.WorkAreas[static_cast<std::size_t>(area - 1)];
  FieldRef field;
  ErrorCode rc = DbfFindField(*wa.table, name, &field);
  if (rc == kOk &&
      !FieldShown(
          wa.table->fields[static_cast<std::size_t>(field.number - 1)])) {
    rc = kErrNotFound;  // a hidden column (_NullFlags) is not shown
  }
  if (rc != kOk) {
    (void)RaiseError(rc);
    return;
  }
  // The list is bounded by kGridColumnsMax; one more column is refused as a memory error.
  if (g_browse.GridColumns.size() >= kGridColumnsMax) {
    (void)RaiseError(kErrMemory);
    return;
  }
  g_browse.GridColumns.push_back(
      {.field_number = static_cast<std::uint8_t>(field.number),
       .work_area = static_cast<std::uint8_t>(area),
       .record_offset = field.offset,
       .width = field.width,
       .decimals = field.decimals,
       .read_only = read_only});
}

int ShownFieldCount(const std::vector<DBFField>& fields) {
  // Counts the fields that FieldShown lets into the grid, leaving hidden ones out.
  return static_cast<int>(
      std::count_if(fields.begin(), fields.end(), FieldShown));
}

int NthShownField(const std::vector<DBFField>& fields, int n) {
  // Returns the one-based index of the n-th shown field, or 0 when fewer are shown: with fields A,
  // a hidden one, then B, n = 2 gives 3. An n of 0 or less never reaches 0 here, so it gives 0.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (FieldShown(fields[i]) && --n == 0) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool ColumnInfo(int n, ColumnDescription* info) {
  if (n < 1) {
    return false;
  }
  int area = g_table.CurrentArea;
  int field = n;
  bool read_only = false;
  // With a grid list, n counts its entries and each entry names its own area, field and read-only
  // flag; without one, n counts the shown fields of the current area and no column is read-only.
  if (!g_browse.GridColumns.empty()) {
    if (n > static_cast<int>(g_browse.GridColumns.size())) {
      return false;
    }
    const GridColumn& c = g_browse.GridColumns[static_cast<std::size_t>(n - 1)];
    area = c.work_area;
    field = c.field_number;
    read_only = c.read_only;
  }
  if (area < 1 || area > kWorkAreas) {
    return false;
  }
  const WorkArea* wa =
      g_table.WorkAreas[static_cast<std::size_t>(area - 1)].get();
  if (wa == nullptr || wa->table == nullptr) {
    return false;
  }
  if (g_browse.GridColumns.empty()) {
    field = NthShownField(wa->table->fields, n);
  }
  // A grid entry whose field no longer exists in its table, or no n-th shown field, gives false.
  if (field > static_cast<int>(wa->table->fields.size()) || field < 1) {
    return false;
  }
  const auto i = static_cast<std::size_t>(field - 1);
  const DBFField& f = wa->table->fields[i];
  info->name = f.name;
  info->type = f.type;
  info->width = f.width;
  info->decimals = f.decimals;
  info->work_area = static_cast<std::uint16_t>(area);
  // The offset is read from the table's offset list, not from the grid entry's stored
  // record_offset.
  info->record_offset = wa->table->offsets[i];
  info->read_only = read_only;
  info->field_number = field;
  // cells is the field's width on screen, which LayoutColumns compares with the header and
  // ShownWidths.
  info->cells = FieldDisplayWidth(f);
  return true;
}

// ---------------------------------------------------------------------------
// Painting

namespace {

// The width of the record line shown on the frame for this table.
int RecordLineWidth() {
  // Record 0 gives the line's width for the current record count, because the number is padded to
  // the count's digits; the text is ASCII, so its bytes equal its cells.
  return static_cast<int>(RecordLineText(0).size());
}

}  // namespace

void ShowNotice(int row) {
  BrowseState& b = g_browse;
  // An empty notice or a row off the screen only drops the notice; nothing is saved or written.
  if (b.notice.empty() || row < 0 || row >= ScreenHeight()) {
    b.notice.clear();
    return;
  }
  // Every cell of the row is saved before the notice is written, so ClearNotice can put the row
  // back as it was.
  b.notice_cells.clear();
  for (int col = 0; col < ScreenWidth(); ++col) {
    b.notice_cells.push_back(*VideoCell(row, col));
  }
  b.notice_row = row;
  b.notice_cols = ScreenWidth();
  const std::string shown = FitToCells(" " + b.notice + " ", ScreenWidth());
  WriteClipped(row, (ScreenWidth() - TextCells(shown)) / 2,
               g_entry.Colors.Custom2, shown);
  b.notice.clear();
  // The next key pressed runs ClearNotice, so a notice stays only until then.
  g_entry.next_key_hook = ClearNotice;
}

void ClearNotice() {
  BrowseState& b = g_browse;
  // Another next-key hook set in the meantime is left in place.
  if (g_entry.next_key_hook == ClearNotice) {
    g_entry.next_key_hook = nullptr;
  }
  // The saved cells are restored only if the screen is still as wide as when they were saved and
  // the row is still on it; otherwise they are discarded.
  if (b.notice_row >= 0 && b.notice_cols == ScreenWidth() &&
      b.notice_row < ScreenHeight()) {
    for (int col = 0; col < ScreenWidth(); ++col) {
      *VideoCell(b.notice_row, col) =
          b.notice_cells[static_cast<std::size_t>(col)];
    }
    RepairRow(b.notice_row);
  }
  b.notice_row = -1;
  b.notice_cells.clear();
}

void DrawBrowseFrame() {
  const BrowseState& b = g_browse;
  // The frame is drawn one cell outside the inner area, with its inside filled in the standard
  // colour.
  g_entry.ClearBoxes = true;
  g_entry.Colors.BoxFill = g_entry.Colors.Standard;
  Box(ClampByte(b.Top - 1), ClampByte(b.Left - 1), ClampByte(b.Bottom + 1),
      ClampByte(b.Right + 1), b.frame);
  // A text centred on a frame line, ending before column end_before; the
  // title, cut short, ends in "…".
  const auto centred = [&](std::string_view text, int row, std::uint8_t attr,
                           int end_before, bool ellipsis) {
    if (text.empty()) {
      return -1;
    }
    // room is the inner width less two cells; a text that fits it is centred between Left and
    // Right.
    const int room = std::max(b.Right - b.Left - 2, 0);
    std::string shown =
        ellipsis ? FitWithEllipsis(text, room) : FitToCells(text, room);
    int start = (b.Left + b.Right - TextCells(shown)) / 2 + 1;
    // fits is the room from the centred start up to end_before; an empty text gives -1 and writes
    // nothing.
    const int fits = std::max(end_before - start, 0);
    if (TextCells(shown) > fits && ellipsis) {
      // Too long to stand centred on the line: centred in the room before
      // end_before, and cut there.
      const int first = b.Left + 1;
      const int before = std::max(end_before - first, 0);
      shown = FitWithEllipsis(text, before);
      start = first + (before - TextCells(shown)) / 2;
    } else if (TextCells(shown) > fits) {
      // A key line that does not fit is cut at end_before, with no ellipsis.
      shown = FitToCells(shown, fits);
    }
    WriteClipped(row, start, attr, shown);
    return start;
  };
  // The title ends before the record line, which ShowRecordNumber writes at
  // the right end of the same line.
  centred(b.TitleText, b.Top - 1, g_entry.Colors.Custom1,
          b.Right - RecordLineWidth() + 1, true);
  const int start = centred(b.KeyLineText, b.Bottom + 1, g_entry.Colors.Custom2,
                            b.Right + 1, false);
  // A key line is recorded with its row, start column and text, so KeyLineClick can map a click to
  // a key; with no key line the row becomes -1.
  g_browse.key_line_row = start >= 0 ? b.Bottom + 1 : -1;
  g_browse.key_line_col = start;
  g_browse.key_line = b.KeyLineText;
}

namespace {

ShownAs ShownAsOf(const ColumnDescription& info) {
  const WorkArea* wa = nullptr;
  const DBFField* f = ColumnField(info, &wa);
  // A column whose field is gone is treated as text.
  return f == nullptr ? ShownAs::kText : FieldTypeOf(*f).shown;
}

// Dates and numbers are never shown cut, unless in the leftmost column.
bool NeverCut(const ColumnDescription& info) {
  const WorkArea* wa = nullptr;
  const DBFField* f = ColumnField(info, &wa);
  // A column whose field is gone may be cut.
  if (f == nullptr) return false;
  const ValueClass v = FieldTypeOf(*f).value;
  return v == ValueClass::kNumber || v == ValueClass::kDate;
}

}  // namespace

void LayoutColumns(GridState& state) {
  const std::uint8_t standard = g_entry.Colors.Standard;
  // The headers are written in Custom3; Standard is restored on every way out.
  g_entry.Colors.Standard = g_entry.Colors.Custom3;
  g_entry.EditWidth = static_cast<std::uint16_t>(ScreenWidth());
  state.ShownWidths.clear();
  state.FirstColumnCut = false;
  // Columns start at Left + 2, after the mark cell at Left + 1 that PaintRow writes.
  int x = state.Left + 2;
  int n = state.LeftCol;
  ColumnDescription info;
  // With no column at LeftCol, LastCol becomes LeftCol - 1, so PaintRow's count of shown columns
  // is 0.
  if (state.ColCount < 1 || n > state.ColCount || !ColumnInfo(n, &info)) {
    state.LastCol = n - 1;
    g_entry.CutFieldNumber = 0;
    g_entry.Colors.Standard = standard;
    return;
  }
  int end = x;
  bool stopped = false;
  do {
    int cut = 0;
    if (!ColumnInfo(n, &info)) {
      --n;
      break;
    }
    state.ColX[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(x);
    const std::string name = DisplayText(info.name);
    // A column is as wide as its value or its header, whichever is wider, plus one separator cell:
    // x 10 with width 8 gives end 19.
    int w = std::max<int>(info.cells, TextCells(name));
    end = x + 1 + w;
    // A column running past Right is cut to the room left: with Right 79, x 70 and width 12, end
    // becomes 79 and the width 8.
    if (end > state.Right) {
      end = state.Right;
      w = state.Right - x - 1;
      cut = w;
      if (n == state.LeftCol) {
        state.FirstColumnCut = true;
      } else if (NeverCut(info)) {
        w = 0;  // a date or number is never shown cut, but leftmost
      }
    }
    // A column left with no cells is not shown, and the walk ends on the column before it.
    if (w <= 0) {
      --n;
      stopped = true;
      break;
    }
    // The header is cut to the width and filled out with "-"; a cut column gets "→" in its
    // separator cell.
    const std::string header = FitToCells(name, w);
    SayAt(state.Top, x,
          header + std::string(static_cast<std::size_t>(w - TextCells(header)),
                               '-'));
    if (cut != 0) {
      SayAt(state.Top, x + w, "→");
    }
    x = end;
    // ShownWidths holds, per shown column from LeftCol, the cells its values may take: the cut
    // width, or the full display width.
    state.ShownWidths.push_back(cut != 0 ? cut : info.cells);
    // A column ending exactly at Right is the last one, so n is not advanced past it.
    if (end < state.Right) {
      ++n;
    }
  } while (!stopped && end < state.Right && n <= state.ColCount);
  n = std::min(n, state.ColCount);
  state.LastCol = n;
  g_entry.CutFieldNumber = 0;
  // When the rightmost shown column is text shown only in part (and the leftmost is not cut),
  // CutFieldNumber gives its one-based position among the shown columns; otherwise it stays 0.
  if (!state.FirstColumnCut && !state.ShownWidths.empty() &&
      ColumnInfo(state.LastCol, &info)) {
    const int shown = state.ShownWidths.back();
    if (shown > 0 && shown < info.cells && ShownAsOf(info) == ShownAs::kText) {
      g_entry.CutFieldNumber =
          static_cast<std::uint16_t>(state.LastCol - state.LeftCol + 1);
    }
  }
  g_entry.Colors.Standard = standard;
}

void ClearGrid() {
  Rect r;
  // The rectangle covers the inner area; each bound is one more because MakeRect takes one-based
  // positions.
  MakeRect(r, ClampByte(g_browse.Left + 1), ClampByte(g_browse.Top + 1),
           ClampByte(g_browse.Right + 1), ClampByte(g_browse.Bottom + 1));
  ScrollRect(r, 0, g_entry.Colors.Standard);
}

namespace {

// Blanks the inner area of row from column Left on.
void BlankRow(const GridState& state, int row) {
  // EditWidth is set to the row's width for this SayAt and put back after it.
  const std::uint16_t edit_width = g_entry.EditWidth;
  const int width = state.Right - state.Left + 1;
  g_entry.EditWidth = static_cast<std::uint16_t>(std::max(width, 1));
  SayAt(row, state.Left,
        std::string(static_cast<std::size_t>(std::max(width, 0)), ' '));
  g_entry.EditWidth = edit_width;
}

}  // namespace

void FillGrid(GridState& state) {
  // remembered is the cursor row, kept so the cursor goes back to the same row after the refill.
  int remembered = state.CurRow;
  // The refill starts from the record of the first row, or from the current record when no row
  // holds one yet, and then from the nearest accepted record.
  if (state.RowRecords[1] != 0) {
    tb_Go(state.RowRecords[1]);
  }
  GoToAcceptedRecord(true);
  state.RowRecords.fill(0);
  // Row 1 of RowRecords is the screen row below Top, which holds the headers.
  state.CurRow = state.Top + 1;
  const bool any = CurrentRecordNumber() != 0;
  int skipped = 0;
  int filled = 0;
  if (any) {
    // Until the rows are full, the end of the view, or Esc stopping the
    // walk to the next row.
    do {
      state.RowRecords[static_cast<std::size_t>(++filled)] =
          CurrentRecordNumber();
      PaintRow(state);
      ++state.CurRow;
      tb_Skip(1);
      // skipped counts only the moves that reached another record, not the one that ran into the
      // end or was cancelled.
      if (!IsEof() && !g_table.cancelled) {
        ++skipped;
      }
    } while (!IsEof() && !g_table.cancelled && state.CurRow <= state.Bottom &&
             filled < kGridRows);
  }
  for (int row = state.CurRow; row <= state.Bottom; ++row) {
    BlankRow(state, row);
  }
  if (!any) {
    state.CurRow = state.Top + 1;
    return;
  }
  // This moves back to the remembered row's record: with ten rows filled, all ten moves counted,
  // and the cursor on row 4, the skip is 3 - 10 = -7, from the eleventh record back to the fourth.
  tb_Skip((remembered - state.Top - 1) - skipped);
  // A cursor row past the last filled row moves up to that row: with three rows filled and the
  // cursor on row 6, the first empty slot is 4 and the cursor goes to row 3.
  for (int k = 1; k <= kGridRows; ++k) {
    if (state.RowRecords[static_cast<std::size_t>(k)] == 0 &&
        remembered - state.Top >= k - 1) {
      remembered = state.Top + k - 1;
      break;
    }
  }
  state.CurRow = remembered;
  if (g_table.cancelled) {
    // Esc stopped a walk (to the next row, or back to the remembered one):
    // the rows found so far show, and the remembered row's record is taken
    // directly, so that the row and the current record agree.
    tb_Go(state.RowRecords[static_cast<std::size_t>(
        std::clamp(remembered - state.Top, 1, filled))]);
  }
}

void RepaintGrid(GridState& state) {
  // k is the cursor's row number in the grid; current is that row's record, 0 when the row is
  // outside RowRecords or empty.
  const int k = state.CurRow - state.Top;
  const std::int32_t current =
      k >= 1 && k <= kGridRows ? state.RowRecords[static_cast<std::size_t>(k)]
                               : 0;
  // column is the cursor's column counted from the first column, so it can be kept while LeftCol
  // changes.
  const int column = state.LeftCol + std::max(state.StartColumn, 1) - 1;
  state.Left = g_browse.Left;
  state.Top = g_browse.Top;
  state.Right = g_browse.Right;
  state.Bottom = g_browse.Bottom;
  // rows counts the data rows: the row at Top holds the headers.
  const int rows = state.Bottom - state.Top;
  if (current != 0 && k > rows) {
    // The window no longer reaches the current row: the current record
    // becomes the last row.
    tb_Go(current);
    // Going rows - 1 records back makes that record the first row, so current lands on the last
    // row: current on row 12 with 8 rows now goes back 7.
    tb_Skip(-(rows - 1));
    state.RowRecords[1] = CurrentRecordNumber();
  }
  state.CurRow = state.Top + std::clamp(k, 1, std::max(rows, 1));
  DrawBrowseFrame();
  LayoutColumns(state);
  // The current column shows: the leftmost column moves right until it does.
  while (column > state.LastCol && state.LeftCol < column &&
         state.LeftCol < state.ColCount) {
    ++state.LeftCol;
    ClearGrid();
    LayoutColumns(state);
  }
  // StartColumn becomes the cursor column's position among the shown columns again, never below 1.
  state.StartColumn = std::max(column - state.LeftCol + 1, 1);
  FillGrid(state);
  // After the refill the cursor goes to whichever row shows the former current record, and that
  // record is made current again.
  for (int row = 1; current != 0 && row <= rows && row <= kGridRows; ++row) {
    if (state.RowRecords[static_cast<std::size_t>(row)] == current) {
      state.CurRow = state.Top + row;
      tb_Go(current);
      break;
    }
  }
  ShowRecordNumber(state);
  // RedrawHook, when set, runs after every repaint.
  if (g_browse.RedrawHook != nullptr) {
    g_browse.RedrawHook();
  }
}

namespace {

// Builds the read-only field of column n of the current row, bound to the
// column's slot in the row's storage.
void BuildCellField(GridState& state, std::size_t slot, int col,
                    const ColumnDescription& info, std::string_view raw,
                    int shown) {
  std::string& buffer = state.field_buffers[slot];
  // The field's width is capped at kMaxText; the visible cells are the shown cells, kept between 1
  // and that width.
  const int width = std::min<int>(info.width, kMaxText);
  FieldValue value;
  if (info.cells < 1 || width < 1 || !ColumnValue(info, &value)) {
    return;  // nothing to show
  }
  const bool cut = shown < info.cells;
  const auto cells = static_cast<std::uint8_t>(std::clamp(shown, 1, width));
  const ShownAs as = ShownAsOf(info);
  if (as == ShownAs::kMemo && !value.null) {
    // The memo's first line or mark in the column's cells; Enter opens it.
    buffer = FitToCells(MemoColumnText(info), info.cells);
    buffer.append(static_cast<std::size_t>(info.cells - TextCells(buffer)),
                  ' ');
    const auto text_width = static_cast<int>(
        std::min<std::size_t>(DecodeUtf8Text(buffer).size(), kMaxText));
    if (text_width < 1) {
      return;
    }
    NewTextField(
        state.CurRow, col, buffer, static_cast<std::uint8_t>(text_width),
        static_cast<std::uint8_t>(std::clamp(TextCells(buffer), 1, shown)),
        std::string(static_cast<std::size_t>(text_width), 'X'));
    SetEnterTraps();
  } else if (ShownFormatted(info, value)) {
    // A text of the type's display width; a cut leftmost one scrolls.
    buffer = DisplayText(ColumnText(info, value).substr(0, kMaxText));
    // The field is as wide as the formatted text in characters, and shows at most the column's
    // shown cells.
    const int text_width = static_cast<int>(DecodeUtf8Text(buffer).size());
    if (text_width < 1) {
      return;
    }
    NewTextField(
        state.CurRow, col, buffer, static_cast<std::uint8_t>(text_width),
        static_cast<std::uint8_t>(std::clamp(TextCells(buffer), 1, shown)),
        std::string(static_cast<std::size_t>(text_width), 'X'));
  } else if (as == ShownAs::kText) {
    // Raw text is taken straight from the record, up to the field width.
    buffer = DisplayText(raw.substr(0, static_cast<std::size_t>(width)));
    NewTextField(state.CurRow, col, buffer, static_cast<std::uint8_t>(width),
                 cells, std::string(static_cast<std::size_t>(width), 'X'));
  } else if (as == ShownAs::kNumber && !cut) {
    // The number is kept in the row's number_cells slot, so the number field has a value to point
    // at while the row's fields exist.
    Real& cell = state.number_cells[slot];
    cell = value.number;
    NewNumberField(state.CurRow, col, cell, static_cast<std::uint8_t>(width),
                   info.decimals, NumberPicture(width, info.decimals));
  } else if (as == ShownAs::kDate && !cut) {
    buffer = DisplayText(StorageToScreen(raw));
    NewDateField(state.CurRow, col, buffer);
  } else if (as == ShownAs::kLogical) {
    // A logical takes the "!" picture where the other text fields take "X".
    buffer = DisplayText(raw.substr(0, static_cast<std::size_t>(width)));
    NewTextField(state.CurRow, col, buffer, static_cast<std::uint8_t>(width),
                 cells, std::string(static_cast<std::size_t>(width), '!'));
  } else {
    // A cut leftmost number or date scrolls inside its display width.
    const std::u32string chars = DecodeUtf8Text(DisplayText(
        as == ShownAs::kDate ? StorageToScreen(raw) : std::string(raw)));
    // The field is as wide as the text in characters and shows at most the shown cells, so the
    // rest of the value scrolls in.
    const int field_width = static_cast<int>(chars.size());
    buffer = EncodeUtf8Text(chars);
    if (field_width < 1) {
      return;
    }
    NewTextField(state.CurRow, col, buffer,
                 static_cast<std::uint8_t>(field_width),
                 static_cast<std::uint8_t>(std::min(field_width, shown)),
                 std::string(static_cast<std::size_t>(field_width), 'X'));
  }
  if (cut) {
    if (EntryField* field = CurrentLastField()) {
      field->MoreMark = true;  // "→" after its cells while its text goes on
    }
  }
  // Every cell field built here is read-only; the early returns above build no field.
  SetReadOnly();
}

// The text a cell of a cut column stands for: its value as the column
// shows it whole.
std::string CellText(const ColumnDescription& info, std::string_view raw,
                     const FieldValue& value) {
  // Dates, texts and memos that are not NULL show their raw or memo text; all else shows as
  // ColumnText formats it.
  if (ShownAsOf(info) == ShownAs::kDate && !value.null) {
    return DisplayText(StorageToScreen(raw));
  }
  if (ShownAsOf(info) == ShownAs::kText && !value.null) {
    return DisplayText(raw);
  }
  if (ShownAsOf(info) == ShownAs::kMemo && !value.null) {
    return MemoColumnText(info);
  }
  return DisplayText(ColumnText(info, value));
}

// Paints the value of one cell, never wider than shown.
void PaintCell(int row, int col, const ColumnDescription& info,
               std::string_view raw, int shown) {
  FieldValue value;
  if (!ColumnValue(info, &value)) {
    return;
  }
  if (shown < info.cells) {
    // A cut column: the cell after it says whether the value goes on.
    const bool more =
        TextCells(TrimRightBlanks(CellText(info, raw, value))) > shown;
    SayAt(row, col + shown, more ? "→" : " ");
  }
  if (ShownAsOf(info) == ShownAs::kDate && !value.null) {
    const std::string date = DisplayText(StorageToScreen(raw));
    // A date shows through SayDate only when its cells hold the whole date template; otherwise its
    // text is cut to the shown cells.
    if (shown >= static_cast<int>(DateTemplate().size())) {
      SayDate(row, col, date);
    } else {
      SayAt(row, col, FitToCells(date, shown));
    }
    return;
  }
  if (ShownAsOf(info) == ShownAs::kText && !value.null) {
    SayAt(row, col, FitToCells(DisplayText(raw), shown));
    return;
  }
  if (ShownAsOf(info) == ShownAs::kMemo && !value.null) {
    SayAt(row, col, FitToCells(MemoColumnText(info), shown));
    return;
  }
  // NULL, malformed and other values show their formatted text, cut to the shown cells.
  SayAt(row, col, FitToCells(DisplayText(ColumnText(info, value)), shown));
}

}  // namespace

void PaintRow(GridState& state) {
  const bool there = CurrentRecordNumber() != 0;
  std::string_view mark = " ";
  // The cut mark wins over the deleted mark when a record is both.
  if (there && CurrentRecordCut()) {
    mark = kCutRecordMark;
  } else if (there && CurrentRecordDeleted()) {
    mark = "*";
  }
  SayAt(state.CurRow, state.Left + 1, mark);
  const int count = state.LastCol - state.LeftCol + 1;
  // For entry fields, each row starts with one empty buffer and one number slot per shown column,
  // indexed by slot, and an empty list of field columns.
  if (!state.DisplayOnly) {
    state.field_buffers.assign(static_cast<std::size_t>(std::max(count, 0)),
                               std::string());
    state.number_cells.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
    state.field_columns.clear();
  }
  for (int n = state.LeftCol; n <= state.LastCol; ++n) {
    const auto slot = static_cast<std::size_t>(n - state.LeftCol);
    ColumnDescription info;
    // Painting stops at the first column without a shown width or without info.
    if (slot >= state.ShownWidths.size() || !ColumnInfo(n, &info)) {
      break;
    }
    const int shown = state.ShownWidths[slot];
    const int col = state.ColX[static_cast<std::size_t>(n)];
    // Without a current record a display-only row writes blanks, and an editable row builds no
    // fields.
    if (!there) {
      // No record: the cell stays blank.
      if (state.DisplayOnly) {
        SayAt(state.CurRow, col,
              std::string(static_cast<std::size_t>(shown), ' '));
      }
      continue;
    }
    const std::string_view raw =
        FieldTextOf(info.work_area, info.record_offset, info.width);
    // The whole cell first: a value may take fewer cells than the one shown
    // there before (a letter where a NULL mark stood).
    SayAt(state.CurRow, col, std::string(static_cast<std::size_t>(shown), ' '));
    if (state.DisplayOnly) {
      PaintCell(state.CurRow, col, info, raw, shown);
    } else {
      const std::size_t fields = CurrentList().fields.size();
      BuildCellField(state, slot, col, info, raw, shown);
      // field_columns records the column number of each cell that did add an entry field, so the
      // n-th field in the list can be mapped back to its column.
      if (CurrentList().fields.size() > fields) {
        state.field_columns.push_back(n);
      }
    }
  }
}

void ShowRecordNumber(const GridState& state) {
  // The record shown is the cursor row's, or 0 when that row is outside RowRecords or empty.
  const int k = state.CurRow - state.Top;
  const std::int32_t record =
      k >= 1 && k <= kGridRows ? state.RowRecords[static_cast<std::size_t>(k)]
                               : 0;
  const std::string text = RecordLineText(record);
  // The line ends at Right on the frame row above Top; the title stops before its start column.
  WriteClipped(state.Top - 1, state.Right - static_cast<int>(text.size()) + 1,
               g_entry.Colors.Custom1, text);
}

}  // namespace virno
