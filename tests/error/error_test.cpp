// Error messages, HandleError's three ways, the fatal box and the beep.
#include "error/error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace virno {
namespace {

// A console that records tones and delays, and on closing writes the screen
// with row numbers to standard error so that a dying child can show it.
struct Recorded {
  // Only the frequency of each tone is kept, in call order; the duration argument is dropped, so
  // the tone counts are checked here and the lengths through delays.
  std::vector<unsigned> tones;
  // Every delay in milliseconds, in call order; a beep adds two, and the message line adds one
  // more of 1000.
  std::vector<unsigned> delays;
};
// Emptied in SetUp, so each test sees only the sounds and pauses of its own calls.
Recorded g_recorded;

const Console kRecordingConsole = {
    "recording",
    [] { return true; },
    [] {
      // Each of rows 1 to 25 is printed as two digits, a bar, the row and a bar, for example
      // "07|...|"; BoxRow builds the same prefix so the death tests can match the box rows.
      for (int row = 1; row <= 25; ++row) {
        std::fprintf(stderr, "%02d|%s|\n", row, ScreenLine(row).c_str());
      }
    },
    [] {},
    [](int) {},
    [](unsigned hz, unsigned) { g_recorded.tones.push_back(hz); },
    [](unsigned ms) { g_recorded.delays.push_back(ms); },
    [] {},
    [](std::string_view) {},
};

class Errors : public ::testing::Test {
 protected:
  // The recording console is installed after the platform, screen and error resets, so none of
  // them puts another console in its place; g_recorded is emptied as well.
  void SetUp() override {
    PlatformResetForTests();
    CrtInit();
    ErrorReset();
    g_recorded = Recorded{};
    g_platform.console = &kRecordingConsole;
    g_platform.console_open = true;
  }
  // Puts the platform back after each test, so the recording console does not stay installed for
  // the next one.
  void TearDown() override { PlatformResetForTests(); }
};

// Codes without a text of their own (1, 7, 99, 208, 527, 530, -2, 32767) all give the same " DOS
// error  " with two trailing blanks; 0 gives the empty text.
TEST(ErrorMessages, Table) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {0, ""},
      {-1, " Operation Failed "},
      {2, " File Not Found "},
      {5, " File Access Denied "},
      {17, " Cannot Rename Across Drives "},
      {100, " Disk Read Error "},
      {106, " Invalid Numeric Format "},
      {150, " Disk Is Write-Protected "},
      {161, " Device Read Fault "},
      {207, " Invalid Floating Point Operation "},
      {503, " Number of Fields Out of Range for DBF "},
      {506, " DBF File Not properly Opened "},
      {508, " File not in .DBF format "},
      {511, " Key not found, but next was located "},
      {517, " Error with expression in ex_evaluate "},
      {523, " DField width out of range "},
      {524, " Number of decimal placs out of range "},
      {526, " Record number out of range "},
      {540, " File/record locked "},
      {548, " Maximum number of indexes open "},
      {1, " DOS error  "},
      {7, " DOS error  "},
      {99, " DOS error  "},
      {208, " DOS error  "},
      {527, " DOS error  "},
      {530, " DOS error  "},
      {-2, " DOS error  "},
      {32767, " DOS error  "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorMessage(c.code), c.text) << c.code;
  }
}

TEST(ErrorMessages, EveryTextButThatOf0IsFramedByBlanks) {
  // Only 0 is skipped, since its text is empty; every other code from -10 to 600 must have a blank
  // at each end and no second blank at the start.
  for (int code = -10; code <= 600; ++code) {
    const std::string_view text = ErrorMessage(code);
    if (code == 0) {
      continue;
    }
    ASSERT_GE(text.size(), 3u) << code;
    EXPECT_EQ(text.front(), ' ') << code;
    EXPECT_EQ(text.back(), ' ') << code;
    EXPECT_NE(text[1], ' ') << code;
  }
}

TEST_F(Errors, ErrorWhereIsCutTo30) {
  // Up to 30 characters are kept as given; 40 'w' come back as 30.
  SetErrorWhere("tb_Use");
  EXPECT_EQ(g_error.ErrorWhere, "tb_Use");
  SetErrorWhere(std::string(40, 'w'));
  EXPECT_EQ(g_error.ErrorWhere, std::string(30, 'w'));
}

TEST_F(Errors, NoErrorDoesNothing) {
  const std::string before = ScreenText();
  // A status of 7 is set by hand, but LastError holds no error after ErrorReset, so HandleError
  // sets ErrorStatus back to kOk and neither draws nor beeps.
  g_error.ErrorStatus = static_cast<ErrorCode>(7);
  HandleError();
  EXPECT_EQ(g_error.ErrorStatus, kOk);
  EXPECT_EQ(ScreenText(), before);
  EXPECT_TRUE(g_recorded.tones.empty());
}

