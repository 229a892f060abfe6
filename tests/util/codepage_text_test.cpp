// Tests of table text shown and typed text written in a code page: what
// bytes show as, controls and bytes that do not decode, whole characters,
// padding, the tables carried for Mazovia and Kamenicky, encoding with its
// message, and the letters of each page.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "util/codepage.h"

namespace virno {
namespace {

using namespace std::string_view_literals;

// Checks how bytes in a code page become shown text and how typed UTF-8 becomes bytes again. Utf8,
// AllBytes and Chars build the inputs, and IsTerminalControl lists what must never reach the
// terminal; Chars walks text one DecodeShownChar at a time, summing what each step consumes. The
// decode tests cover each kind of page, control and bad-byte marks, output capacity and padding.
// The encode tests cover failures, their offsets and the message, and the letter tests cover
// LettersOf case tables and in-place case change. Most tests loop up to kKnownCodePageCount, so a
// newly added page is checked without a new case.
std::string Utf8(char32_t c) {
  std::string out;
  // Encodes one code point by the UTF-8 ranges: one byte below 0x80, two below 0x800, three below
  // 0x10000, otherwise four. For example, U+20AC gives E2 82 AC.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

// Every byte value from 0 to 255 appears once, in order, so a decode sees the whole single-byte
// table.
std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s;
}

bool IsTerminalControl(char32_t c) {
  // These are the C0 controls, DEL and the C1 controls, plus the Arabic letter mark, the
  // left-to-right and right-to-left marks, embeddings, overrides, isolates and the line and
  // paragraph separators. Printed raw, each of them could move the cursor or reorder terminal
  // text.
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E ||
         c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || c == 0x2028 || c == 0x2029;
}

// Every character of text in the page, as shown.
std::vector<DecodedChar> Chars(CodePage page, std::string_view text) {
  std::vector<DecodedChar> out;
  while (!text.empty()) {
    const DecodedChar c = DecodeShownChar(page, text);
    out.push_back(c);
    // The loop stops when a step consumes nothing or more than remains, so a faulty decoder ends
    // the walk instead of looping forever or stepping past the view; callers then see a byte total
    // that falls short.
    if (c.bytes == 0 || c.bytes > text.size()) break;
    text.remove_prefix(c.bytes);
  }
  return out;
}

TEST(DecodeTest, CodePage437LooksAsItDoesToday) {
  const std::string all = AllBytes();
  // With padding kept, cp437 over all 256 bytes must match Cp437ToUtf8 exactly.
  EXPECT_EQ(DecodeShownString(CodePage{kCp437}, all, kDecodeKeepPadding),
            Cp437ToUtf8(all));
}

TEST(DecodeTest, TextOfEachKindOfPage) {
  struct Case {
    KnownCodePage page;
    std::string_view bytes;
    std::string_view shown;
  };
  const Case cases[] = {
      {kCp1252, "\x80 \x93x\x94 caf\xE9", "€ “x” café"},
      {kCp1250, "\x8A\xE8\xF8\xB3\xB9", "Ščřłą"},
      {kCp1251, "\xCC\xEE\xF1\xEA\xE2\xE0 \xB9", "Москва №"},
      {kCp866, "\x8C\xAE\xE1\xAA\xA2\xA0 \xC9\xCD\xBB", "Москва ╔═╗"},
      {kCp850, "\x81\xD0\x9B\xB5", "üðøÁ"},
      {kKoi8R, "\xED\xCF\xD3\xCB\xD7\xC1", "Москва"},
      {kIso8859_15, "\xA4\xBC", "€Œ"},
      {kIso8859_2, "\xE8\x65\xB9tina", "čeština"},
      {kMacRoman, "\x8E\xA5", "é•"},
      {kCp1258, "a\xCC", "a\u0300"},  // the accent stays a character
      {kMazovia, "\x86\x92\x9C\xA5", "ąłŁŃ"},
      {kKamenicky, "\x80\x8D\x9E\xA9", "ČĺŘř"},
      {kCp936, "\xBC\xF2\xCC\xE5 A", "简体 A"},
      {kCp950, "\xB0\xEA\xBB\x79", "國語"},
      {kCp932, "\x93\xFA\x96\x7B\xB1", "日本ｱ"},
      {kCp949, "\xC7\xD1\xB1\xDB", "한글"},
      {kUtf8, "Caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", "Café 中 😀"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeShownString(CodePage{c.page}, c.bytes), c.shown)
        << CodePageInfoOf(CodePage{c.page}).name;
  }
}

TEST(DecodeTest, ControlsShowAsGlyphsAndMarksInEveryPage) {
  // C0 as the PC's glyphs, NUL as a blank, DEL as ⌂, whatever the page.
  for (const KnownCodePage page : {kCp1252, kCp866, kCp936, kUtf8}) {
    // The same bytes must give the same text in a single-byte, a double-byte and the UTF-8 page,
    // so control glyphs do not depend on the kind of page. kDecodeKeepPadding keeps the NUL as a
    // blank instead of trimming it.
    EXPECT_EQ(DecodeShownString(CodePage{page}, "a\x01\x1B[2J\x7F\0z"sv,
                                kDecodeKeepPadding),
              "a☺←[2J⌂ z")
        << CodePageInfoOf(CodePage{page}).name;
  }
  // C1 controls and the bidirectional controls show as one mark each.
  const std::string mark = Utf8(kControlMark);
  struct Case {
    KnownCodePage page;
    std::string_view bytes;
    std::string shown;
  };
  // In ISO-8859-1 each C1 byte is one mark. In UTF-8, a two-byte C1 sequence and each multi-byte
  // bidi or separator sequence is also one mark, not one per byte.
  const Case cases[] = {
      {kIso8859_1,
       "a\x85\x9B"
       "b",
       "a" + mark + mark + "b"},
      {kUtf8,
       "a\xC2\x9B"
       "b",
       "a" + mark + "b"},
      {kUtf8,
       "\xE2\x80\xAE"
       "evil\xE2\x81\xA6x\xE2\x80\x8F\xD8\x9C\xE2\x80\xA8",
       mark + "evil" + mark + "x" + mark + mark + mark},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeShownString(CodePage{c.page}, c.bytes), c.shown);
  }
}

TEST(DecodeTest, NoPageLetsAControlThrough) {
  // Every byte of every single-byte page, every pair of every double-byte
  // page, and random bytes in every page.
  std::mt19937 rng(7);
  std::string random(4096, '\0');
  for (char& c : random) c = static_cast<char>(rng() & 0xFF);
  for (std::uint16_t id = 0; id < kKnownCodePageCount; ++id) {
    const CodePage page{id};
    std::string text = AllBytes() + random;
    // Double-byte pages also get every lead from 0x81 with every trail from 0x40, which covers
    // each pair such a page may define.
    if (CodePageInfoOf(page).kind == CodePageKind::kDoubleByte) {
      for (int lead = 0x81; lead < 256; ++lead) {
        for (int trail = 0x40; trail < 256; ++trail) {
          text.push_back(static_cast<char>(lead));
          text.push_back(static_cast<char>(trail));
        }
      }
    }
    std::size_t bytes = 0;
    // Each shown character must lie outside IsTerminalControl and consume at least one byte, and a
    // bad one exactly one byte. Summing what is consumed and comparing it with the text size shows
    // that no byte was skipped or counted twice.
    for (const DecodedChar& c : Chars(page, text)) {
      ASSERT_FALSE(IsTerminalControl(c.ch))
          << CodePageInfoOf(page).name << " shows U+" << std::hex
          << static_cast<unsigned>(c.ch);
      ASSERT_GE(c.bytes, 1);
      if (c.kind == ShownKind::kBad) {
        ASSERT_EQ(c.bytes, 1);
      }
      bytes += c.bytes;
    }
    EXPECT_EQ(bytes, text.size()) << CodePageInfoOf(page).name;
  }
}

TEST(DecodeTest, EachByteThatDoesNotDecodeIsOneMark) {
  const std::string bad = Utf8(kBadByteMark);
  struct Case {
    KnownCodePage page;
    std::string_view bytes;
    std::string shown;
  };
  // A cut or overlong UTF-8 sequence, a surrogate, or a value past U+10FFFF shows one mark per
  // byte. In cp936 and cp950, a lead without a valid trail marks only the lead, and the byte after
  // it decodes on its own.
  const Case cases[] = {
      {kCp1252,
       "a\x81"
       "b",
       "a" + bad + "b"},
      {kCp1251, "\x98", bad},
      {kUtf8, "\xC3", bad},  // cut at the end
      {kUtf8,
       "\xE4\xB8"
       "A",
       bad + bad + "A"},                                   // cut before A
      {kUtf8, "\xC0\xAF", bad + bad},                      // overlong
      {kUtf8, "\xED\xA0\x80", bad + bad + bad},            // surrogate
      {kUtf8, "\xF4\x90\x80\x80", bad + bad + bad + bad},  // past U+10FFFF
      {kUtf8, "\xBF\xFF", bad + bad},
      {kCp936, "\x81 \xB0", bad + " " + bad},  // no trail; cut
      {kCp950, "\xA4\x40\xA4\x20", "一" + bad + " "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeShownString(CodePage{c.page}, c.bytes, kDecodeKeepPadding),
              c.shown)
        << CodePageInfoOf(CodePage{c.page}).name;
  }
  // One DecodeShownChar call reports the code point, the bytes consumed and the kind. Empty input
  // consumes 0, which Chars takes as a reason to stop.
  const DecodedChar c = DecodeShownChar(CodePage{kUtf8}, "\xE4\xB8\xAD!");
  EXPECT_EQ(c.ch, U'中');
  EXPECT_EQ(c.bytes, 3);
  EXPECT_EQ(c.kind, ShownKind::kText);
  EXPECT_EQ(DecodeShownChar(CodePage{kCp1252}, "\x81").kind, ShownKind::kBad);
  EXPECT_EQ(DecodeShownChar(CodePage{kCp1252}, "").bytes, 0);
}

TEST(DecodeTest, WholeCharactersOnlyWithinTheBuffer) {
  struct Case {
    KnownCodePage page;
    std::string_view bytes;
    std::size_t capacity;
    std::string_view shown;
    std::size_t consumed;
  };
  // Capacity counts output bytes, and only whole characters go in. With 5 bytes, "\xE9\xE9\xE9"
  // writes two two-byte é (4 bytes) and consumes 2, because a third é would need 6. Zero capacity
  // writes and consumes nothing.
  const Case cases[] = {
      {kCp1252, "ab\x80", 4, "ab", 2},  // € needs 3 bytes
      {kCp1252, "ab\x80", 5, "ab€", 3},
      {kCp1252, "\xE9\xE9\xE9", 5, "éé", 2},
      {kUtf8, "a\xE4\xB8\xAD", 3, "a", 1},
      {kUtf8, "a\xE4\xB8\xAD", 4, "a中", 4},
      {kCp936, "\xBC\xF2\xCC\xE5", 5, "简", 2},
      {kCp936, "\xBC\xF2\xCC\xE5", 0, "", 0},
  };
  for (const Case& c : cases) {
    char buf[16];
    // Filling the buffer with '#' and then checking buf[capacity] catches any write one past the
    // limit.
    std::memset(buf, '#', sizeof buf);
    const DecodeResult r = DecodeShown(CodePage{c.page}, c.bytes,
                                       kDecodeKeepPadding, buf, c.capacity);
    EXPECT_EQ(std::string_view(buf, r.written), c.shown);
    EXPECT_EQ(r.consumed, c.consumed);
    EXPECT_EQ(buf[c.capacity], '#') << "wrote past the capacity";
  }
  char buf[32];
  // chars counts characters and written counts bytes: é t é is 3 characters in 5 bytes.
  const DecodeResult r =
      DecodeShown(CodePage{kUtf8}, "\xC3\xA9t\xC3\xA9", 0, buf, sizeof buf);
  EXPECT_EQ(r.chars, 3u);
  EXPECT_EQ(r.written, 5u);
}

TEST(DecodeTest, PaddingAsTheCallerAsks) {
  for (const KnownCodePage page : {kCp1252, kUtf8, kCp936}) {
    const CodePage p{page};
    // Trimming drops only trailing blanks and NULs. A NUL inside the text shows as a blank,
    // leading blanks stay, and text that is all padding becomes empty. Keeping turns each NUL into
    // a blank, so "ab \0 \0" stays 6 characters wide.
    EXPECT_EQ(DecodeShownString(p, "ab \0 \0"sv, kDecodeTrimPadding), "ab");
    EXPECT_EQ(DecodeShownString(p, "ab \0 \0"sv, kDecodeKeepPadding), "ab    ");
    EXPECT_EQ(DecodeShownString(p, " a\0b"sv, kDecodeTrimPadding), " a b");
    EXPECT_EQ(DecodeShownString(p, "  \0"sv, kDecodeTrimPadding), "");
  }
}

// ---------------------------------------------------------------------------
// The pages carried here

TEST(CarriedPagesTest, MazoviaAndKamenickyKeep437sSignsAndPairTheirLetters) {
  // Bytes 0xB0 and above must show in both pages exactly as cp437 shows them.
  const std::string high = AllBytes().substr(0xB0);
  for (const KnownCodePage page : {kMazovia, kKamenicky}) {
    const CodePage p{page};
    EXPECT_EQ(DecodeShownString(p, high, kDecodeKeepPadding),
              DecodeShownString(CodePage{kCp437}, high, kDecodeKeepPadding))
        << CodePageInfoOf(p).name;
    // Each of the page's own letters (0x80-0xAF) has its other case in the
    // page, except ß and the letters 437 has alone (ü, é ...).
    const PageLetters* l = LettersOf(p);
    ASSERT_NE(l, nullptr);
    // The loop counts bytes in 0x80-0xAF whose case maps to a different byte. Lower and upper are
    // counted apart, so a pair mapped both ways counts twice toward the minimum.
    int paired = 0;
    for (std::size_t b = 0x80; b < 0xB0; ++b) {
      if ((l->flags[b] & kLetterLower) != 0 && l->upper[b] != b) ++paired;
      if ((l->flags[b] & kLetterUpper) != 0 && l->lower[b] != b) ++paired;
    }
    EXPECT_GE(paired, page == kMazovia ? 18 : 34) << CodePageInfoOf(p).name;
  }
  // The Polish and Czech letters in both cases.
  EXPECT_EQ(DecodeShownString(CodePage{kMazovia},
                              "\x86\x8F\x91\x90\x92\x9C\x8D\x95\x9E\x98"
                              "\xA4\xA5\xA2\xA3\xA6\xA0\xA7\xA1"),
            "ąĄęĘłŁćĆśŚńŃóÓźŹżŻ");
  EXPECT_EQ(DecodeShownString(CodePage{kKamenicky},
                              "\x87\x80\x83\x85\x88\x89\xA4\xA5\xA9\x9E\xA8\x9B"
                              "\x9F\x86\x96\xA6\x91\x92\x8D\x8A\x8C\x9C"),
            "čČďĎěĚňŇřŘšŠťŤůŮžŽĺĹľĽ");
}

// ---------------------------------------------------------------------------
// Encoding

TEST(EncodeTest, TypedTextInEachKindOfPage) {
  struct Case {
    KnownCodePage page;
    std::string_view typed;
    bool ok;
    std::string_view bytes;  // all of them, or those before the failure
    char32_t bad;
    // This is the byte offset in the typed UTF-8 of the first character that cannot be written. In
    // "Straße ř", ß takes two bytes, so ř starts at 1+1+1+1+2+1+1 = 8.
    std::size_t bad_offset;
  };
  const Case cases[] = {
      {kCp1252, "Müller €5", true,
       "M\xFCller \x80"
       "5",
       0, 0},
      {kCp1252, "ř", false, "", U'ř', 0},
      {kCp1252, "Straße ř", false,
       "Stra\xDF"
       "e ",
       U'ř', 8},
      {kCp866, "Москва", true, "\x8C\xAE\xE1\xAA\xA2\xA0", 0, 0},
      {kCp437, "€", false, "", U'€', 0},
      {kCp437, "☺♥⌂ βμ", true, "\x01\x03\x7F \xE1\xE6", 0, 0},
      {kCp850, "☺", false, "", U'☺', 0},
      {kMazovia, "Łódź", true,
       "\x9C\xA2"
       "d\xA6",
       0, 0},
      {kCp936, "简体 A", true, "\xBC\xF2\xCC\xE5 A", 0, 0},
      {kCp936, "한", false, "", U'한', 0},
      {kCp950, "國語", true, "\xB0\xEA\xBB\x79", 0, 0},
      {kUtf8, "Grüße 中", true,
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE4\xB8\xAD",
       0, 0},
  };
  for (const Case& c : cases) {
    // out starts as "old" to show that EncodeTyped replaces it rather than appending to it. On
    // failure, out holds only the bytes before the bad character.
    std::string out = "old";
    const EncodeResult r = EncodeTyped(CodePage{c.page}, c.typed, &out);
    EXPECT_EQ(r.ok, c.ok) << c.typed;
    EXPECT_EQ(out, c.bytes) << c.typed;
    if (!c.ok) {
      EXPECT_EQ(r.bad, c.bad) << c.typed;
      EXPECT_EQ(r.bad_offset, c.bad_offset) << c.typed;
      // A character the page lacks is reported apart from text that is not UTF-8.
      EXPECT_FALSE(r.not_utf8);
    }
  }
}

TEST(EncodeTest, WhatEveryPageShowsCanBeTypedBack) {
  // Each character a page decodes encodes to bytes that decode to it again
  // (a page may hold a character twice; either bytes will do).
  for (std::uint16_t id = 0; id < kKnownCodePageCount; ++id) {
    const CodePage page{id};
    // UTF-8 is skipped, so only table pages are checked here.
    if (CodePageInfoOf(page).kind == CodePageKind::kUtf8) continue;
    std::string text = AllBytes();
    if (CodePageInfoOf(page).kind == CodePageKind::kDoubleByte) {
      for (int lead = 0x81; lead < 256; ++lead) {
        for (int trail = 0x40; trail < 256; ++trail) {
          text.push_back(static_cast<char>(lead));
          text.push_back(static_cast<char>(trail));
        }
      }
    }
    int checked = 0;
    for (const DecodedChar& c : Chars(page, text)) {
      // Control glyphs and bad-byte marks are not kText, so they are skipped.
      if (c.kind != ShownKind::kText) continue;
      std::string bytes;
      ASSERT_TRUE(EncodeTyped(page, Utf8(c.ch), &bytes).ok)
          << CodePageInfoOf(page).name << " U+" << std::hex
          << static_cast<unsigned>(c.ch);
      // Decoding the encoded bytes must give the same character and use every byte, which allows
      // other bytes when a page holds the character twice.
      const DecodedChar back = DecodeShownChar(page, bytes);
      ASSERT_EQ(back.ch, c.ch) << CodePageInfoOf(page).name;
      ASSERT_EQ(back.bytes, bytes.size()) << CodePageInfoOf(page).name;
      ++checked;
    }
    // Requiring more than 90 text characters per page keeps a page that decodes almost everything
    // as marks from passing with little checked.
    EXPECT_GT(checked, 90) << CodePageInfoOf(page).name;
  }
}

TEST(EncodeTest, TextThatIsNotUtf8) {
  std::string out;
  // 0xFF never occurs in UTF-8, so encoding stops at offset 2 with not_utf8 set and out holding
  // the two bytes before it. The message then speaks of the typed text rather than the page.
  const EncodeResult r = EncodeTyped(CodePage{kCp1252}, "ab\xFF", &out);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.not_utf8);
  EXPECT_EQ(r.bad_offset, 2u);
  EXPECT_EQ(out, "ab");
  EXPECT_EQ(CannotWriteMessage(CodePage{kCp1252}, r),
            "the text typed is not UTF-8");
}

