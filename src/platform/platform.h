// platform.h - the stand-in for the PC the browser was made for: the BIOS
// data area and text video memory as byte arrays, the interrupt 10h video
// functions, the CRT text-screen unit, the BIOS keyboard ring, DOS file
// services over POSIX with DOS error codes, and the two consoles that present
// the emulated screen (a real terminal through ncursesw, or headless with a
// key script and screen snapshots).
//
// Everything above this layer writes the screen into video memory and reads
// keys from the keyboard ring; only the consoles know what really shows it.
//
// Memory layout kept here:
//   BIOS data area, segment 0040h (g_machine.bios, offsets 00h..FFh)
//     offset  size  meaning
//     0010h   2     equipment word; bits 4-5 initial video mode
//                   (1 = 40x25 colour, 2 = 80x25 colour, 3 = 80x25 mono)
//     001Ah   2     keyboard ring head (offset into segment 0040h)
//     001Ch   2     keyboard ring tail
//     001Eh   32    keyboard ring: 16 key words (low byte character, high
//                   byte scan code); one slot stays free, so 15 keys
//     0049h   1     current video mode (kept up to date, not consulted)
//     0088h   1     EGA switch byte (low four bits 0 on a CGA)
//     00FAh   4     inter-application area: window left, top, right,
//                   bottom (0-based)
//   Video memory: a grid of cells (g_machine.cells), columns x rows, one
//     Unicode character, its attribute and flags per cell. Every video mode
//     shows the same grid; mode 7 only changes how attributes show. The
//     grid's size is the screen's: a console sets it from the terminal, and
//     every layer above reads it through the screen layer.
#ifndef VIRNO_PLATFORM_PLATFORM_H_
#define VIRNO_PLATFORM_PLATFORM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace virno {

// ---------------------------------------------------------------------------
// Emulated machine

constexpr std::uint16_t kBiosEquipment = 0x10;
constexpr std::uint16_t kBiosKbdHead = 0x1A;
constexpr std::uint16_t kBiosKbdTail = 0x1C;
constexpr std::uint16_t kBiosKbdStart = 0x1E;
constexpr std::uint16_t kBiosKbdLast = 0x3C;  // offset of the last ring word
constexpr std::uint16_t kBiosVideoMode = 0x49;
constexpr std::uint16_t kBiosEgaSwitches = 0x88;
constexpr std::uint16_t kBiosCommArea = 0xFA;
constexpr std::uint16_t kSegMono = 0xB000;
constexpr std::uint16_t kSegColor = 0xB800;
constexpr std::uint16_t kStatusPort = 0x3DA;

// Screen sizes. The program runs on any size from the smallest to the
// largest; a terminal below the smallest shows a notice instead, and one
// beyond the largest shows the screen in its top-left corner (the BIOS keeps
// coordinates in bytes).
constexpr int kDefaultCols = 80;
constexpr int kDefaultRows = 25;
constexpr int kMinCols = 80;
constexpr int kMinRows = 24;
constexpr int kMaxCols = 255;
constexpr int kMaxRows = 255;

// Cell flags.
constexpr std::uint8_t kCellWide = 0x01;     // first cell of a wide character
constexpr std::uint8_t kCellPadding = 0x02;  // second cell of a wide
                                             // character; holds no character

// One cell of the screen.
struct Cell {
  char32_t ch = U' ';  // the character shown (never a control); 0 in a
                       // padding cell
  char32_t mark = 0;   // one zero-width character joined to it; 0 = none
  std::uint8_t attr = 0x07;
  std::uint8_t flags = 0;  // kCellWide, kCellPadding
  bool operator==(const Cell&) const = default;
};

