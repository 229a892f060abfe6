// check_test.cpp - ex_Compile against a table: the faults it names in words
// and where (unknown fields, operands of the wrong kind), the kinds it gives,
// and, over many random expressions, that what it accepts evaluates to the
// kind it said and that what is built of the right kinds is accepted.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "expr/expr.h"
#include "expr/expr_test_support.h"

namespace virno {
namespace {

//   1  SMITH, BOSTON, 1234.50, 7, 4 March 1961, active
//   2  CAT, Paris, -45.10, -3, 29 February 2000, not active
//   3  deleted, every field blank
class CheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ExprReset();
    testdata::TableSpec spec;
    spec.fields = {{"NAME", 'C', 10},      {"CITY", 'C', 10},
                   {"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 5},
                   {"BIRTH", 'D', 8},      {"ACTIVE", 'L', 1},
                   {"NOTES", 'M', 10},     {"SCORE", 'F', 6, 2}};
    spec.records = {
        {{"SMITH", "BOSTON", "1234.50", "7", "19610304", "T", "12", "1.5"}},
        {{"CAT", "Paris", "-45.10", "-3", "20000229", "F", "", ""}},
        {{"", "", "", "", "", "", "", ""}, true}};
    ASSERT_EQ(DbfOpen(test::WriteTable("check.dbf", spec), &table_), kOk);
  }
  static void TearDownTestSuite() { (void)DbfClose(&table_); }

  static ExprCheck Check(std::string_view text) {
    std::unique_ptr<ExprCode> code;
    EXPECT_EQ(ex_GetStack(&code, kExprSize), kOk);
    ExprCheck check;
    ErrorCode rc =
        ex_Compile(text, table_.get(), code.get(), kExprSize, &check);
    EXPECT_EQ(rc, check.code);
    return check;
  }

  static std::unique_ptr<DBFTable> table_;
};

std::unique_ptr<DBFTable> CheckTest::table_;

struct FaultCase {
  const char* text;
  const char* message;
  std::size_t position;  // 0-based in the text as typed
};

std::ostream& operator<<(std::ostream& os, const FaultCase& c) {
  return os << c.text;
}

class FaultTest : public CheckTest,
                  public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, SaysWhatIsWrongAndWhere) {
  const FaultCase& c = GetParam();
  ExprCheck check = Check(c.text);
  EXPECT_EQ(check.message, c.message);
  EXPECT_EQ(check.position, c.position);
  bool unknown_field = std::string_view(c.message).starts_with("unknown field");
  EXPECT_EQ(check.code, unknown_field ? kErrNotFound : kErrExpression);
  EXPECT_EQ(g_expr.ParseMessage, c.message);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::Values(
    FaultCase{"CITX = 'BOSTON'", "unknown field CITX", 0},
    FaultCase{"NAME + nosuch", "unknown field NOSUCH", 7},
    FaultCase{"UPPER(last name) = 'X'", "unknown field LASTNAME", 6},
    FaultCase{"CITY > 5", "type mismatch: CITY > 5", 7},
    FaultCase{"AMOUNT + NAME", "type mismatch: AMOUNT + NAME", 9},
    FaultCase{"BIRTH > 'x'", "type mismatch: BIRTH > 'x'", 8},
    FaultCase{"QTY > 1 .AND. NAME + 'a' = 5", "type mismatch: NAME + 'a' = 5",
              27},
    FaultCase{"ACTIVE > 1", "type mismatch: ACTIVE > 1", 9},
    FaultCase{"ACTIVE = ACTIVE", "= cannot compare logical values", 7},
    FaultCase{"(QTY > 1) = (QTY < 1)", "= cannot compare logical values", 10},
    FaultCase{"CITY = 'X' .AND. AMOUNT",
              ".AND. needs a logical value on its right", 17},
    FaultCase{"AMOUNT .and. ACTIVE", ".AND. needs a logical value on its left",
              0},
    FaultCase{"ACTIVE .OR. QTY", ".OR. needs a logical value on its right", 12},
    FaultCase{"ACTIVE ^ QTY", "^ needs a logical value on its right", 9},
    FaultCase{".NOT. NAME", ".NOT. needs a logical value", 6},
    FaultCase{"!AMOUNT", "! needs a logical value", 1},
    FaultCase{"NAME * 2", "* needs a number on its left", 0},
    FaultCase{"2 / NAME", "/ needs a number on its right", 4},
    FaultCase{"ACTIVE + 1", "+ needs a number, a date or a text on its left",
              0},
    FaultCase{"-ACTIVE", "- needs a number, a date or a text", 1},
    FaultCase{"5 $ NAME", "$ needs a text on its left", 0},
    FaultCase{"'BOS' $ AMOUNT", "$ needs a text on its right", 8},
    FaultCase{"UPPER(AMOUNT)", "UPPER needs a text", 6},
    FaultCase{"DTOC(NAME)", "DTOC needs a date", 5},
    FaultCase{"SUBSTR(NAME, 'x')", "SUBSTR needs a number as argument 2", 13},
    FaultCase{"IIF(QTY, 1, 2)", "IIF needs a logical value as argument 1", 4},
    FaultCase{"IIF(ACTIVE, NAME, QTY)", "type mismatch: IIF(ACTIVE, NAME, QTY)",
              18},
    // Faults of the text come before faults of the table.
    FaultCase{"NOSUCH = 'x", "missing closing quote", 9}));
