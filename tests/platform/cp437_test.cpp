// Code page 437 to Unicode and back.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/platform.h"

namespace virno {
namespace {

// The set catches two bytes sharing one character, and the reverse mapping must return the very
// byte, so the 256 bytes form a one-to-one table.
TEST(Cp437, EveryByteMapsToItsOwnCharacterAndBack) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t u = Cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(u).second)
        << "byte " << b << " shares U+" << std::hex << static_cast<unsigned>(u);
    std::uint8_t back = 0;
    ASSERT_TRUE(UnicodeToCp437(u, &back)) << "byte " << b;
    EXPECT_EQ(back, b);
  }
}

TEST(Cp437, KnownCharacters) {
  struct Case {
    std::uint8_t byte;
    char32_t unicode;
  };
  // Includes 0xFF as the no-break space and one plain ASCII letter, which maps to itself.
  const Case cases[] = {
      {0x01, U'☺'},      {0x1A, U'→'}, {0x7F, U'⌂'}, {0x81, U'ü'}, {0x84, U'ä'},
      {0x8E, U'Ä'},      {0x9A, U'Ü'}, {0xA4, U'ñ'}, {0xB3, U'│'}, {0xBA, U'║'},
      {0xBB, U'╗'},      {0xBC, U'╝'}, {0xC8, U'╚'}, {0xC9, U'╔'}, {0xCD, U'═'},
      {0xDB, U'█'},      {0xE1, U'ß'}, {0xE3, U'π'}, {0xF8, U'°'}, {0xFE, U'■'},
      {0xFF, U'\u00A0'}, {'A', U'A'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.unicode) << "byte " << int{c.byte};
  }
}

TEST(Cp437, AliasesAndMissingCharacters) {
  std::uint8_t b = 0;
  // Look-alike characters are also accepted on the way in, though the forward table never produces
  // them.
  EXPECT_TRUE(UnicodeToCp437(U'β', &b));  // Greek beta typed for sharp s
  EXPECT_EQ(b, 0xE1);
  EXPECT_TRUE(UnicodeToCp437(U'μ', &b));  // Greek mu for the micro sign
  EXPECT_EQ(b, 0xE6);
  EXPECT_FALSE(UnicodeToCp437(U'€', &b));
  // A code point with no CP437 byte is refused, not approximated.
  EXPECT_FALSE(UnicodeToCp437(U'é' + 0x1000, &b));
}

TEST(Cp437, TextConversion) {
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "╔═╗");
  // Byte 0 turns into a space, not a NUL, in the UTF-8 text.
  EXPECT_EQ(Cp437ToUtf8(std::string("a\0b", 3)), "a b");  // 0 shows blank
  std::string out;
  EXPECT_TRUE(Utf8ToCp437("Müller ½", &out));
  EXPECT_EQ(out, "M\x81ller \xAB");
  // Each text is either not valid UTF-8 or holds a character with no CP437 byte, and every one
  // must make the whole conversion fail.
  const char* bad[] = {"\xC3",         "\xE2\x95", "\xC0\xAF",
                       "\xED\xA0\x80", "\xFF",     "price 5€"};
  for (const char* text : bad) {
    EXPECT_FALSE(Utf8ToCp437(text, &out)) << text;
  }
}

}  // namespace
}  // namespace virno