struct MachineState {
  std::array<std::uint8_t, 256> bios{};  // segment 0040h
  int cols = kDefaultCols;               // the screen's size
  int rows = kDefaultRows;
  std::vector<Cell> cells =  // rows x cols, row by row
      std::vector<Cell>(static_cast<std::size_t>(kDefaultCols * kDefaultRows));
  std::uint8_t mode = 3;        // BIOS video mode in force
  std::uint8_t cursor_row = 0;  // page 0, 0-based
  std::uint8_t cursor_col = 0;
  std::uint8_t cursor_start = 6;  // shape; bit 5 set hides the cursor
  std::uint8_t cursor_end = 7;
  std::uint8_t status = 0;  // port 3DAh; bit 3 toggles on every read
  unsigned tone_hz = 0;     // tone sounding, 0 = none
};

extern MachineState g_machine;

std::uint8_t BiosByte(std::uint16_t offset);
std::uint16_t BiosWord(std::uint16_t offset);
void SetBiosByte(std::uint16_t offset, std::uint8_t value);
void SetBiosWord(std::uint16_t offset, std::uint16_t value);

// The screen's columns and rows.
int VideoCols();
int VideoRows();
// The cell at (row, col), 0-based; null outside the screen.
Cell* VideoCell(int row, int col);
// Gives the screen a new size (clamped to kMinCols..kMaxCols x
// kMinRows..kMaxRows): the cells both sizes share keep their contents, new
// cells are blanks in attribute 07h; the cursor and the CRT window are kept
// inside it (a window that was the whole screen becomes the whole new
// screen).
void SetVideoSize(int cols, int rows);

// Writes characters into cells one after another, as a run of text: from
// (row, col) rightwards up to column right, and, with wrap, on at column
// left of the next row, up to row bottom (all 0-based, inclusive). Each
// character takes CharWidth cells and shows as ShownChar; a character that
// would cross column right shows as blanks there (and, with wrap, goes on
// on the next row); a zero-width character joins the cell of the character
// before it in the run (a second one is dropped), or is dropped at the
// start of the run. Positions outside the screen take their share of the
// run and write nothing. A cell written over half of a wide character
// leaves the other half blank, so that the screen never holds half a
// character.
struct CellRun {
  int row = 0;  // the next cell
  int col = 0;
  int left = 0;
  int right = 0;
  int bottom = 0;
  bool wrap = false;
  std::uint8_t attr = 0x07;
  bool full = false;  // the run has no cell left
  int last_row = -1;  // cell of the last character written; -1 = none
  int last_col = -1;
};
void RunChar(CellRun& run, char32_t c);
// Every character of a UTF-8 text (a byte that does not decode shows as
// U+FFFD).
void RunText(CellRun& run, std::string_view utf8);
// Puts a row back in order after cells were moved or overwritten: a wide
// character without its padding cell and a padding cell without its wide
// character become blanks (in their own attribute).
void RepairRow(int row);

// Reads an I/O port; only the status port 3DAh is emulated (bit 3, vertical
// retrace, toggles on every read so that waits end).
std::uint8_t PortIn(std::uint16_t port);

// Interrupt 10h. Rows and columns are 0-based.
// 00h: set mode (bit 7 set keeps video memory, otherwise the screen is
// cleared to blanks in attribute 07h); cursor home, default shape.
void Int10SetMode(std::uint8_t mode);
// 01h: cursor shape (bit 5 of start hides the cursor).
void Int10SetCursorShape(std::uint8_t start, std::uint8_t end);
// 02h: cursor position of page 0.
void Int10SetCursorPos(std::uint8_t row, std::uint8_t col);
// 03h: cursor position and shape of page 0.
void Int10GetCursor(std::uint8_t* row, std::uint8_t* col, std::uint8_t* start,
                    std::uint8_t* end);
// 06h (up = true) and 07h: scroll the rectangle by lines; lines = 0 blanks
// it. Blank cells get attr. Coordinates are clipped to the screen.
void Int10Scroll(bool up, std::uint8_t lines, std::uint8_t attr,
                 std::uint8_t top, std::uint8_t left, std::uint8_t bottom,
                 std::uint8_t right);

