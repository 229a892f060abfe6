// ExprGivesUpperCase tells the expressions whose text holds no lower-case
// letter (the keys a typed seek is upper-cased for).
#include <gtest/gtest.h>

#include <string>

#include "expr/expr.h"
#include "expr_test_support.h"

namespace virno {
namespace {

TEST(LetterCase, ExpressionsThatGiveUpperCaseOnly) {
  struct Case {
    const char* expression;
    bool upper;
  };
  const Case cases[] = {
      {"UPPER(NAME)", true},
      {"upper(name)", true},
      {" UPPER ( NAME ) ", true},
      {"UPPE(NAME)", true},  // a name of four letters or more abbreviates
      {"UPPER(LAST)+UPPER(FIRST)", true},
      {"UPPER(LAST) + UPPER(SUBSTR(FIRST, 1, 1))", true},
      {"UPPER(\"a)b\" + NAME)", true},  // a parenthesis in a constant
      {"UPP(NAME)", false},             // too short to abbreviate
      {"NAME", false},
      {"LOWER(NAME)", false},
      {"UPPER(LAST)+FIRST", false},
      {"UPPER(NAME)+'x'", false},
      {"UPPER(NAME)-1", false},
      {"UPPER(A)(B)", false},
      {"UPPER(NAME", false},
      {"UPPER(NAME))", false},
      {"UPPER(')", false},
      {"UPPER(NAME)+", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExprGivesUpperCase(c.expression), c.upper) << c.expression;
  }
}

}  // namespace
}  // namespace virno
