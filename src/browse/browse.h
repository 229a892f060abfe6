// browse.h - the browse engine: the grid view of the current work area's
// table (one record per row, one field per column, a header line and a
// deletion marker per row) with its key loop, and the painting of the form
// view (one record as a page of labelled fields).
//
// Positions here are 0-based (row 0 .. ScreenHeight() - 1, column 0 ..
// ScreenWidth() - 1) unless a function says otherwise. The grid window is the
// inner area of a framed window: row Top is the column header line, rows Top +
// 1 .. Bottom hold one record each, column Left stays blank, column Left + 1
// holds the deletion marker and the data columns start at column Left + 2,
// separated by one blank column.
//
// The browse is read-only: every field it builds for a read is read-only and
// bound to a copy of the value kept in g_browse, never to the record.
#ifndef VIRNO_BROWSE_BROWSE_H_
#define VIRNO_BROWSE_BROWSE_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"
#include "util/util.h"

namespace virno {

// Rows of GridState::RowRecords, 1-based (index 0 unused): as many as the
// largest screen has.
constexpr int kGridRows = kMaxRows;
// Columns a grid can have: one per field of a table.
constexpr int kGridColumnsMax = 255;
// The form view: fields start at this row and column, labels are this wide,
// values wrap at FormEditWidth() columns (62 on an 80-column screen).
constexpr int kFormFirstRow = 2;
constexpr int kFormCol = 3;
constexpr int kFormLabelWidth = 11;

// One entry of GridColumns: a field chosen for the grid.
struct GridColumn {
  std::uint8_t field_number = 0;    // 1-based in its table's field list
  std::uint8_t work_area = 0;       // 1..10
  std::uint16_t record_offset = 0;  // in the record image; deletion byte 0
  std::uint16_t width = 0;
  std::uint8_t decimals = 0;
  bool read_only = false;
};

// What ColumnInfo tells about one grid column.
struct ColumnDescription {
  std::string name;  // as stored in the table
  char type = 0;
  std::uint16_t width = 0;  // bytes in the record
  std::uint8_t decimals = 0;
  std::uint16_t work_area = 0;
  std::uint16_t record_offset = 0;
  bool read_only = false;
  int field_number = 0;  // 1-based in the table's field list
  int cells = 0;         // display width of a value (FieldDisplayWidth)
};

// The state of one BrowseGrid run. Positions are 0-based screen positions.
struct GridState {
  int Left = 0;  // copies of the grid window's inner area
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int CurRow = 0;  // screen row of the current record, Top + 1 .. Bottom
  // RowRecords[k]: the record on screen row Top + k, k = 1..kGridRows;
  // 0 = empty.
  std::array<std::int32_t, kGridRows + 1> RowRecords{};
  int ColCount = 0;  // columns: GridColumns or the table's field count
  int LeftCol = 1;   // leftmost column shown, 1-based
  int LastCol = 0;   // rightmost column shown (LayoutColumns)
  // ColX[n]: screen column at which column n begins (n = 1..255).
  std::array<std::uint8_t, kGridColumnsMax + 1> ColX{};
  std::vector<int> ShownWidths;  // display widths of LeftCol..LastCol
  bool FirstColumnCut = false;   // the leftmost shown column is cut itself
  bool DisplayOnly = true;       // PaintRow paints values (else builds fields)
  int StartColumn = 1;  // field of the row on which the next read starts
  // The values the fields of the current row are bound to, one per shown
  // column; sized before the first field is made so that they never move.
  std::vector<std::string> field_buffers;
  std::vector<Real> number_cells;
  // The column of each field of the current row's read, by ordinal - 1
  // (a column that shows nothing has no field).
  std::vector<int> field_columns;
  bool trap_hit = false;  // the key that ended the read is a trap key
  bool running = false;   // BrowseGrid runs on this state
};

// Rows of the viewer between two marks of where a row starts.
constexpr int kViewerMarkRows = 64;

// The viewer open now (RunViewer).
struct ViewerState {
  bool open = false;
  bool binary = false;  // content is bytes shown as a hex dump
  std::string title;    // UTF-8, on the top frame line
  std::string content;  // the text as shown (UTF-8, "\n" between lines),
                        // or the bytes
  int width = 0;        // cells the rows were laid out for; 0 = not yet
  std::vector<std::size_t> marks;  // text: start of rows 0, 64, 128, ...
  std::int64_t rows = 0;           // rows of the content at width, >= 1
  std::int64_t top = 0;            // first row shown, 0-based
  std::size_t top_offset = 0;      // where that row starts in content
};

struct BrowseState {
  // The grid window's inner area (SetBrowseWindow); the frame lines lie on
  // Left - 1, Right + 1, Top - 1 and Bottom + 1.
  int Left = 1;
  int Top = 1;
  int Right = 78;
  int Bottom = 23;
  std::string frame = std::string(kDoubleFrame);  // 8 frame characters
  std::string TitleText;    // centred on the top frame line; empty = none
  std::string KeyLineText;  // centred on the bottom frame line
  std::vector<GridColumn> GridColumns;  // empty = every field of the table
  GridState grid;                       // the run of BrowseGrid