// clang-format on

struct KindCase {
  const char* text;
  ExprKind kind;
};

std::ostream& operator<<(std::ostream& os, const KindCase& c) {
  return os << c.text;
}

class KindTest : public CheckTest,
                 public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindTest, GivesTheKindOfTheResult) {
  ExprCheck check = Check(GetParam().text);
  EXPECT_EQ(check.code, kOk) << check.message;
  EXPECT_EQ(check.message, "");
  EXPECT_EQ(check.kind, GetParam().kind);
}

constexpr ExprKind kN = ExprKind::kNumber;
constexpr ExprKind kD = ExprKind::kDate;
constexpr ExprKind kC = ExprKind::kText;
constexpr ExprKind kL = ExprKind::kLogical;
constexpr ExprKind kA = ExprKind::kAny;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Kinds, KindTest, ::testing::Values(
    KindCase{"NAME", kC}, KindCase{"NOTES", kC}, KindCase{"AMOUNT", kN},
    KindCase{"BIRTH", kD}, KindCase{"ACTIVE", kL},
    KindCase{"BIRTH + 30", kD}, KindCase{"30 + BIRTH", kD},
    KindCase{"BIRTH - BIRTH", kN}, KindCase{"BIRTH > 0", kL},
    KindCase{"-NAME", kC}, KindCase{"+ACTIVE", kL},
    KindCase{"'BOS' $ CITY", kL},
    KindCase{"CITY = 'BOSTON' .AND. AMOUNT > 500", kL},
    KindCase{"IIF(ACTIVE, 1, BIRTH)", kN},
    KindCase{"IIF(ACTIVE, NAME, CITY) = 'X'", kL},
    KindCase{"IIF(ACTIVE, ACTIVE, .NOT. ACTIVE)", kL},
    KindCase{"DTOS(CTOD('1990-01-01'))", kC},
    KindCase{"ISUPPER(NAME) .AND. .NOT. DELETED()", kL},
    KindCase{"TYPE(ACTIVE)", kC},
    // An F field reads as a number, as N does.
    KindCase{"SCORE", kN}, KindCase{"SCORE + 1", kN},
    // Nothing is known of what these give until they are evaluated.
    KindCase{"GETENV('x') + NAME", kA}, KindCase{"SP1('BIRTH')", kA},
    KindCase{"LUPDATE()", kA}, KindCase{"LUPDATE() + 'x'", kA},
    KindCase{"SP1(1) = 'x'", kL}));
// clang-format on

TEST_F(CheckTest, WithoutATableFieldsAreAnything) {
  std::unique_ptr<ExprCode> code;
  ASSERT_EQ(ex_GetStack(&code, kExprSize), kOk);
  ExprCheck check;
  EXPECT_EQ(ex_Compile("NOSUCH > 5 .AND. NOSUCH", nullptr, code.get(),
                       kExprSize, &check),
            kOk);
  EXPECT_EQ(check.kind, ExprKind::kLogical);
  // Constants still have their kinds.
  EXPECT_EQ(ex_Compile("'a' > 5", nullptr, code.get(), kExprSize, &check),
            kErrExpression);
  EXPECT_EQ(check.message, "type mismatch: 'a' > 5");
}

// ---------------------------------------------------------------------------
// Random expressions. Whatever the compile accepts against the table
// evaluates, on every record, to a value of the kind it said; and whatever is
// built of operands of the kinds each operator and function takes compiles.
// (Evaluation also gets through some nonsense the compile refuses, such as
// LEFT(AMOUNT, NAME), whose arguments land on their stacks either way.)

unsigned Pick(std::mt19937& rng, unsigned n) {
  return static_cast<unsigned>(rng() % n);
}

