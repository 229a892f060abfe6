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
        CompileCase{"DELETED()", "DELETED/0"},
        CompileCase{"UPPE(X)", "X UPPER/0"},
        CompileCase{"UPPER(A, B)", "A,B UPPER/0"},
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
        // Twenty elements fit a size of 15 only when there are 15.
        CompileCase{"A+B+C+D+E+F+G+H", "A B + C + D + E + F + G + H +"}));

struct ErrorCase {
  const char* text;
  bool unbalanced;  // reported in the message argument
  const char* parse_message;
  int error_pos;  // 1-based in the normalised text
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& c) {
  return os << c.text;
}

class SyntaxErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SyntaxErrorTest, FailsVisiblyAndLeavesNoCode) {
  const ErrorCase& c = GetParam();
  std::unique_ptr<ExprCode> code;
  ASSERT_EQ(ex_GetStack(&code, kExprSize), kOk);
  std::string message;
  EXPECT_EQ(ex_Parse(c.text, &message, code.get(), kExprSize), kErrExpression);
  EXPECT_EQ(message,
            c.unbalanced ? "Unbalanced number of open/closed parentheses" : "");
  EXPECT_EQ(g_expr.ParseMessage, c.parse_message);
  EXPECT_EQ(g_expr.ParseErrorPos, c.error_pos);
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

INSTANTIATE_TEST_SUITE_P(
    Parser, SyntaxErrorTest,
    ::testing::Values(
        ErrorCase{"(A", true, "Unbalanced number of open/closed parentheses",
                  2},
        ErrorCase{"A)", true, "Unbalanced number of open/closed parentheses",
                  2},
        ErrorCase{")A(", true, "Unbalanced number of open/closed parentheses",
                  1},
        // Parentheses inside constants count as well.
        ErrorCase{"NAME = '('", true,
                  "Unbalanced number of open/closed parentheses", 8},
        ErrorCase{"UPP(X)", false, "Wrong Function name : UPP", 1},
        ErrorCase{"UPPERCASE(X)", false, "Wrong Function name : UPPERCASE", 1},
        ErrorCase{"A + F(A)G(B)", false, "Wrong Function name : F", 3},
        // There are no logical constants: .F. is a bad number, not dropped.
        ErrorCase{"ACTIVE = .F.", false, ".F.", 9},
        ErrorCase{"12A", false, "12A", 3},
        ErrorCase{"1E400", false, "1E400", 1},
        ErrorCase{"A==B", false, "==", 3}, ErrorCase{"*A", false, "**", 1},
        ErrorCase{"", false, "Missing operand", 1},
        ErrorCase{"   ", false, "Missing operand", 1},
        ErrorCase{"()", false, "Missing operand", 1},
        ErrorCase{"SUBSTR(A,,2)", false, "Missing operand", 10},
        ErrorCase{"NAME = 'O'Brien'", false, "'O'BRIEN'", 9},
        ErrorCase{"A .NOT. B", false, "A!", 2},
        ErrorCase{"STR(A,5,2,1)", false, "Too many arguments : STR", 10},
        ErrorCase{"A+B+C+D+E+F+G+H+I", false, "Expression too long", 17}));

TEST(ParserTest, EmptyArgumentListsCompileToNothing) {
  // Group-1 and group-3 functions with empty parentheses compile; group 0
  // ignores whatever stands between them.
  auto code = test::MustCompile("DELETED() .OR. TRIM() = ''");
  EXPECT_EQ(Listing(*code), "DELETED/0 TRIM/0 '' = or");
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

TEST(ParserTest, CodeOfSizeTwentyIsAcceptedAndEnded) {
  std::unique_ptr<ExprCode> code;
  ASSERT_EQ(ex_GetStack(&code, MaxDB3Stack), kOk);
  std::string message;
  // 10 numbers and 9 additions plus one negation: exactly 20 elements.
  ASSERT_EQ(
      ex_Parse("-(1+2+3+4+5+6+7+8+9+10)", &message, code.get(), MaxDB3Stack),
      kOk);
  EXPECT_EQ(g_expr.ExprCount, 20);
  EXPECT_EQ(code->elements[20].kind, kFreeElement);
  EXPECT_NE(
      ex_Parse("-(1+2+3+4+5+6+7+8+9+10+11)", &message, code.get(), MaxDB3Stack),
      kOk);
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
  std::string text = "'" + std::string(300, 'a') + "'";
  auto code = test::MustCompile(text);
  EXPECT_EQ(ExprConstant(*code, code->elements[0]).size(), kMaxText - 1);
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

TEST(ParserDeathTest, SizeAboveTwentyEndsTheProgramWithTheFatalLine) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EQ(CapturedFatalLine([] {
              std::unique_ptr<ExprCode> code;
              (void)ex_GetStack(&code, 21);
            }),
            "Fatal Error: MaxExprStack exceeds MaxDB3Stack in ex_GetStack. "
            "See KAVVAR to fix.\n");
  EXPECT_EQ(CapturedFatalLine([] {
              ExprCode code;
              std::string message;
              (void)ex_Parse("A", &message, &code, 21);
            }),
            "Fatal Error: MaxExprStack exceeds MaxDB3Stack in ex_Parse. "
            "See KAVVAR to fix.\n");
}

}  // namespace
}  // namespace virno
