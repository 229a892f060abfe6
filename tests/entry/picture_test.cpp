// The picture language: values displayed under templates, the edit text of
// numbers and back, today's date and the time.
#include <gtest/gtest.h>

#include <string>

#include "entry/entry.h"
#include "platform/platform.h"
#include "read_harness.h"
#include "util/unicode.h"

namespace virno {
namespace {

using entry_test::StartSession;

// The characters of n cells from 1-based (col, row), in UTF-8 (a wide
// character stands for its two cells).
std::string Cells(int col, int row, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    const Cell& cell = *VideoCell(row - 1, col - 1 + i);
    if (!(cell.flags & kCellPadding)) {
      AppendUtf8(cell.ch, &s);
    }
  }
  return s;
}

TEST(SayText, ShowsValuesUnderTheirTemplate) {
  struct Case {
    std::string text;
    int width;
    std::string picture;
    std::string shown;  // cells from the field's first one
  };
  const Case cases[] = {
      {"abc", 4, "!!!!", "ABC "},        // a blank cell past the end
      {"12345", 6, "###-##", "123-5 "},  // the literal hides "4"
      {"hello", 5, "", "hello"},
      {"Hi", 5, "", "Hi   "},
      {"abc", 5, "@!whatever", "ABC  "},
      {"aB1-. b", 7, "@A", "aB -. b"},
      {"MÜLLER", 6, "AAAAAA", "MÜLLER"},  // Ü is a letter
      {"漢字ab", 6, "XXXXXX", "漢字ab"},  // four characters, six cells
      {"漢字漢字", 4, "XXXX", "漢字"},    // never past the field's cells
      {"a漢字", 4, "XXXX", "a漢 "},       // a wide one at its end: a blank
      {"yNx", 3, "YYY", "YN "},
      {"tFq", 3, "LLL", "TF "},
      {"12ab-", 5, "9999#", "12  -"},
      {"a+b.", 4, "####", "   ."},     // "+" is typed, never shown
      {"abc", 4, "@KXX", "@Kc "},      // @K is no display function
      {"abcdef", 3, "XXXXXX", "abc"},  // the template is cut to width
  };
  for (const Case& c : cases) {
    StartSession("");
    g_crt.TextAttr = 0x07;
    CrtClrScr();
    SayText(2, 4, c.text, c.width, c.picture);
    EXPECT_EQ(Cells(5, 3, TextCells(c.shown) + 1), c.shown + " ")
        << c.text << " under " << c.picture;
    EXPECT_EQ(ScreenAttrAt(5, 3), g_entry.Colors.Standard);
  }
}

TEST(SayText, WrapsAtEditWidthAndKeepsWindowAndCursor) {
  StartSession("");
  g_entry.EditWidth = 3;
  CrtWindow(2, 2, 40, 20);
  CrtGotoXY(7, 5);
  SayText(0, 10, "abcdefg", 9, "");
  EXPECT_EQ(Cells(11, 1, 4), "abc ");
  EXPECT_EQ(Cells(11, 2, 4), "def ");
  EXPECT_EQ(Cells(11, 3, 4), "g   ");
  EXPECT_EQ(WindowLeft(), 2);
  EXPECT_EQ(WindowBottom(), 20);
  EXPECT_EQ(CrtWhereX(), 7);
  EXPECT_EQ(CrtWhereY(), 5);
  EXPECT_EQ(GetCursorInfo().start & 0x20, 0x20);  // the cursor is hidden
}

TEST(SayNumber, LaysDigitsOutAroundThePoint) {
  struct Case {
    Real value;
    int width;
    int decimals;
    std::string picture;
    std::string shown;
  };
  const Case cases[] = {
      {-5, 3, 0, "999", "  5"},  // a "9" shows the sign as a blank
      {-5, 3, 0, "###", " -5"},
      {12345, 3, 0, "###", "345"},  // leading digits that do not fit drop
      {3.14159, 8, 2, "", "    3.14"},
      {0, 3, 0, "@Z###", "   "},
      {0, 3, 0, "###", "  0"},
      {7, 3, 0, "@Z###", "  7"},
      {2.679, 4, 2, "#.##", "2.67"},  // cut, never rounded
      {2.679, 4, 0, "####", "   2"},
      {-2.5, 6, 0, "###.##", " -2.50"},
      {0.1, 3, 2, "", ".10"},  // no room before the point
      {1234, 5, 0, "9,999", "1,234"},
      {5, 5, 0, "9,999", " ,  5"},  // literals stay in place
      {1e20, 3, 0, "###", "000"},
      // A point only when 0 < decimals < width; otherwise no point.
      {0.5, 2, 2, "", " 0"},
      {42, 3, 5, "", " 42"},
      {42, 4, 0, "@K##", "42"},  // any other function is dropped
  };
  for (const Case& c : cases) {
    StartSession("");
    SayNumber(0, 0, c.value, c.width, c.decimals, c.picture);
    EXPECT_EQ(Cells(1, 1, static_cast<int>(c.shown.size())), c.shown)
        << c.value << " under \"" << c.picture << "\" width " << c.width;
  }
}

TEST(SayDateAndLogical, UseTheDateTemplateAndLogicalText) {
  StartSession("");
  SayDate(0, 0, "12/31/1999 and more");
  EXPECT_EQ(Cells(1, 1, 11), "12/31/1999 ");  // ten cells only
  SayDate(1, 0, "");
  EXPECT_EQ(Cells(1, 2, 10), "  /  /    ");
  SetDateFormat(DateFormat::kClassic);
  SayDate(3, 0, "12/31/99 and more");
  EXPECT_EQ(Cells(1, 4, 9), "12/31/99 ");  // eight cells
  UtilReset();
  SayLogical(2, 0, 1);
  SayLogical(2, 1, 0);
  EXPECT_EQ(Cells(1, 3, 2), "TF");
  EXPECT_EQ(LogicalText(255), "T");
  EXPECT_EQ(LogicalText(0), "F");
}

TEST(EditText, NumberToEditTextKeepsSignsAndLiterals) {
  struct Case {
    Real value;
    std::string templ;
    bool blank_zero;
    std::string edit;
  };
  const Case cases[] = {
      {-5, "999", false, " -5"},  // unlike the display, a "9" takes the sign
      {0, "###.##", false, "  0.00"},    {0, "###.##", true, "      "},
      {12.5, "###.##", false, " 12.50"}, {2.679, "#.##", false, "2.67"},
      {1234, "9,999", false, "1,234"},   {-0.25, "##.##", false, "-0.25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberToEditText(c.value, c.templ, c.blank_zero), c.edit)
        << c.value << " under " << c.templ;
  }
  EXPECT_EQ(IntegerToEditText(12.75, "###.##"), " 12.  ");
  EXPECT_EQ(IntegerToEditText(-3.5, "##.#"), "-3. ");
  EXPECT_EQ(IntegerToEditText(99, "###"), " 99");
}

TEST(EditText, EditTextToNumberReadsOnlyWhatTheTemplateAllows) {
  struct Case {
    std::string text;
    std::string templ;
    Real value;
  };
  const Case cases[] = {
      {"  12.50", "####.##", 12.5},
      {"1-2", "###", 0},  // a "-" after digits is no number
      {"", "###", 0},
      {"   ", "###", 0},
      {" 12.", "###.##", 12},  // a trailing point is dropped
      {"-3.25", "##.##", -3.25},
      {"12a4", "9999", 124},
      {"-5", "99", 5},  // a "9" takes no sign
      {".5 ", ".##", 0.5},
      {"-", "#", 0},
      {"1.2.3", "#####", 0},
      {"123456", "###", 123},  // positions past the template are skipped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EditTextToNumber(c.text, c.templ), c.value)
        << "\"" << c.text << "\" under " << c.templ;
  }
}

TEST(Clock, TodayAndNowComeFromTheDosClock) {
  StartSession("");
  g_platform.clock_fixed = true;
  g_platform.fixed_clock = DosDateTime{
      .year = 2001, .month = 1, .day = 3, .hour = 9, .minute = 5, .second = 7};
  EXPECT_EQ(TodayText(), "01/03/2001");
  EXPECT_EQ(NowText(), "09:05:07");
  g_platform.fixed_clock = DosDateTime{.year = 1999,
                                       .month = 12,
                                       .day = 31,
                                       .hour = 23,
                                       .minute = 59,
                                       .second = 0};
  EXPECT_EQ(TodayText(), "12/31/1999");
  EXPECT_EQ(NowText(), "23:59:00");
  // Today shows as every date does.
  SetDateFormat(DateFormat::kDayMonthYear);
  EXPECT_EQ(TodayText(), "31/12/1999");
  SetDateFormat(DateFormat::kClassic);
  EXPECT_EQ(TodayText(), "12/31/99");
  UtilReset();
}

}  // namespace
}  // namespace virno
