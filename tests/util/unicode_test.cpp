// UTF-8, the width of characters and the character a cell shows.
#include "util/unicode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace virno {
namespace {

// The generated tables: the ranges, and the Basic Multilingual Plane's
// widths two bits each, which CharWidth reads.
struct CharRange {
  char32_t first;
  char32_t last;
};
#include "util/char_width_table.inc"

int WidthFromRanges(char32_t c) {
  for (const CharRange& r : kZeroWidth) {
    if (c >= r.first && c <= r.last) return 0;
  }
  for (const CharRange& r : kDoubleWidth) {
    if (c >= r.first && c <= r.last) return 2;
  }
  return 1;
}

// The two generated tables agree on every character of the plane, so that
// neither can be edited or regenerated alone.
TEST(CharWidth, ThePlaneTableAgreesWithTheRanges) {
  for (char32_t c = 0x300; c < 0x10000; ++c) {
    if (ShownChar(c) != c) {
      continue;  // shown as a mark of one cell
    }
    ASSERT_EQ(CharWidth(c), WidthFromRanges(c))
        << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(CharWidth, OfEachKindOfCharacter) {
  struct Case {
    char32_t c;
    int width;
    const char* what;
  };
  const Case cases[] = {
      {U'a', 1, "ASCII"},
      {0x00E9, 1, "é"},
      {0x00AD, 1, "soft hyphen"},
      {0x2550, 1, "box drawing"},
      {0x0301, 0, "combining acute"},
      {0x20DD, 0, "enclosing circle"},
      {0x200B, 0, "zero width space"},
      {0x200D, 0, "zero width joiner"},
      {0xFE0F, 0, "variation selector"},
      {0x1160, 0, "Hangul medial vowel"},
      {0x1100, 2, "Hangul initial consonant"},
      {0xAC00, 2, "Hangul syllable"},
      {0x6F22, 2, "CJK ideograph"},
      {0x3042, 2, "Hiragana"},
      {0xFF21, 2, "fullwidth A"},
      {0xFF71, 1, "halfwidth katakana"},
      {0x3000, 2, "ideographic space"},
      {0x1F600, 2, "emoji face"},
      {0x1F44D, 2, "emoji thumbs up"},
      {0x2764, 1, "heart: text presentation by default"},
      {0x20000, 2, "CJK extension B"},
      {0x0001, 1, "a control shows as a mark"},
      {0x007F, 1, "DEL shows as a mark"},
      {0x009B, 1, "C1 control"},
      {0x202E, 1, "bidi override shows as a mark"},
      {0x2066, 1, "bidi isolate shows as a mark"},
      {0xD800, 1, "surrogate"},
      {0x110000, 1, "beyond Unicode"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CharWidth(c.c), c.width) << c.what;
  }
}

TEST(ShownChar, NoControlEverReachesACell) {
  for (char32_t c = 0; c < 0x2100; ++c) {
    const char32_t shown = ShownChar(c);
    EXPECT_FALSE(shown < 0x20 || (shown >= 0x7F && shown <= 0x9F))
        << static_cast<std::uint32_t>(c);
    EXPECT_FALSE((shown >= 0x202A && shown <= 0x202E) ||
                 (shown >= 0x2066 && shown <= 0x2069) || shown == 0x200E ||
                 shown == 0x200F || shown == 0x2028 || shown == 0x2029)
        << static_cast<std::uint32_t>(c);
  }
  EXPECT_EQ(ShownChar(0), U' ');
  EXPECT_EQ(ShownChar(0x1B), 0x241B);  // ␛
  EXPECT_EQ(ShownChar(0x7F), 0x2421);  // ␡
  EXPECT_EQ(ShownChar(0x85), kReplacementChar);
  EXPECT_EQ(ShownChar(0x061C), kReplacementChar);
  EXPECT_EQ(ShownChar(U'é'), U'é');
  EXPECT_EQ(ShownChar(0x1F600), 0x1F600u);
}

TEST(Utf8, DecodesAndEncodes) {
  struct Case {
    std::string bytes;
    std::u32string chars;  // one U+FFFD per byte that does not decode
  };
  const Case cases[] = {
      {"abc", U"abc"},
      {"\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80", U"é漢😀"},
      {"\xFF", U"\uFFFD"},
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond 10FFFFh
      {"a\xE6\xBC", U"a\uFFFD\uFFFD"},                    // cut off
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeUtf8Text(c.bytes), c.chars) << c.bytes;
  }
  EXPECT_EQ(EncodeUtf8Text(U"é漢😀"), "\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8Of(0xD800), "\xEF\xBF\xBD");  // never a surrogate
  char32_t c = 0;
  EXPECT_EQ(DecodeUtf8("\xE6\xBC", 0, &c), 0);  // ends inside it
  EXPECT_EQ(DecodeUtf8("\x80", 0, &c), -1);
}

TEST(Utf8, CellsOfTextsAndFitting) {
  struct Case {
    std::string text;
    int cells;
    std::string fitted;  // FitToCells(text, cells)
  };
  const Case cases[] = {
      {"abcdef", 3, "abc"},
      {"ab", 5, "ab"},
      {"a漢字", 3, "a漢"},
      {"a漢字", 4, "a漢 "},  // 字 would cross the edge: a blank
      {"漢", 1, " "},
      {"e\xCC\x81x", 1, "e\xCC\x81"},  // the mark stays with e
      {"ab\xCC\x81"
       "c",
       2, "ab\xCC\x81"},  // ... at the cut too
      {"ab\xCC\x81"
       "c",
       1, "a"},
      {"\xFF"
       "ab",
       2,
       "\xEF\xBF\xBD"
       "a"},
      {"abc", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitToCells(c.text, c.cells), c.fitted) << c.text;
    EXPECT_LE(TextCells(FitToCells(c.text, c.cells)), c.cells) << c.text;
  }
  EXPECT_EQ(TextCells("a漢e\xCC\x81"), 4);
}

// A text cut short ends in "…" and still fits; one that fits is whole.
TEST(Utf8, FitWithEllipsisSaysTheTextWasCut) {
  struct Case {
    std::string text;
    int cells;
    std::string fitted;
  };
  const Case cases[] = {
      {"Database: CUSTOMER", 18, "Database: CUSTOMER"},
      {"Database: CUSTOMER", 17, "Database: CUSTOM…"},
      {"abc", 1, "…"},
      {"abc", 0, ""},
      {"a漢字", 4, "a漢…"},
      {"a漢字", 3, "a …"},  // 漢 would cross the edge: a blank
      {"", 3, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitWithEllipsis(c.text, c.cells), c.fitted) << c.text;
    EXPECT_LE(TextCells(FitWithEllipsis(c.text, c.cells)), c.cells) << c.text;
  }
}

}  // namespace
}  // namespace virno
