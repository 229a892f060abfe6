// term_keys.cpp - turns the bytes a terminal sends into BIOS key words. A
// pure function over a byte sequence: the terminal console feeds it what it
// read and hands the words to the keyboard ring, and the tests feed it
// sequences directly.
//
// Sequences understood (ESC = 1Bh, m = xterm modifier parameter, 1 + Shift 1
// + Alt 2 + Ctrl 4):
//   ESC [ A..D, H, F     arrows, Home, End   (also ESC [ 1 ; m X)
//   ESC O A..D, H, F     the same in application mode (also ESC O m X)
//   ESC O P..S           F1..F4              (also ESC [ 1 ; m P..S)
//   ESC [ n ~            1/7 Home, 2 Ins, 3 Del, 4/8 End, 5 PgUp, 6 PgDn,
//                        11..15 F1..F5, 17..21 F6..F10, 23 F11, 24 F12
//                        (also ESC [ n ; m ~; rxvt's ^ $ @ finals for Ctrl,
//                        Shift, Ctrl-Shift)
//   ESC [ [ A..E         F1..F5 of the Linux console
//   ESC [ Z              Shift-Tab
//   ESC O M, ESC O j..y  keypad Enter and characters
//   ESC c                Alt with a letter, digit, "-" or "="
//   ESC [ < b ; x ; y M  SGR mouse report: b 0 the left button pressed, 64
//                        and 65 the wheel up and down, at cell (x, y) from 1;
//                        releases, motion and other buttons are dropped
//   ESC                  alone: Esc
// Other mouse reports and every other sequence are dropped whole.
#include <algorithm>

#include "platform/platform_int.h"

namespace virno {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// A longer CSI sequence is garbage, dropped whole.
constexpr std::size_t kMaxSequence = 32;

struct Input {
  std::string_view in;
  bool more_may_follow;
  std::vector<KeyEvent>* events;

