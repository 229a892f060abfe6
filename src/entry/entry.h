// entry.h - the data-entry layer: colour sets and the small output helpers,
// the picture language and the display of values under it, the numbered
// lists of input fields bound to the caller's variables, the read loop over a
// list, and the field editor that reads one field.
//
// Coordinates: the operations here take 0-based (row, column) and add 1 to
// both while AdjustCoords is on; Box always takes 0-based coordinates;
// OutputAt takes CRT's 1-based (column, row) relative to the CRT window. The
// field editor works with 1-based screen positions (it turns AdjustCoords off
// while it runs).
//
// Texts are UTF-8. A field's variable is a reference to the caller's
// storage: kinds S (text) and D (date text MM/DD/YY) refer to a std::string
// of UTF-8, kind N to a Real, kind L to a std::uint8_t (0 false, else
// true). A text field's width and positions count characters; on the screen
// a wide character takes two of the field's cells. The caller keeps it alive
// until the field's list is cleared; the editor writes it only when the edit of
// the field ends (or on a trap key).
#ifndef VIRNO_ENTRY_ENTRY_H_
#define VIRNO_ENTRY_ENTRY_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"
#include "util/util.h"

namespace virno {

// ---------------------------------------------------------------------------
// Colours

// Eight text attributes (PC format: background high nibble, foreground low
// nibble), in this order.
struct ColorSet {
  std::uint8_t BoxFill = 0x00;     // inside of a Box
  std::uint8_t Standard = 0x07;    // SayAt, prompts, attribute after a read
  std::uint8_t GetColor = 0x70;    // fields shown but not being edited
  std::uint8_t ActiveGet = 0x70;   // the field being edited; 0 = GetColor
  std::uint8_t FrameColor = 0x07;  // Box frames
  std::uint8_t Custom1 = 0x07;     // for the browse engine
  std::uint8_t Custom2 = 0x07;
  std::uint8_t Custom3 = 0x07;
};

constexpr int kColorStackDepth = 10;

// ---------------------------------------------------------------------------
// Pictures

// Template characters at which a value character can be typed; every other
// template character is a literal, shown itself and skipped by the cursor.
inline constexpr std::string_view kEditableChars = "!#9ALXY";
// The template of every date field and of SayDate, by the date format of
// g_util: "##/##/####", "####-##-##", or "##/##/##" for MM/DD/YY.
std::string_view DateTemplate();

// ---------------------------------------------------------------------------
// Fields

enum FieldKind : char {
  kKindText = 'S',
  kKindDate = 'D',
  kKindNumber = 'N',
  kKindLogical = 'L',
};

// A field's validation procedure: it reads CurrentFieldNo and the field's
// variable and leaves its answer in g_entry.FieldValid.
using FieldValidator = void (*)();

// The caller's variable of a field; the pointer that matches the kind is set.
struct FieldVariable {
  std::string* text = nullptr;      // kinds S and D
  Real* number = nullptr;           // kind N
  std::uint8_t* logical = nullptr;  // kind L
};

// One input field. Its list owns it; it lives until the list is cleared.
struct EntryField {
  std::uint16_t Row = 0;      // screen position of the first cell, 1-based
  std::uint16_t Col = 0;      //   (when AdjustCoords was on at creation)
  std::uint16_t Ordinal = 0;  // position in its list, 1 for the first
  FieldVariable Variable;
  std::string Picture;                 // the template, picture function removed
  FieldValidator Validator = nullptr;  // none = always valid
  char Kind = kKindText;               // S, D, N or L
  std::uint8_t Width = 0;              // length of the field in characters
  std::uint8_t DisplayWidth = 0;       // screen cells; < Width: scrolls
  std::uint8_t Decimals = 0;           // digits after the point (kind N)
  bool Confirm = true;                 // no auto-skip and no run-off
  bool ReadOnly = false;
  bool CursorAtEnd = false;      // @E or CursorAtEndDefault
  bool ClearOnFirstKey = false;  // @K or ClearOnFirstKeyDefault
  bool BlankZero = false;        // @Z in a numeric picture
  bool LineEditing = false;      // a prompt's field: the editing keys edit from
                                 // the first key, only Enter confirms, and the
                                 // text offered is selected at first (a typed
                                 // character replaces it)
  bool MoreMark = false;         // the cell after the field's cells shows "→"
                                 // while its text goes on past them (a grid
                                 // column too narrow for it)
  bool EnterTraps = false;       // Enter ends the read at once, as a trap
                                 // key does (a memo cell: its viewer opens)
  std::uint8_t GetColor = 0x70;  // Colors.GetColor at creation
  std::uint8_t ActiveColor = 0x70;  // Colors.ActiveGet at creation
  std::uint16_t EditWidth = 80;     // EditWidth at creation
};

// A numbered list of fields, appended to and removed from at the end; the
// field at index i has Ordinal i + 1.
struct FieldList {
  std::vector<std::unique_ptr<EntryField>> fields;
};

constexpr int kFieldLists = 255;  // lists 1..255

// What the field editor shows after it has handled a key: the visible cells
// of the field show text from offset on (blank_template past its end), laid
// out as LayoutFieldCells does (a wide character takes two cells). Visible
// cell c is at linear position 1 + width * (y0 - 1) + c of the window that
// starts at column x0 and is width columns wide.
struct EditView {
  const EntryField* field = nullptr;
  std::u32string_view text;            // Text being edited
  std::u32string_view blank_template;  // the template with blanks for
                                       // editables
  std::u32string_view shown;  // the character of each visible cell (0 in
                              // the second cell of a wide one)
  int offset = 0;             // characters scrolled out at the left
  int cursor = 0;             // 0-based cursor cell
  int cells = 0;              // visible cells of the field
  int x0 = 1;                 // first cell, 1-based screen column and row
  int y0 = 1;
  int width = 80;         // columns of the edit window
  std::uint8_t attr = 0;  // attribute of the field while it is edited
  bool in_edit = false;   // edit mode (else navigation mode)
  int selected_end = 0;   // Text positions below it show selected (in
                          // selection_attr); 0 = no selection
  std::uint8_t selection_attr = 0;
};

// Where an edit stood when it ended, so that a read asked again (after the
// screen changed size) goes on where it was.
struct EditResume {
  int cursor = -1;  // index of the cursor's character; -1 = none
  bool in_edit = false;
  bool selected = false;  // the text offered was still selected
};

// ---------------------------------------------------------------------------
// State

struct EntryState {
  ColorSet Colors;
  std::array<ColorSet, kColorStackDepth> color_stack{};  // slots 1..10
  int color_depth = 0;                                   // 0 = empty
  bool ClearBoxes = true;        // Box clears its rectangle first
  std::uint16_t EditWidth = 80;  // columns in which output and fields wrap
  bool AdjustCoords = true;      // add 1 to 0-based row and column

