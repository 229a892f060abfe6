// keys.cpp - key codes: the non-blocking key read through CRT, the look into
// the BIOS keyboard ring, pushing a key code back into the ring, key sets and
// the trap-key list.
//
// A KeyCode is one byte: the character of a key that yields one, else the
// scan code of an extended key plus 127 (scan codes from 129 on unchanged).
// A typed character beyond ASCII has code 0 (no key has it) and comes with
// its Unicode character; GetKey and PeekKey also say whether a key was typed
// as a character. The events (mouse, resize) have codes no key has.
#include "platform/platform.h"
#include "screen/screen.h"

namespace virno {

namespace {

constexpr std::uint16_t Word(std::uint8_t scan, std::uint8_t ch) {
  return static_cast<std::uint16_t>(scan << 8 | ch);
}

// Codes from 133 on that have no key word on a US keyboard.
constexpr bool ExtendedCodeWithoutKey(int code) {
  return (code >= 133 && code <= 141) || (code >= 153 && code <= 156) ||
         (code >= 166 && code <= 170) || (code >= 178 && code <= 185) ||
         code == 196 || code == 197 || code == 201 || code == 203 ||
         code == 205 || code == 241;
}

constexpr std::array<std::uint16_t, 256> BuildKeyWordTable() {
  std::array<std::uint16_t, 256> t{};
  for (std::size_t c = 1; c <= 26; ++c) {  // Ctrl-letters on their letters
    t[c] = Word(kUsScanCodes['A' + c - 1], static_cast<std::uint8_t>(c));
  }
  t[8] = Word(0x0E, 8);    // Backspace key
  t[9] = Word(0x0F, 9);    // Tab key
  t[13] = Word(0x32, 13);  // Ctrl-M
  for (std::size_t c = 27; c <= 126; ++c) {
    t[c] = Word(kUsScanCodes[c], static_cast<std::uint8_t>(c));
  }
  t[29] = 0;
  constexpr std::string_view kCapitalsWithoutEntry = "DEFGHIJKORTUY";
  for (const char c : kCapitalsWithoutEntry) {
    t[static_cast<std::uint8_t>(c)] = 0;
  }
  t[129] = Word(0x81, 0);
  t[130] = Word(0x03, 0);  // Ctrl-2
  t[131] = Word(0x83, 0);
  t[132] = Word(0x84, 0);
  for (std::size_t c = 142; c <= 255; ++c) {
    if (!ExtendedCodeWithoutKey(static_cast<int>(c))) {
      t[c] = Word(static_cast<std::uint8_t>(c - 127), 0);
    }
  }
  return t;
}

}  // namespace

constinit const std::array<std::uint16_t, 256> KeyWordTable =
    BuildKeyWordTable();

KeySet MakeKeySet(std::initializer_list<int> codes) {
  KeySet set;
  for (const int code : codes) {
    if (code >= 0 && code <= 255) {
      set.bits[static_cast<std::size_t>(code / 8)] |=
          static_cast<std::uint8_t>(1 << (code % 8));
    }
  }
  return set;
}

bool InKeySet(const KeySet& set, KeyCode code) {
  return (set.bits[code / 8] >> (code % 8)) & 1;
}

KeyCode KeyCodeFromWord(std::uint16_t word) {
  const auto ch = static_cast<std::uint8_t>(word & 0xFF);
  if (ch != 0) {
    return ch;
  }
  const auto scan = static_cast<std::uint8_t>(word >> 8);
  return scan < 129 ? static_cast<KeyCode>(scan + 127) : scan;
}

bool IsEventKey(KeyCode code) {
  return code == kKeyClick || code == kKeyResize || code == kKeyWheelUp ||
         code == kKeyWheelDown;
}

bool GetKey(KeyCode& code, bool* is_char, char32_t* typed) {
  while (true) {
    if (!CrtKeyPressed()) {
      return false;
    }
    const std::uint8_t ch = CrtReadKey();
    const KeyEvent event = g_crt.last_event;
    code = ch;
    g_screen.last_key_char = ch != 0;
    g_screen.last_typed = 0;
    // The scan code of an extended key is the unit's second read; asking the
    // unit itself whether a key waits could fetch the next key instead.
    if (ch == 0 && g_crt.scan_pending) {
      const std::uint8_t scan = CrtReadKey();
      code = scan < 129 ? static_cast<KeyCode>(scan + 127) : scan;
    }
    if (g_screen.last_key_char && event.ch != 0) {
      g_screen.last_typed = event.ch;
      if (event.ch >= 0x80) {
        code = 0;  // never a command key
      }
    }
    if (code == kKeyClick || code == kKeyWheelUp || code == kKeyWheelDown) {
      g_screen.mouse_col = event.col + 1;
      g_screen.mouse_row = event.row + 1;
    }
    if (code == kKeyResize) {
      if (!PlatformApplyResize()) {
        continue;  // no new size: nothing happened
      }
      ++g_screen.resizes;
      DetectVideo();
    }
    if (is_char != nullptr) {
      *is_char = g_screen.last_key_char;
    }
    if (typed != nullptr) {
      *typed = g_screen.last_typed;
    }
    return true;
  }
}

bool PeekKey(KeyCode& code, bool* is_char) {
  KeyEvent event;
  if (!KbdRingPeekEvent(&event)) {
    return false;
  }
  code = KeyCodeFromWord(event.word);
  g_screen.peek_key_char = (event.word & 0xFF) != 0;
  if (g_screen.peek_key_char && event.ch >= 0x80) {
    code = 0;
  }
  if (is_char != nullptr) {
    *is_char = g_screen.peek_key_char;
  }
  return true;
}

bool StuffKey(KeyCode code) {
  return KbdRingPush(KeyWordTable[code]);
}

void AddKeys(const KeySet& keys, KeySet& target) {
  for (std::size_t i = 0; i < target.bits.size(); ++i) {
    target.bits[i] |= keys.bits[i];
  }
}

void RemoveKeys(const KeySet& keys, KeySet& target) {
  for (std::size_t i = 0; i < target.bits.size(); ++i) {
    target.bits[i] &= static_cast<std::uint8_t>(~keys.bits[i]);
  }
}

void AddTrapKey(KeyCode code) {
  if (code == 0) {
    ClearTrapKeys();
    return;
  }
  g_screen.TrapKeys.push_back(code);
}

void ClearTrapKeys() {
  g_screen.TrapKeys.clear();
}

bool IsTrapKey(KeyCode code) {
  for (const KeyCode k : g_screen.TrapKeys) {
    if (k == code) {
      return true;
    }
  }
  return false;
}

}  // namespace virno
