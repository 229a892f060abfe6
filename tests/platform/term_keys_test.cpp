// Decoding of what terminals send into BIOS key words.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/platform_int.h"

namespace virno {
namespace {

// The key code a key word stands for: its character, else its scan code
// shifted into the extended range.
int CodeOf(std::uint16_t word) {
  const int ch = word & 0xFF;
  const int scan = word >> 8;
  return ch != 0 ? ch : (scan < 129 ? scan + 127 : scan);
}

// DecodeTerminalKeys with the key words of its events appended to *words.
std::size_t DecodeWords(std::string_view in, bool more_may_follow,
                        const std::vector<TermKeySeq>& extra,
                        std::vector<std::uint16_t>* words) {
  std::vector<KeyEvent> events;
  const std::size_t used =
      DecodeTerminalKeys(in, more_may_follow, extra, &events);
  for (const KeyEvent& e : events) {
    words->push_back(e.word);
  }
  return used;
}

std::vector<KeyEvent> DecodeEvents(std::string_view in) {
  std::vector<KeyEvent> events;
  EXPECT_EQ(DecodeTerminalKeys(in, false, {}, &events), in.size()) << in;
  return events;
}

std::vector<std::uint16_t> DecodeAll(
    std::string_view in, const std::vector<TermKeySeq>& extra = {}) {
  std::vector<std::uint16_t> words;
  EXPECT_EQ(DecodeWords(in, false, extra, &words), in.size()) << in;
  return words;
}

struct SeqCase {
  const char* bytes;
  int code;  // the key code the sequence must give
};

// Every key of the terminal key table, in xterm's and tmux's spellings.
TEST(TermKeys, EveryKeyOfTheKeyTable) {
  const SeqCase cases[] = {
      {"\x1BOP", 186},
      {"\x1BOQ", 187},
      {"\x1BOR", 188},
      {"\x1BOS", 189},
      {"\x1B[15~", 190},
      {"\x1B[17~", 191},
      {"\x1B[18~", 192},
      {"\x1B[19~", 193},
      {"\x1B[20~", 194},
      {"\x1B[21~", 195},
      {"\x1B[23~", 133},
      {"\x1B[24~", 134},
      {"\x1B[1;2P", 211},
      {"\x1B[1;2Q", 212},
      {"\x1B[1;2R", 213},
      {"\x1B[1;2S", 214},
      {"\x1B[15;2~", 215},
      {"\x1B[17;2~", 216},
      {"\x1B[21;2~", 220},
      {"\x1B[1;5P", 221},
      {"\x1B[1;5S", 224},
      {"\x1B[15;5~", 225},
      {"\x1B[21;5~", 230},
      {"\x1B[1;3P", 231},
      {"\x1B[15;3~", 235},
      {"\x1B[21;3~", 240},
      {"\x1B[Z", 142},
      {"\x1BOA", 199},
      {"\x1BOB", 207},
      {"\x1BOC", 204},
      {"\x1BOD", 202},
      {"\x1B[A", 199},
      {"\x1B[B", 207},
      {"\x1B[C", 204},
      {"\x1B[D", 202},
      {"\x1BOH", 198},
      {"\x1BOF", 206},
      {"\x1B[1~", 198},
      {"\x1B[4~", 206},
      {"\x1B[H", 198},
      {"\x1B[F", 206},
      {"\x1B[5~", 200},
      {"\x1B[6~", 208},
      {"\x1B[2~", 209},
      {"\x1B[3~", 210},
      {"\x1B[5;5~", 132},
      {"\x1B[6;5~", 245},
      {"\x1B[1;5H", 246},
      {"\x1B[1;5F", 244},
      {"\x1B[1;5D", 242},
      {"\x1B[1;5C", 243},
      {"\x1Bt", 147},
      {"\x1B"
       "d",
       159},
      {"\x1Bq", 143},
      {"\x1Bp", 152},
      {"\x1B"
       "a",
       157},
      {"\x1Bl", 165},
      {"\x1Bz", 171},
      {"\x1Bm", 177},
      {"\x1BT", 147},
      {"\x1B"
       "0",
       129},
      {"\x1B-", 130},
      {"\x01", 1},
      {"\x03", 3},
      {"\x13", 19},
      {"\x1A", 26},
      {"\x7F", 8},
      {"\x08", 8},
      {"\t", 9},
      {"\r", 13},
      {"\x1B", 27},
      {"a", 'a'},
      {"~", '~'},
      {" ", 32},
  };
  for (const SeqCase& c : cases) {
    const std::vector<std::uint16_t> words = DecodeAll(c.bytes);
    ASSERT_EQ(words.size(), 1u) << "sequence " << c.bytes + 1;
    EXPECT_EQ(CodeOf(words[0]), c.code) << "sequence " << c.bytes + 1;
  }
}

// Other terminals' spellings, and modifier combinations xterm can send.
TEST(TermKeys, OtherTerminalsAndModifiers) {
  const SeqCase cases[] = {
      {"\x1B[11~", 186},    // rxvt F1
      {"\x1B[14~", 189},    // rxvt F4
      {"\x1B[7~", 198},     // rxvt Home
      {"\x1B[8~", 206},     // rxvt End
      {"\x1B[5^", 132},     // rxvt Ctrl-PgUp
      {"\x1B[6^", 245},     // rxvt Ctrl-PgDn
      {"\x1B[[A", 186},     // Linux console F1
      {"\x1B[[E", 190},     // Linux console F5
      {"\x1BOd", 242},      // rxvt Ctrl-Left
      {"\x1B[a", 199},      // rxvt Shift-Up
      {"\x1B[1;2A", 199},   // Shift-Up is Up
      {"\x1B[1;6D", 242},   // Ctrl-Shift-Left is Ctrl-Left
      {"\x1B[1;7P", 231},   // Ctrl-Alt-F1: Alt wins as on the PC
      {"\x1B[1;4R", 233},   // Shift-Alt-F3
      {"\x1BO2R", 213},     // old xterm Shift-F3
      {"\x1B[23;2~", 135},  // Shift-F11
      {"\x1B[24;5~", 138},  // Ctrl-F12
      {"\x1BOM", 13},       // keypad Enter
      {"\x1BOk", '+'},      // keypad +
      {"\x1BOp", '0'},      // keypad 0
  };
  for (const SeqCase& c : cases) {
    const std::vector<std::uint16_t> words = DecodeAll(c.bytes);
    ASSERT_EQ(words.size(), 1u) << "sequence " << c.bytes + 1;
    EXPECT_EQ(CodeOf(words[0]), c.code) << "sequence " << c.bytes + 1;
  }
}

// Keys with no PC equivalent and sequences that name no key leave nothing
// behind: no stray Esc, no letters typed from their tail.
TEST(TermKeys, UnknownSequencesAreDroppedWhole) {
  const char* cases[] = {
      "\x1B[99~",      "\x1B[1;5A",   // Ctrl-Up has no code
      "\x1B[1;3A",     "\x1B[?1;2c",  // Alt-Up; device report
      "\x1B[<2;10;5M", "\x1B[M !!",   // other mouse reports
      "\x1B[I",        "\x1B[2 q",    // focus; intermediates
      "\x1B[200~",     "\x1B[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17~",
      "\x1B;",         "\x1BOZ",  // Alt-; ; unknown SS3
      "\x1B[27;5;9~",  "\x1B[[Z",
  };
  for (const char* c : cases) {
    EXPECT_TRUE(DecodeAll(c).empty()) << "sequence " << c + 1;
  }
}

TEST(TermKeys, SeveralKeysInOneRead) {
  const std::vector<std::uint16_t> words =
      DecodeAll("\x1BOPab\x1B[A\x1B\x1B[6;5~\x01");
  std::vector<int> codes;
  for (const std::uint16_t w : words) {
    codes.push_back(CodeOf(w));
  }
  EXPECT_EQ(codes, (std::vector<int>{186, 'a', 'b', 199, 27, 245, 1}));
}

TEST(TermKeys, BrokenSequenceKeepsTheByteThatBrokeIt) {
  // ESC [ 1 ; then a control character: the sequence is dropped, Ctrl-A kept.
  const std::vector<std::uint16_t> words = DecodeAll("\x1B[1;\x01");
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(CodeOf(words[0]), 1);
}

// A sequence cut off at the end of a read waits for its rest; only when
// nothing more comes (after the Esc delay) is a lone ESC the Esc key.
TEST(TermKeys, EscTiming) {
  struct Case {
    const char* bytes;
    std::vector<int> when_final;  // codes once nothing more follows
  };
  const Case cases[] = {
      {"\x1B", {27}},   {"\x1B[", {}},
      {"\x1B[1;5", {}}, {"\x1BO", {151}},  // ESC O alone: Alt-O
      {"\x1B[M!", {}},                     // mouse report cut off
      {"\xC3", {}},                        // UTF-8 cut off
  };
  for (const Case& c : cases) {
    std::vector<std::uint16_t> words;
    EXPECT_EQ(DecodeWords(c.bytes, true, {}, &words), 0u) << c.bytes + 1;
    EXPECT_TRUE(words.empty());
    const std::string bytes = c.bytes;
    std::vector<int> codes;
    for (const std::uint16_t w : DecodeAll(bytes)) {
      codes.push_back(CodeOf(w));
    }
    EXPECT_EQ(codes, c.when_final) << "sequence " << c.bytes + 1;
  }
  // Keys before a cut-off sequence are decoded and their bytes used.
  std::vector<std::uint16_t> words;
  EXPECT_EQ(DecodeWords("ab\x1B[1", true, {}, &words), 2u);
  EXPECT_EQ(words.size(), 2u);
}

// Typed characters arrive as their Unicode characters, never as command
// keys; characters that must never show as themselves are not typed.
TEST(TermKeys, Utf8CharactersArriveAsTypedCharacters) {
  struct Case {
    const char* utf8;
    std::u32string typed;  // the characters of the events, in order
  };
  const Case cases[] = {
      {"\xC3\xBC", U"ü"},
      {"\xC3\xA4", U"ä"},  // not Ctrl-PgUp, whose code is 132
      {"\xE2\x82\xAC", U"€"},
      {"\xE2\x98\xBA", U"☺"},  // not Ctrl-A
      {"\xE6\xBC\xA2\xF0\x9F\x98\x80", U"漢😀"},
      {"\xC2\x9B", U""},      // a C1 control
      {"\xE2\x80\xAE", U""},  // a bidi control
      {"\xFF", U""},          // not UTF-8
      {"\xC0\xAF", U""},      // overlong
      {"x\xC3\xA9y", U"xéy"},
  };
  for (const Case& c : cases) {
    std::u32string typed;
    for (const KeyEvent& e : DecodeEvents(c.utf8)) {
      EXPECT_NE(e.ch, 0u) << c.utf8;
      EXPECT_EQ(e.word, e.ch >= 0x80 ? kWordTyped : CharKeyWord(e.ch & 0x7F))
          << c.utf8;
      typed.push_back(e.ch);
    }
    EXPECT_EQ(typed, c.typed) << c.utf8;
  }
}

TEST(TermKeys, SgrMouseReports) {
  struct Case {
    const char* bytes;
    std::vector<KeyEvent> events;
  };
  const Case cases[] = {
      {"\x1B[<0;12;3M", {{.word = kWordClick, .col = 11, .row = 2}}},
      {"\x1B[<0;12;3m", {}},                      // the release
      {"\x1B[<16;1;1M", {{.word = kWordClick}}},  // with Ctrl held
      {"\x1B[<2;5;5M", {}},                       // the right button
      {"\x1B[<32;5;5M", {}},                      // a drag
      {"\x1B[<64;5;6M", {{.word = kWordWheelUp, .col = 4, .row = 5}}},
      {"\x1B[<65;5;6M", {{.word = kWordWheelDown, .col = 4, .row = 5}}},
      {"\x1B[<0;0;3M", {}},  // cells count from 1
      {"\x1B[<0;1M", {}},    // a parameter missing
      {"\x1B[<0;1;1Mq", {{.word = kWordClick}, {.word = 0x1071, .ch = U'q'}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeEvents(c.bytes), c.events) << c.bytes + 1;
  }
  // Cut off, the report waits for its rest.
  std::vector<KeyEvent> events;
  EXPECT_EQ(DecodeTerminalKeys("\x1B[<0;12", true, {}, &events), 0u);
  EXPECT_TRUE(events.empty());
}

TEST(TermKeys, SequencesFromTheTerminalDescription) {
  const std::vector<TermKeySeq> extra = {
      {"\x1B[25~", TermKeyWord(TermKey::kF3, kModShift)},
      {"\x1B[[[X", TermKeyWord(TermKey::kF9, kModCtrl)},
  };
  std::vector<std::uint16_t> words = DecodeAll("\x1B[25~", extra);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(CodeOf(words[0]), 213);
  // A prefix of a described sequence waits for the rest.
  words.clear();
  EXPECT_EQ(DecodeWords("\x1B[[[", true, extra, &words), 0u);
  EXPECT_EQ(DecodeWords("\x1B[[[X", true, extra, &words), 5u);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(CodeOf(words[0]), 229);
}

// Reading in pieces gives the same keys as reading at once, whatever the
// cuts; and any bytes at all decode without a fault into real key words.
TEST(TermKeys, PiecewiseReadsMatchWholeReads) {
  const std::vector<std::string> fragments = {
      "\x1B[A",    "\x1BOP",       "\x1B[15;2~",
      "\x1B[6;5~", "\x1B",         "\x1Bx",
      "q",         "\r",           "\x7F",
      "\xC3\xBC",  "\xE2\x95\x94", "\x1B[<0;1;2M",
      "\x1B[",     "\x1BO",        "[",
      "~",         "\x1B[99;9~",   "\x00",
      "\xFF",      "\xC3",         "1",
      ";",         "\x1B[M",
      // A mouse report longer than any real one, dropped at its limit.
      "\x1B[<" + std::string(30, '0') + "m",
  };
  std::mt19937 rng(20240611);
  for (int round = 0; round < 2000; ++round) {
    std::string all;
    const int n = static_cast<int>(rng() % 12) + 1;
    for (int i = 0; i < n; ++i) {
      if (rng() % 4 == 0) {
        all.push_back(static_cast<char>(rng() % 256));
      } else {
        all += fragments[rng() % fragments.size()];
      }
    }
    std::vector<std::uint16_t> whole;
    ASSERT_EQ(DecodeWords(all, false, {}, &whole), all.size());
    std::vector<std::uint16_t> pieces;
    std::string pending;
    std::size_t pos = 0;
    while (pos < all.size()) {
      const std::size_t len =
          std::min<std::size_t>(rng() % 5 + 1, all.size() - pos);
      pending += all.substr(pos, len);
      pos += len;
      const std::size_t used = DecodeWords(pending, true, {}, &pieces);
      ASSERT_LE(used, pending.size());
      pending.erase(0, used);
    }
    ASSERT_EQ(DecodeWords(pending, false, {}, &pieces), pending.size());
    EXPECT_EQ(pieces, whole) << "round " << round;
    for (const std::uint16_t w : whole) {
      EXPECT_NE(w, 0);
    }
  }
}

}  // namespace
}  // namespace virno