TEST_F(Errors, MessageLineBeepsAndPutsTheCursorBack) {
  g_error.HaltOnError = false;
  CrtGotoXY(40, 12);
  // The line is 80 wide: 9 blanks, the code right-aligned in three columns, one blank, the
  // 16-character message text, then 51 blanks (9 + 20 + 51 = 80). Each of the two beeps adds two
  // 200 ms delays, and the line is held for 1000 ms. The tone is off afterwards and the cursor is
  // back at (40, 12).
  EXPECT_EQ(RaiseError(kErrFileNotFound), kErrFileNotFound);
  EXPECT_EQ(g_error.LastError, kErrFileNotFound);
  EXPECT_EQ(g_error.ErrorStatus, kErrFileNotFound);
  EXPECT_EQ(ScreenLine(1), std::string(9, ' ') + "  2  File Not Found " +
                               std::string(51, ' '));
  EXPECT_EQ(g_recorded.tones, (std::vector<unsigned>{200, 200}));
  EXPECT_EQ(g_recorded.delays,
            (std::vector<unsigned>{200, 200, 200, 200, 1000}));
  EXPECT_EQ(g_machine.tone_hz, 0u);
  EXPECT_EQ(CrtWhereX(), 40);
  EXPECT_EQ(CrtWhereY(), 12);
}

TEST_F(Errors, MessageLineOnItsRow) {
  g_error.HaltOnError = false;
  // ErrorRow moves the line to row 3. BeepCount 0 gives no tones, but the 1000 ms hold remains; a
  // three-digit code fills its columns with no leading blank.
  g_error.ErrorRow = 3;
  g_error.BeepCount = 0;
  g_error.LastError = kErrExpression;
  HandleError();
  EXPECT_EQ(ScreenLine(3).substr(9, 42),
            "517  Error with expression in ex_evaluate ");
  EXPECT_TRUE(g_recorded.tones.empty());
  EXPECT_EQ(g_recorded.delays, (std::vector<unsigned>{1000}));
}

TEST_F(Errors, NeitherFlagOnlyKeepsTheStatus) {
  // With both flags off, only ErrorStatus takes the code: there is no drawing, no tone and no
  // delay.
  g_error.HaltOnError = false;
  g_error.ShowErrors = false;
  const std::string before = ScreenText();
  g_error.LastError = kErrNotDbf;
  HandleError();
  EXPECT_EQ(g_error.ErrorStatus, kErrNotDbf);
  EXPECT_EQ(ScreenText(), before);
  EXPECT_TRUE(g_recorded.tones.empty());
  EXPECT_TRUE(g_recorded.delays.empty());
}

TEST_F(Errors, BeepTones) {
  // There is one tone per BeepCount, each at BeepFrequency and followed by two delays of
  // BeepDuration, so three beeps give three tones and six delays of 50.
  g_error.BeepCount = 3;
  g_error.BeepFrequency = 440;
  g_error.BeepDuration = 50;
  Beep();
  EXPECT_EQ(g_recorded.tones, (std::vector<unsigned>{440, 440, 440}));
  EXPECT_EQ(g_recorded.delays, std::vector<unsigned>(6, 50));
}

// Fills in the alias and index names that the fatal box shows on rows 7 and 8, and returns true.
bool AreaNames(std::string* alias, std::string* index_names) {
  *alias = "PEOPLE";
  *index_names = "NAME,CITY";
  return true;
}

// Returning false means there is no work area. The box then leaves the DBF: and NDX: lines empty,
// even though both outputs were written.
bool NoArea(std::string* alias, std::string* index_names) {
  *alias = "stale";  // must not be shown
  *index_names = "stale";
  return false;
}

// The box rows as the recording console prints them when the program ends.
std::string BoxRow(int row, const std::string& text) {
  // Eight bytes hold two digits, a backslash, a bar and the terminator. The bar is escaped because
  // EXPECT_EXIT matches standard error as a regular expression.
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%02d\\|", row);
  return prefix + text;
}

TEST_F(Errors, FatalBoxEndsTheProgramWithStatus1) {
  g_error.area_names = AreaNames;
  SetErrorWhere("tb_Use");
  g_error.LastError = kErrFileNotFound;
  // HaltOnError is left as ErrorReset set it, so the error is fatal and the program exits with
  // status 1. " {31}" stands for 31 blanks, and each row fills 80 columns: 31 + 11 ("DBF: PEOPLE")
  // + 38. The last line is written after the screen dump.
  EXPECT_EXIT(HandleError(), ::testing::ExitedWithCode(1),
              BoxRow(7, " {31}DBF: PEOPLE {38}\\|") + ".*" +
                  BoxRow(8, " {31}NDX: NAME,CITY {35}\\|") + ".*" +
                  BoxRow(10, " {31}FATAL ERROR {38}\\|") + ".*" +
                  BoxRow(12, " {31}  2  File Not Found  {29}\\|") + ".*" +
                  BoxRow(14, " {36}tb_Use {38}\\|") + ".*" +
                  "\nvirno: FATAL ERROR 2 File Not Found in tb_Use\n$");
}

