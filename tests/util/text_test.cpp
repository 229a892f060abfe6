// Tests of the text helpers: trimming, blank stripping, filling, upper-casing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "util/util.h"

namespace virno {
namespace {

using namespace std::string_view_literals;

// Every input runs through all three trims: TrimRight drops trailing blanks and NULs alike,
// TrimRightBlanks stops at a NUL, and TrimBlanks also strips leading blanks. For "AB \0 " that
// gives "AB", "AB \0" and "AB \0".
TEST(TrimTest, TrimRightTrimRightBlanksAndTrimBlanks) {
  struct Case {
    std::string_view in;
    std::string_view trim_right;   // blanks and NULs removed
    std::string_view trim_blanks;  // blanks only
    std::string_view both_ends;    // blanks only, at both ends
  };
  // The sv suffix keeps the embedded NULs. Without it the string_view would be built with strlen
  // and would stop at the first \0.
  const Case cases[] = {
      {"AB \0 "sv, "AB"sv, "AB \0"sv, "AB \0"sv},
      {"AB\0"sv, "AB"sv, "AB\0"sv, "AB\0"sv},
      {"   "sv, ""sv, ""sv, ""sv},
      {"\0\0"sv, ""sv, "\0\0"sv, "\0\0"sv},
      {""sv, ""sv, ""sv, ""sv},
      {" A B"sv, " A B"sv, " A B"sv, "A B"sv},  // inner blanks stay
      {"  CITY "sv, "  CITY"sv, "  CITY"sv, "CITY"sv},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimRight(c.in), c.trim_right) << "[" << c.in << "]";
    EXPECT_EQ(TrimRightBlanks(c.in), c.trim_blanks) << "[" << c.in << "]";
    EXPECT_EQ(TrimBlanks(c.in), c.both_ends) << "[" << c.in << "]";
  }
}

// TrimRight returns a view into its argument's storage rather than a copy, so the view is only
// usable while s lives.
TEST(TrimTest, ResultPointsIntoArgument) {
  const std::string s = "XY  ";
  EXPECT_EQ(TrimRight(s).data(), s.data());
}

TEST(StripBlanksTest, Modes) {
  struct Case {
    std::string_view in;
    char mode;
    std::string_view out;
  };
  // Upper and lower case of a mode letter behave alike: E strips every blank, L the leading ones,
  // T the trailing ones, and any other mode, blank included, returns the text unchanged. T also
  // drops a NUL among the trailing blanks ("A \0 " gives "A"), while E removes blanks only and
  // keeps the NUL.
  const Case cases[] = {
      {" A B ", 'E', "AB"},      {" A B ", 'e', "AB"},
      {" A B ", 'L', "A B "},    {" A B ", 'l', "A B "},
      {" A B ", 'T', " A B"},    {" A B ", 't', " A B"},
      {" A B ", 'X', " A B "},   {"  A  ", ' ', "  A  "},
      {"    ", 'E', ""},         {"    ", 'L', ""},
      {"    ", 'T', ""},         {"", 'L', ""},
      {"A \0 "sv, 'T', "A"},     {"A \0 "sv, 'E', "A\0"sv},
      {"\0 A"sv, 'L', "\0 A"sv},  // only blanks lead
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripBlanks(c.in, c.mode), c.out)
        << "[" << c.in << "] mode " << c.mode;
  }
}

TEST(CharStringTest, CountsAreClampedToTextLength) {
  struct Case {
    int n;
    std::size_t length;
  };
  // Counts are clamped into 0..255: 256 and 100000 both give 255 characters, and every negative
  // count gives none.
  const Case cases[] = {{0, 0},     {1, 1},        {80, 80}, {255, 255},
                        {256, 255}, {100000, 255}, {-1, 0},  {-70000, 0}};
  for (const Case& c : cases) {
    const std::string s = CharString('*', c.n);
    EXPECT_EQ(s, std::string(c.length, '*')) << "n = " << c.n;
  }
}