// Replaces each "#" of form with an expression from next().
template <typename Next>
std::string Fill(const char* form, Next next) {
  std::string out;
  for (const char* p = form; *p != '\0'; ++p) {
    out += *p == '#' ? next() : std::string(1, *p);
  }
  return out;
}

// Any kinds, mostly mixed; every operation in parentheses so that
// precedence plays no part.
std::string AnyExpression(std::mt19937& rng, int depth) {
  static const char* const kLeaves[] = {
      "NAME",     "CITY",  "AMOUNT", "QTY",        "BIRTH",
      "ACTIVE",   "NOTES", "'BOS'",  "'7'",        "5",
      "0.5",      "-2",    "''",     "'03/04/61'", "CTOD('2000-02-29')",
      "(QTY > 0)"};
  static const char* const kForms[] = {
      "(# + #)",       "(# - #)",         "(# * #)",    "(# / #)",
      "(# = #)",       "(# < #)",         "(# >= #)",   "(# <> #)",
      "(# $ #)",       "(# .AND. #)",     "(# .OR. #)", "(.NOT. (#))",
      "(-(#))",        "UPPER(#)",        "TRIM(#)",    "LEN(#)",
      "VAL(#)",        "CTOD(#)",         "DTOC(#)",    "DAY(#)",
      "CMONTH(#)",     "STR(#)",          "STR(#,#,#)", "SUBSTR(#, #)",
      "SUBSTR(#,#,#)", "LEFT(#, #)",      "AT(#, #)",   "MAX(#, #)",
      "ROUND(#, #)",   "IIF(#,#,#)",      "ISUPPER(#)", "TYPE(#)",
      "CHR(#)",        "REPLICATE(#, #)", "ABS(#)",     "DELETED()"};
  if (depth == 0 || Pick(rng, 4) == 0) {
    return kLeaves[Pick(rng, std::size(kLeaves))];
  }
  return Fill(kForms[Pick(rng, std::size(kForms))],
              [&] { return AnyExpression(rng, depth - 1); });
}

// An expression of the kind asked for (N, D, C or L), built of operands of
// the kinds each operator and function takes.
std::string KindExpression(std::mt19937& rng, char kind, int depth) {
  struct Form {
    const char* text;
    const char* args;  // the kind of each "#" in order
  };
  static const Form kNumbers[] = {
      {"AMOUNT", ""},        {"QTY", ""},
      {"-2.5", ""},          {"(# + #)", "NN"},
      {"(# - #)", "NN"},     {"(# * #)", "NN"},
      {"(# / #)", "NN"},     {"(-(#))", "N"},
      {"(# - #)", "DD"},     {"LEN(#)", "C"},
      {"VAL(#)", "C"},       {"DAY(#)", "D"},
      {"YEAR(#)", "D"},      {"AT(#, #)", "CC"},
      {"MAX(#, #)", "NN"},   {"MOD(#, #)", "NN"},
      {"ROUND(#, #)", "NN"}, {"ASC(#)", "C"},
      {"ABS(#)", "N"},       {"IIF(#, #, #)", "LNN"},
      {"RECNO()", ""}};
  static const Form kDates[] = {
      {"BIRTH", ""},          {"CTOD('2000-02-29')", ""}, {"CTOD(#)", "C"},
      {"(# + #)", "DN"},      {"(# + #)", "ND"},          {"(# - #)", "DN"},
      {"IIF(#, #, #)", "LDD"}};
  static const Form kTexts[] = {{"NAME", ""},
                                {"CITY", ""},
                                {"NOTES", ""},
                                {"'BOS'", ""},
                                {"''", ""},
                                {"(# + #)", "CC"},
                                {"(# - #)", "CC"},
                                {"(-(#))", "C"},
                                {"UPPER(#)", "C"},
                                {"TRIM(#)", "C"},
                                {"SUBSTR(#, #)", "CN"},
                                {"SUBSTR(#, #, #)", "CNN"},
                                {"LEFT(#, #)", "CN"},
                                {"STR(#)", "N"},
                                {"STR(#, #, #)", "NNN"},
                                {"DTOC(#)", "D"},
                                {"DTOS(#)", "D"},
                                {"CMONTH(#)", "D"},
                                {"CHR(#)", "N"},
                                {"REPLICATE(#, #)", "CN"},
                                {"IIF(#, #, #)", "LCC"},
                                {"TYPE(#)", "N"},
                                {"TYPE(#)", "L"}};
  static const Form kLogicals[] = {
      {"ACTIVE", ""},         {"(QTY > 0)", ""},    {"(# = #)", "NN"},
      {"(# < #)", "NN"},      {"(# >= #)", "DN"},   {"(# <> #)", "CC"},
      {"(# <= #)", "CC"},     {"(# = #)", "CC"},    {"(# $ #)", "CC"},
      {"(# .AND. #)", "LL"},  {"(# .OR. #)", "LL"}, {"(.NOT. (#))", "L"},
      {"ISUPPER(#)", "C"},    {"ISALPHA(#)", "C"},  {"DELETED()", ""},
      {"IIF(#, #, #)", "LLL"}};
  std::span<const Form> forms;
  switch (kind) {
    case 'N':
      forms = kNumbers;
      break;
    case 'D':
      forms = kDates;
      break;
    case 'C':
      forms = kTexts;
      break;
    default:
      forms = kLogicals;
      break;
  }
  // At depth 0 only the forms without operands (the first ones).
  std::size_t leaves = 0;
  while (leaves < forms.size() && *forms[leaves].args == '\0') {
    ++leaves;
  }
  const Form& f = forms[Pick(
      rng, static_cast<unsigned>(depth == 0 ? leaves : forms.size()))];
  const char* arg = f.args;
  return Fill(f.text, [&] { return KindExpression(rng, *arg++, depth - 1); });
}