// ---------------------------------------------------------------------------
// BIOS keyboard ring
//
// A console produces key events: a BIOS key word and what a word cannot
// carry, the Unicode character typed or where the mouse was used. The ring
// holds the words in the BIOS data area; the platform keeps each slot's
// event beside it (an event whose word no longer matches its slot counts as
// the word alone).

// The key words of the events that are no keys of a PC keyboard (their key
// codes are 196, 197, 201 and 203, codes no key has).
constexpr std::uint16_t kWordClick = 0x4500;      // left button pressed
constexpr std::uint16_t kWordResize = 0x4600;     // the screen changed size
constexpr std::uint16_t kWordWheelUp = 0x4A00;    // wheel turned up
constexpr std::uint16_t kWordWheelDown = 0x4C00;  // wheel turned down
// The key word of a typed character beyond ASCII: its character is in the
// event.
constexpr std::uint16_t kWordTyped = 0x00FF;

struct KeyEvent {
  std::uint16_t word = 0;
  char32_t ch = 0;       // the character typed (ASCII included); 0 for a
                         // command key and for the other events
  std::int16_t col = 0;  // mouse events: the cell, 0-based
  std::int16_t row = 0;
  bool operator==(const KeyEvent&) const = default;
};

// Appends a key word at the tail; false when the ring holds 15 keys.
bool KbdRingPush(std::uint16_t word);
bool KbdRingPushEvent(const KeyEvent& event);
// Takes the key word at the head; false when the ring is empty.
bool KbdRingPop(std::uint16_t* word);
bool KbdRingPopEvent(KeyEvent* event);
// The event at the head, left there; false when the ring is empty.
bool KbdRingPeekEvent(KeyEvent* event);
bool KbdRingEmpty();
// Queues a key event produced by a console: into the ring when there is
// room, else into the platform's overflow queue, from which it moves into
// the ring as keys are taken out. While the screen-size notice shows,
// everything but a resize is dropped.
void KbdEnqueue(std::uint16_t word);
void KbdEnqueueEvent(const KeyEvent& event);

// ---------------------------------------------------------------------------
// CRT: the text-screen and keyboard unit.
// Window corners and the cursor are what the unit keeps; text is written into
// video memory of the current mode with TextAttr.

struct CrtState {
  std::uint8_t win_left = 0;  // window corners, 0-based absolute, inclusive
  std::uint8_t win_top = 0;
  std::uint8_t win_right = 79;
  std::uint8_t win_bottom = 24;
  std::uint8_t TextAttr = 0x07;
  std::uint16_t LastMode = 3;     // video mode as the unit records it
  std::uint8_t pending_scan = 0;  // scan code of an extended key still to
  bool scan_pending = false;      // be handed out by CrtReadKey
  KeyEvent last_event;            // the event of the key CrtReadKey took
};

extern CrtState g_crt;

// The unit's own initialisation: records the mode, full-screen window,
// attribute 07h.
void CrtInit();
// Sets the window (1-based absolute corners); an impossible request is
// ignored. The cursor moves to the window's top-left cell.
void CrtWindow(int x1, int y1, int x2, int y2);
// Cursor column and row, 1-based, relative to the window.
int CrtWhereX();
int CrtWhereY();
// Moves the cursor (1-based, window-relative); ignored outside the window.
void CrtGotoXY(int x, int y);
// Clears the window with TextAttr; cursor to its top-left cell.
void CrtClrScr();
// Clears from the cursor to the end of its window row.
void CrtClrEol();
// Writes the UTF-8 text s at the cursor with TextAttr; wraps at the window's
// right edge, scrolls the window up at its bottom; CR, LF, BS and BEL act as
// controls, every other character is written as the cell writers write it
// (CellRun).
void CrtWrite(std::string_view s);
void CrtWriteLn(std::string_view s = {});
// True when a key is waiting. With an empty ring it first asks the console
// for input (waiting up to a few milliseconds on a terminal). Headless, an
// empty ring with the key script used up ends the program (status 3).
bool CrtKeyPressed();
// Waits for a key and returns its character; an extended key returns 0 and
// its scan code on the next call. The key's whole event is left in
// g_crt.last_event.
std::uint8_t CrtReadKey();
void CrtSound(unsigned hz);
void CrtNoSound();
void CrtDelay(unsigned ms);