  std::array<FieldList, kFieldLists + 1> lists;  // index 0 unused
  std::uint8_t CurrentFieldList = 1;
  std::uint8_t StartField = 1;  // ordinal at which the next read starts
  bool ConfirmDefault = true;
  bool CursorAtEndDefault = false;
  bool ClearOnFirstKeyDefault = false;
  bool BrowseStyle = false;          // grid-style navigation and edit modes
  std::uint16_t CutFieldNumber = 0;  // ordinal of the cut last field, 0 none
  std::uint8_t ResumeColumn = 0;     // cell the cursor ran off a cut field
  bool ResumeInEdit = false;  // the next field edited starts in edit mode
                              // (Enter or a word key on a cut field, which
                              // leaves it so that the columns move first)
  int StartCursor = -1;       // index into the text where the next field edited
                              // starts its cursor; -1 = as the field says. Used
                              // once.
  KeyCode LastExitKey = 0;
  bool FieldChanged = false;
  bool ReadChanged = false;
  std::uint16_t CurrentFieldNo = 0;
  bool FieldValid = false;
  bool TrapFired = false;
  bool Overwrite = false;  // overwrite mode (else insert), kept between edits
  EditResume LastEdit;     // where the last edit ended
  EditResume Resume;       // the next edit starts there (set by the caller,
                           // used once)

