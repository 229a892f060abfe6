// Text between the table's bytes and the screen without a table: code page
// 437, as every table was read before code pages were chosen.
#include <gtest/gtest.h>

#include <string>

#include "table/table.h"

namespace virno {
namespace {

TEST(TableText, DisplayTextDecodesCodePage437) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      {"Smith", "Smith"},
      {std::string("a\0b", 3), "a b"},  // NUL shows as a blank
      {"\x01\x1B\x7F", "☺←⌂"},          // PC symbols, never controls
      {"M\x9ALLER \xC9\xCD\xBB", "MÜLLER ╔═╗"},
      {"\xE1\xFF", "ß\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayText(c.bytes), c.shown);
  }
}

TEST(TableText, EngineTextWritesCodePage437OrNamesTheFirstCharacterItLacks) {
  struct Case {
    std::string typed;
    bool ok;
    std::string bytes;  // what came before the first unwritable character
    char32_t unmapped;
  };
  const Case cases[] = {
      {"NAME = \"MÜLLER\"", true, "NAME = \"M\x9ALLER\"", 0},
      {"╔ß", true, "\xC9\xE1", 0},
      {"Dvořák", false, "Dvo", U'ř'},
      {"5€", false, "5", U'€'},
      {"a\xFF", false, "a", 0xFFFD},  // not UTF-8
  };
  for (const Case& c : cases) {
    std::string bytes;
    char32_t unmapped = 0;
    EXPECT_EQ(EngineText(c.typed, &bytes, &unmapped), c.ok) << c.typed;
    EXPECT_EQ(bytes, c.bytes) << c.typed;
    if (!c.ok) {
      EXPECT_EQ(unmapped, c.unmapped) << c.typed;
    }
  }
  EXPECT_EQ(UnwritableText(U'ř'), "'ř' cannot be written in code page 437");
  // A control is named by its number, never shown as itself.
  EXPECT_EQ(UnwritableText(0x1B), "U+001B cannot be written in code page 437");
}

}  // namespace
}  // namespace virno