  std::size_t size() const { return in.size(); }
  std::uint8_t at(std::size_t i) const {
    return static_cast<std::uint8_t>(in[i]);
  }
  void Emit(std::uint16_t word) const {
    if (word != 0) {
      events->push_back(KeyEvent{.word = word});
    }
  }
  void EmitEvent(const KeyEvent& event) const { events->push_back(event); }
  // What to return for a sequence that starts at i and is cut off at the end
  // of the input: 0 (wait for more) or everything left (drop it).
  std::size_t CutOff(std::size_t i) const {
    return more_may_follow ? 0 : in.size() - i;
  }
};

bool IsDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

int ModsOf(int m) {
  return m >= 2 ? (m - 1) & 7 : 0;
}

struct Named {
  int id;  // final byte, or the number of ESC [ n ~
  TermKey key;
};

// Keys named by the final byte of ESC [ 1 ; m X and ESC O m X.
constexpr Named kLetterKeys[] = {
    {'A', TermKey::kUp},   {'B', TermKey::kDown}, {'C', TermKey::kRight},
    {'D', TermKey::kLeft}, {'H', TermKey::kHome}, {'F', TermKey::kEnd},
    {'P', TermKey::kF1},   {'Q', TermKey::kF2},   {'R', TermKey::kF3},
    {'S', TermKey::kF4},
};

// Keys named by the number of ESC [ n ~ (xterm, and rxvt's 7 and 8).
constexpr Named kTildeKeys[] = {
    {1, TermKey::kHome}, {7, TermKey::kHome}, {2, TermKey::kIns},
    {3, TermKey::kDel},  {4, TermKey::kEnd},  {8, TermKey::kEnd},
    {5, TermKey::kPgUp}, {6, TermKey::kPgDn}, {11, TermKey::kF1},
    {12, TermKey::kF2},  {13, TermKey::kF3},  {14, TermKey::kF4},
    {15, TermKey::kF5},  {17, TermKey::kF6},  {18, TermKey::kF7},
    {19, TermKey::kF8},  {20, TermKey::kF9},  {21, TermKey::kF10},
    {23, TermKey::kF11}, {24, TermKey::kF12},
};

template <std::size_t N>
bool Lookup(const Named (&table)[N], int id, TermKey* key) {
  for (const Named& n : table) {
    if (n.id == id) {
      *key = n.key;
      return true;
    }
  }
  return false;
}

bool LetterKey(std::uint8_t final, TermKey* key) {
  return Lookup(kLetterKeys, final, key);
}

bool TildeKey(int n, TermKey* key) {
  return Lookup(kTildeKeys, n, key);
}

// The word of a CSI sequence with numeric parameters p and final byte; 0 when
// it names no key.
std::uint16_t CsiWord(const std::vector<int>& p, std::uint8_t final) {
  const int p1 = p.empty() ? 1 : p[0];
  int mods = p.size() >= 2 ? ModsOf(p[1]) : 0;
  TermKey key;
  if (LetterKey(final, &key)) {
    return TermKeyWord(key, mods);
  }
  if (final >= 'a' && final <= 'd') {  // rxvt: Shift-arrows
    LetterKey(static_cast<std::uint8_t>(final - 'a' + 'A'), &key);
    return TermKeyWord(key, kModShift);
  }
  if (final == 'Z') {
    return kWordShiftTab;
  }
  if (final == '^') {
    mods |= kModCtrl;
  } else if (final == '$') {
    mods |= kModShift;
  } else if (final == '@') {
    mods |= kModCtrl | kModShift;
  } else if (final != '~') {
    return 0;
  }
  return TildeKey(p1, &key) ? TermKeyWord(key, mods) : 0;
}

// ESC [ < b ; x ; y M (or m): returns the bytes used, 0 to wait for more.
std::size_t DecodeSgrMouse(const Input& in, std::size_t i) {
  std::size_t j = i + 3;
  int p[3] = {0, 0, 0};
  int n = 0;
  while (j < in.size() && (IsDigit(in.at(j)) || in.at(j) == ';') &&
         j - i <= kMaxSequence) {
    if (in.at(j) == ';') {
      ++n;
    } else if (n < 3) {
      p[n] = std::min(9999, p[n] * 10 + (in.at(j) - '0'));
    }
    ++j;
  }
  if (j - i > kMaxSequence) {
    return j - i;  // too long for a report: dropped, what follows is new
  }
  if (j >= in.size()) {
    return in.CutOff(i);
  }
  const std::uint8_t final = in.at(j);
  if (final != 'M' && final != 'm') {
    return j - i;  // broken off: the byte starts something new
  }
  const int button = p[0];
  if (n == 2 && final == 'M' && p[1] >= 1 && p[2] >= 1) {
    const auto col = static_cast<std::int16_t>(p[1] - 1);
    const auto row = static_cast<std::int16_t>(p[2] - 1);
    if ((button & ~(4 | 8 | 16)) == 0) {  // left button, any modifiers
      in.EmitEvent(KeyEvent{.word = kWordClick, .col = col, .row = row});
    } else if ((button & ~(4 | 8 | 16)) == 64 ||
               (button & ~(4 | 8 | 16)) == 65) {
      in.EmitEvent(
          KeyEvent{.word = (button & 1) ? kWordWheelDown : kWordWheelUp,
                   .col = col,
                   .row = row});
    }
  }
  return j + 1 - i;
}

// ESC [ ... : returns the bytes used, 0 to wait for more.
std::size_t DecodeCsi(const Input& in, std::size_t i) {
  std::size_t j = i + 2;
  if (j < in.size() && in.at(j) == '<') {
    return DecodeSgrMouse(in, i);
  }
  if (j < in.size() && in.at(j) == '[') {  // Linux console F1..F5
    if (j + 1 >= in.size()) {
      return in.CutOff(i);
    }
    const std::uint8_t c = in.at(j + 1);
    if (c >= 'A' && c <= 'E') {
      in.Emit(TermKeyWord(
          static_cast<TermKey>(static_cast<int>(TermKey::kF1) + c - 'A'), 0));
    }
    return j + 2 - i;
  }
  std::vector<int> params;
  bool understood = true;
  int value = -1;
  while (j < in.size() && in.at(j) >= 0x30 && in.at(j) <= 0x3F) {
    const std::uint8_t c = in.at(j);
    if (IsDigit(c)) {
      value = std::min(9999, std::max(value, 0) * 10 + (c - '0'));
    } else if (c == ';') {
      params.push_back(std::max(value, 0));
      value = -1;
    } else {
      understood = false;  // private markers, sub-parameters
    }
    ++j;
  }
  if (value >= 0 || !params.empty()) {
    params.push_back(std::max(value, 0));
  }
  while (j < in.size() && in.at(j) >= 0x20 && in.at(j) <= 0x2F) {
    understood = false;
    ++j;
  }
  if (j - i > kMaxSequence) {
    understood = false;
  }
  if (j >= in.size()) {
    return in.CutOff(i);
  }
  const std::uint8_t final = in.at(j);
  if (final < 0x40 || final > 0x7E) {
    return j - i;  // broken off: drop it, the byte starts something new
  }
  if (final == 'M' && params.empty() && understood) {
    // X10 mouse report: three more bytes follow.
    return j + 4 <= in.size() ? j + 4 - i : in.CutOff(i);
  }
  if (understood) {
    in.Emit(CsiWord(params, final));
  }
  return j + 1 - i;
}

// ESC O ... : returns the bytes used, 0 to wait for more.
std::size_t DecodeSs3(const Input& in, std::size_t i) {
  std::size_t j = i + 2;
  int m = 0;
  while (j < in.size() && IsDigit(in.at(j)) && j - i < 5) {
    m = m * 10 + (in.at(j) - '0');
    ++j;
  }
  if (j >= in.size()) {
    if (j == i + 2 && !in.more_may_follow) {
      in.Emit(AltKeyWord('O'));
      return 2;
    }
    return in.CutOff(i);
  }
  const std::uint8_t final = in.at(j);
  if (j == i + 2 && final < 0x20) {  // Alt-O, then a control key
    in.Emit(AltKeyWord('O'));
    return 2;
  }
  TermKey key;
  constexpr std::string_view kKeypad = "*+,-./0123456789";  // j..y
  if (LetterKey(final, &key)) {
    in.Emit(TermKeyWord(key, ModsOf(m)));
  } else if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl-arrows
    LetterKey(static_cast<std::uint8_t>(final - 'a' + 'A'), &key);
    in.Emit(TermKeyWord(key, kModCtrl));
  } else if (final == 'M') {
    in.Emit(kWordEnter);
  } else if (final >= 'j' && final <= 'y') {
    in.Emit(CharKeyWord(static_cast<std::uint8_t>(kKeypad[final - 'j'])));
  } else if (final == 'X') {
    in.Emit(CharKeyWord('='));
  }
  return j + 1 - i;
}