  // Form view: the page of fields shown starts at FirstFormField; the last
  // PaintForm did not fit FormNextField; FormNextRow is the row below the
  // last field painted. Kept between runs of the form view.
  int FirstFormField = 1;
  int FormNextField = 1;
  int FormNextRow = kFormFirstRow;
  // The values the form's fields are bound to, by field number - 1.
  std::vector<std::string> form_texts;
  std::vector<Real> form_numbers;
  std::vector<std::uint8_t> form_logicals;
  // The field number of each field of the form's read, by ordinal - 1.
  std::vector<int> form_fields;

  ViewerState viewer;

  // Called by BrowseGrid after it has drawn the grid and after every key;
  // the double view is on exactly while one is set. Null = none.
  void (*RedrawHook)() = nullptr;
  // Called by BrowseGrid once it has drawn the grid at its start (after the
  // RedrawHook), before the first key: the program shows there what a
  // command left to say over the view it leads to. Null = none.
  void (*drawn_hook)() = nullptr;

  // Where the key line was drawn last (grid or form), for mouse clicks on
  // its items: 0-based row and first column; -1 = none.
  int key_line_row = -1;
  int key_line_col = 0;
  std::string key_line;
  void (*menu_painter)() = nullptr;  // of the menu open now (one at most)
  // The key a click on the command menu picks (registered by the program;
  // null: clicks pick nothing).
  KeyCode (*menu_click)(int col, int row) = nullptr;
};

extern BrowseState g_browse;

// The engine's start-up state (tests).
void BrowseReset();

// ---------------------------------------------------------------------------
// Grid window and columns

// Sets the grid window from the corners of its frame: the inner area becomes
// columns left + 1 .. right - 1 and rows top + 1 .. bottom - 1, the frame the
// first 8 characters of frame. A window with bottom - top < 4 or right - left
// < 6 goes to HandleError with -1 at "SetBrowseWindow" (fatal while
// HaltOnError is on) and leaves the window as it was.
void SetBrowseWindow(int top, int left, int bottom, int right,
                     std::string_view frame);

// The top frame row of the grid in the double view: the grid window whose
// top frame line is above it moves down to it and reaches to the bottom of
// the screen, and the form takes the rows above (row 12 of 25; the grid
// keeps at least 5 record rows).
int DoubleViewTop();

// Empty name (after trailing blanks are removed): empties GridColumns.
// Otherwise appends the named field of the current work area's table, or of
// work area k for a name "NAME#k". Failures go to HandleError (location
// "AddGridField"): 506 no table in the current work area; 521 a "#" number
// that is not a number, outside 1..10, or names an empty work area; the
// lookup's 515 for a field the table does not have (a leading blank is part
// of the name) or does not show.
void AddGridField(std::string_view name, bool read_only);

// Column n (1..ColCount) of the grid: entry n of GridColumns, or the n-th
// shown field of the current work area's table when the list is empty
// (hidden ones, _NullFlags, are passed over). False (and *info untouched)
// when there is no such column.
bool ColumnInfo(int n, ColumnDescription* info);

// ---------------------------------------------------------------------------
// Grid painting

// Frame (clearing the window), title and key line in the current colours.
void DrawBrowseFrame();
// Lays out the columns that fit from state.LeftCol on (ColX, ShownWidths,
// LastCol, FirstColumnCut, CutFieldNumber) and paints the header line.
void LayoutColumns(GridState& state);
// Repaints every record row from RowRecords[1] (moved on to the next record
// the filter accepts when it rejects that one) and puts the record pointer
// back on the record of CurRow.
void FillGrid(GridState& state);
// Draws the grid again in the grid window as it is now (after the screen
// changed size): frame, columns and rows, keeping the current record (its
// row moves up when the window no longer reaches it), its column (the
// leftmost column stays unless the current one would not show) and the
// record pointer; then the record number and the RedrawHook.
void RepaintGrid(GridState& state);
// Paints row CurRow from the current record (DisplayOnly), or builds the
// read-only fields of the row in the current field list.
void PaintRow(GridState& state);
// The record line (RecordLineText) of the record on CurRow on the top frame
// line, ending at column Right.
void ShowRecordNumber(const GridState& state);
// Blanks the whole inner area, header row included.
void ClearGrid();

// ---------------------------------------------------------------------------
// Grid key loop

// Runs the grid on the current work area until Esc or a key of TrapKeys
// ends a read; F1 shows the command menu through menu_painter. On return
// g_entry.LastExitKey holds the ending key, TrapKeys and GridColumns are
// empty. Returns at once for a table without records.
void BrowseGrid(void (*menu_painter)());

// Saves the screen, calls painter (and again after the screen changed
// size), waits for a key in accepted (typed characters are not command
// keys) and puts Colors.Standard and the screen back. A click goes to
// clicked, which names the key it picks (0: none; Esc closes the menu).
// Returns the key.
KeyCode WaitForMenuKey(void (*painter)(), const KeySet& accepted,
                       KeyCode (*clicked)(int col, int row) = nullptr);

// ---------------------------------------------------------------------------
// The viewer: a text word-wrapped to the screen, or bytes as a hex dump,
// over the whole screen

// Shows content under title (UTF-8) until Esc: a text (UTF-8, "\n" ends a
// line) word-wrapped to the screen, wide characters in two cells, or with
// binary the bytes as a hex dump (offset, hex bytes, printable characters).
// Up, Down, PgUp, PgDn, Home, End (and Ctrl-Home, Ctrl-End, Ctrl-PgUp,
// Ctrl-PgDn) and the wheel scroll it; a change of the screen's size draws
// it again (it is in the painter stack), laid out for the new width with
// the same text on top. The screen is saved first and put back at the end;
// the content is freed.
void RunViewer(std::string title, std::string content, bool binary);
// The viewer on the field info.field_number of the current record of work
// area info.work_area (the rest of info is not used): a memo
// field's whole memo (text, or a hex dump of a binary one; a note with the
// mark of an empty, damaged or missing memo), the characters of a C or V
// field, or a Q field's bytes as a hex dump. False, and nothing shown, for
// any other type or without a current record.
bool ViewColumn(const ColumnDescription& info);
// What a table text shows in the viewer: lines split at CR LF, LF or CR
// (joined by "\n"; a last line end ends the text), tabs expanded to the
// next multiple of 8, each line decoded by DisplayText (other controls show
// as visible marks).
std::string ViewerText(std::string_view table_bytes);
// The row of text (UTF-8, "\n" ending lines) starting at start, word-wrapped
// at width cells: *end is where the row's characters end, *next where the
// next row starts (text.size() when none does). A row ends at a line end,
// or before the word that does not fit (blanks between the rows are
// dropped), or inside a word longer than the row; it holds at least one
// character.
void NextViewerRow(std::string_view text, std::size_t start, int width,
                   std::size_t* end, std::size_t* next);
// One row of the hex dump of bytes: the offset (8 hex digits), per_row
// bytes in hex (a blank more after the eighth) and the same bytes as
// printable ASCII ("." for any other byte).
std::string HexDumpRow(std::string_view bytes, std::size_t offset, int per_row);

// ---------------------------------------------------------------------------
// Form painting

// Form colours (unless in mode 7), and unless the double view is on, the
// full-screen frame with title and key_line and a cleared inside.
void DrawFormScreen(std::string_view title, std::string_view key_line);
// Writes title on row 0 between the status word and the record line:
// centred over the whole row when it fits there, else cut and centred in
// the space between them.
void WriteFormTitle(std::string_view title);
// Record line, status word and one page of labelled read-only fields from
// FirstFormField on, in the current field list.
void PaintForm();
// Moves FirstFormField back by one page (and blanks the form area when it
// was not on the first field).
void FormPageBack();
// Whether a field of width characters starting on row still fits on the
// form.
bool FitsOnForm(int row, int width);
// Blanks the form area: rows 2 .. FormAreaBottom(), columns 3 .. width - 4.
void ClearFormArea();
// The last row of the form area: the row above the bottom frame line, or
// the row above the grid's top frame line while the double view is on.
int FormAreaBottom();
// The columns at which the form's values wrap: 62 on an 80-column screen,
// as much more as the screen is wider.
int FormEditWidth();

// ---------------------------------------------------------------------------
// Shared helpers

// Writes text at (row, col) in attr, clipped to the screen (nothing wraps).
void WriteClipped(int row, int col, std::uint8_t attr, std::string_view text);
// The key an item of a key line names ("F1-Menu", "ESC-End", "F9-Filt"):
// the item of key_line (drawn from column start) under column col; 0 when
// col is on no item.
KeyCode KeyLineKeyAt(std::string_view key_line, int start, int col);
// The key of the key line drawn last under the screen cell (col, row),
// 1-based; 0 for none.
KeyCode KeyLineClick(int col, int row);
// " REC 264/5000 ": the record number (0 for none), right-aligned in the
// digits of the current table's record count, and that count. Of one width
// for every record of a table.
std::string RecordLineText(std::int32_t record);
// The current work area's record number; 0 when it has no current record.
std::int32_t CurrentRecordNumber();
// Whether the current record is marked deleted (the values buffer's flag).
bool CurrentRecordDeleted();
// Whether the current record is the one the end of the file cuts short (its
// missing bytes read as blanks): the grid marks its row, the form's status
// word says "Damaged".
bool CurrentRecordCut();
// The mark of a cut record in the grid's marker column.
constexpr std::string_view kCutRecordMark = "!";
// Puts the current work area on a record the filter accepts: the current
// one when accepted, else the next (forward first) or the previous one; no
// current record at all when none is accepted.
void GoToAcceptedRecord(bool forward_first);

}  // namespace virno

#endif  // VIRNO_BROWSE_BROWSE_H_
