// screen.h - video adapter detection, direct output into video memory,
// frames, scrolling and clearing rectangles, window-relative writing, saving
// and restoring the screen, the hardware cursor; key codes, the key read, the
// look-ahead into the keyboard ring, key stuffing, key sets and the trap-key
// list.
//
// Coordinates in this layer are 1-based, column first (column 1..80, row
// 1..25), absolute unless a function says window-relative.
#ifndef VIRNO_SCREEN_SCREEN_H_
#define VIRNO_SCREEN_SCREEN_H_

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace virno {

// ---------------------------------------------------------------------------
// Video

enum AdapterKind : std::uint8_t { kAdapterMono = 0, kAdapterCga = 1, kAdapterEga = 2 };

struct Rect {
  std::uint8_t left = 0;  // 1-based, inclusive
  std::uint8_t top = 0;
  std::uint8_t right = 0;
  std::uint8_t bottom = 0;
};

// Eight frame characters: top-left, top, top-right, left, bottom-right,
// bottom, bottom-left, right.
using FrameChars = std::string_view;
// The double-line frame "╔═╗║╝═╚║" in code page 437.
inline constexpr std::string_view kDoubleFrame =
    "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

// Byte 0 cursor column, byte 1 cursor row (CRT, window-relative), then the
// 4000 bytes of the 80 x 25 screen.
using ScreenImage = std::array<std::uint8_t, 4002>;

struct CursorInfo {
  std::uint16_t col = 0;  // 1-based
  std::uint16_t row = 0;
  std::uint8_t start = 0;  // scan lines of the shape
  std::uint8_t end = 0;
};

struct ScreenState {
  std::uint8_t AdapterKind = kAdapterMono;
  std::uint16_t VideoMode = 3;
  std::uint16_t ScreenCols = 80;
  std::uint16_t VideoSeg = 0xB000;  // VideoMem: B000h:0000h or B000h:8000h
  std::uint16_t VideoOff = 0x8000;
  bool SnowCheck = false;
  std::uint8_t VideoPage = 0;

  std::vector<std::uint8_t> TrapKeys;  // in order, duplicates allowed
  bool last_key_char = false;   // the key of the last GetKey was typed as a
  bool peek_key_char = false;   // character (not an extended key); likewise
                                // for the last PeekKey
};

extern ScreenState g_screen;

void ScreenReset();  // initial state (tests)

void VideoInit();
void DetectVideo();
void SetVideoMode(std::uint16_t mode, bool clear);
void WaitRetrace();
// Copies count (character, attribute) pairs into consecutive cells from
// (col, row); cells before cell 1 and after cell 2000 are dropped.
void WriteCells(int col, int row, int count, const std::uint8_t* cells);
void WriteAttrString(int col, int row, std::uint8_t attr, std::string_view s);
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
// window's left edge on the next row; what falls below the window is dropped.
void WriteInWindow(int col, int row, std::uint8_t attr, std::string_view s);
void SaveScreen(ScreenImage& image);
void RestoreScreen(const ScreenImage& image);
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
  kKeyCtrlF1 = 221,   // Ctrl-F1..F10 = 221..230
  kKeyAltF1 = 231,    // Alt-F1..F10 = 231..240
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

// Non-blocking: false at once when no key is waiting; otherwise reads one
// key, stores its code and returns true. *is_char (and
// g_screen.last_key_char) tells whether the key was typed as a character, so
// that a character 128..255 is not taken for the extended key sharing its
// code.
bool GetKey(KeyCode& code, bool* is_char = nullptr);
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
