// Tests of what names a code page: --codepage names and aliases, .cpg text,
// the language-driver byte and dBASE 7 driver names, and pages registered
// from names only iconv knows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "util/codepage.h"

namespace virno {
namespace {

using namespace std::string_view_literals;

// Checks how a code page is found from text and bytes: ParseCodePageName for typed names, ParseCpg
// for .cpg file text, CodePageFromLdid for the language-driver byte and CodePageFromDriverName for
// dBASE 7 driver names, plus the CodePageNameList listing and the CodePageInfoOf fallback. The
// table tests compare page names through Name rather than CodePage values, so a failure prints
// readable names and a missing page prints "(none)". ParseCpg can register pages for names outside
// the built-in list. Those tests call CodePageReset first so that registered ids start from
// kKnownCodePageCount again, and the last of them resets at its end.
std::string Name(std::optional<CodePage> page) {
  return page ? std::string(CodePageInfoOf(*page).name) : "(none)";
}

// Expected pages go through the same CodePageInfoOf lookup as the results, so both sides of each
// comparison are spelled the same way.
std::string Name(KnownCodePage page) {
  return Name(CodePage{page});
}

TEST(ParseCodePageNameTest, NamesAliasesAndNumbers) {
  struct Case {
    std::string_view name;
    std::optional<KnownCodePage> page;
  };
  // A nullopt page marks a name that must be refused, so one table covers names that are found and
  // names that are not.
  const Case cases[] = {
      // The names people give.
      {"cp1252", kCp1252},
      {"windows-1252", kCp1252},
      {"1252", kCp1252},
      {"latin1", kIso8859_1},
      {"utf8", kUtf8},
      {"utf-8", kUtf8},
      {"cp866", kCp866},
      {"cp1251", kCp1251},
      {"koi8-r", kKoi8R},
      {"gbk", kCp936},
      {"cp936", kCp936},
      {"big5", kCp950},
      {"cp850", kCp850},
      {"cp437", kCp437},
      // Case, blanks and separators do not matter; prefixes before numbers.
      {"  CP1250 ", kCp1250},
      {"Windows_1251", kCp1251},
      {"WIN1257", kCp1257},
      {"IBM850", kCp850},
      {"ibm-866", kCp866},
      {"65001", kUtf8},
      {"ANSI 1253", kCp1253},
      {"ms932", kCp932},
      {"Shift_JIS", kCp932},
      {"euc-kr", kCp949},
      {"Big-5", kCp950},
      // ISO pages by number and by Latin name.
      {"iso-8859-2", kIso8859_2},
      {"ISO8859-15", kIso8859_15},
      {"8859-5", kIso8859_5},
      {"88591", kIso8859_1},
      {"885913", kIso8859_13},
      {"latin9", kIso8859_15},
      {"l2", kIso8859_2},
      {"28595", kIso8859_5},
      // The pages carried here and the Mac pages.
      {"mazovia", kMazovia},
      {"620", kMazovia},
      {"kamenicky", kKamenicky},
      {"KEYBCS2", kKamenicky},
      {"cp895", kKamenicky},
      {"macintosh", kMacRoman},
      {"10007", kMacCyrillic},
      {"mac-ce", kMacCentralEurope},
      {"koi8u", kKoi8U},
      {"20866", kKoi8R},
      // Nothing.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"cp9999", std::nullopt},
      {"iso-8859-12", std::nullopt},
      {"8859-17", std::nullopt},
      {"utf-16", std::nullopt},
      {"windows-", std::nullopt},
      {"cp", std::nullopt},
      {"12345678", std::nullopt},
      {"latin", std::nullopt},
      {"EUC-JP", std::nullopt},  // iconv knows it; --codepage does not
  };
  for (const Case& c : cases) {
    const auto got = ParseCodePageName(c.name);
    // The brackets around the input make leading and trailing blanks visible in a failure message.
    EXPECT_EQ(Name(got), c.page ? Name(*c.page) : "(none)")
        << "[" << c.name << "]";
  }
}

TEST(ParseCodePageNameTest, EveryPageIsFoundByItsNameAliasesAndNumber) {
  // Catches a row whose alias or number another row also claims.
  for (std::uint16_t id = 0; id < kKnownCodePageCount; ++id) {
    // Ids below kKnownCodePageCount are the built-in rows, and each row's name must lead back to
    // its own id.
    const CodePageInfo info = CodePageInfoOf(CodePage{id});
    EXPECT_EQ(ParseCodePageName(info.name), CodePage{id}) << info.name;
    // Aliases are one string split on single blanks. Each pass takes the word up to the next blank
    // and drops it with the blank, so "a b" checks "a" and then "b". The loop ends after the last
    // word, and an empty alias string checks nothing.
    std::string_view aliases = info.aliases;
    while (!aliases.empty()) {
      const std::size_t blank = aliases.find(' ');
      const std::string_view alias = aliases.substr(0, blank);
      EXPECT_EQ(ParseCodePageName(alias), CodePage{id})
          << info.name << " alias " << alias;
      if (blank == std::string_view::npos) break;
      aliases.remove_prefix(blank + 1);
    }
    // Rows whose number is 0 are skipped, so "0" is never tried as a name.
    if (info.number != 0) {
      EXPECT_EQ(ParseCodePageName(std::to_string(info.number)), CodePage{id})
          << info.name << " number " << info.number;
    }
  }
}

TEST(CodePageNameListTest, OneLinePerPageWithItsNames) {
  const std::string list = CodePageNameList();
  std::size_t lines = 0;
  // The loop counts newline characters. The list must hold one line per built-in page plus one
  // more, so a dropped or doubled row changes the count.
  for (const char c : list) lines += c == '\n' ? 1 : 0;
  EXPECT_EQ(lines, std::size_t{kKnownCodePageCount} + 1);  // and a note
  for (std::uint16_t id = 0; id < kKnownCodePageCount; ++id) {
    const CodePageInfo info = CodePageInfoOf(CodePage{id});
    // The name is searched with a trailing blank so that a name cannot match only as the start of
    // a longer one.
    EXPECT_NE(list.find(std::string(info.name) + " "), std::string::npos)
        << info.name;
    EXPECT_NE(list.find(info.description), std::string::npos) << info.name;
  }
  // Besides names and descriptions, aliases such as windows-1252 must appear in the list.
  EXPECT_NE(list.find("windows-1252"), std::string::npos);
}

TEST(ParseCpgTest, SpellingsFoundBesideTables) {
  struct Case {
    std::string_view text;
    std::optional<KnownCodePage> page;
  };
  // The text may carry a UTF-8 byte-order mark, trailing line ends or a trailing NUL (kept by the
  // sv literal), and each must be ignored. Names that iconv opens but that do not keep each ASCII
  // byte as itself are refused.
  const Case cases[] = {
      {"UTF-8", kUtf8},
      {"UTF8", kUtf8},
      {"65001", kUtf8},
      {"utf-8\r\n", kUtf8},
      {"\xEF\xBB\xBFUTF-8", kUtf8},
      {"CP1250", kCp1250},
      {"1252", kCp1252},
      {"  1251\n", kCp1251},
      {"936\n", kCp936},
      {"ANSI 1250", kCp1250},
      {"WINDOWS-1252", kCp1252},
      {"IBM866", kCp866},
      {"88591", kIso8859_1},
      {"8859-5", kIso8859_5},
      {"ISO-8859-15", kIso8859_15},
      {"latin2", kIso8859_2},
      {"Big-5", kCp950},
      {"\t437\0"sv, kCp437},
      {"", std::nullopt},
      {" \r\n", std::nullopt},
      {"OEM", std::nullopt},
      {"not a code page", std::nullopt},
      {"UTF-16", std::nullopt},       // iconv opens it, but not ASCII
      {"ISO-2022-JP", std::nullopt},  // escapes: no byte stands alone
      {"EBCDIC-US", std::nullopt},
  };
  for (const Case& c : cases) {
    // Each case starts with no registered pages, so a page registered by an earlier case cannot
    // make a later spelling succeed.
    CodePageReset();
    EXPECT_EQ(Name(ParseCpg(c.text)), c.page ? Name(*c.page) : "(none)")
        << "[" << c.text << "]";
  }
}

TEST(ParseCpgTest, OtherIconvNamesBecomePagesOfTheirOwn) {
  CodePageReset();
  // TIS-620 is not a built-in page. ParseCpg registers it with an id at or past
  // kKnownCodePageCount, classes it single-byte and keeps the name as given for its label.
  const auto thai = ParseCpg("TIS-620");
  ASSERT_TRUE(thai);
  EXPECT_GE(thai->id, kKnownCodePageCount);
  EXPECT_EQ(CodePageInfoOf(*thai).kind, CodePageKind::kSingleByte);
  EXPECT_EQ(CodePageInfoOf(*thai).label, "TIS-620");
  EXPECT_EQ(DecodeShownString(*thai, "A\xA1"), "Aก");
  // A lower-case spelling with a line end finds the page already registered instead of taking a
  // second id.
  EXPECT_EQ(ParseCpg("tis-620\n"), thai);  // the same page again

  // A second iconv name gets a page of its own. Because EUC-JP is multi-byte, it is classed
  // kOtherMultiByte and decodes characters that span bytes.
  const auto japanese = ParseCpg("EUC-JP");
  ASSERT_TRUE(japanese);
  EXPECT_NE(japanese, thai);
  EXPECT_EQ(CodePageInfoOf(*japanese).kind, CodePageKind::kOtherMultiByte);
  EXPECT_EQ(DecodeShownString(*japanese, "\xC6\xFC\xCB\xDC 1"), "日本 1");
  // A cut character shows as marks, one per byte.
  EXPECT_EQ(DecodeShownString(*japanese, "\xC6\xFC\xCB"), "日\uFFFD");
  std::string bytes;
  // Encoding goes through the registered page too: a character the page holds becomes its bytes,
  // and one it lacks makes ok false.
  EXPECT_TRUE(EncodeTyped(*japanese, "本", &bytes).ok);
  EXPECT_EQ(bytes, "\xCB\xDC");
  EXPECT_FALSE(EncodeTyped(*japanese, "€", &bytes).ok);

  CodePageReset();  // registered pages are gone: ids start again
  // After the reset, the first name registered takes the first free id again, so EUC-JP now gets
  // the id TIS-620 had.
  EXPECT_EQ(ParseCpg("EUC-JP"), thai);
}

TEST(ParseCpgTest, AtMostSixteenRegisteredPages) {
  CodePageReset();
  // These sixteen names fill every slot. The test expects a seventeenth new name to be refused
  // while a name already registered is still found.
  const char* names[] = {"TIS-620",  "ARMSCII-8", "GEORGIAN-PS", "PT154",
                         "RK1048",   "KOI8-T",    "KOI8-RU",     "CP1124",
                         "CP1129",   "CP1133",    "VISCII",      "HP-ROMAN8",
                         "MAC-SAMI", "CP1161",    "CP1162",      "CP1163"};
  for (const char* name : names) {
    EXPECT_TRUE(ParseCpg(name)) << name;
  }
  EXPECT_FALSE(ParseCpg("GEORGIAN-ACADEMY"));
  EXPECT_TRUE(ParseCpg("KOI8-T"));  // one already there still is
  // Resetting here keeps later tests from starting with every slot taken.
  CodePageReset();
}

TEST(CodePageFromLdidTest, DeclaredPages) {
  struct Case {
    std::uint8_t ldid;
    std::optional<KnownCodePage> page;
  };
  // The byte 0 and bytes with no entry give nullopt. Several bytes may name the same page, such as
  // 0x03 and 0x57 for cp1252.
  const Case cases[] = {
      {0x00, std::nullopt},
      {0x01, kCp437},
      {0x02, kCp850},
      {0x03, kCp1252},
      {0x04, kMacRoman},
      {0x13, kCp932},
      {0x1C, kCp863},
      {0x26, kCp866},
      {0x4D, kCp936},
      {0x4F, kCp950},
      {0x50, kCp874},
      {0x57, kCp1252},
      {0x64, kCp852},
      {0x65, kCp866},
      {0x66, kCp865},
      {0x67, kCp861},
      {0x68, kKamenicky},
      {0x69, kMazovia},
      {0x6A, kCp737},
      {0x78, kCp950},
      {0x79, kCp949},
      {0x7A, kCp936},
      {0x7D, kCp1255},
      {0x96, kMacCyrillic},
      {0x97, kMacCentralEurope},
      {0x98, std::nullopt},
      {0xC8, kCp1250},
      {0xC9, kCp1251},
      {0xCB, kCp1253},
      {0xCC, kCp1257},
      {0xF0, std::nullopt},
      {0xFF, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Name(CodePageFromLdid(c.ldid)), c.page ? Name(*c.page) : "(none)")
        << "LDID " << static_cast<int>(c.ldid);
  }
}

TEST(CodePageFromDriverNameTest, ReadFromTheNamesLetters) {
  struct Case {
    std::string_view name;
    std::optional<KnownCodePage> page;
  };
  // The page comes from the letters after DB, so DB866RU0 gives 866 and DBWIN gives 1252. Trailing
  // NULs are allowed. A leading NUL, a name that is too short, or digits with no page give
  // nullopt, and that includes 620, even though ParseCodePageName accepts it.
  const Case cases[] = {
      {"DBWINUS0", kCp1252},        {"DBWINWE0", kCp1252},
      {"DB866RU0", kCp866},         {"db437us0", kCp437},
      {"DB850DE0\0\0\0"sv, kCp850}, {"DB852CZ0", kCp852},
      {"DB999XX0", std::nullopt},   {"DB620PL0", std::nullopt},
      {"DBHEBREW", std::nullopt},   {"DB", std::nullopt},
      {"", std::nullopt},           {"\0DB866RU0"sv, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Name(CodePageFromDriverName(c.name)),
              c.page ? Name(*c.page) : "(none)")
        << "[" << c.name << "]";
  }
}

TEST(CodePageInfoTest, UnknownIdReadsAs437) {
  // An id outside every table falls back to cp437's info instead of failing. A label adds the
  // common name to the number, as in "936 (GBK)".
  const CodePageInfo info = CodePageInfoOf(CodePage{9999});
  EXPECT_EQ(info.name, "cp437");
  EXPECT_EQ(CodePageInfoOf(CodePage{kCp936}).label, "936 (GBK)");
  EXPECT_EQ(CodePageInfoOf(CodePage{kUtf8}).kind, CodePageKind::kUtf8);
}

}  // namespace
}  // namespace virno
