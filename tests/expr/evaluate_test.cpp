// evaluate_test.cpp - operators and functions evaluated against real record
// images of a table written at test time: result texts, types, key bytes and
// widths, the numeric keys of results, and the errors of bad combinations.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "expr/expr.h"
#include "expr/expr_test_support.h"

namespace virno {
namespace {

using test::Evaluate;
using test::Evaluation;
using test::KeyOf;

// The table every case runs against.
//   1  SMITH / John, Boston, 1234.50, 7, 4 March 1961, active
//   2  CAT / Tom, Paris, -45.10, -3, 29 February 2000, not active
//   3  deleted, every field blank, logical "?"
//   4  O'Brien / Pat, 12.50, 0, 1 January 2000; CODE holds "12" + blanks
//   5  lower-case name, -103039.14, 100
class EvaluateTest : public ::testing::Test {
 protected:
  // Runs once for every case of this fixture and its parameterized subclasses. It writes the
  // five-record table described above and opens it into table_. An ASSERT failure here returns
  // from this function only, so later cases would see a null table_.
  static void SetUpTestSuite() {
    ExprReset();
    testdata::TableSpec spec;
    // Each field is a name, a type letter, a width and optional decimals. The widths add up to 73;
    // the test expects RECSIZE() to be 74, so the record image holds one byte beyond the fields,
    // and RECCOUNT() * 1000 + RECSIZE() gives 5 * 1000 + 74 = 5074.
    spec.fields = {{"NAME", 'C', 10},  {"FIRST", 'C', 8},
                   {"CITY", 'C', 10},  {"AMOUNT", 'N', 10, 2},
                   {"QTY", 'N', 5},    {"RATE", 'N', 7, 3},
                   {"BIRTH", 'D', 8},  {"ACTIVE", 'L', 1},
                   {"NOTES", 'M', 10}, {"CODE", 'C', 4}};
    // Values follow the field order and are written into fields of the declared widths. A trailing
    // true, as on the third record, marks that record deleted. Record 1's NOTES holds "12", yet
    // NOTES still evaluates empty because no memo file is written. Record 4's CODE is stored as
    // "12" padded to width 4, and VAL(CODE) reads it as 12.
    spec.records = {{{"SMITH", "John", "BOSTON", "1234.50", "7", "0.125",
                      "19610304", "T", "12", "12"}},
                    {{"CAT", "Tom", "Paris", "-45.10", "-3", "-1.500",
                      "20000229", "F", "", "ab"}},
                    {{"", "", "", "", "", "", "", "?", "", ""}, true},
                    {{"O'Brien", "Pat", "BOSTON", "12.50", "0", "0.000",
                      "20000101", "y", "", "12"}},
                    {{"smith", "Jane", "boston", "-103039.14", "100", "10.000",
                      "19700101", "t", "", ""}}};
    // WriteTable returns the path of the table file it wrote. The path is opened right away, so
    // every case reads the same file for the whole suite.
    std::string path = test::WriteTable("eval.dbf", spec);
    ASSERT_EQ(DbfOpen(path, &table_), kOk);
  }
  // The close result is discarded because nothing can react to it after the last case.
  static void TearDownTestSuite() { (void)DbfClose(&table_); }

  // Record numbers start at 1: Record(1) is the SMITH record. A failed read is only an EXPECT, so
  // the pointer stays null and the case goes on. A null record then makes field references fail
  // with kErrDbfNotOpen, as NoTableOrRecord shows.
  static const std::uint8_t* Record(int n) {
    const std::uint8_t* record = nullptr;
    EXPECT_EQ(DbfReadRecord(*table_, n, &record), kOk);
    return record;
  }