// A sequence of the terminal's description matching at i: the bytes used
// (its word emitted), 0 when none matches. *prefix is set when the input
// from i is cut off inside one.
std::size_t MatchExtra(const Input& in, std::size_t i,
                       const std::vector<TermKeySeq>& extra, bool* prefix) {
  const std::string_view rest = in.in.substr(i);
  const TermKeySeq* best = nullptr;
  for (const TermKeySeq& seq : extra) {
    if (seq.bytes.empty() || seq.word == 0) {
      continue;
    }
    if (rest.substr(0, seq.bytes.size()) == seq.bytes) {
      if (best == nullptr || seq.bytes.size() > best->bytes.size()) {
        best = &seq;
      }
    } else if (rest.size() < seq.bytes.size() &&
               std::string_view(seq.bytes).substr(0, rest.size()) == rest) {
      *prefix = true;
    }
  }
  if (best == nullptr) {
    return 0;
  }
  in.Emit(best->word);
  return best->bytes.size();
}

std::size_t DecodeEscape(const Input& in, std::size_t i,
                         const std::vector<TermKeySeq>& extra) {
  bool prefix = false;
  if (const std::size_t used = MatchExtra(in, i, extra, &prefix)) {
    return used;
  }
  if (prefix && in.more_may_follow) {
    return 0;
  }
  if (i + 1 >= in.size()) {
    if (in.more_may_follow) {
      return 0;
    }
    in.Emit(kWordEsc);
    return 1;
  }
  const std::uint8_t next = in.at(i + 1);
  if (next == '[') {
    return DecodeCsi(in, i);
  }
  if (next == 'O') {
    return DecodeSs3(in, i);
  }
  if (next >= 0x20 && next <= 0x7E) {
    in.Emit(AltKeyWord(next));
    return 2;
  }
  in.Emit(kWordEsc);  // Esc, then whatever follows on its own
  return 1;
}

std::uint16_t ControlOrCharWord(std::uint8_t b) {
  switch (b) {
    case 0x00:
      return 0x0300;  // Ctrl-2 / Ctrl-Space: character 0, scan 3
    case 0x08:
    case 0x7F:
      return kWordBackspace;
    case 0x09:
      return kWordTab;
    case 0x0D:
      return kWordEnter;
    default:
      return CharKeyWord(b);
  }
}

}  // namespace

std::size_t DecodeTerminalKeys(std::string_view bytes, bool more_may_follow,
                               const std::vector<TermKeySeq>& extra,
                               std::vector<KeyEvent>* events) {
  const Input in{bytes, more_may_follow, events};
  std::size_t i = 0;
  while (i < in.size()) {
    const std::uint8_t b = in.at(i);
    std::size_t used = 1;
    if (b == kEsc) {
      used = DecodeEscape(in, i, extra);
    } else if (b >= 0x80) {
      char32_t ch = 0;
      const int n = DecodeUtf8(bytes, i, &ch);
      if (n == 0) {
        used = in.CutOff(i);
      } else if (n > 0) {
        used = static_cast<std::size_t>(n);
        // A typed character, never a command key: C1 controls and the other
        // characters that never show as themselves are not typed at all.
        if (ShownChar(ch) == ch && ch != kReplacementChar) {
          in.EmitEvent(TypedEvent(ch));
        }
      }
    } else if (b >= 0x20 && b < 0x7F) {
      in.EmitEvent(TypedEvent(b));
    } else {
      in.Emit(ControlOrCharWord(b));
    }
    if (used == 0) {
      break;
    }
    i += used;
  }
  return i;
}

}  // namespace virno
