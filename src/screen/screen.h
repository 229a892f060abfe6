// screen.h - video adapter detection, direct output into video memory,
// frames, scrolling and clearing rectangles, window-relative writing, saving
// and restoring the screen, the hardware cursor; key codes, the key read, the
// look-ahead into the keyboard ring, key stuffing, key sets and the trap-key
// list.
//
// Coordinates in this layer are 1-based, column first (column 1 ..
// ScreenWidth(), row 1 .. ScreenHeight()), absolute unless a function says
// window-relative. Texts are UTF-8; every writer puts a character into as
// many cells as CharWidth says (util/unicode.h), never past the end of its
// run, and never a control character.
//
// The screen's size belongs to the platform layer; every layer above reads
// it here. Layouts that were drawn for 80 x 25 keep that shape on a larger
// screen: they grow with it, or they are moved with its middle (ShiftX,
// ShiftY).
#ifndef VIRNO_SCREEN_SCREEN_H_
#define VIRNO_SCREEN_SCREEN_H_

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace virno {

// ---------------------------------------------------------------------------
// Video

enum AdapterKind : std::uint8_t {
  kAdapterMono = 0,
  kAdapterCga = 1,
  kAdapterEga = 2
};

struct Rect {
  std::uint8_t left = 0;  // 1-based, inclusive
  std::uint8_t top = 0;
  std::uint8_t right = 0;
  std::uint8_t bottom = 0;
};

// Eight frame characters in UTF-8: top-left, top, top-right, left,
// bottom-right, bottom, bottom-left, right.
using FrameChars = std::string_view;
// The double-line frame.
inline constexpr std::string_view kDoubleFrame = "╔═╗║╝═╚║";

// The size the program's layouts were drawn for; on another screen they
// grow with it or move with its middle.
constexpr int kLayoutCols = 80;
constexpr int kLayoutRows = 25;

// A saved screen: the CRT cursor (window-relative), the cells and the size
// they had, and what was painted then (painters and resizes).
struct ScreenImage {
  int cursor_x = 1;
  int cursor_y = 1;
  int cols = 0;  // 0: nothing saved
  int rows = 0;
  std::vector<Cell> cells;
  std::size_t painters = 0;   // entries of the painter stack then
  std::uint32_t resizes = 0;  // g_screen.resizes then
};

// One entry of the painter stack: what paints a box, prompt or menu again
// after the screen changed size. Its data is its own copy.
struct Painter {
  void (*paint)(const Painter& self) = nullptr;
  int row = 0;  // positions and sizes as the opener gave them
  int col = 0;
  int width = 0;
  int arg = 0;  // one more number the painter needs
  std::string text{};
};

struct CursorInfo {
  std::uint16_t col = 0;  // 1-based
  std::uint16_t row = 0;
  std::uint8_t start = 0;  // scan lines of the shape
  std::uint8_t end = 0;
};

struct ScreenState {
  std::uint8_t AdapterKind = kAdapterMono;
  std::uint16_t VideoMode = 3;
  std::uint16_t ScreenCols = kDefaultCols;  // set by DetectVideo
  std::uint16_t VideoSeg = 0xB000;  // VideoMem: B000h:0000h or B000h:8000h
  std::uint16_t VideoOff = 0x8000;
  bool SnowCheck = false;
  std::uint8_t VideoPage = 0;

  std::vector<std::uint8_t> TrapKeys;  // in order, duplicates allowed
  bool last_key_char = false;  // the key of the last GetKey was typed as a
  bool peek_key_char = false;  // character (not an extended key); likewise
                               // for the last PeekKey
  char32_t last_typed = 0;     // the character of the last GetKey; 0 for
                               // a command key or an event
  int mouse_col = 0;           // the cell of the last mouse event, 1-based
  int mouse_row = 0;

  // What is on the screen, to paint it again when its size changes: the
  // view under everything (registered by the program) and the stack of
  // boxes, prompts and menus opened over it, oldest first.
  void (*view_painter)() = nullptr;
  std::vector<Painter> painters;
  std::uint32_t resizes = 0;  // times the screen changed size
};

extern ScreenState g_screen;

void ScreenReset();  // initial state (tests)

// The screen's columns and rows (the platform's).
int ScreenWidth();
int ScreenHeight();
// How far a layout drawn for 80 x 25 moves on this screen so that it keeps
// its place relative to the middle: (width - 80) div 2, (height - 25) div 2,
// rounded towards 0 (0 at 80 x 24).
int ShiftX();
int ShiftY();

void VideoInit();
void DetectVideo();
void SetVideoMode(std::uint16_t mode, bool clear);
void WaitRetrace();
// Copies count cells into consecutive cells from (col, row), counted on from
// row to row; cells before the first and after the last cell of the screen
// are dropped, and so are wide characters the copy would cut in two.
void WriteCells(int col, int row, int count, const Cell* cells);
// Writes the UTF-8 text s in attr into consecutive cells from (col, row),
// going on at column 1 of the next row past the right edge, up to the end
// of the screen (a wide character that does not fit at the end of a row
// shows as a blank there and goes on on the next row).
void WriteAttrString(int col, int row, std::uint8_t attr, std::string_view s);
// Writes s in attr from (col, row) rightwards, never past column right (nor
// the screen's edge); a wide character that would cross it shows as a
// blank. Nothing before column 1: a start left of it skips the cells there.
// Returns the column after the last cell written.
int WriteClippedText(int col, int row, int right, std::uint8_t attr,
                     std::string_view s);
// Draws the frame of (x1,y1)-(x2,y2); cells off the screen are dropped.
void DrawFrame(int x1, int y1, int x2, int y2, std::uint8_t attr,
               FrameChars frame);
// lines < 0 scrolls up |lines|, lines > 0 scrolls down, 0 blanks the
// rectangle; blank cells get attr.
void ScrollRect(const Rect& r, int lines, std::uint8_t attr);
void MakeRect(Rect& r, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
              std::uint8_t y2);
// Corners of the CRT window, 1-based absolute.
std::uint8_t WindowLeft();
std::uint8_t WindowTop();
std::uint8_t WindowRight();
std::uint8_t WindowBottom();
// Writes s from (col, row) relative to the CRT window, continuing at the
// window's left edge on the next row; what falls below the window is
// dropped, and a wide character that would cross the window's right edge
// shows as a blank there and goes on on the next row.
void WriteInWindow(int col, int row, std::uint8_t attr, std::string_view s);
// Saves the cells, the CRT cursor and how far the painter stack reaches.
void SaveScreen(ScreenImage& image);
// Puts back what SaveScreen saved: the painter stack goes back to what it
// was (whatever was opened since is closed). When the screen changed size
// since the save, the screen is painted again instead (RepaintScreen).
// Then the cursor goes to the saved place (in the CRT window in force).
void RestoreScreen(const ScreenImage& image);
// The painter stack. PushPainter opens an entry over the screen; PopPainter
// closes the newest.
void PushPainter(const Painter& painter);
void PopPainter();
// Clears the screen and paints it all again: the view, then every entry of
// the painter stack, oldest first. The CRT window and cursor are kept.
void RepaintScreen();
void CursorOn();
void CursorOff();
CursorInfo GetCursorInfo();

// ---------------------------------------------------------------------------
// Keyboard

using KeyCode = std::uint8_t;

enum : KeyCode {
  kKeyCtrlA = 1,
  kKeyCtrlC = 3,
  kKeyCtrlD = 4,
  kKeyCtrlE = 5,
  kKeyCtrlF = 6,
  kKeyCtrlG = 7,
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyCtrlS = 19,
  kKeyCtrlT = 20,
  kKeyCtrlU = 21,
  kKeyCtrlV = 22,
  kKeyCtrlW = 23,
  kKeyCtrlX = 24,
  kKeyCtrlY = 25,
  kKeyEsc = 27,
  kKeySpace = 32,
  kKeyCtrlPgUp = 132,
  kKeyF11 = 133,
  kKeyF12 = 134,
  kKeyShiftTab = 142,
  kKeyAltT = 147,
  kKeyAltD = 159,
  kKeyAltV = 174,
  kKeyF1 = 186,  // F1..F10 = 186..195
  kKeyF2 = 187,
  kKeyF3 = 188,
  kKeyF4 = 189,
  kKeyF5 = 190,
  kKeyF6 = 191,
  kKeyF7 = 192,
  kKeyF8 = 193,
  kKeyF9 = 194,
  kKeyF10 = 195,
  kKeyHome = 198,
  kKeyUp = 199,
  kKeyPgUp = 200,
  kKeyLeft = 202,
  kKeyRight = 204,
  kKeyEnd = 206,
  kKeyDown = 207,
  kKeyPgDn = 208,
  kKeyIns = 209,
  kKeyDel = 210,
  kKeyShiftF1 = 211,  // Shift-F1..F10 = 211..220
  kKeyShiftF3 = 213,
  kKeyShiftF6 = 216,
  kKeyClick = 196,      // events (codes no key has): the left mouse button,
  kKeyResize = 197,     // the screen changed size, the wheel turned up and
  kKeyWheelUp = 201,    // down; g_screen.mouse_col and mouse_row tell
  kKeyWheelDown = 203,  // where the mouse was
  kKeyCtrlF1 = 221,     // Ctrl-F1..F10 = 221..230
  kKeyAltF1 = 231,      // Alt-F1..F10 = 231..240
  kKeyCtrlLeft = 242,
  kKeyCtrlRight = 243,
  kKeyCtrlEnd = 244,
  kKeyCtrlPgDn = 245,
  kKeyCtrlHome = 246,
};

// A set of key codes (code k is a member when bit k%8 of byte k/8 is set).
struct KeySet {
  std::array<std::uint8_t, 32> bits{};
};

KeySet MakeKeySet(std::initializer_list<int> codes);
bool InKeySet(const KeySet& set, KeyCode code);

// BIOS key word (character low byte, scan code high byte) that types each
// code on a US keyboard; 0 = none.
extern const std::array<std::uint16_t, 256> KeyWordTable;

// The key code of a BIOS key word: the character when it is not 0, else
// scan + 127 for scan < 129, else scan.
KeyCode KeyCodeFromWord(std::uint16_t word);

// Whether code is one of the events (mouse, resize) rather than a key.
bool IsEventKey(KeyCode code);

// Non-blocking: false at once when no key is waiting; otherwise reads one
// key, stores its code and returns true. *is_char (and
// g_screen.last_key_char) tells whether the key was typed as a character;
// *typed (and g_screen.last_typed) is then its Unicode character. A typed
// character beyond ASCII has code 0, so that it is never taken for a
// command key. A resize event gives the screen its new size before it is
// handed out (one that brings no new size is passed over); a mouse event
// leaves its cell in g_screen.
bool GetKey(KeyCode& code, bool* is_char = nullptr, char32_t* typed = nullptr);
// The key at the head of the keyboard ring, left there; false when empty.
// Never asks the console for input.
bool PeekKey(KeyCode& code, bool* is_char = nullptr);
// Appends KeyWordTable[code] at the ring's tail; false when the ring is full.
bool StuffKey(KeyCode code);
void AddKeys(const KeySet& keys, KeySet& target);
void RemoveKeys(const KeySet& keys, KeySet& target);
// Appends code to TrapKeys; 0 clears the list.
void AddTrapKey(KeyCode code);
void ClearTrapKeys();
bool IsTrapKey(KeyCode code);

}  // namespace virno

#endif  // VIRNO_SCREEN_SCREEN_H_
