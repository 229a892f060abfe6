// platform_int.h - the platform layer's internal pieces: the key-name table
// and key-script parser of the headless console, the decoder that turns what
// a terminal sends into BIOS key words, the headless console's state, and the
// hooks between the consoles and the rest of the layer.
//
// The parser and the decoder are pure functions over bytes so that their
// tests need neither a terminal nor an environment.
#ifndef VIRNO_PLATFORM_PLATFORM_INT_H_
#define VIRNO_PLATFORM_PLATFORM_INT_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "util/unicode.h"

namespace virno {

// ---------------------------------------------------------------------------
// Key words

// BIOS key words of the keys the consoles produce (low byte character, high
// byte scan code).
constexpr std::uint16_t kWordEsc = 0x011B;
constexpr std::uint16_t kWordEnter = 0x1C0D;
constexpr std::uint16_t kWordTab = 0x0F09;
constexpr std::uint16_t kWordShiftTab = 0x0F00;
constexpr std::uint16_t kWordBackspace = 0x0E08;

// Navigation keys and function keys, as the terminal decoder names them
// before modifiers are applied.
enum class TermKey : std::uint8_t {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
};

// Modifier bits as xterm encodes them in its parameter m - 1.
constexpr int kModShift = 1;
constexpr int kModAlt = 2;
constexpr int kModCtrl = 4;

// The BIOS key word of key with modifiers held; 0 when the PC keyboard has no
// such key (Alt-arrows, Ctrl-Up). Alt outranks Ctrl, Ctrl outranks Shift, as
// the BIOS reads them; Shift alone leaves a navigation key unchanged.
std::uint16_t TermKeyWord(TermKey key, int mods);
// The key word of a typed ASCII character (its US key's scan code).
std::uint16_t CharKeyWord(std::uint8_t ch);
// The event of a typed character: ASCII with its key word, any other
// character with kWordTyped.
KeyEvent TypedEvent(char32_t ch);
// The key word of Alt with an ASCII character: letters, digits, "-" and "=";
// 0 for any other.
std::uint16_t AltKeyWord(std::uint8_t ch);

// ---------------------------------------------------------------------------
// Key names (the one table behind VIRNO_KEYS)

struct KeyName {
  std::string name;  // "Esc", "S-F3", "C-PgUp", "A-X", ...
  std::uint16_t word;
};

// Every key name a script may use, with its key word.
const std::vector<KeyName>& KeyNames();
// The key word of name (compared without regard to case); 0 when unknown.
std::uint16_t KeyWordOfName(std::string_view name);

// One step of a key script.
struct KeyStep {
  enum Kind : std::uint8_t { kKey, kSnap, kGroup, kResize } kind = kKey;
  std::vector<KeyEvent> events{};  // one for kKey; the group's events
  int cols = 0;                    // kResize: the terminal's new size
  int rows = 0;
};

// Parses a key script: blank-separated key names, double-quoted texts (each
// character, in UTF-8, a typed character; \" and \\ stand for " and \),
// Snap, Resize:COLSxROWS (the terminal changes size), Click:COL,ROW (the left
// button on that cell, 1-based), WheelUp, WheelDown, and groups [ ... ]
// whose keys enter the keyboard together (Snap and Resize stay outside).
// False with *error describing the first fault.
bool ParseKeyScript(std::string_view script, std::vector<KeyStep>* steps,
                    std::string* error);

// ---------------------------------------------------------------------------
// Terminal input decoding

// A byte sequence that a terminal's description names for a key.
struct TermKeySeq {
  std::string bytes;
  std::uint16_t word = 0;
};

// Decodes the bytes a terminal sent into key events appended to *events,
// and returns how many bytes it used. When more_may_follow is true, an escape
// sequence or UTF-8 character cut off at the end is left unused so that the
// caller can wait for the rest; when false, a lone ESC is the Esc key and a
// cut-off sequence is dropped. Recognises, besides the sequences in extra:
// xterm CSI and SS3 keys with their modifier parameter (ESC [ 1 ; m X,
// ESC [ n ; m ~), the rxvt and Linux console forms of function keys, ESC +
// character as Alt, control characters as Ctrl-letters, UTF-8 characters as
// typed characters (a byte that is not UTF-8 is dropped), and SGR mouse
// reports (ESC [ < b ; x ; y M): the left button pressed and the wheel.
// Sequences it does not know are dropped whole.
std::size_t DecodeTerminalKeys(std::string_view in, bool more_may_follow,
                               const std::vector<TermKeySeq>& extra,
                               std::vector<KeyEvent>* events);

// ---------------------------------------------------------------------------
// Consoles

// State of the headless console.
struct HeadlessState {
  std::vector<KeyStep> steps;        // the key script
  std::size_t next = 0;              // index of the next step to deliver
  std::FILE* screen_file = nullptr;  // VIRNO_SCREEN, or null
  bool in_process = false;           // test harness: snaps kept in memory
  std::vector<std::string> snaps;    // snaps of the test harness
};

extern HeadlessState g_headless;

// Closes the headless console's file and empties its state.
void HeadlessReset();
// Writes the screen in its file form (one line per row and "--") to file.
void WriteScreenRecord(std::FILE* file);

// Whether the terminal named by TERM shows colours, asked of its description
// without taking the terminal over. False when it has no description.
bool TerminalHasColors();

// Records the final screen (headless), gives the terminal back and, when
// asked, shows the final screen on the normal screen; runs once, from
// PlatformExit or from the exit handler.
void PlatformFinish();

}  // namespace virno

#endif  // VIRNO_PLATFORM_PLATFORM_INT_H_