TEST(EncodeTest, MessageNamesTheCharacterAndThePage) {
  struct Case {
    KnownCodePage page;
    std::string_view typed;
    std::string_view message;
  };
  // Printable characters are quoted, while a combining accent and a bidi override are given as U+
  // numbers, so the message shows nothing invisible or reordering. The page is named by its label,
  // which is the number plus a common name where there is one.
  const Case cases[] = {
      {kCp1252, "Dvořák", "'ř' cannot be written in code page 1252"},
      {kCp437, "€", "'€' cannot be written in code page 437"},
      {kCp936, "한", "'한' cannot be written in code page 936 (GBK)"},
      {kIso8859_1, "e\u0301",
       "U+0301 cannot be written in code page ISO-8859-1"},
      {kCp1252, "\u202E", "U+202E cannot be written in code page 1252"},
      {kMazovia, "ř", "'ř' cannot be written in code page 620 (Mazovia)"},
  };
  for (const Case& c : cases) {
    std::string out;
    const EncodeResult r = EncodeTyped(CodePage{c.page}, c.typed, &out);
    ASSERT_FALSE(r.ok) << c.typed;
    EXPECT_EQ(CannotWriteMessage(CodePage{c.page}, r), c.message);
  }
}

// ---------------------------------------------------------------------------
// Letters

