// key_names.cpp - BIOS key words of the keys the consoles produce, the table
// of key names that key scripts use, and the key-script parser.
#include <cctype>

#include "platform/platform_int.h"

namespace virno {

namespace {

// Packs a scan code into the high byte and a character into the low byte: Word(0x1C, 0x0D) is
// 0x1C0D, and Word(s) alone leaves the character byte 0.
constexpr std::uint16_t Word(std::uint8_t scan, std::uint8_t ch = 0) {
  return static_cast<std::uint16_t>(scan << 8 | ch);
}

// Scan codes of the navigation keys, plain and with Ctrl (0 = no such key),
// in the order of TermKey.
constexpr std::uint8_t kNavScan[10] = {0x48, 0x50, 0x4B, 0x4D, 0x47,
                                       0x4F, 0x49, 0x51, 0x52, 0x53};
// A 0 entry makes TermKeyWord return word 0, the same value KeyWordOfName gives for an unknown
// name.
constexpr std::uint8_t kNavCtrlScan[10] = {0,    0,    0x73, 0x74, 0x77,
                                           0x75, 0x84, 0x76, 0,    0};

// Lower-cases each byte through unsigned char, so a negative char never reaches tolower; strings
// of different lengths never match.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Relies on kF1 .. kF12 being consecutive in TermKey: n = 5 gives kF1 + 4.
TermKey FunctionKey(int n) {  // n = 1..12
  return static_cast<TermKey>(static_cast<int>(TermKey::kF1) + n - 1);
}

// Lists every name a key script may use. F11 and F12 exist only unshifted, since S-, C- and A-
// cover F1..F10 alone. KeyWordOfName takes the first match, so no name may appear twice, even in
// another case.
std::vector<KeyName> BuildKeyNames() {
  std::vector<KeyName> t = {
      {"Esc", kWordEsc},
      {"Enter", kWordEnter},
      {"Tab", kWordTab},
      {"S-Tab", kWordShiftTab},
      {"Bksp", kWordBackspace},
      {"Ins", TermKeyWord(TermKey::kIns, 0)},
      {"Del", TermKeyWord(TermKey::kDel, 0)},
      {"Home", TermKeyWord(TermKey::kHome, 0)},
      {"End", TermKeyWord(TermKey::kEnd, 0)},
      {"PgUp", TermKeyWord(TermKey::kPgUp, 0)},
      {"PgDn", TermKeyWord(TermKey::kPgDn, 0)},
      {"Up", TermKeyWord(TermKey::kUp, 0)},
      {"Down", TermKeyWord(TermKey::kDown, 0)},
      {"Left", TermKeyWord(TermKey::kLeft, 0)},
      {"Right", TermKeyWord(TermKey::kRight, 0)},
      {"C-PgUp", TermKeyWord(TermKey::kPgUp, kModCtrl)},
      {"C-PgDn", TermKeyWord(TermKey::kPgDn, kModCtrl)},
      {"C-Home", TermKeyWord(TermKey::kHome, kModCtrl)},
      {"C-End", TermKeyWord(TermKey::kEnd, kModCtrl)},
      {"C-Left", TermKeyWord(TermKey::kLeft, kModCtrl)},
      {"C-Right", TermKeyWord(TermKey::kRight, kModCtrl)},
  };
  for (int n = 1; n <= 12; ++n) {
    t.push_back({std::string("F").append(std::to_string(n)),
                 TermKeyWord(FunctionKey(n), 0)});
  }
  const struct {
    const char* prefix;
    int mods;
  } kShifted[] = {{"S-F", kModShift}, {"C-F", kModCtrl}, {"A-F", kModAlt}};
  for (const auto& m : kShifted) {
    for (int n = 1; n <= 10; ++n) {
      t.push_back({std::string(m.prefix).append(std::to_string(n)),
                   TermKeyWord(FunctionKey(n), m.mods)});
    }
  }
  // Ctrl letters keep the letter's scan code with control character 1..26 (C-A gives 1, C-Z gives
  // 26). Alt letters come from AltKeyWord, whose character byte is 0.
  for (std::uint8_t c = 'A'; c <= 'Z'; ++c) {
    std::string ctrl = "C-";
    std::string alt = "A-";
    ctrl.push_back(static_cast<char>(c));
    alt.push_back(static_cast<char>(c));
    t.push_back(
        {ctrl, Word(kUsScanCodes[c], static_cast<std::uint8_t>(c - 'A' + 1))});
    t.push_back({alt, AltKeyWord(c)});
  }
  return t;
}

// Appends the keys of a double-quoted text starting at s[*i] (the opening
// quote) and moves *i past the closing quote.
bool ParseQuoted(std::string_view s, std::size_t* i,
                 std::vector<KeyEvent>* keys, std::string* error) {
  std::string text;
  std::size_t p = *i + 1;
  for (;; ++p) {
    if (p >= s.size()) {
      *error = "text without its closing quote";
      return false;
    }
    if (s[p] == '"') {
      break;
    }
    if (s[p] == '\\' && p + 1 < s.size() &&
        (s[p + 1] == '"' || s[p + 1] == '\\')) {
      ++p;
    }
    text.push_back(s[p]);
  }
  *i = p + 1;
  std::size_t k = 0;
  // Each decoded code point becomes one TypedEvent; an empty text adds no keys and succeeds.
  while (k < text.size()) {
    char32_t ch = 0;
    const int n = DecodeUtf8(text, k, &ch);
    if (n <= 0) {
      *error = "text \"" + text + "\" is not UTF-8";
      return false;
    }
    keys->push_back(TypedEvent(ch));
    k += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads the number at s[*p] (up to 9999); false when there is none.
bool ReadNumber(std::string_view s, std::size_t* p, int* value) {
  const std::size_t start = *p;
  int v = 0;
  // The v <= 9999 test comes before each digit, so one digit beyond 9999 is still taken and the
  // result is false: "12345" reads to 12345 and fails, with *p already moved. Leading zeros pass:
  // "0007" is 7.
  while (*p < s.size() && s[*p] >= '0' && s[*p] <= '9' && v <= 9999) {
    v = v * 10 + (s[*p] - '0');
    ++*p;
  }
  *value = v;
  return *p > start && v <= 9999;
}

// "Resize:COLSxROWS" and "Click:COL,ROW": the two numbers after the colon,
// separated by sep. False when the token is not name: with two numbers.
bool ParsePair(std::string_view token, std::string_view name, char sep, int* a,
               int* b) {
  // Needs at least one character after the colon. The name matches in any case, and so does sep,
  // because it is compared with the lower-cased character: "resize:100X40" gives 100 and 40.
  if (token.size() <= name.size() + 1 ||
      !EqualNoCase(token.substr(0, name.size()), name) ||
      token[name.size()] != ':') {
    return false;
  }
  std::size_t p = name.size() + 1;
  if (!ReadNumber(token, &p, a) || p >= token.size() ||
      std::tolower(static_cast<unsigned char>(token[p])) != sep) {
    return false;
  }
  ++p;
  return ReadNumber(token, &p, b) && p == token.size();
}

}  // namespace

std::uint16_t TermKeyWord(TermKey key, int mods) {
  const int k = static_cast<int>(key);
  // Modifiers are tested Alt, then Ctrl, then Shift, so Ctrl+Alt+F3 takes the Alt base plus n = 2.
  // The character byte is 0.
  if (key >= TermKey::kF1 && key <= TermKey::kF10) {
    const int n = k - static_cast<int>(TermKey::kF1);  // 0..9
    const int base = (mods & kModAlt)     ? 0x68
                     : (mods & kModCtrl)  ? 0x5E
                     : (mods & kModShift) ? 0x54
                                          : 0x3B;
    return Word(static_cast<std::uint8_t>(base + n));
  }
  // F11 and F12 use a separate block whose bases lie two apart, with n 0 for F11 and 1 for F12.
  if (key == TermKey::kF11 || key == TermKey::kF12) {
    const int n = key == TermKey::kF12 ? 1 : 0;
    const int base = (mods & kModAlt)     ? 0x8B
                     : (mods & kModCtrl)  ? 0x89
                     : (mods & kModShift) ? 0x87
                                          : 0x85;
    return Word(static_cast<std::uint8_t>(base + n));
  }
  if (mods & kModAlt) {
    return 0;
  }
  // k indexes the navigation tables directly, so key must be one of the first ten TermKey values;
  // Alt forms of these keys are word 0.
  return Word((mods & kModCtrl) ? kNavCtrlScan[k] : kNavScan[k]);
}

// ASCII characters get their US scan code beside the character; from 128 up the word is the
// character alone, with scan byte 0.
std::uint16_t CharKeyWord(std::uint8_t ch) {
  return ch < 128 ? Word(kUsScanCodes[ch], ch) : ch;
}

// All non-ASCII characters share kWordTyped and travel in ch. ASCII keys carry their BIOS word and
// keep ch only when printable, so Tab (0x09) or DEL gets ch 0.
KeyEvent TypedEvent(char32_t ch) {
  if (ch >= 0x80) {
    return KeyEvent{.word = kWordTyped, .ch = ch};
  }
  const bool printable = ch >= 0x20 && ch != 0x7F;
  return KeyEvent{.word = CharKeyWord(static_cast<std::uint8_t>(ch)),
                  .ch = printable ? ch : 0};
}

std::uint16_t AltKeyWord(std::uint8_t ch) {
  if (std::isalpha(ch)) {
    return Word(kUsScanCodes[ch]);
  }
  // Digits 1..9 take consecutive scan codes, with '3' giving 0x7A; '0', '-' and '=' follow on. Any
  // other character yields 0, meaning no Alt key.
  if (ch >= '1' && ch <= '9') {
    return Word(static_cast<std::uint8_t>(0x78 + ch - '1'));
  }
  switch (ch) {
    case '0':
      return Word(0x81);
    case '-':
      return Word(0x82);
    case '=':
      return Word(0x83);
    default:
      return 0;
  }
}

const std::vector<KeyName>& KeyNames() {
  // Built on the first call only and kept for the program's life; every caller gets the same
  // table.
  static const std::vector<KeyName> names = BuildKeyNames();
  return names;
}

std::uint16_t KeyWordOfName(std::string_view name) {
  for (const KeyName& k : KeyNames()) {
    if (EqualNoCase(k.name, name)) {
      return k.word;
    }
  }
  return 0;
}

bool ParseKeyScript(std::string_view s, std::vector<KeyStep>* steps,
                    std::string* error) {
  // steps is cleared first, and after an error it keeps the steps parsed so far.
  steps->clear();
  KeyStep group{.kind = KeyStep::kGroup};
  bool in_group = false;
  // Outside a group each event becomes its own kKey step; inside one, events collect in group
  // until its ].
  auto add_keys = [&](const std::vector<KeyEvent>& events) {
    for (const KeyEvent& e : events) {
      if (in_group) {
        group.events.push_back(e);
      } else {
        steps->push_back(KeyStep{.kind = KeyStep::kKey, .events = {e}});
      }
    }
  };
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '[') {
      if (in_group) {
        *error = "a group inside a group";
        return false;
      }
      in_group = true;
      // group is reused for every [ ... ] and pushed as a copy, so an earlier group's events must
      // go; an empty [] still adds a kGroup step with no events.
      group.events.clear();
      ++i;
    } else if (c == ']') {
      if (!in_group) {
        *error = "\"]\" without \"[\"";
        return false;
      }
      in_group = false;
      steps->push_back(group);
      ++i;
    } else if (c == '"') {
      std::vector<KeyEvent> keys;
      if (!ParseQuoted(s, &i, &keys, error)) {
        return false;
      }
      add_keys(keys);
    } else {
      // A bare token runs up to whitespace, a bracket or a quote, so F1"x" is the key F1 followed
      // by the text x.
      std::size_t end = i;
      while (end < s.size() &&
             !std::isspace(static_cast<unsigned char>(s[end])) &&
             s[end] != '[' && s[end] != ']' && s[end] != '"') {
        ++end;
      }
      const std::string_view token = s.substr(i, end - i);
      i = end;
      int a = 0;
      int b = 0;
      // Snap and Resize:COLSxROWS are steps of their own and may not sit inside a group.
      if (EqualNoCase(token, "Snap") ||
          ParsePair(token, "Resize", 'x', &a, &b)) {
        if (in_group) {
          *error = std::string(token) + " inside a group";
          return false;
        }
        if (EqualNoCase(token, "Snap")) {
          steps->push_back(KeyStep{.kind = KeyStep::kSnap});
        } else {
          steps->push_back(
              KeyStep{.kind = KeyStep::kResize, .cols = a, .rows = b});
        }
        continue;
      }
      if (ParsePair(token, "Click", ',', &a, &b)) {
        // Script coordinates count from 1 and are stored from 0, so Click:1,1 is cell 0,0 and a 0
        // is rejected.
        if (a < 1 || b < 1) {
          *error = "a click outside the screen: \"" + std::string(token) + "\"";
          return false;
        }
        add_keys({KeyEvent{.word = kWordClick,
                           .col = static_cast<std::int16_t>(a - 1),
                           .row = static_cast<std::int16_t>(b - 1)}});
        continue;
      }
      if (EqualNoCase(token, "WheelUp") || EqualNoCase(token, "WheelDown")) {
        add_keys(
            {KeyEvent{.word = EqualNoCase(token, "WheelUp") ? kWordWheelUp
                                                            : kWordWheelDown}});
        continue;
      }
      const std::uint16_t word = KeyWordOfName(token);
      if (word == 0) {
        *error = "unknown key name \"" + std::string(token) + "\"";
        return false;
      }
      add_keys({KeyEvent{.word = word}});
    }
  }
  // An unclosed group is an error, and its keys never reach steps.
  if (in_group) {
    *error = "\"[\" without \"]\"";
    return false;
  }
  return true;
}

}  // namespace virno