// ---------------------------------------------------------------------------
// Consoles

// A console presents video memory and turns input into BIOS key words. Plain
// function pointers; the rest of the program cannot tell consoles apart.
struct Console {
  const char* name;
  bool (*open)();             // takes the terminal over; false when it cannot
  void (*close)();            // gives it back; safe to call more than once
  void (*present)();          // shows the screen of the current mode and cursor
  void (*poll)(int wait_ms);  // moves available input into the keyboard
  void (*tone)(unsigned hz, unsigned ms);
  void (*delay)(unsigned ms);
  void (*snap)();  // records the screen (headless); no-op elsewhere
  // Sends a terminal's clipboard sequence (ClipboardSequence) to the
  // terminal; the headless console records it.
  void (*clipboard)(std::string_view sequence);
};

extern const Console kTerminalConsole;
extern const Console kHeadlessConsole;

// Date and time as DOS reports them.
struct DosDateTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int weekday = 0;  // 0 Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

struct PlatformState {
  const Console* console = nullptr;  // chosen by PlatformInit
  bool console_open = false;
  bool monochrome = false;         // NO_COLOR or a terminal without colours
  std::deque<KeyEvent> key_queue;  // keys beyond the ring's 15
  std::array<KeyEvent, 16> ring_events{};  // the event of each ring slot
  bool clock_fixed = false;                // tests: DosNow returns fixed_clock
  DosDateTime fixed_clock;
  bool show_screen_on_close = false;  // PlatformExitShowing is ending
  bool finished = false;          // the final screen was recorded, console shut
  bool exit_handler_set = false;  // the exit handler is registered
  int read_errno = 0;  // errno of the last file read that failed; 0 = none
  // Tests: a read reaching byte fail_reads_from of a file, or a byte of the
  // file beyond it, fails as the device would (EIO); -1 = never.
  std::int64_t fail_reads_from = -1;
  bool mouse = true;  // the consoles report the mouse (VIRNO_MOUSE=0 and the
                      // program's --no-mouse turn it off before the open)
  // The terminal's size as the console last found it, and what follows
  // from it.
  int term_cols = kDefaultCols;
  int term_rows = kDefaultRows;
  bool too_small = false;      // below kMinCols x kMinRows: the notice shows
                               // and keys are dropped
  bool resize_queued = false;  // a resize event waits in the keyboard
  int pending_cols = kDefaultCols;  // the size it brings
  int pending_rows = kDefaultRows;
  // The temporary file an export is writing (OutFile), removed when the
  // program ends before it is complete; NUL-terminated, empty = none. A
  // fixed array, so that a signal handler can read it.
  std::array<char, 4096> unfinished_output{};
};

extern PlatformState g_platform;

