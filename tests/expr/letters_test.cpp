// Text of the table's code page in expressions: UPPER, LOWER, ISUPPER,
// ISLOWER and ISALPHA follow the letters of the code page the table's text
// is read in (the same bytes change case differently in different pages, a
// text never changes length, and a letter whose partner the page lacks
// stays as it is); a field name of letters above ASCII is a name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "expr/expr.h"
#include "expr/expr_test_support.h"

namespace virno {
namespace {

std::string In866(const std::string& utf8) {
  std::string bytes;
  EXPECT_TRUE(EncodeTyped(CodePage{kCp866}, utf8, &bytes).ok) << utf8;
  return bytes;
}

// The value of expression on a one-record table whose NAME holds text
// (UTF-8) written in page, with the table read in page; text results
// decoded back to UTF-8, logicals as ".T." / ".F.".
std::string EvaluateIn(CodePage page, const std::string& text,
                       const std::string& expression) {
  std::string bytes;
  EXPECT_TRUE(EncodeTyped(page, text, &bytes).ok) << text;
  testdata::TableSpec spec;
  spec.fields = {{"NAME", 'C', 20}};
  spec.records = {{{bytes}}};
  std::unique_ptr<DBFTable> table;
  EXPECT_EQ(DbfOpen(test::WriteTable("letters.dbf", spec), &table), kOk);
  if (!table) return "(no table)";
  table->code_page = page;
  const std::uint8_t* record = nullptr;
  EXPECT_EQ(DbfReadRecord(*table, 1, &record), kOk);
  const test::Evaluation r = test::Evaluate(table.get(), record, expression);
  (void)DbfClose(&table);
  EXPECT_EQ(r.rc, kOk) << expression;
  if (r.type == kResultLogical) return r.text;
  EXPECT_EQ(r.key.size(), 20u) << "the text keeps its length";
  return DecodeShownString(page, r.key);
}

TEST(LettersTest, CaseFollowsTheTablesCodePage) {
  struct Case {
    KnownCodePage page;
    const char* text;
    const char* upper;
    const char* lower;
  };
  const Case cases[] = {
      {kCp1252, "Müller ça œ", "MÜLLER ÇA Œ", "müller ça œ"},
      {kCp437, "Müller é", "MÜLLER É", "müller é"},
      // ú has no upper case in 437: it stays.
      {kCp437, "Ñúñez", "ÑúÑEZ", "ñúñez"},
      {kCp1250, "Łódź Žižka", "ŁÓDŹ ŽIŽKA", "łódź žižka"},
      {kCp866, "Иванов", "ИВАНОВ", "иванов"},
      {kCp1251, "Київ", "КИЇВ", "київ"},
      // ß has no one-character upper case; the text keeps its length.
      {kUtf8, "Straße Ñandú", "STRAßE ÑANDÚ", "straße ñandú"},
      {kCp936, "Дом abc", "ДОМ ABC", "дом abc"},
      {kCp950, "台北 ab", "台北 AB", "台北 ab"},
  };
  for (const Case& c : cases) {
    const CodePage page{c.page};
    SCOPED_TRACE(std::string(CodePageInfoOf(page).name) + " " + c.text);
    EXPECT_EQ(EvaluateIn(page, c.text, "TRIM(UPPER(NAME))"), c.upper);
    EXPECT_EQ(EvaluateIn(page, c.text, "TRIM(LOWER(NAME))"), c.lower);
  }
}

TEST(LettersTest, TheSameBytesAreOtherLettersInAnotherPage) {
  // 0xE9 is é in 1252 (upper 0xC9), й in 1251 (upper 0xC9 Й), Θ in 437
  // (already upper case), щ in 866 (upper 0x99 Щ).
  struct Case {
    KnownCodePage page;
    std::uint8_t upper;
  };
  const Case cases[] = {
      {kCp1252, 0xC9}, {kCp1251, 0xC9}, {kCp437, 0xE9}, {kCp866, 0x99}};
  for (const Case& c : cases) {
    const CodePage page{c.page};
    testdata::TableSpec spec;
    spec.fields = {{"NAME", 'C', 1}};
    spec.records = {{{"\xE9"}}};
    std::unique_ptr<DBFTable> table;
    ASSERT_EQ(DbfOpen(test::WriteTable("byte.dbf", spec), &table), kOk);
    table->code_page = page;
    const std::uint8_t* record = nullptr;
    ASSERT_EQ(DbfReadRecord(*table, 1, &record), kOk);
    const test::Evaluation r =
        test::Evaluate(table.get(), record, "UPPER(NAME)");
    EXPECT_EQ(r.key, std::string(1, static_cast<char>(c.upper)))
        << CodePageInfoOf(page).name;
    char upper = '\xE9';
    ExprUpperText(table.get(), &upper, 1);
    EXPECT_EQ(static_cast<std::uint8_t>(upper), c.upper)
        << "ExprUpperText agrees with UPPER in " << CodePageInfoOf(page).name;
    (void)DbfClose(&table);
  }
}

TEST(LettersTest, IsUpperIsLowerIsAlphaLookAtTheFirstCharacter) {
  struct Case {
    KnownCodePage page;
    const char* text;
    const char* expected;  // ISUPPER ISLOWER ISALPHA
  };
  const Case cases[] = {
      {kCp1252, "Élan", ".T. .F. .T."}, {kCp1252, "été", ".F. .T. .T."},
      {kCp1252, "€5", ".F. .F. .F."},   {kCp437, "ñu", ".F. .T. .T."},
      {kCp437, "╔═╗", ".F. .F. .F."},   {kCp866, "Жук", ".T. .F. .T."},
      {kUtf8, "ŁAD", ".T. .F. .T."},    {kUtf8, "1a", ".F. .F. .F."},
      {kCp936, "дом", ".F. .T. .T."},
  };
  for (const Case& c : cases) {
    const CodePage page{c.page};
    std::string got;
    for (const char* f : {"ISUPPER(NAME)", "ISLOWER(NAME)", "ISALPHA(NAME)"}) {
      if (!got.empty()) got += ' ';
      got += EvaluateIn(page, c.text, f);
    }
    EXPECT_EQ(got, c.expected) << CodePageInfoOf(page).name << " " << c.text;
  }
}

TEST(LettersTest, NamesOfLettersAboveAsciiAreFieldNames) {
  // A cp866 table whose fields are named in Russian; expressions name them
  // in the same bytes.
  testdata::TableSpec spec;
  spec.fields = {{In866("ГОРОД"), 'C', 10}, {In866("КОЛ"), 'N', 4}};
  spec.records = {{{In866("Тверь"), "12"}}};
  std::unique_ptr<DBFTable> table;
  ASSERT_EQ(DbfOpen(test::WriteTable("ru.dbf", spec), &table), kOk);
  table->code_page = CodePage{kCp866};
  const std::uint8_t* record = nullptr;
  ASSERT_EQ(DbfReadRecord(*table, 1, &record), kOk);
  const test::Evaluation r = test::Evaluate(
      table.get(), record,
      In866("ГОРОД = 'Тверь' .AND. КОЛ > 10 .AND. ISUPPER(ГОРОД)"));
  EXPECT_EQ(r.rc, kOk);
  EXPECT_EQ(r.text, ".T.");
  // An unknown one is named in its bytes.
  ExprCheck check;
  std::unique_ptr<ExprCode> stack;
  ASSERT_EQ(ex_GetStack(&stack, kExprSize), kOk);
  EXPECT_EQ(ex_Compile(In866("ГОРОДА = 'x'"), table.get(), stack.get(),
                       kExprSize, &check),
            kErrNotFound);
  EXPECT_EQ(check.message, "unknown field " + In866("ГОРОДА"));
  EXPECT_EQ(check.position, 0u);
  ex_FreeStack(&stack, kExprSize);
  (void)DbfClose(&table);
}

}  // namespace
}  // namespace virno