class Evaluator {
 public:
  explicit Evaluator(DBFTable* table) : table_(table) {
    EXPECT_EQ(ex_GetStack(&code_, kExprSize), kOk);
  }
  ExprCheck Compile(const std::string& expression) {
    ExprCheck check;
    (void)ex_Compile(expression, table_, code_.get(), kExprSize, &check);
    return check;
  }
  // Evaluates the last code compiled on record n; false when it fails.
  bool Evaluate(std::int32_t n, std::uint16_t* type) {
    const std::uint8_t* record = nullptr;
    EXPECT_EQ(DbfReadRecord(*table_, n, &record), kOk);
    return ex_evaluate(table_, record, key_, &text_, &key_length_, type,
                       code_.get(), kExprSize) == kOk;
  }

 private:
  DBFTable* table_;
  std::unique_ptr<ExprCode> code_;
  std::uint8_t key_[kMaxText];
  std::string text_;
  std::uint16_t key_length_ = 0;
};

// Whether a result type suits a kind.
bool Suits(ExprKind kind, std::uint16_t type) {
  switch (kind) {
    case ExprKind::kNumber:
    case ExprKind::kDate:
      return type == kResultNumeric || type == kResultDate;
    case ExprKind::kText:
      return type == kResultCharacter;
    case ExprKind::kLogical:
      return type == kResultLogical;
    default:
      return false;
  }
}

TEST_F(CheckTest, WhatCompilesEvaluatesToItsKind) {
  std::mt19937 rng(17);
  Evaluator run(table_.get());
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string expression = AnyExpression(rng, 3);
    ExprCheck check = run.Compile(expression);
    if (check.code != kOk) {
      continue;
    }
    ++accepted;
    for (std::int32_t n = 1; n <= 3; ++n) {
      std::uint16_t type = 0;
      ASSERT_TRUE(run.Evaluate(n, &type)) << expression << " on " << n;
      ASSERT_TRUE(Suits(check.kind, type)) << expression << " gives " << type;
    }
  }
  // Enough of the random expressions compile for this to say something.
  EXPECT_GT(accepted, 2000);
}

TEST_F(CheckTest, OperandsOfTheRightKindsCompile) {
  std::mt19937 rng(29);
  Evaluator run(table_.get());
  for (int i = 0; i < 20000; ++i) {
    char kind = "NDCL"[i % 4];
    std::string expression = KindExpression(rng, kind, 4);
    if (expression.size() > kMaxText) {
      continue;  // cut, it would not be the expression built
    }
    ExprCheck check = run.Compile(expression);
    ASSERT_EQ(check.code, kOk) << expression << ": " << check.message;
    ExprKind want = kind == 'N'   ? ExprKind::kNumber
                    : kind == 'D' ? ExprKind::kDate
                    : kind == 'C' ? ExprKind::kText
                                  : ExprKind::kLogical;
    ASSERT_EQ(check.kind, want) << expression;
    for (std::int32_t n = 1; n <= 3; ++n) {
      std::uint16_t type = 0;
      ASSERT_TRUE(run.Evaluate(n, &type)) << expression << " on " << n;
      ASSERT_TRUE(Suits(check.kind, type)) << expression << " gives " << type;
    }
  }
}

}  // namespace
}  // namespace virno