// Reads VIRNO_CONSOLE, NO_COLOR, VIRNO_WINDOW, VIRNO_MOUSE and (headless)
// VIRNO_SIZE, chooses the console, seeds the BIOS data area (equipment word
// for 80-column colour, or monochrome; EGA switches; keyboard ring pointers;
// communication area), the screen's size and the CRT state. Opens nothing.
void PlatformInit();
// A console found the terminal at cols x rows, at its open or after a
// change. Below kMinCols x kMinRows the notice shows instead of the screen
// and keys are dropped until the terminal grows again. Otherwise, when the
// size differs from the screen's, a resize event is queued for the program
// (one at most: a queued one brings the newest size); at the open, before
// anything is drawn, the screen takes the size at once.
void PlatformTerminalSize(int cols, int rows, bool at_open = false);
// Gives the screen the size the last resize event brings; false when it
// has that size already.
bool PlatformApplyResize();
// The screen-size notice, as it shows on a terminal of cols x rows: rows
// lines of cols characters, each ending "\n".
std::string NoticeText(int cols, int rows);
// Opens the chosen console (once).
void PlatformOpenConsole();
// Shows the current screen through the console, when it is open.
void PlatformPresent();
// Ends the program: records the final screen (headless), gives the terminal
// back, flushes standard output and exits with status.
[[noreturn]] void PlatformExit(int status);
// Resets machine, CRT and platform state to their start-up values without
// any console (tests).
void PlatformResetForTests();
// Ends the program like PlatformExit; once the terminal is given back, the
// terminal console prints the final screen (with its colours) on the normal
// screen, so that a box shown just before stays visible, and then line (when
// not empty) goes to standard error followed by a line end.
[[noreturn]] void PlatformExitShowing(int status, std::string_view line);

// ---------------------------------------------------------------------------
// The terminal's clipboard

// The sequence that puts text on the terminal's clipboard (OSC 52):
// ESC ] 52 ; c ; the base64 of the UTF-8 text, then BEL.
std::string ClipboardSequence(std::string_view utf8);
// Sends text to the clipboard through the console; nothing without one.
void PlatformCopyToClipboard(std::string_view utf8);

// ---------------------------------------------------------------------------
// In-process test harness: the headless console inside a test program, with
// no environment needed. Layers above reset their own state (ErrorReset,
// ScreenReset, ...) beside it.

// Resets the platform (PlatformResetForTests), runs CrtInit and opens the
// headless console with the key script `script` (the syntax of VIRNO_KEYS).
// Snaps are kept in memory, not written to a file. When the program waits for
// a key after the script ran out, it ends as it would headless (status 3).
// The screen is 80 x 25 unless a Resize step of the script changes it.
// False, with *error set, when the script is malformed.
bool HeadlessStartForTests(std::string_view script,
                           std::string* error = nullptr);
// The screen as text: one line per row, each followed by "\n", each cell
// one character in UTF-8 (a wide character stands for its two cells, a
// joined mark follows its character). While the notice shows, the notice
// at the terminal's size.
std::string ScreenText();
// Row row (1-based) of the screen without its line end; empty when out of
// range.
std::string ScreenLine(int row);
// Attribute byte of the cell at (col, row), 1-based; 0 when out of range.
std::uint8_t ScreenAttrAt(int col, int row);
// Every screen recorded by Snap so far in the test harness, oldest first,
// each in the form of ScreenText.
const std::vector<std::string>& HeadlessSnaps();
// Every clipboard sequence the program sent so far in the test harness,
// oldest first. (Out of process, VIRNO_CLIPBOARD=FILE receives each
// sequence followed by a line end.)
const std::vector<std::string>& HeadlessClipboard();

// ---------------------------------------------------------------------------
// Code page 437

// The Unicode character of a code page 437 byte (1..31 and 127 are the PC's
// graphic symbols; 0 gives U+0000).
char32_t Cp437ToUnicode(std::uint8_t byte);
// The code page 437 byte of a Unicode character; false when it has none.
// Code points 0..127 map to themselves.
bool UnicodeToCp437(char32_t ch, std::uint8_t* byte);
// A code page 437 text as UTF-8, as it shows on the screen (code 0 becomes a
// blank).
std::string Cp437ToUtf8(std::string_view text);
// A UTF-8 text as code page 437; false when it is not valid UTF-8 or holds a
// character that code page 437 lacks (*out then holds what was converted).
bool Utf8ToCp437(std::string_view text, std::string* out);