TEST(LettersTest, CaseAndClassesOfSingleBytePages) {
  struct Case {
    KnownCodePage page;
    std::uint8_t byte;
    std::uint8_t upper;
    std::uint8_t lower;
    std::uint8_t flags;
  };
  // kU and kL are the full flags of an upper-case and a lower-case letter, and 0 is a byte with no
  // letter class.
  constexpr std::uint8_t kU = kLetterAlpha | kLetterUpper;
  constexpr std::uint8_t kL = kLetterAlpha | kLetterLower;
  // upper and lower hold the byte of the other case, or the byte itself when the page has no
  // single other case for it, as for ß, µ and ª in cp1252.
  const Case cases[] = {
      {kCp1252, 'a', 'A', 'a', kL},
      {kCp1252, 'Z', 'Z', 'z', kU},
      {kCp1252, '1', '1', '1', 0},
      {kCp1252, 0xE9, 0xC9, 0xE9, kL},     // é É
      {kCp1252, 0xFF, 0x9F, 0xFF, kL},     // ÿ Ÿ
      {kCp1252, 0x9A, 0x8A, 0x9A, kL},     // š Š
      {kCp1252, 0xDF, 0xDF, 0xDF, kL},     // ß has no single upper case
      {kCp1252, 0xB5, 0xB5, 0xB5, kL},     // µ: its upper case is Greek
      {kCp1252, 0xD7, 0xD7, 0xD7, 0},      // ×
      {kCp1252, 0xAA, 0xAA, 0xAA, kL},     // ª: lower case without upper
      {kIso8859_1, 0xFF, 0xFF, 0xFF, kL},  // no Ÿ in the page
      {kCp437, 0x82, 0x90, 0x82, kL},      // é É
      {kCp437, 0x87, 0x80, 0x87, kL},      // ç Ç
      {kCp437, 0xA0, 0xA0, 0xA0, kL},      // á: no Á in 437
      {kCp437, 0xE0, 0xE0, 0xE0, kL},      // α: no Α in 437
      {kCp437, 0x01, 0x01, 0x01, 0},       // ☺ is a control as data
      {kCp866, 0xA0, 0x80, 0xA0, kL},      // а А
      {kCp866, 0x9F, 0x9F, 0xEF, kU},      // Я я
      {kCp1251, 0xFF, 0xDF, 0xFF, kL},     // я Я
      {kCp857, 0x8D, 'I', 0x8D, kL},       // dotless ı to I
      {kCp857, 0x98, 0x98, 'i', kU},       // İ to i
      {kMazovia, 0x86, 0x8F, 0x86, kL},    // ą Ą
      {kKamenicky, 0x8A, 0x8A, 0x8D, kU},  // Ĺ ĺ
  };
  for (const Case& c : cases) {
    const PageLetters* l = LettersOf(CodePage{c.page});
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->upper[c.byte], c.upper)
        << CodePageInfoOf(CodePage{c.page}).name << " byte " << int{c.byte};
    EXPECT_EQ(l->lower[c.byte], c.lower)
        << CodePageInfoOf(CodePage{c.page}).name << " byte " << int{c.byte};
    EXPECT_EQ(l->flags[c.byte], c.flags)
        << CodePageInfoOf(CodePage{c.page}).name << " byte " << int{c.byte};
  }
  // Neither cp936 nor UTF-8 has a single-byte letter table.
  EXPECT_EQ(LettersOf(CodePage{kCp936}), nullptr);
  EXPECT_EQ(LettersOf(CodePage{kUtf8}), nullptr);
}