  // Shared by all cases of the suite. It stays open from SetUpTestSuite until TearDownTestSuite.
  static std::unique_ptr<DBFTable> table_;
};

std::unique_ptr<DBFTable> EvaluateTest::table_;

// One expression, the record it runs against, the expected result type and the expected result
// text.
struct ValueCase {
  const char* text;
  int record;
  std::uint16_t type;
  std::string result;
  const char* key = nullptr;  // character keys: the expected key bytes
};

// Single-letter aliases keep the case tables below one line per case.
constexpr std::uint16_t C = kResultCharacter;
constexpr std::uint16_t N = kResultNumeric;
constexpr std::uint16_t L = kResultLogical;
constexpr std::uint16_t D = kResultDate;

// Lets gtest print a failing parameter as its expression text rather than as raw bytes.
std::ostream& operator<<(std::ostream& os, const ValueCase& c) {
  return os << c.text;
}

class ValueTest : public EvaluateTest,
                  public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueTest, GivesTextTypeAndKey) {
  const ValueCase& c = GetParam();
  // Evaluate compiles and runs the text against the record image. It returns the result code,
  // type, text and key, plus the date mark that other tests check.
  Evaluation r = Evaluate(table_.get(), Record(c.record), c.text);
  // ASSERT stops the case here, because the type, text and key of a failed evaluation are not
  // meaningful.
  ASSERT_EQ(r.rc, kOk) << c.text;
  EXPECT_EQ(r.type, c.type) << c.text;
  EXPECT_EQ(r.text, c.result) << c.text;
  // The key is checked against the explicit bytes when given, otherwise against the text for
  // character and logical results only. Numeric and date keys are checked by the KeyOf tests
  // further down. For example, TRIM(NAME) on record 1 gives the text "SMITH" but the key "SMITH
  // ", which keeps NAME's width of 10.
  if (c.key != nullptr) {
    EXPECT_EQ(r.key, c.key) << c.text;
  } else if (c.type == C || c.type == L) {
    EXPECT_EQ(r.key, c.result) << c.text;
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Operators, ValueTest, ::testing::Values(
    // "=" compares as many characters as the right side has, trailing
    // blanks off; "<>" is its negation.
    ValueCase{"NAME = 'SMI'", 1, L, ".T."},
    ValueCase{"'SMI' = NAME", 1, L, ".F."},
    ValueCase{"'SMITH' = NAME", 1, L, ".T."},
    ValueCase{"NAME = ''", 1, L, ".F."},
    ValueCase{"NAME = ''", 3, L, ".T."},
    ValueCase{"NAME <> 'SMITH'", 1, L, ".F."},
    ValueCase{"NAME <> 'SMI'", 1, L, ".F."},
    ValueCase{"NAME # 'SMITH'", 2, L, ".T."},
    // Orderings compare as if blank-filled.
    ValueCase{"NAME < 'SMITH'", 1, L, ".F."},
    ValueCase{"NAME <= 'SMITH'", 1, L, ".T."},
    ValueCase{"NAME >= 'SMITH'", 1, L, ".T."},
    ValueCase{"NAME > 'SMITA'", 1, L, ".T."},
    ValueCase{"NAME < 'SMITHZ'", 1, L, ".T."},
    ValueCase{"'SMITH ' < NAME", 1, L, ".F."},
    ValueCase{"NAME > 'Smith'", 1, L, ".F."},
    // "$": the left text as it stands occurs in the right one.
    ValueCase{"'BOS' $ CITY", 1, L, ".T."},
    ValueCase{"'BOS' $ CITY", 2, L, ".F."},
    ValueCase{"'' $ CITY", 1, L, ".F."},
    ValueCase{"NAME $ 'SMITH JONES'", 1, L, ".F."},  // its trailing blanks
    ValueCase{"TRIM(NAME) $ 'SMITH JONES'", 1, L, ".T."},
    ValueCase{"'b' $ 'abc' .AND. .NOT. 'B' $ 'abc'", 1, L, ".T."},
    ValueCase{"'a' + 'b' $ 'xaby'", 1, L, ".T."},
    ValueCase{"'xy' $ 'x'", 1, L, ".F."},
    // Text arithmetic.
    ValueCase{"NAME + FIRST", 1, C, "SMITH     John    "},
    ValueCase{"TRIM(NAME) + ', ' + FIRST", 1, C, "SMITH, John    ",
              "SMITH, John         "},
    ValueCase{"-'A'", 1, C, ">"},
    ValueCase{"'ab' - 'a'", 1, C, std::string("\0B", 2)},
    ValueCase{"'a ' - 'ab'", 1, C, std::string("\0\x1D", 2)},
    // Numbers.
    ValueCase{"AMOUNT", 1, N, "1234.5"},
    ValueCase{"AMOUNT * 2", 1, N, "2469"},
    ValueCase{"AMOUNT + QTY", 1, N, "1241.5"},
    ValueCase{"AMOUNT + (QTY + QTY)", 1, N, "1248.5"},
    ValueCase{"-(-QTY)", 2, N, "-3"},
    ValueCase{"7 / 2", 1, N, "3.5"},
    ValueCase{"1 - 3", 1, N, "-2"},
    ValueCase{"QTY / 0", 1, N, "0"},
    ValueCase{"-QTY", 4, N, "0"},
    ValueCase{"AMOUNT", 3, N, "0"},
    ValueCase{"RATE", 1, N, "0.125"},
    ValueCase{"AMOUNT > 500", 1, L, ".T."},
    ValueCase{"AMOUNT > 500", 2, L, ".F."},
    ValueCase{"AMOUNT = 1234.5 .AND. QTY >= 7", 1, L, ".T."},
    ValueCase{"-1 < QTY", 2, L, ".F."},
    // Logicals.
    ValueCase{"ACTIVE", 1, L, ".T."},
    ValueCase{"ACTIVE", 2, L, ".F."},
    ValueCase{"ACTIVE", 3, L, ".F."},
    ValueCase{"ACTIVE", 4, L, ".T."},
    ValueCase{"ACTIVE .OR. QTY > 5 .AND. QTY < 7", 1, L, ".T."},
    ValueCase{"ACTIVE .AND. .NOT. DELETED()", 5, L, ".T."},
    ValueCase{"DELETED()", 3, L, ".T."},
    ValueCase{"DELETED()", 1, L, ".F."},
    // A memo field is its memo: without a memo file beside the table, the
    // empty text, whatever block the field names.
    ValueCase{"NOTES", 1, C, ""},
    ValueCase{"LEN(NOTES)", 1, N, "0"},
    ValueCase{"'1' $ NOTES", 1, L, ".F."},
    // Dates.
    ValueCase{"BIRTH", 1, D, ""},
    ValueCase{"BIRTH + 1 > BIRTH", 1, L, ".T."},
    ValueCase{"BIRTH = CTOD('03/04/61')", 1, L, ".T."},
    ValueCase{"BIRTH > CTOD('01/01/1960')", 1, L, ".T."}));

// Some worked cases follow. STR(3.14159) uses width 10 with no decimals, giving nine blanks and
// "3". STR(1234567, 3) keeps every digit in the text but cuts the key to "123". CHR(321) gives
// "A", the same as CHR(65). REPLICATE('abc', 100) stops at 84 copies, 252 characters, while
// SPACE(-1) has length 255. DTOC of the blank record 3 date keeps its slashes.
INSTANTIATE_TEST_SUITE_P(Functions, ValueTest, ::testing::Values(
    ValueCase{"UPPER(FIRST)", 1, C, "JOHN    "},
    ValueCase{"LOWER(NAME)", 4, C, "o'brien   "},
    ValueCase{"TRIM(NAME)", 1, C, "SMITH", "SMITH     "},
    ValueCase{"RTRIM(NAME)", 1, C, "SMITH", "SMITH     "},
    ValueCase{"LTRIM('  ab ')", 1, C, "ab ", "ab   "},
    ValueCase{"LEFT('ABCDE', 2)", 1, C, "AB"},
    ValueCase{"LEFT('AB', -1)", 1, C, ""},
    ValueCase{"RIGHT('ABCDE', 2)", 1, C, "DE"},
    ValueCase{"RIGHT('AB', 5)", 1, C, "AB"},
    ValueCase{"SUBSTR('ABCDE', 2, 3)", 1, C, "BCD"},
    ValueCase{"SUBSTR('ABCDE', 4)", 1, C, "DE"},
    ValueCase{"SUBSTR('ABC', 0, 2)", 1, C, "AB"},
    ValueCase{"SUBSTR('ABC', 5, 2)", 1, C, "", "  "},
    ValueCase{"SUBSTR(NAME, 2, 3) + '|'", 1, C, "MIT|"},
    ValueCase{"SPACE(3)", 1, C, "   "},
    ValueCase{"REPLICATE('ab', 3)", 1, C, "ababab"},
    ValueCase{"REPLICATE('ab', -3)", 1, C, ""},
    ValueCase{"CHR(65)", 1, C, "A"},
    ValueCase{"CHR(321)", 1, C, "A"},
    ValueCase{"CHR(65.6)", 1, C, "B"},
    ValueCase{"STR(3.14159)", 1, C, "         3"},
    ValueCase{"STR(3.14159, 6, 2)", 1, C, "  3.14"},
    ValueCase{"STR(1234567, 3)", 1, C, "1234567", "123"},
    ValueCase{"STR(0.125, 5, 2)", 1, C, " 0.13"},
    ValueCase{"STR(-0.125, 6, 2)", 1, C, " -0.13"},
    ValueCase{"STR(1.005, 4, 2)", 1, C, "1.01"},
    ValueCase{"STR(2.5, 3)", 1, C, "  3"},
    ValueCase{"STR(-2.5, 3)", 1, C, " -3"},
    ValueCase{"STR(-0.4, 3)", 1, C, "  0"},
    ValueCase{"STR(AMOUNT, 10, 2)", 1, C, "   1234.50"},
    ValueCase{"STR(QTY, 4) + NAME", 2, C, "  -3CAT       "},
    ValueCase{"DTOS(BIRTH)", 1, C, "19610304"},
    ValueCase{"DTOS(BIRTH)", 3, C, "        "},
    ValueCase{"DTOC(BIRTH)", 1, C, "03/04/61"},
    ValueCase{"DTOC(BIRTH)", 2, C, "02/29/00"},
    ValueCase{"DTOC(BIRTH)", 3, C, "  /  /  "},
    ValueCase{"CMONTH(BIRTH)", 1, C, "March", "March    "},
    ValueCase{"CMONTH(BIRTH)", 3, C, "", "         "},
    ValueCase{"CDOW(CTOD('01/02/00'))", 1, C, "Sunday", "Sunday   "},
    ValueCase{"CDOW(BIRTH)", 3, C, "", "         "},
    ValueCase{"DOW(CTOD('01/02/00'))", 1, N, "0"},
    ValueCase{"DAY(BIRTH)", 1, N, "4"},
    ValueCase{"MONTH(BIRTH)", 1, N, "3"},
    ValueCase{"YEAR(BIRTH)", 1, N, "1961"},
    ValueCase{"YEAR(BIRTH)", 3, N, "0"},
    ValueCase{"DTOS(CTOD('9/9/97'))", 1, C, "19970909"},
    ValueCase{"DTOS(CTOD(' 1/ 5/90'))", 1, C, "19900105"},
    ValueCase{"DTOS(CTOD('12/31/49'))", 1, C, "20491231"},
    ValueCase{"DTOS(CTOD('01/01/50'))", 1, C, "19500101"},
    ValueCase{"DTOS(CTOD('02/29/2000'))", 1, C, "20000229"},
    ValueCase{"DTOS(CTOD('02/29/00'))", 1, C, "20000229"},
    ValueCase{"DTOS(CTOD('02/29/1900'))", 1, C, "        "},
    ValueCase{"DTOS(CTOD('13/01/90'))", 1, C, "        "},
    ValueCase{"DTOS(CTOD('02/30/90'))", 1, C, "        "},
    ValueCase{"DTOS(CTOD('  /  /  '))", 1, C, "        "},
    ValueCase{"DTOS(CTOD('1/2/3/4'))", 1, C, "        "},
    ValueCase{"DTOS(CTOD('123/01/90'))", 1, C, "        "},
    ValueCase{"DTOS(CTOD('01/02/190'))", 1, C, "        "},
    ValueCase{"DTOS(CTOD('1950-01-01'))", 1, C, "19500101"},
    ValueCase{"DTOS(CTOD('04/17/1923'))", 1, C, "19230417"},
    ValueCase{"DTOS(CTOD('2024-02-30'))", 1, C, "        "},
    ValueCase{"VAL('12')", 1, N, "12"},
    ValueCase{"VAL(CODE)", 4, N, "12"},
    ValueCase{"VAL(STR(12))", 1, N, "12"},
    ValueCase{"VAL(' -3.5kg')", 1, N, "-3.5"},
    ValueCase{"VAL('1.5E3X')", 1, N, "1500"},
    ValueCase{"VAL('abc')", 1, N, "0"},
    ValueCase{"LEN('ABC')", 1, N, "3"},
    ValueCase{"LEN(NAME)", 1, N, "10"},
    ValueCase{"LEN(TRIM(NAME))", 1, N, "5"},
    ValueCase{"LEN(SPACE(-1))", 1, N, "255"},
    ValueCase{"LEN(REPLICATE('abc', 100))", 1, N, "252"},
    ValueCase{"AT('A', NAME)", 2, N, "2"},
    ValueCase{"AT('T', 'CAT')", 1, N, "3"},
    ValueCase{"AT('X', 'CAT')", 1, N, "0"},
    ValueCase{"AT('', 'CAT')", 1, N, "0"},
    ValueCase{"ASC('A')", 1, N, "65"},
    ValueCase{"ASC('')", 1, N, "0"},
    ValueCase{"ISALPHA('a1') .AND. .NOT. ISALPHA('1a')", 1, L, ".T."},
    ValueCase{"ISLOWER('a') .AND. .NOT. ISUPPER('a')", 1, L, ".T."},
    ValueCase{"ISUPPER('') .OR. ISLOWER('') .OR. ISALPHA('')", 1, L, ".F."},
    ValueCase{"ROUND(1.234, 2)", 1, N, "1.23"},
    ValueCase{"ROUND(1.235, 2)", 1, N, "1.24"},
    ValueCase{"ROUND(1250, -2)", 1, N, "1300"},
    ValueCase{"ROUND(2.3, 0)", 1, N, "2"},
    ValueCase{"ROUND(2.5, 0)", 1, N, "3"},
    ValueCase{"ROUND(-2.5, 0)", 1, N, "-3"},
    ValueCase{"ROUND(12.341, 1)", 1, N, "12.3"},
    ValueCase{"ROUND(1.15, 1)", 1, N, "1.2"},
    ValueCase{"ROUND(-1.15, 1)", 1, N, "-1.2"},
    ValueCase{"ROUND(1234, -1)", 1, N, "1230"},
    ValueCase{"ROUND(1.5, 400)", 1, N, "1.5"},
    ValueCase{"MOD(7, 3)", 1, N, "1"},
    ValueCase{"MOD(-7, 3)", 1, N, "2"},
    ValueCase{"MOD(7, -3)", 1, N, "-2"},
    ValueCase{"MOD(7, 0)", 1, N, "0"},
    ValueCase{"MOD(-6, 3)", 1, N, "0"},
    ValueCase{"MOD(6, -3)", 1, N, "0"},
    ValueCase{"MAX(2, 3) + MIN(2, 3)", 1, N, "5"},
    ValueCase{"INT(-2.7)", 1, N, "-2"},
    ValueCase{"ABS(-2)", 1, N, "2"},
    ValueCase{"SQRT(16)", 1, N, "4"},
    ValueCase{"SQRT(-1)", 1, N, "0"},
    ValueCase{"LOG(0) + LOG(-1)", 1, N, "0"},
    ValueCase{"INT(LOG(EXP(2)) + 0.5)", 1, N, "2"},
    ValueCase{"EXP(1000)", 1, N, "0"},
    ValueCase{"1E300 * 1E300", 1, N, "0"},
    ValueCase{"IIF(QTY > 5, 'big', 'small')", 1, C, "big", "big  "},
    ValueCase{"IIF(QTY > 5, 'big', 'small')", 2, C, "small"},
    ValueCase{"IIF(ACTIVE, AMOUNT, 0)", 1, N, "1234.5"},
    ValueCase{"IIF(ACTIVE, AMOUNT, 0)", 2, N, "0"},
    ValueCase{"IIF(ACTIVE, QTY > 5, QTY < 0)", 2, L, ".T."},
    ValueCase{"TYPE(NAME) + TYPE(AMOUNT) + TYPE(BIRTH) + TYPE(ACTIVE)", 1, C,
              "CNNL"},
    ValueCase{"TYPE(SP1('BIRTH')) + TYPE(SP2('notes')) + TYPE(SP3('NOSUCH'))",
              1, C, "DMU"},
    ValueCase{"RECNO()", 2, N, "2"},
    ValueCase{"RECCOUNT() * 1000 + RECSIZE()", 1, N, "5074"},
    ValueCase{"FIELD(1) + FIELD(10) + FIELD(11) + '|'", 1, C, "NAMECODE|"},
    ValueCase{"MESSAGE()", 1, C, "KAV Software`s ex_KAV"},
    ValueCase{"ERROR()", 1, N, "0"},
    ValueCase{"DISKSPACE() > 0", 1, L, ".T."},
    ValueCase{"FILE(DBF()) .AND. .NOT. FILE('no/such/file.dbf')", 1, L,
              ".T."},
    // Names that compute nothing hand their argument on.
    ValueCase{"GETENV('x') + TRANSFORM(NAME)", 1, C, "xSMITH     "}));
// clang-format on

TEST_F(EvaluateTest, LastUpdateIsADateText) {
  // LUPDATE() returns a numeric result carrying the date mark. Its text is an eight-digit
  // year-month-day string and its key is the matching day number, both fixed by the table written
  // at setup.
  Evaluation r = Evaluate(table_.get(), Record(1), "LUPDATE()");
  ASSERT_EQ(r.rc, kOk);
  EXPECT_EQ(r.type, kResultNumeric);
  EXPECT_EQ(r.text, "20240315");
  EXPECT_EQ(r.key, KeyOf(2460385));  // day number of 15 March 2024
  EXPECT_TRUE(r.date);
}

TEST_F(EvaluateTest, DateMarkFollowsTheTypeNotTheValue) {
  // A number plus 99 is a number; a date plus 99 a date.
  Evaluation number = Evaluate(table_.get(), Record(1), "QTY + 99");
  EXPECT_EQ(number.type, kResultNumeric);
  EXPECT_FALSE(number.date);
  EXPECT_EQ(number.key, KeyOf(106));
  // For BIRTH + 99, the key is record 1's birth day number, 2437363, plus 99. The result stays a
  // date, so its text is empty like that of BIRTH itself.
  Evaluation date = Evaluate(table_.get(), Record(1), "BIRTH + 99");
  EXPECT_EQ(date.type, kResultDate);
  EXPECT_TRUE(date.date);
  EXPECT_EQ(date.key, KeyOf(2437363 + 99));
  EXPECT_EQ(date.text, "");
  // Record 3's blank BIRTH is still typed as a date.
  Evaluation blank = Evaluate(table_.get(), Record(3), "BIRTH");
  EXPECT_EQ(blank.type, kResultDate);
  EXPECT_EQ(blank.key, std::string(8, '\0'));
  EXPECT_EQ(Evaluate(table_.get(), Record(2), "BIRTH").key, KeyOf(2451604));
}

TEST_F(EvaluateTest, DbfNamesTheTableFile) {
  // The text must equal what FileNameOf reports for the open file. The ends_with check holds
  // wherever WriteTable put the file.
  Evaluation r = Evaluate(table_.get(), Record(1), "DBF()");
  EXPECT_EQ(r.text, FileNameOf(table_->file));
  EXPECT_TRUE(r.text.ends_with("eval.dbf"));
}

// An expression, its record, the expected text, and the number whose KeyOf encoding the key must
// equal.
struct KeyCase {
  const char* text;
  int record;
  const char* result;
  double value;
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c) {
  return os << c.text;
}

class NumericKeyTest : public EvaluateTest,
                       public ::testing::WithParamInterface<KeyCase> {};

// The numeric key is made from the full 15-decimal text of the number.
TEST_P(NumericKeyTest, KeyBytesAreTheNumber) {
  // Each case checks the numeric type and text before comparing the eight key bytes.
  const KeyCase& c = GetParam();
  Evaluation r = Evaluate(table_.get(), Record(c.record), c.text);
  ASSERT_EQ(r.rc, kOk);
  EXPECT_EQ(r.type, kResultNumeric);
  EXPECT_EQ(r.text, c.result);
  EXPECT_EQ(r.key, KeyOf(c.value)) << c.text;
}

// The text "-0" prints as "0" and keys as 0. The 17-significant-digit literal keeps all its digits
// in the text. For record 2, RATE - 0.001 is -1.500 - 0.001 = -1.501.
INSTANTIATE_TEST_SUITE_P(
    Keys, NumericKeyTest,
    ::testing::Values(KeyCase{"1", 1, "1", 1}, KeyCase{"-2", 1, "-2", -2},
                      KeyCase{"0.5", 1, "0.5", 0.5},
                      KeyCase{"0.1", 1, "0.1", 0.1}, KeyCase{"0", 1, "0", 0},
                      KeyCase{"-0", 1, "0", 0},
                      KeyCase{"AMOUNT", 4, "12.5", 12.5},
                      KeyCase{"AMOUNT", 2, "-45.1", -45.1},
                      KeyCase{"1E18", 1, "1000000000000000000", 1e18},
                      KeyCase{"AMOUNT", 5, "-103039.14", -103039.14},
                      KeyCase{"-1234.5678901234567", 1, "-1234.5678901234567",
                              -1234.5678901234567},
                      KeyCase{"RATE - 0.001", 2, "-1.501", -1.501}));

// Constants need neither a table nor a record, so null is passed for both. These fixed bytes pin
// the key layout independently of KeyOf.
TEST_F(EvaluateTest, KnownKeyBytes) {
  auto key = [](const char* text) {
    return Evaluate(nullptr, nullptr, text).key;
  };
  EXPECT_EQ(key("1"), std::string("\0\0\0\0\0\0\xF0\x3F", 8));
  EXPECT_EQ(key("-2"), std::string("\0\0\0\0\0\0\x00\xC0", 8));
  EXPECT_EQ(key("0.5"), std::string("\0\0\0\0\0\0\xE0\x3F", 8));
}

// An expression run on record 1 and the error code it must return.
struct FailCase {
  const char* text;
  ErrorCode rc;
};

std::ostream& operator<<(std::ostream& os, const FailCase& c) {
  return os << c.text;
}

class FailTest : public EvaluateTest,
                 public ::testing::WithParamInterface<FailCase> {};

// Only the code is compared; the text, type and key of a failed evaluation are not checked.
TEST_P(FailTest, FailsWithCode) {
  Evaluation r = Evaluate(table_.get(), Record(1), GetParam().text);
  EXPECT_EQ(r.rc, GetParam().rc) << GetParam().text;
}

// In each failing IIF case its two branches differ in kind. The IIF cases in the Functions table
// that succeed all have branches of matching kinds.
INSTANTIATE_TEST_SUITE_P(
    Errors, FailTest,
    ::testing::Values(
        FailCase{"NOSUCH", kErrNotFound},
        FailCase{"NAME + NOSUCH", kErrNotFound},
        // More or fewer than one value left.
        FailCase{"AMOUNT + NAME", kErrExpression},
        FailCase{"TIME()", kErrExpression},
        // Operands of the wrong kind: no value where the operator looks.
        FailCase{"UPPER(AMOUNT)", kErrExpression},
        FailCase{"ACTIVE > 1", kErrExpression},
        FailCase{"NAME * 2", kErrExpression},
        FailCase{"2 * NAME", kErrExpression},
        FailCase{"-ACTIVE", kErrExpression},
        FailCase{".NOT. NAME", kErrExpression},
        FailCase{"LUPDATE() + 1", kErrExpression},
        FailCase{"IIF(ACTIVE, NAME, QTY)", kErrExpression}));

// LastError is set to kOk first, so only this evaluation's code is observed. The failed lookup of
// NOSUCH leaves kErrNotFound, and the later lookup of NAME returns it to kOk. LastError therefore
// follows the most recent lookup rather than keeping the first error.
TEST_F(EvaluateTest, FieldLookupCodeIsLeftInLastError) {
  g_error.LastError = kOk;
  Evaluation r = Evaluate(table_.get(), Record(1), "NOSUCH");
  EXPECT_EQ(r.rc, kErrNotFound);
  EXPECT_EQ(g_error.LastError, kErrNotFound);
  Evaluate(table_.get(), Record(1), "NAME");
  EXPECT_EQ(g_error.LastError, kOk);
}

TEST_F(EvaluateTest, NoTableOrRecord) {
  // Fields need both; functions of the table give their empty values.
  EXPECT_EQ(Evaluate(nullptr, Record(1), "NAME").rc, kErrDbfNotOpen);
  // A table without a record fails the same way as a record without a table.
  EXPECT_EQ(Evaluate(table_.get(), nullptr, "NAME").rc, kErrDbfNotOpen);
  // Without a table, the table functions still evaluate. Their concatenation must come to exactly
  // the nine characters checked below, with STR of their zero sum at width 1 giving a single
  // digit.
  Evaluation r = Evaluate(nullptr, nullptr,
                          "LUPDATE() + STR(RECNO() + RECCOUNT() + RECSIZE(), 1)"
                          " + DBF() + FIELD(1)");
  EXPECT_EQ(r.rc, kOk);
  EXPECT_EQ(r.text, "190000000");
  EXPECT_EQ(g_error.LastError, kErrDbfNotOpen);  // from FIELD
  // Without a record, DELETED() is false rather than an error.
  EXPECT_EQ(Evaluate(nullptr, nullptr, "DELETED()").text, ".F.");
}

// A 200 + 200 + 10 character result exceeds kMaxText. Both text and key are cut to kMaxText.
TEST_F(EvaluateTest, WidthsBeyondTheLongestTextGiveKeysOf255) {
  Evaluation r =
      Evaluate(table_.get(), Record(1), "SPACE(200) + SPACE(200) + NAME");
  ASSERT_EQ(r.rc, kOk);
  EXPECT_EQ(r.text.size(), kMaxText);
  EXPECT_EQ(r.key.size(), kMaxText);
  // The width of 1E9 asked of SUBSTR is capped as well. The key is "A" blank-filled to kMaxText.
  r = Evaluate(table_.get(), Record(1), "SUBSTR('A', 1, 1E9)");
  ASSERT_EQ(r.rc, kOk);
  EXPECT_EQ(r.key, "A" + std::string(kMaxText - 1, ' '));
}

// One compiled code is run against two tables of different layouts. The run order a, b, a shows
// that a lookup made for b leaves nothing that changes the next result for a.
TEST(EvaluateTablesTest, OneCodeOverTablesOfOtherLayouts) {
  // The field found for a name in one table is not used for another.
  testdata::TableSpec wide;
  // In wide, NAME follows a five-byte field and AMOUNT is numeric. In narrow, NAME comes second
  // and AMOUNT is a three-byte text.
  wide.fields = {{"X", 'C', 5}, {"NAME", 'C', 10}, {"AMOUNT", 'N', 6, 1}};
  wide.records = {{{"xxxxx", "WIDE", "2.5"}}};
  testdata::TableSpec narrow;
  narrow.fields = {{"AMOUNT", 'C', 3}, {"NAME", 'C', 4}};
  narrow.records = {{{"abc", "NARR"}}};
  std::unique_ptr<DBFTable> a;
  std::unique_ptr<DBFTable> b;
  ASSERT_EQ(DbfOpen(test::WriteTable("wide.dbf", wide), &a), kOk);
  ASSERT_EQ(DbfOpen(test::WriteTable("narrow.dbf", narrow), &b), kOk);
  const std::uint8_t* ra = nullptr;
  const std::uint8_t* rb = nullptr;
  ASSERT_EQ(DbfReadRecord(*a, 1, &ra), kOk);
  ASSERT_EQ(DbfReadRecord(*b, 1, &rb), kOk);
  // The code is compiled once, with no table, and evaluated against each table in turn.
  auto code = test::MustCompile("NAME + TYPE(AMOUNT)");
  std::uint8_t key[kMaxText];
  std::string text;
  std::uint16_t key_length = 0;
  std::uint16_t type = 0;
  // Runs the code into the shared buffers: a kMaxText-byte key buffer, the text, key length and
  // type. It expects kOk and returns the text.
  auto run = [&](const DBFTable* t, const std::uint8_t* r) {
    EXPECT_EQ(ex_evaluate(t, r, key, &text, &key_length, &type, code.get(),
                          kExprSize),
              kOk);
    return text;
  };
  // TYPE(AMOUNT) is "N" in wide and "C" in narrow. NAME is "WIDE" padded to its width of 10 but
  // "NARR" at its width of 4.
  EXPECT_EQ(run(a.get(), ra), "WIDE      N");
  EXPECT_EQ(run(b.get(), rb), "NARRC");
  EXPECT_EQ(run(a.get(), ra), "WIDE      N");
  // A field numeric in one table and a text in the other.
  code = test::MustCompile("'<' + AMOUNT");
  // Adding a numeric AMOUNT to text is rejected in wide, while the same code concatenates in
  // narrow, giving "<abc".
  EXPECT_EQ(ex_evaluate(a.get(), ra, key, &text, &key_length, &type, code.get(),
                        kExprSize),
            kErrExpression);
  EXPECT_EQ(run(b.get(), rb), "<abc");
  (void)DbfClose(&a);
  (void)DbfClose(&b);
}

TEST_F(EvaluateTest, FieldTypesAreRecordedInTheCode) {
  // Once evaluated, the code's elements carry the types of the fields they name.
  auto code = test::MustCompile("AMOUNT + QTY > 0 .AND. BIRTH > 0");
  std::uint8_t key[kMaxText];
  std::string text;
  std::uint16_t key_length = 0;
  std::uint16_t type = 0;
  ASSERT_EQ(ex_evaluate(table_.get(), Record(1), key, &text, &key_length, &type,
                        code.get(), kExprSize),
            kOk);
  // AMOUNT and QTY are both numeric, so elements 0 and 1 hold NUMB. Index 5 is where BIRTH sits,
  // and it holds DATE.
  EXPECT_EQ(code->elements[0].type, NUMB);
  EXPECT_EQ(code->elements[1].type, NUMB);
  EXPECT_EQ(code->elements[5].type, DATE);
  // After the run, g_expr's last type is that of BIRTH, a date, the last field this expression
  // names.
  EXPECT_EQ(g_expr.LastKind, 5);
  EXPECT_EQ(g_expr.LastType, DATE);
}

}  // namespace
}  // namespace virno