// Scan code of the key that types each ASCII character on a US keyboard:
// letters and their Ctrl- forms the letter key, Backspace 0Eh, Tab 0Fh, Enter
// 1Ch, Esc 01h, * and + the keypad keys; 0 = none.
inline constexpr std::array<std::uint8_t, 128> kUsScanCodes = [] {
  std::array<std::uint8_t, 128> t{};
  constexpr std::string_view kLetters =
      "\x1E\x30\x2E\x20\x12\x21\x22\x23"
      "\x17\x24\x25\x26\x32\x31\x18\x19"
      "\x10\x13\x1F\x14\x16\x2F\x11\x2D"
      "\x15\x2C";  // A..Z
  for (std::size_t i = 0; i < 26; ++i) {
    const auto scan = static_cast<std::uint8_t>(kLetters[i]);
    t[1 + i] = scan;  // Ctrl-A..Ctrl-Z
    t['A' + i] = scan;
    t['a' + i] = scan;
  }
  t[8] = 0x0E;
  t[9] = 0x0F;
  t[13] = 0x1C;
  t[27] = 0x01;
  t[28] = 0x2B;
  t[29] = 0x1B;
  t[30] = 0x07;
  t[31] = 0x0C;
  t[' '] = 0x39;
  t['0'] = 0x0B;
  for (std::size_t d = 1; d <= 9; ++d) {
    t['0' + d] = static_cast<std::uint8_t>(1 + d);
  }
  constexpr std::string_view kPunct =
      "!\x02\"\x28#\x04$\x05%\x06&\x08'\x28"
      "(\x0A)\x0B*\x37+\x4E,\x33-\x0C.\x34"
      "/\x35:\x27;\x27<\x33=\x0D>\x34?\x35"
      "@\x03[\x1A\\\x2B]\x1B^\x07_\x0C`\x29"
      "{\x1A|\x2B}\x1B~\x29";
  for (std::size_t i = 0; i + 1 < kPunct.size(); i += 2) {
    t[static_cast<std::uint8_t>(kPunct[i])] =
        static_cast<std::uint8_t>(kPunct[i + 1]);
  }
  t[127] = 0x0E;  // Ctrl-Backspace
  return t;
}();

// ---------------------------------------------------------------------------
// DOS file services. Files are only ever opened for reading. Results are DOS
// error codes: 0 success, 2 file not found, 3 path not found, 4 too many open
// files, 5 access denied, 6 invalid handle, 100 a read that finds the end of
// the file before the bytes asked for, 161 a read the device failed (an I/O
// error: the bytes may be there but cannot be had), others as their DOS or
// I/O equivalents.

struct DosFile {
  int fd = -1;
  std::string name;  // the name as passed to DosOpen
  std::string path;  // the path actually opened
};

// Resolves a name against the file system: as written when it exists, else
// upper-cased, else a case-insensitive match of each component in its
// directory; "\" and "/" both separate directories. Returns the name
// unchanged when nothing matches.
std::string DosResolveName(std::string_view name);
// Opens an existing file for reading.
int DosOpen(std::string_view name, DosFile* file);
// Reads exactly n bytes at offset (one positioned read); a short read is 100.
int DosReadAt(const DosFile& file, std::int64_t offset, void* buf,
              std::size_t n);
// Reads up to n bytes at offset; *got receives the count read. Fewer bytes
// than n (the end of the file) is not an error; a failed read is 161, with
// *got the bytes read before it.
int DosReadAtMost(const DosFile& file, std::int64_t offset, void* buf,
                  std::size_t n, std::size_t* got);
