// parser_test.cpp - what ex_Parse compiles: the elements in order for
// precedence, signs, abbreviations, argument groups and constants, and the
// syntax errors callers must see.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "expr/expr.h"
#include "expr/expr_test_support.h"

namespace virno {
namespace {

using test::Listing;

struct CompileCase {
  const char* text;
  const char* listing;
};

std::ostream& operator<<(std::ostream& os, const CompileCase& c) {
  return os << c.text;
}

class CompileTest : public ::testing::TestWithParam<CompileCase> {};

TEST_P(CompileTest, CompilesToElements) {
  const CompileCase& c = GetParam();
  std::unique_ptr<ExprCode> code;
  ASSERT_EQ(ex_GetStack(&code, kExprSize), kOk);
  std::string message = "stale";
  ASSERT_EQ(ex_Parse(c.text, &message, code.get(), kExprSize), kOk)
      << g_expr.ParseMessage << " at " << g_expr.ParseErrorPos;
  EXPECT_EQ(message, "");
  EXPECT_EQ(g_expr.ParseErrorPos, 0);
  EXPECT_EQ(Listing(*code), c.listing);
}

INSTANTIATE_TEST_SUITE_P(
    Parser, CompileTest,
    ::testing::Values(
        // Blanks go and letters are upper-cased outside constants only.
        CompileCase{"last name", "LASTNAME"},
        CompileCase{"name = 'a B '", "NAME 'a B ' ="},
        // Precedence and left grouping.
        CompileCase{"A+B*C", "A B C * +"}, CompileCase{"A-B-C", "A B - C -"},
        CompileCase{"A/B*C", "A B / C *"}, CompileCase{"(A+B)*C", "A B + C *"},
        CompileCase{"A .OR. B .AND. C", "A B C and or"},
        CompileCase{"A .AND. B .OR. C", "A B and C or"},
        CompileCase{"a^b~c^d", "A B and C D and or"},
        CompileCase{".NOT. A = B", "A B = not"},
        CompileCase{".NOT. .NOT. A", "A not not"},
        CompileCase{"!A .AND. B", "A not B and"},
        CompileCase{"A = B .AND. C > 1", "A B = C 1 > and"},
        CompileCase{"A+B = C*2", "A B + C 2 * ="},
        // Two-character and single-character relations.
        CompileCase{"A<>B", "A B <>"}, CompileCase{"A#B", "A B <>"},
        CompileCase{"A<=B", "A B <="}, CompileCase{"A{B", "A B <="},
        CompileCase{"A>=B", "A B >="}, CompileCase{"A}B", "A B >="},
        // "$" binds as the comparisons do.
        CompileCase{"'BOS' $ CITY", "'BOS' CITY $"},
        CompileCase{"'a' + B $ C + 'd'", "'a' B + C 'd' + $"},
        CompileCase{"A $ B .AND. .NOT. C $ D", "A B $ C D $ not and"},
        CompileCase{"A $ B = C", "A B $ C ="},
        // Signs.
        CompileCase{"-5", "5 neg"}, CompileCase{"+A", "A pos"},
        CompileCase{"2*-3", "2 3 neg *"}, CompileCase{"A<-1", "A 1 neg <"},
        CompileCase{"A<=-1", "A 1 neg <="}, CompileCase{"A<>-1", "A 1 neg <>"},
        CompileCase{"-(A+B)", "A B + neg"}, CompileCase{"A-(-B)", "A B neg -"},
        // Function names, abbreviations and argument groups.
        CompileCase{"SUBS(NAME,1,3)", "NAME 1 3 SUBSTR/3"},
        CompileCase{"substr(name, 2)", "NAME 2 SUBSTR/2"},
        CompileCase{"STR(X)", "X STR/1"},
        CompileCase{"STR(X, 5, 2)", "X 5 2 STR/3"},
        CompileCase{"RECNO()", "RECNO/1"}, CompileCase{"RECNO(5)", "RECNO/1"},
        CompileCase{"RECC()", "RECCOUNT/1"},
        CompileCase{"DELETED()", "DELETED/1"},
        CompileCase{"DELETED(X)", "DELETED/1"},
        CompileCase{"UPPE(X)", "X UPPER/0"},

        CompileCase{"IIF(A,'x,y','z')", "A 'x,y' 'z' IIF/3"},
        CompileCase{"SUBSTR(NAME, AT(',', NAME) + 1, 3)",
                    "NAME ',' NAME AT/2 1 + 3 SUBSTR/3"},
        CompileCase{"STR(MAX(A, B), 10)", "A B MAX/2 10 STR/2"},
        CompileCase{"DTOS(BIRTH) + NAME", "BIRTH DTOS/0 NAME +"},
        // Numbers.
        CompileCase{".5", "0.5"}, CompileCase{"5.", "5"},
        CompileCase{"1E3", "1000"}, CompileCase{"12.50", "12.5"},
        // A constant is closed only by the quote that opened it.
        CompileCase{"\"O'Brien\"", "'O'Brien'"},
        CompileCase{"'say \"hi\"' + NAME", "'say \"hi\"' NAME +"},
        CompileCase{"NAME = 'a .AND. b'", "NAME 'a .AND. b' ="},
        CompileCase{"''", "''"},
        // Parentheses inside constants do not count.
        CompileCase{"NAME = '(' + ')'", "NAME '(' ')' + ="},
        // A byte above 127 begins a name (a field name in the letters of
        // the table's code page), never a sign: 437's A9h and AAh too.
        CompileCase{"AMOUNT > \xA9"
                    "5",
                    "AMOUNT \xA9"
                    "5 >"},
        CompileCase{"2 * \xAA"
                    "3",
                    "2 \xAA"
                    "3 *"},
        // Five comparisons joined by .OR. (19 elements).
        CompileCase{"C='A' .OR. C='B' .OR. C='C' .OR. C='D' .OR. C='E'",
                    "C 'A' = C 'B' = or C 'C' = or C 'D' = or C 'E' = or"}));

struct ErrorCase {
  const char* text;
  const char* message;
  int position;  // 0-based in the text as given
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& c) {
  return os << c.text;
}

class SyntaxErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SyntaxErrorTest, SaysWhatAndWhereAndLeavesNoCode) {
  const ErrorCase& c = GetParam();
  std::unique_ptr<ExprCode> code;
  ASSERT_EQ(ex_GetStack(&code, kExprSize), kOk);
  std::string message;
  EXPECT_EQ(ex_Parse(c.text, &message, code.get(), kExprSize), kErrExpression);
  EXPECT_EQ(message, c.message);
  EXPECT_EQ(g_expr.ParseMessage, c.message);
  EXPECT_EQ(g_expr.ParseErrorPos, c.position + 1);
  // Nothing of the fragment before the error is left to run.
  EXPECT_EQ(Listing(*code), "");
  std::uint8_t key[kMaxText];
  std::string text;
  std::uint16_t key_length = 0;
  std::uint16_t type = 0;
  const std::uint8_t record[1] = {' '};
  EXPECT_EQ(ex_evaluate(nullptr, record, key, &text, &key_length, &type,
                        code.get(), kExprSize),
            kErrExpression);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Parser, SyntaxErrorTest,
    ::testing::Values(
        ErrorCase{"(A", "missing closing parenthesis", 0},
        ErrorCase{"((A) + B", "missing closing parenthesis", 0},
        ErrorCase{"A)", "closing parenthesis without an opening one", 1},
        ErrorCase{")A(", "closing parenthesis without an opening one", 0},
        ErrorCase{"NAME = 'abc", "missing closing quote", 7},
        ErrorCase{"NAME = 'O'Brien'", "missing closing quote", 15},
        ErrorCase{"NAME = \"x' + 'y", "missing closing quote", 7},
        ErrorCase{"UPP(X)", "unknown function UPP", 0},
        ErrorCase{"UPPERCASE(X)", "unknown function UPPERCASE", 0},
        ErrorCase{"A + F(A)G(B)", "unknown function F", 4},
        ErrorCase{"UPPER(A)LOWER(B)", "missing operator after )", 8},
        ErrorCase{"(A)B", "missing operator after )", 3},
        ErrorCase{"'abc'X", "missing operator after 'abc'", 5},
        // There are no logical constants: .F. is a bad number, not dropped.
        ErrorCase{"ACTIVE = .F.", "not a number: .F.", 10},
        ErrorCase{"12A", "not a number: 12A", 2},
        ErrorCase{"1E400", "not a number: 1E400", 0},
        ErrorCase{"A==B", "missing value after =", 2},
        ErrorCase{"A = = B", "missing value after =", 4},
        ErrorCase{"*A", "missing value before *", 0},
        ErrorCase{"A +", "missing value after +", 3},
        ErrorCase{"A .and.", "missing value after .AND.", 7},
        ErrorCase{"A .AND. .NOT.", "missing value after .NOT.", 13},
        ErrorCase{"-", "missing value after -", 1},
        ErrorCase{"", "empty expression", 0},
        ErrorCase{"   ", "empty expression", 0},
        ErrorCase{"()", "empty parentheses", 1},
        ErrorCase{"A .NOT. B", "missing operator before .NOT.", 2},
        ErrorCase{"SUBSTR(A,,2)", "argument 2 of SUBSTR is empty", 9},
        ErrorCase{"STR(A,5,2,1)", "too many arguments for STR", 9},
        ErrorCase{"UPPER(A, B)", "too many arguments for UPPER", 7},
        ErrorCase{"SUBSTR(NAME)", "SUBSTR needs 2 or 3 arguments", 11},
        ErrorCase{"STR()", "STR needs 1 to 3 arguments", 4},
        ErrorCase{"UPPER()", "UPPER needs 1 argument", 6},
        ErrorCase{"AT('a')", "AT needs 2 arguments", 6},
        // A typed character is never an internal sign marker: code page
        // 437's A9h and AAh are characters like any other (after a
        // number, not a number).
        ErrorCase{"5\xA9", "not a number: 5\xA9", 1},
        ErrorCase{"2 * 3\xAA", "not a number: 3\xAA", 5}));
// clang-format on

TEST(ParserTest, TooManyElementsForTheSizeAsked) {
  std::unique_ptr<ExprCode> code;
  ASSERT_EQ(ex_GetStack(&code, 15), kOk);
  std::string message;
  EXPECT_EQ(ex_Parse("A+B+C+D+E+F+G+H", &message, code.get(), 15), kOk);
  EXPECT_EQ(ex_Parse("A+B+C+D+E+F+G+H+I", &message, code.get(), 15),
            kErrExpression);
  EXPECT_EQ(message, "expression too long");
  EXPECT_EQ(g_expr.ParseErrorPos, 17);
}

TEST(ParserTest, EmptyArgumentListsCompileToNothing) {
  // A function of no arguments ignores whatever stands between its
  // parentheses; one whose argument may be left out takes empty ones.
  auto code = test::MustCompile("DELETED(1, 2) .OR. TIME() = ''");
  EXPECT_EQ(Listing(*code), "DELETED/1 TIME/0 '' = or");
}

TEST(ParserTest, TextConstantsKeepExactlyTheirCharacters) {
  auto code = test::MustCompile("'ab' + \"\" + 'x y '");
  ASSERT_EQ(code->elements[0].kind, kTextElement);
  EXPECT_EQ(ExprConstant(*code, code->elements[0]), "ab");
  EXPECT_EQ(ExprConstant(*code, code->elements[1]), "");
  EXPECT_EQ(ExprConstant(*code, code->elements[3]), "x y ");
  EXPECT_EQ(code->elements[0].type, STNG);
}

TEST(ParserTest, ElementTypesAndPositions) {
  // Field elements are VRBL until evaluated, + copies the type of the element
  // before it, relations are logical, functions take the table's type.
  auto code = test::MustCompile("AMOUNT * 2 + 1 > LEN(NAME)");
  const auto& e = code->elements;
  EXPECT_EQ(e[0].type, VRBL);
  EXPECT_EQ(e[0].code, 1);     // position of AMOUNT in ExprText
  EXPECT_EQ(e[2].type, NUMB);  // *
  EXPECT_EQ(e[4].type, NUMB);  // + copies the 1 before it
  EXPECT_EQ(e[6].type, NUMB);  // LEN
  EXPECT_EQ(e[7].type, LOGC);  // >
  EXPECT_EQ(e[8].kind, kFreeElement);
  auto text = test::MustCompile("NAME + FIRST");
  EXPECT_EQ(text->elements[2].type, VRBL);
}

TEST(ParserTest, AnyTextOfTheLongestLengthFitsTheStandardSize) {
  // Every element takes a character at least: 128 fields and 127 operators
  // are the most a text can hold, and the code is still ended.
  std::string sum = "A";
  while (sum.size() + 2 <= kMaxText) {
    sum += "+A";
  }
  auto code = test::MustCompile(sum);
  EXPECT_EQ(g_expr.ExprCount, 255);
  EXPECT_EQ(code->elements[255].kind, kFreeElement);
}

TEST(ParserTest, GetStackRefusesASecondArrayAndFreeStackReleases) {
  std::unique_ptr<ExprCode> code;
  ASSERT_EQ(ex_GetStack(&code, kExprSize), kOk);
  ExprCode* first = code.get();
  EXPECT_EQ(ex_GetStack(&code, kExprSize), kErrMemory);
  EXPECT_EQ(code.get(), first);
  ex_FreeStack(&code, kExprSize);
  EXPECT_EQ(code, nullptr);
  ex_FreeStack(&code, kExprSize);  // nothing to free: no effect
  EXPECT_EQ(code, nullptr);
}

TEST(ParserTest, RecompilingReplacesThePreviousCode) {
  std::unique_ptr<ExprCode> code;
  ASSERT_EQ(ex_GetStack(&code, kExprSize), kOk);
  std::string message;
  ASSERT_EQ(ex_Parse("'abc' + NAME + 'def'", &message, code.get(), kExprSize),
            kOk);
  ASSERT_EQ(ex_Parse("'x'", &message, code.get(), kExprSize), kOk);
  EXPECT_EQ(Listing(*code), "'x'");
}

TEST(ParserTest, LongTextIsCutToTheLongestText) {
  auto code = test::MustCompile("'" + std::string(253, 'a') + "'" + "+ 'b'");
  EXPECT_EQ(Listing(*code), "'" + std::string(253, 'a') + "'");
  EXPECT_EQ(g_expr.ExprText.size(), kMaxText);
  // Cut inside a constant: its closing quote is gone.
  std::string message;
  std::unique_ptr<ExprCode> cut;
  ASSERT_EQ(ex_GetStack(&cut, kExprSize), kOk);
  EXPECT_EQ(ex_Parse("'" + std::string(300, 'a') + "'", &message, cut.get(),
                     kExprSize),
            kErrExpression);
  EXPECT_EQ(message, "missing closing quote");
}

std::string CapturedFatalLine(void (*call)()) {
  std::string path = ::testing::TempDir() + "virno_expr_fatal.txt";
  EXPECT_EXIT(
      {
        if (std::freopen(path.c_str(), "w", stdout) == nullptr) {
          std::_Exit(9);
        }
        call();
      },
      ::testing::ExitedWithCode(0), "");
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  std::filesystem::remove(path);
  return s.str();
}

TEST(ParserDeathTest, SizeAboveTheLargestEndsTheProgramWithTheFatalLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EQ(CapturedFatalLine([] {
              std::unique_ptr<ExprCode> code;
              (void)ex_GetStack(&code, MaxDB3Stack + 1);
            }),
            "Fatal Error: MaxExprStack exceeds MaxDB3Stack in ex_GetStack. "
            "See KAVVAR to fix.\n");
  EXPECT_EQ(CapturedFatalLine([] {
              ExprCode code;
              std::string message;
              (void)ex_Parse("A", &message, &code, MaxDB3Stack + 1);
            }),
            "Fatal Error: MaxExprStack exceeds MaxDB3Stack in ex_Parse. "
            "See KAVVAR to fix.\n");
}

}  // namespace
}  // namespace virno