TEST(PadRightTest, CutsOrFills) {
  struct Case {
    std::string_view in;
    int width;
    std::string_view out;
  };
  // A longer text is cut to the width, a shorter one is filled with the given character up to it,
  // and a width of zero or less gives an empty result.
  const Case cases[] = {
      {"ABCDEF", 3, "ABC"}, {"AB", 5, "AB..."}, {"AB", 2, "AB"},
      {"AB", 0, ""},        {"AB", -5, ""},     {"", 3, "..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PadRight(c.in, c.width, '.'), c.out)
        << "[" << c.in << "] width " << c.width;
  }
}

// The 255 cap applies to the width too: "AB" at width 1000 becomes 2 + 253 = 255 characters, and a
// 300-character text at width 400 is cut to 255.
TEST(PadRightTest, WidthAboveTextLengthIsClamped) {
  EXPECT_EQ(PadRight("AB", 1000, ' '), "AB" + std::string(253, ' '));
  const std::string long_text(300, 'x');
  EXPECT_EQ(PadRight(long_text, 400, ' '), std::string(255, 'x'));
}

TEST(UpperCaseTest, OnlyAsciiLettersChange) {
  // 0x81 (u umlaut), 0x84 (a umlaut) and 0xE1 keep their codes.
  const std::string in = "az AZ 09 {`}@[\x81\x84\xE1]";
  const std::string want = "AZ AZ 09 {`}@[\x81\x84\xE1]";
  EXPECT_EQ(UpperCase(in), want);
  std::string buf = in;
  // Only the count given is changed, here the "az" of the first two bytes.
  UpperCaseInPlace(buf.data(), 2);  // only the first two bytes
  EXPECT_EQ(buf, "AZ" + in.substr(2));
}

// The result is the first limit reached: the NUL's position, the size, or 1000. A 1500-byte text
// with no NUL reads as 1000, while a size of 999 wins below that cap.
TEST(CStringLengthTest, StopsAtNulSizeOrThousand) {
  const std::uint8_t starts_nul[] = {0, 'A', 'B'};
  EXPECT_EQ(CStringLength(starts_nul, sizeof starts_nul), 0u);
  const std::uint8_t abc[] = {'A', 'B', 'C', 0, 'D'};
  EXPECT_EQ(CStringLength(abc, sizeof abc), 3u);
  EXPECT_EQ(CStringLength(abc, 2), 2u);  // no NUL within size
  EXPECT_EQ(CStringLength(abc, 0), 0u);
  const std::string big(1500, 'x');
  const auto* p = reinterpret_cast<const std::uint8_t*>(big.data());
  EXPECT_EQ(CStringLength(p, big.size()), 1000u);
  EXPECT_EQ(CStringLength(p, 999), 999u);
}

// CutText uses the same 255-character cap as CharString and PadRight.
TEST(CutTextTest, CutsAtMaxText) {
  EXPECT_EQ(CutText(std::string(300, 'y')), std::string(255, 'y'));
  EXPECT_EQ(CutText("short"), "short");
}

TEST(PathPartsTest, SplitAtTheLastSlashOfEitherKind) {
  struct Case {
    std::string_view path, folder, name;
  };
  // The split is at the last '/' or '\', so "c:\data/x.ndx" splits at the '/'. A leading slash
  // leaves an empty folder and a trailing one an empty name.
  const Case cases[] = {
      {"people.dbf", "", "people.dbf"},
      {"data/people.dbf", "data", "people.dbf"},
      {"../a/b\\PEOPLE", "../a/b", "PEOPLE"},
      {"c:\\data/x.ndx", "c:\\data", "x.ndx"},
      {"/people", "", "people"},
      {"data/", "data", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(NamePart(c.path), c.name) << c.path;
  }
}

TEST(SameNoCaseTest, OnlyAsciiLettersMeetTheirOtherCase) {
  EXPECT_TRUE(SameNoCase("People.DBF", "PEOPLE.dbf"));
  EXPECT_TRUE(SameNoCase("", ""));
  EXPECT_FALSE(SameNoCase("people", "people "));
  // These pairs differ by 0x20, just as 'A' and 'a' do, yet must not match.
  EXPECT_FALSE(SameNoCase("@[", "`{"));      // the bytes beside A-Z and a-z
  EXPECT_FALSE(SameNoCase("\xC4", "\xE4"));  // Ä and ä of Latin-1
  EXPECT_EQ(LowerAscii('Z'), 'z');
  EXPECT_EQ(LowerAscii('['), '[');
}

// The three lengths mod 3 give two, one and no '=' pads. The last case spells out its length so
// that its NUL counts, and its 0xFF byte reaches the '/' at the end of the alphabet.
TEST(Base64Test, VectorsOfEveryPaddingAndAllBytes) {
  // The test vectors of the base64 definition, then bytes above 127.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string_view("\xFF\xFE\x00", 3), "//4A"},
  };
  for (const auto& [bytes, text] : cases) {
    std::string out = "x";  // appended to what is there
    AppendBase64(bytes, &out);
    EXPECT_EQ(out.substr(1), text) << bytes;
    EXPECT_EQ(out[0], 'x');
  }
}

}  // namespace
}  // namespace virno