int DosFileSize(const DosFile& file, std::int64_t* size);
int DosClose(DosFile* file);
// The name under which the file was opened, at most 78 characters.
std::string FileNameOf(const DosFile& file);
// Whether a file of that name (taken exactly as written) can be opened for
// reading; it is closed again.
bool DosCanOpen(std::string_view name);
// The names of the entries of folder (empty: the current folder), "." and
// ".." left out, in byte order; empty when the folder cannot be read.
std::vector<std::string> DosListFolder(std::string_view folder);
// The names of the files of folder dir ("" = the current one) whose
// extension is extension (".NDX"), compared without regard to case, in byte
// order; folders and other entries that are no regular files are left out.
// Empty when the folder cannot be read.
std::vector<std::string> DosListFiles(std::string_view dir,
                                      std::string_view extension);
// Free bytes on the drive of the current directory.
std::int64_t DosDiskFree();
// Current date and time (the fixed clock when tests set one).
DosDateTime DosNow();
// ---------------------------------------------------------------------------
// Files an export writes: the only files the program ever writes. The bytes
// go to a new temporary file beside the one named, which takes that name
// only when it is complete; a file that fails or is given up is removed,
// and so is one the program is writing when it ends (PlatformExit, or a
// signal once OutFileCatchSignals has run).

struct OutFile {
  int fd = -1;
  std::string target;  // the name asked for; empty for standard output
  std::string temp;    // the temporary file; empty when none
  int error = 0;       // errno of the first failure; 0 = none
};

// Whether anything (a file, a folder) of that name exists, taken exactly as
// written.
bool PathExists(std::string_view name);
// Creates ".NAME.virno-XXXXXX" in target's folder for writing; false (with
// out->error) when it cannot be created.
bool OutFileOpen(std::string_view target, OutFile* out);
// Makes out write to standard output (nothing to rename or remove).
void OutFileToStandardOutput(OutFile* out);
// Writes all of bytes; false (with out->error) when they could not be.
bool OutFileWrite(OutFile* out, std::string_view bytes);
// Closes the temporary file, gives it the permissions a new file gets (0666
// less the umask) and renames it to the target, replacing a file of that
// name; false (with out->error, the temporary removed) when it cannot.
bool OutFileCommit(OutFile* out);
// Closes and removes the temporary file.
void OutFileAbandon(OutFile* out);
// What the system says about out->error ("Permission denied").
std::string OutFileErrorText(const OutFile& out);
// From now on SIGINT, SIGTERM and SIGHUP first remove the file being
// written, then end the program as they would have.
void OutFileCatchSignals();

// The DOS code for a POSIX errno value.
int DosErrorFromErrno(int err);
// What the device said about the last read that failed (strerror of its
// errno); empty when none failed.
std::string DosReadErrorText();

// ---------------------------------------------------------------------------
// Memory maps of files opened for reading
//
// A map shows a file's bytes without reading them: a page becomes resident
// when it is first touched, and can be given back (it is read again from
// the file, or the system's cache, when touched later). A file that another
// program shortens while it is mapped does not end this one: the bytes it
// no longer has read as zeros, and the map says it is damaged.

struct FileMap {
  const std::uint8_t* base = nullptr;  // the file's first byte; null = none
  std::size_t size = 0;                // bytes mapped
  int slot = -1;                       // the map's place in the guard's
                                       // table (file_map_int.h)
};

// Maps the first size bytes of file, read only. 0; a DOS code when the
// system refuses (8 out of memory, 6 a bad handle, 5 refused) or every slot
// is taken (4); tests that fail reads (g_platform.fail_reads_from) get 5, so
// that their reads go through DosReadAtMost. size 0 maps nothing and is 0.
int DosMapFile(const DosFile& file, std::size_t size, FileMap* map);
// Removes the map; map becomes empty. Safe on an empty map.
void DosUnmapFile(FileMap* map);
// Gives back the memory of bytes [offset, offset + n) of the map (whole
// pages inside the range); they stay readable.
void DosReleaseMapped(const FileMap& map, std::size_t offset, std::size_t n);
// Whether a touch of the map met a byte the file no longer has.
bool DosMapDamaged(const FileMap& map);

}  // namespace virno

#endif  // VIRNO_PLATFORM_PLATFORM_H_