TEST(LettersTest, ChangedCaseIsTheOtherCaseInEveryPage) {
  for (std::uint16_t id = 0; id < kKnownCodePageCount; ++id) {
    const PageLetters* l = LettersOf(CodePage{id});
    if (l == nullptr) continue;
    for (std::size_t b = 0; b < 256; ++b) {
      // Wherever a byte maps to another for case, the target must carry the flag of that case, so
      // the upper table cannot point at a lower-case letter. Bytes that map to themselves are not
      // checked.
      if (l->upper[b] != b) {
        EXPECT_NE(l->flags[l->upper[b]] & kLetterUpper, 0)
            << CodePageInfoOf(CodePage{id}).name << " byte " << b;
      }
      if (l->lower[b] != b) {
        EXPECT_NE(l->flags[l->lower[b]] & kLetterLower, 0)
            << CodePageInfoOf(CodePage{id}).name << " byte " << b;
      }
    }
  }
}

TEST(LettersTest, InPlaceCaseKeepsTheLength) {
  struct Case {
    KnownCodePage page;
    std::string_view text;
    std::string_view upper;
    std::string_view lower;
  };
  const Case cases[] = {
      {kCp1252,
       "M\xFCller \xE9"
       "1",
       "M\xDCLLER \xC9"
       "1",
       "m\xFCller \xE9"
       "1"},
      {kCp866, "\x8C\xAE\xE1\xAA\xA2\xA0", "\x8C\x8E\x91\x8A\x82\x80",
       "\xAC\xAE\xE1\xAA\xA2\xA0"},
      // UTF-8: ı would become the shorter I, and ß the longer SS: both stay.
      {kUtf8, "straße ıé", "STRAßE ıÉ", "straße ıé"},
      {kUtf8, "ÉCOLE Ω", "ÉCOLE Ω", "école ω"},
      // GBK: full-width Latin and Cyrillic letters have case; hanzi do not.
      {kCp936, "\xA3\xE1\xA7\xF1\xD6\xD0x", "\xA3\xC1\xA7\xC1\xD6\xD0X",
       "\xA3\xE1\xA7\xF1\xD6\xD0x"},
      // A byte that does not decode is left as it is.
      {kCp936, "a\x81", "A\x81", "a\x81"},
  };
  for (const Case& c : cases) {
    // Lowering starts from the expected upper text, not the original, so each row checks both
    // directions. A character whose other case would change the length, or a byte that does not
    // decode, stays as it is.
    std::string up(c.text);
    UpperInPlace(CodePage{c.page}, up.data(), up.size());
    EXPECT_EQ(up, c.upper) << CodePageInfoOf(CodePage{c.page}).name;
    std::string low(c.upper);
    LowerInPlace(CodePage{c.page}, low.data(), low.size());
    EXPECT_EQ(low, c.lower) << CodePageInfoOf(CodePage{c.page}).name;
  }
}