TEST_F(Errors, FatalBoxWithoutWorkAreaAndLongLocation) {
  g_error.area_names = NoArea;
  SetErrorWhere(std::string(30, 'L'));
  g_error.LastError = kErrExpression;
  EXPECT_EXIT(
      HandleError(), ::testing::ExitedWithCode(1),
      BoxRow(7, " {31}DBF:  {44}\\|") + ".*" + BoxRow(8, " {31}NDX:  {44}\\|") +
          ".*" +
          BoxRow(12, " {31}517  Error with expression in ex_evaluate  {7}\\|") +
          ".*" + BoxRow(14, " {24}L{30} {26}\\|") + ".*" +
          "virno: FATAL ERROR 517 Error with expression in "
          "ex_evaluate in L{30}\n$");
}

TEST_F(Errors, FatalBoxWithoutLocation) {
  g_error.LastError = kErrFailed;
  // With no location set, row 14 is 80 blanks, and the closing line has no " in" part.
  EXPECT_EXIT(HandleError(), ::testing::ExitedWithCode(1),
              BoxRow(12, " {31} -1  Operation Failed  {27}\\|") + ".*" +
                  BoxRow(14, " {80}\\|") + ".*" +
                  "\nvirno: FATAL ERROR -1 Operation Failed\n$");
}

// The detail of an error: the file and the words go with the code they
// were set for, in the box, on standard error and on the message line.
TEST_F(Errors, FatalBoxNamesTheFileAndSaysWhatIsWrong) {
  g_error.area_names = AreaNames;
  SetErrorWhere("tb_Use");
  (void)SetErrorDetail(kErrInvalidOperation, "DATA/VER7A.DBF",
                       "version byte 0x7A is not a known DBF version");
  // The file follows the message text after ": " on row 12, and the words get row 13 of their own.
  // On standard error, both follow the location.
  EXPECT_EXIT(
      HandleError(), ::testing::ExitedWithCode(1),
      BoxRow(12, " {31}501  Invalid Operation: DATA/VER7A.DBF {11}\\|") + ".*" +
          BoxRow(13,
                 " {31}version byte 0x7A is not a known DBF version {5}\\|") +
          ".*" + BoxRow(14, " {36}tb_Use {38}\\|") + ".*" +
          "\nvirno: FATAL ERROR 501 Invalid Operation: DATA/VER7A.DBF in "
          "tb_Use: version byte 0x7A is not a known DBF version\n$");
}

TEST_F(Errors, LongLinesMoveLeftAndALongPathShowsItsBaseName) {
  const std::string folder(60, 'd');
  (void)SetErrorDetail(kErrNotDbf, folder + "/SHORT.DBF",
                       "record length 120 is shorter than the fields (123): "
                       "records overlap");
  // Only the base name of the long path fits in the box, while standard error keeps the full path.
  // The words are too long to start at column 31, so they start after 13 blanks and end at column
  // 80.
  EXPECT_EXIT(
      HandleError(), ::testing::ExitedWithCode(1),
      BoxRow(12, " {31}508  File not in .DBF format: SHORT.DBF {10}\\|") +
          ".*" +
          BoxRow(13,
                 " {13}record length 120 is shorter than the fields "
                 "\\(123\\): records overlap\\|") +
          ".*" + "\nvirno: FATAL ERROR 508 File not in .DBF format: " + folder +
          "/SHORT.DBF: record length 120 is shorter than the fields "
          "\\(123\\): records overlap\n$");
}

TEST_F(Errors, DetailBelongsToItsCodeAndOperation) {
  (void)SetErrorDetail(kErrFileNotFound, "CUSTOMER.DBT", "");
  // The detail is given back only while LastError holds the code it was set with, and only until
  // SetErrorWhere starts another operation.
  EXPECT_EQ(ErrorFile(), "CUSTOMER.DBT");
  EXPECT_EQ(ErrorMessageWithFile(kErrFileNotFound),
            "File Not Found: CUSTOMER.DBT");
  // Another code in LastError: the detail is not its own.
  g_error.LastError = kErrDiskRead;
  EXPECT_EQ(ErrorFile(), "");
  EXPECT_EQ(ErrorMessageWithFile(kErrDiskRead), "Disk Read Error");
  // The same code again, but a new operation began in between.
  g_error.LastError = kErrFileNotFound;
  EXPECT_EQ(ErrorFile(), "CUSTOMER.DBT");
  SetErrorWhere("OpenNDX");
  EXPECT_EQ(ErrorFile(), "");
  EXPECT_EQ(ErrorWords(), "");
}

TEST_F(Errors, MessageLineNamesTheFile) {
  g_error.HaltOnError = false;
  (void)SetErrorDetail(kErrFileNotFound, "NAME.NDX", "words stay off the line");
  HandleError();
  // On the message line the file follows the text, but the words are left off.
  EXPECT_EQ(ScreenLine(1).substr(9, 30), "  2  File Not Found: NAME.NDX ");
}

}  // namespace
}  // namespace virno
