// entry_int.h - pieces shared by the files of the data-entry layer: saving
// and restoring CRT's window and cursor around output that sets its own
// window, wrapped output at a screen position, and the character classes of
// the picture language.
#ifndef VIRNO_ENTRY_ENTRY_INT_H_
#define VIRNO_ENTRY_ENTRY_INT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entry/entry.h"

namespace virno {

// CRT's window corners and cursor (0-based absolute), as they were.
struct CrtPlace {
  std::uint8_t left = 0;
  std::uint8_t top = 0;
  std::uint8_t right = 0;
  std::uint8_t bottom = 0;
  std::uint8_t row = 0;
  std::uint8_t col = 0;
};

CrtPlace SaveCrtPlace();
// Puts the window and then the cursor back.
void RestoreCrtPlace(const CrtPlace& place);

// Rightmost column (1-based) of output that starts at column col: col +
// EditWidth - 1, never past the screen's right edge. An EditWidth of 0
// counts as 1.
int WrapRight(int col);
// Writes s at the 1-based screen position (col, row) in attr inside the
// window of columns col .. WrapRight(col) and rows row .. the last; nothing
// when the position is off the screen. Window and cursor are left as they
// were; CRT's attribute becomes attr.
void WriteWrapped(int col, int row, std::uint8_t attr, std::string_view s);

// The cells of a field: cells cells counted from cell 0 at (col, row) on,
// width to a screen row (the row below goes on at col). Each character of
// chars takes FieldCells cells; one that would cross the end of a row is
// moved to the next row, and one that would pass the last cell is not shown.
// *starts receives the first cell of each character shown.
void LayoutFieldCells(std::u32string_view chars, int cells, int width,
                      std::vector<int>* starts);
// The cells c takes in a field whose rows are width cells wide: its
// CharWidth, 1 for a zero-width character (shown on a dotted circle), and 1
// for a wide character in rows of one cell (shown as a blank).
int FieldCells(char32_t c, int width);
// Writes chars into the cells of a field laid out as LayoutFieldCells does,
// in attr; cells no character takes become blanks. Cells below the screen
// are not written.
void WriteFieldCells(int col, int row, int width, std::uint8_t attr,
                     std::u32string_view chars, int cells);

// Text between UTF-8 and the characters a field edits (a byte that does not
// decode becomes U+FFFD); ASCII texts of numbers and templates widened and
// narrowed (characters beyond ASCII narrow to blanks).
std::u32string Widen(std::string_view ascii);
std::string Narrow(std::u32string_view chars);
// (row, col) as the operations of the layer take them: 0-based, plus 1 each
// while AdjustCoords is on.
int AdjustedRow(int row);
int AdjustedCol(int col);

// A template character at which a value character can be typed.
bool IsEditableChar(char t);
// A letter: A-Z, a-z, or a letter of Latin-1, Latin Extended-A and -B,
// Greek or Cyrillic.
bool IsLetter(char32_t c);
// The character shown for value character c under template character t;
// past_end: the value has no character at this position (shown as code 0,
// a blank).
char32_t DisplayChar(char t, char32_t c, bool past_end);
// The template of a text picture for width positions: "@!" and "@A" make
// "!" or "A" repeated width times; any other picture is the template itself,
// cut to width; an empty template is "X" repeated width times.
std::string TextTemplate(std::string_view picture, int width);
// The template of a number field of width positions and decimals: "#"
// repeated width times with "." before the last decimals positions when
// 0 < decimals < width.
std::string NumberTemplate(int width, int decimals);

}  // namespace virno

#endif  // VIRNO_ENTRY_ENTRY_INT_H_