  KeySet PrevKeys = MakeKeySet({kKeyCtrlE, kKeyShiftTab, kKeyUp});
  KeySet NextKeys =
      MakeKeySet({kKeyTab, kKeyEnter, kKeyCtrlX, kKeyAltT, kKeyAltD, kKeyDown});
  KeySet FirstKeys = MakeKeySet({kKeyHome});
  KeySet LastKeys = MakeKeySet({kKeyEnd});
  KeySet ExitKeys =
      MakeKeySet({kKeyCtrlC, kKeyCtrlE, kKeyTab,      kKeyEnter,   kKeyCtrlW,
                  kKeyCtrlX, kKeyF12,   kKeyShiftTab, 186,         187,
                  188,       189,       190,          191,         192,
                  193,       194,       195,          kKeyUp,      kKeyPgUp,
                  kKeyDown,  kKeyPgDn,  211,          212,         213,
                  214,       215,       216,          217,         218,
                  219,       220,       221,          222,         223,
                  224,       225,       226,          227,         228,
                  229,       230,       231,          232,         233,
                  234,       235,       236,          237,         238,
                  239,       240,       kKeyCtrlEnd,  kKeyCtrlHome});

  // Test hook: called by the field editor after every key it handles.
  void (*edit_observer)(const EditView& view) = nullptr;
};

extern EntryState g_entry;

// The layer's start-up state: initial colours and settings, every list
// empty, list 1 selected. Called at start-up and by tests.
void EntryReset();

// ---------------------------------------------------------------------------
// Colours and output helpers

// Saves Colors on the colour stack. At depth 10 it stores "tb_PushColors" in
// ErrorWhere and calls HandleError (LastError is not set), leaving the stack
// unchanged.
void tb_PushColors();
// Restores Colors from the colour stack. At depth 0 it stores
// "tb_PopColors" in ErrorWhere and calls HandleError, leaving Colors as is.
void tb_PopColors();
// back * 16 + (fore mod 16), kept to eight bits.
std::uint8_t MakeAttr(std::uint8_t fore, std::uint8_t back);
void SetColors(std::uint8_t standard, std::uint8_t get);
// Slots 1..7 of a colour set in order: Standard, GetColor, ActiveGet,
// FrameColor, Custom1, Custom2, Custom3 (BoxFill is not among them).
using ColorSlots = std::array<std::uint8_t, 7>;
// Sets slots 1..7 of Colors.
void SetColorSlots(const ColorSlots& slots);
// Clears the rectangle (0-based, inclusive) in BoxFill when ClearBoxes is on
// and draws frame around it in FrameColor (eight blanks when frame is
// empty). Cells off the screen are neither cleared nor drawn. The CRT window
// and cursor are left as they were; CRT's attribute stays FrameColor.
void Box(std::uint8_t top, std::uint8_t left, std::uint8_t bottom,
         std::uint8_t right, FrameChars frame);
// Writes the UTF-8 text s in Colors.Standard at (row, col), wrapping at
// EditWidth columns (never past the screen's right edge) onto the next rows
// at the same column; what would fall below the screen is dropped, and
// nothing is written when (row, col) is off the screen. The CRT window and
// cursor are left as they were.
void SayAt(int row, int col, std::string_view s);
// Moves the cursor through CRT (1-based, relative to the CRT window).
void OutputAt(int col, int row);

// ---------------------------------------------------------------------------
// Value display and conversion

// Displays text under picture in Colors.Standard at (row, col), width
// positions at most, wrapping like SayAt; hides the hardware cursor.
// Picture "@!..." / "@A..." makes the template "!" / "A" repeated width
// times; an empty template is "X" repeated width times.
void SayText(int row, int col, std::string_view text, int width,
             std::string_view picture);
// Displays a number under picture (a leading "@" function is dropped; "@Z"
// shows 0 as blanks); an empty template is "#" repeated width times with a
// point before the last decimals positions when 0 < decimals < width. Digits
// that do not fit are cut, never rounded.
void SayNumber(int row, int col, Real value, int width, int decimals,
               std::string_view picture);
// SayText of the first ten characters of date under DateTemplate(), as wide
// as a date shows (DateTextWidth).
void SayDate(int row, int col, std::string_view date);
// SayAt of LogicalText(b).
void SayLogical(int row, int col, std::uint8_t b);
// "T" for b != 0, "F" for 0.
std::string LogicalText(std::uint8_t b);
// The edit text of value under templ: one character per template position,
// digits and sign placed around the template's point, literals kept; blanks
// when value is 0 and blank_zero is set.
std::string NumberToEditText(Real value, std::string_view templ,
                             bool blank_zero);
// As NumberToEditText of the integer part; positions after the point blank.
std::string IntegerToEditText(Real value, std::string_view templ);
// The number an edit text holds under templ; 0 when it forms no number.
Real EditTextToNumber(std::string_view text, std::string_view templ);
// Today as a date shows (the date format of g_util) and the time as
// HH:MM:SS, from DosNow().
std::string TodayText();
std::string NowText();

// ---------------------------------------------------------------------------
// Field lists

// Makes list n (1..255) current; 0 is ignored.
void SelectFieldList(std::uint8_t n);
// The current list.
FieldList& CurrentList();
// Removes every field of the current list; LastError ends as -1.
void ClearFieldList();
// Removes the last field of list: -1 when it has none, else 0.
int DestroyLastField(FieldList& list);
// The last field of the current list; null when it is empty.
EntryField* CurrentLastField();
// Makes the last field of the current list read-only (none: nothing).
void SetReadOnly();
// Makes Enter on the last field of the current list end the read at once,
// as a trap key does: LastExitKey Enter, TrapFired set (none: nothing).
void SetEnterTraps();
// Gives the last field of the current list the validator p (none: nothing).
void SetValidator(FieldValidator p);

// Each creates a field at 0-based (row, col) in the current list, bound to
// var, and shows it in Colors.GetColor. Without memory for the field it is
// shown but not created.
// Text field of width characters shown in display_width cells (0 = width;
// fewer cells than width: it scrolls). Picture functions @! @A @E @K.
void NewTextField(int row, int col, std::string& var, std::uint8_t width,
                  std::uint8_t display_width, std::string_view picture);
// Number field; picture function @Z. An empty template is "#" repeated
// width times with a point when 0 < decimals < width.
void NewNumberField(int row, int col, Real& var, std::uint8_t width,
                    std::uint8_t decimals, std::string_view picture);
// Date field under DateTemplate().
void NewDateField(int row, int col, std::string& var);
// Logical field under "L".
void NewLogicalField(int row, int col, std::uint8_t& var);
// SayAt(row, col, label), then the field at (row, col + length of label).
void LabelTextField(int row, int col, std::string_view label, std::string& var,
                    std::uint8_t width, std::uint8_t display_width,
                    std::string_view picture);
void LabelNumberField(int row, int col, std::string_view label, Real& var,
                      std::uint8_t width, std::uint8_t decimals,
                      std::string_view picture);
void LabelDateField(int row, int col, std::string_view label, std::string& var);
void LabelLogicalField(int row, int col, std::string_view label,
                       std::uint8_t& var);

// Reads the fields of the current list, from field StartField on, until an
// exit key, Esc or a trap key; each field's value is in its variable as soon
// as its edit ends. Fields without an editable template position are shown
// and passed over; a list with no field to edit waits for one key instead
// (LastExitKey, TrapFired). keep = 1 leaves the fields in the list, any other
// value clears it (LastError = -1). StartField is 1 afterwards.
void ReadFields(int keep);

// The colour of selected text in a field edited in attr: its foreground and
// background swapped (intensity and blink dropped).
std::uint8_t SelectionAttr(std::uint8_t attr);

// Edits one field: cut tells that the field is the cut last field of a grid
// row; start_at_end (owned by the read) puts the cursor after the content.
// Returns the key that ended the edit, also left in LastExitKey.
// REQUIRES: the CRT cursor stands on the field's first cell.
KeyCode EditField(EntryField& field, bool cut, bool& start_at_end);

}  // namespace virno

#endif  // VIRNO_ENTRY_ENTRY_H_
