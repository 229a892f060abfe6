// viewer.cpp - the viewer over the whole screen: a memo or a field's text
// word-wrapped to the screen, or binary bytes as a hex dump, scrolled with
// the keys and the wheel until Esc: RunViewer, ViewColumn, ViewerText,
// NextViewerRow, HexDumpRow.
//
// The viewer holds its content once (a text as the UTF-8 it shows, bytes as
// they are) and, for a text, where every kViewerMarkRows-th row starts;
// every other row is laid out again from the mark before it when it is
// drawn. A change of the screen's size lays the rows out again and keeps
// the first row shown where it was in the content.
#include <algorithm>
#include <cstdio>

#include "browse/browse.h"
#include "browse/browse_int.h"
#include "entry/entry.h"
#include "error/error.h"
#include "table/table.h"
#include "util/unicode.h"

namespace virno {

namespace {

constexpr std::uint8_t kViewerFrame = 0x1F;  // white on blue
constexpr std::uint8_t kViewerTitle = 0x1E;  // yellow on blue
constexpr std::uint8_t kViewerText = 0x07;   // light grey on black
constexpr int kTabStop = 8;
constexpr int kWheelRows = 3;
constexpr std::string_view kViewerKeys = " ↑↓ PgUp PgDn Home End  ESC-Back ";

// The text area: rows 1 .. height - 2, columns 2 .. width - 3 (0-based).
int AreaRows() {
  return std::max(ScreenHeight() - 2, 1);
}
int AreaWidth() {
  return std::max(ScreenWidth() - 4, 1);
}

// Bytes per row of the hex dump in width cells: 16 when they fit, else 8.
int BytesPerRow(int width) {
  return width >= 76 ? 16 : 8;
}

// Start of text row r (REQUIRES: r < rows, the marks laid out).
std::size_t RowStart(const ViewerState& v, std::int64_t r) {
  std::size_t p = v.marks[static_cast<std::size_t>(r / kViewerMarkRows)];
  for (std::int64_t k = r % kViewerMarkRows; k > 0; --k) {
    std::size_t end = 0;
    NextViewerRow(v.content, p, v.width, &end, &p);
  }
  return p;
}

// Lays the content out for width cells, keeping the row that holds
// v.top_offset on top.
void LayOut(ViewerState& v, int width) {
  v.width = width;
  v.marks.clear();
  if (v.binary) {
    const auto per_row = static_cast<std::uint64_t>(BytesPerRow(width));
    v.rows = std::max<std::int64_t>(
        static_cast<std::int64_t>((v.content.size() + per_row - 1) / per_row),
        1);
    v.top = static_cast<std::int64_t>(v.top_offset / per_row);
    return;
  }
  std::size_t p = 0;
  v.rows = 0;
  v.top = 0;
  for (;;) {
    if (v.rows % kViewerMarkRows == 0) v.marks.push_back(p);
    std::size_t end = 0;
    std::size_t next = 0;
    NextViewerRow(v.content, p, width, &end, &next);
    if (p <= v.top_offset &&
        (v.top_offset < next || next >= v.content.size())) {
      v.top = v.rows;
    }
    ++v.rows;
    if (next >= v.content.size()) break;
    p = next;
  }
}

// The first row shown kept so that the rows fill the area where they can.
void ClampTop(ViewerState& v) {
  v.top = std::clamp<std::int64_t>(
      v.top, 0, std::max<std::int64_t>(v.rows - AreaRows(), 0));
}

// After a scroll: the text on top is now that of the row on top (a resize
// keeps it there).
void TopMoved(ViewerState& v) {
  ClampTop(v);
  if (v.binary) {
    v.top_offset = static_cast<std::size_t>(v.top) *
                   static_cast<std::size_t>(BytesPerRow(v.width));
  } else {
    v.top_offset = RowStart(v, v.top);
  }
}

// Writes text in attr at the 0-based (row, col), never past column last.
void Put(int row, int col, int last, std::uint8_t attr, std::string_view text) {
  if (row < 0 || row >= ScreenHeight()) return;
  WriteClippedText(col + 1, row + 1, last + 1, attr, text);
}

// Draws the frame, the title, the position, the key line and the rows
// shown.
void DrawViewer() {
  ViewerState& v = g_browse.viewer;
  const int width = ScreenWidth();
  const int height = ScreenHeight();
  if (AreaWidth() != v.width) LayOut(v, AreaWidth());
  ClampTop(v);
  const std::size_t first_row = v.binary ? 0 : RowStart(v, v.top);
  tb_PushColors();
  g_entry.Colors.FrameColor = kViewerFrame;
  g_entry.Colors.BoxFill = kViewerText;
  g_entry.ClearBoxes = true;
  Box(0, 0, ClampByte(height - 1), ClampByte(width - 1), kDoubleFrame);
  tb_PopColors();
  const std::int64_t last = std::min(v.top + AreaRows(), v.rows);
  char position[64];
  std::snprintf(position, sizeof position, " %lld-%lld of %lld ",
                static_cast<long long>(v.top + 1), static_cast<long long>(last),
                static_cast<long long>(v.rows));
  const int position_at = std::max(width - 2 - TextCells(position), 1);
  Put(0, position_at, width - 2, kViewerTitle, position);
  const std::string title =
      FitToCells(" " + v.title + " ", std::max(position_at - 3, 0));
  Put(0, 2, position_at - 1, kViewerTitle, title);
  const std::string keys = FitToCells(kViewerKeys, width - 4);
  Put(height - 1, (width - TextCells(keys)) / 2, width - 2, kViewerTitle, keys);
  const int per_row = BytesPerRow(v.width);
  std::size_t p = first_row;
  for (std::int64_t r = v.top; r < last; ++r) {
    const int row = 1 + static_cast<int>(r - v.top);
    if (v.binary) {
      Put(row, 2, width - 3, kViewerText,
          HexDumpRow(
              v.content,
              static_cast<std::size_t>(r) * static_cast<std::size_t>(per_row),
              per_row));
      continue;
    }
    std::size_t end = 0;
    std::size_t next = 0;
    NextViewerRow(v.content, p, v.width, &end, &next);
    Put(row, 2, width - 3, kViewerText,
        std::string_view(v.content).substr(p, end - p));
    p = next;
  }
}

void PaintViewer(const Painter& /*self*/) {
  DrawViewer();
}

std::string RecordWords(std::int32_t record) {
  return record > 0 ? ", record " + std::to_string(record) : std::string();
}

}  // namespace

std::string ViewerText(std::string_view table_bytes) {
  std::string text;
  std::size_t i = 0;
  bool first = true;
  while (i <= table_bytes.size()) {
    const std::size_t eol = table_bytes.find_first_of("\r\n", i);
    const std::size_t end =
        eol == std::string_view::npos ? table_bytes.size() : eol;
    if (!first) text.push_back('\n');
    first = false;
    // Tabs to the next stop, counted in the line's bytes.
    std::string line;
    for (std::size_t k = i; k < end; ++k) {
      if (table_bytes[k] == '\t') {
        line.append(kTabStop - line.size() % kTabStop, ' ');
      } else {
        line.push_back(table_bytes[k]);
      }
    }
    text += DisplayText(line);
    if (eol == std::string_view::npos) break;
    i = eol + (table_bytes.substr(eol, 2) == "\r\n" ? 2 : 1);
    if (i == table_bytes.size()) break;  // a last line end ends the text
  }
  return text;
}

void NextViewerRow(std::string_view text, std::size_t start, int width,
                   std::size_t* end, std::size_t* next) {
  width = std::max(width, 1);
  int cells = 0;
  std::size_t space = std::string_view::npos;  // the last blank of the row
  std::size_t i = start;
  while (i < text.size()) {
    if (text[i] == '\n') {
      *end = i;
      *next = i + 1;
      return;
    }
    char32_t c = 0;
    const int n = DecodeUtf8(text, i, &c);
    const std::size_t len = n > 0 ? static_cast<std::size_t>(n) : 1;
    const int w = n > 0 ? CharWidth(c) : 1;
    if (cells + w > width && i > start) {
      // The row is full: it ends at its last blank when it has one (the
      // word that does not fit goes to the next row), else here.
      std::size_t cut = c == U' ' ? i : space;
      if (cut == std::string_view::npos || cut <= start) cut = i;
      // Blanks before the cut end nothing but a row of blanks.
      *end = cut;
      while (*end > start && text[*end - 1] == ' ') --*end;
      if (*end == start) *end = cut;
      std::size_t after = cut;
      while (after < text.size() && text[after] == ' ') ++after;
      *next = after;
      return;
    }
    if (c == U' ') space = i;
    cells += w;
    i += len;
  }
  *end = text.size();
  *next = text.size();
}

std::string HexDumpRow(std::string_view bytes, std::size_t offset,
                       int per_row) {
  char part[16];
  std::snprintf(part, sizeof part, "%08zx  ", offset);
  std::string row = part;
  std::string shown;
  for (int k = 0; k < per_row; ++k) {
    const std::size_t at = offset + static_cast<std::size_t>(k);
    if (k == 8) row.push_back(' ');
    if (at < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[at]);
      std::snprintf(part, sizeof part, "%02x ", b);
      row += part;
      shown.push_back(b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.');
    } else {
      row += "   ";
    }
  }
  return row + shown;
}

void RunViewer(std::string title, std::string content, bool binary) {
  ScreenImage screen;
  SaveScreen(screen);
  ViewerState& v = g_browse.viewer;
  v = ViewerState{};
  v.title = std::move(title);
  v.content = std::move(content);
  v.binary = binary;
  v.open = true;
  CursorOff();
  PushPainter(Painter{.paint = PaintViewer});
  DrawViewer();
  KeyCode key = 0;
  while (key != kKeyEsc) {
    while (!GetKey(key)) {
    }
    const std::int64_t page = std::max(AreaRows() - 1, 1);
    switch (key) {
      case kKeyResize:
        RepaintScreen();
        continue;
      case kKeyUp:
        --v.top;
        break;
      case kKeyDown:
        ++v.top;
        break;
      case kKeyWheelUp:
        v.top -= kWheelRows;
        break;
      case kKeyWheelDown:
        v.top += kWheelRows;
        break;
      case kKeyPgUp:
        v.top -= page;
        break;
      case kKeyPgDn:
        v.top += page;
        break;
      case kKeyHome:
      case kKeyCtrlPgUp:
      case kKeyCtrlHome:
        v.top = 0;
        break;
      case kKeyEnd:
      case kKeyCtrlPgDn:
      case kKeyCtrlEnd:
        v.top = v.rows;
        break;
      default:
        continue;
    }
    TopMoved(v);
    DrawViewer();
  }
  v = ViewerState{};  // the content goes
  RestoreScreen(screen);
}

bool ViewColumn(const ColumnDescription& info) {
  if (info.work_area < 1 || info.work_area > kWorkAreas) return false;
  const WorkArea* wa =
      g_table.WorkAreas[static_cast<std::size_t>(info.work_area - 1)].get();
  if (wa == nullptr || wa->table == nullptr || wa->record == nullptr ||
      info.field_number < 1 ||
      static_cast<std::size_t>(info.field_number) > wa->fields.size()) {
    return false;
  }
  const auto i = static_cast<std::size_t>(info.field_number - 1);
  const DBFField& f = wa->fields[i];
  const std::uint8_t* record = wa->saved.data();
  if (wa->table->offsets[i] + std::size_t{f.width} > wa->saved.size()) {
    return false;
  }
  FieldValue value;
  ReadField(f, record + wa->table->offsets[i], NullFlagsOf(wa->fields, record),
            &value);
  const std::string title =
      DisplayText(f.name) + RecordWords(wa->record_number);
  const FieldType& type = FieldTypeOf(f);
  if (value.null) {
    RunViewer(title + " - " + std::string(kNullMark), {}, false);
    return true;
  }
  if (type.shown == ShownAs::kMemo) {
    MemoCell cell;
    std::string bytes;
    (void)MemoCellIn(info.work_area, info.field_number, &cell, &bytes);
    std::string note;
    switch (cell.mark) {
      case MemoMark::kEmpty:
        note = "empty memo";
        break;
      case MemoMark::kDamaged:
        note = std::string(kMemoDamagedMark) + ": " +
               (cell.damage != nullptr ? cell.damage : "");
        break;
      case MemoMark::kText:
        if (cell.cut) note = "memo cut at 16 MB";
        break;
      default:
        note = MemoCellText(cell);
        if (cell.mark == MemoMark::kBinary && cell.cut) {
          note += ", cut at 16 MB";
        }
        break;
    }
    const bool binary = cell.mark == MemoMark::kBinary ||
                        (cell.mark == MemoMark::kDamaged &&
                         bytes.find('\0') != std::string::npos);
    if (!binary) bytes = ViewerText(bytes);
    RunViewer(note.empty() ? title : title + " - " + note, std::move(bytes),
              binary);
    return true;
  }
  if (type.kind == StoredAs::kVarbinary) {
    RunViewer(title, std::string(value.bytes), true);
    return true;
  }
  if (type.kind == StoredAs::kCharacter || type.kind == StoredAs::kVarchar) {
    RunViewer(title, ViewerText(TrimRightBlanks(value.bytes)), false);
    return true;
  }
  return false;
}

}  // namespace virno