TEST(LettersTest, FirstCharacterClasses) {
  struct Case {
    KnownCodePage page;
    std::string_view text;
    std::uint8_t flags;
  };
  const Case cases[] = {
      {kCp1252,
       "\xC9"
       "cole",
       kLetterAlpha | kLetterUpper},
      {kCp1252, "", 0},
      {kCp1252, "1a", 0},
      {kUtf8,
       "\xC3\x89"
       "dith",
       kLetterAlpha | kLetterUpper},
      {kUtf8, "\xD1\x8F", kLetterAlpha | kLetterLower},   // я
      {kUtf8, "\xE4\xB8\xAD", kLetterAlpha},              // 中
      {kUtf8, "\xC3", 0},                                 // not a character
      {kCp936, "\xD6\xD0", kLetterAlpha},                 // 中
      {kCp936, "\xA7\xA1", kLetterAlpha | kLetterUpper},  // А
      {kCp950, "\xA1\x41", 0},                            // a sign
  };
  // Only the first character counts. Empty text, a leading digit or a cut UTF-8 lead gives 0, and
  // a caseless CJK character is alpha without a case flag.
  for (const Case& c : cases) {
    EXPECT_EQ(FirstCharFlags(CodePage{c.page}, c.text), c.flags)
        << CodePageInfoOf(CodePage{c.page}).name << " [" << c.text << "]";
  }
}

}  // namespace
}  // namespace virno
