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

namespace virno {

// Decodes the UTF-8 character starting at s[i] (REQUIRES: i < s.size()):
// its length with *ch set; 0 when s ends inside it; -1 when the bytes are not
// UTF-8 (overlong forms and surrogates included).
int DecodeUtf8(std::string_view s, std::size_t i, char32_t* ch);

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
  enum Kind : std::uint8_t { kKey, kSnap, kGroup } kind = kKey;
  std::vector<std::uint16_t> words;  // one word for kKey; the group's words
};

// Parses a key script: blank-separated key names, double-quoted texts (each
// character a key; \" and \\ stand for " and \; UTF-8 is mapped to code page
// 437), Snap, and groups [ ... ] whose keys enter the keyboard together.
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

// Decodes the bytes a terminal sent into key words appended to *words, and
// returns how many bytes it used. When more_may_follow is true, an escape
// sequence or UTF-8 character cut off at the end is left unused so that the
// caller can wait for the rest; when false, a lone ESC is the Esc key and a
// cut-off sequence is dropped. Recognises, besides the sequences in extra:
// xterm CSI and SS3 keys with their modifier parameter (ESC [ 1 ; m X,
// ESC [ n ; m ~), the rxvt and Linux console forms of function keys, ESC +
// character as Alt, control characters as Ctrl-letters, and UTF-8 characters
// mapped to code page 437. Sequences it does not know are dropped whole.
std::size_t DecodeTerminalKeys(std::string_view in, bool more_may_follow,
                               const std::vector<TermKeySeq>& extra,
                               std::vector<std::uint16_t>* words);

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
// Writes the screen in its file form (25 lines and "--") to file.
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
