// Scan plans: which filters get one, and that a plan answers as the
// evaluator does for every record of the fixture tables, of the variants
// tables and of random tables of every field type (NULLs, varchar lengths,
// numbers that do not read, blank and invalid dates), for every relation,
// both operand orders, constants computed from functions, and .AND., .OR.,
// .NOT. over them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dbf/dbf.h"
#include "expr/expr.h"
#include "expr/expr_int.h"
#include "expr/expr_test_support.h"

namespace virno {
namespace {

using testdata::kNull;
using testdata::kNullableFlag;

std::unique_ptr<DBFTable> Open(const std::string& path) {
  std::unique_ptr<DBFTable> table;
  if (DbfOpen(path, &table) != kOk) return nullptr;
  return table;
}

// Compiles text against table; null when it does not compile to a logical.
std::unique_ptr<ExprCode> Compile(const DBFTable& table,
                                  const std::string& text) {
  std::unique_ptr<ExprCode> code;
  EXPECT_EQ(ex_GetStack(&code, kExprSize), kOk);
  ExprCheck check;
  if (ex_Compile(text, &table, code.get(), kExprSize, &check) != kOk ||
      (check.kind != ExprKind::kLogical && check.kind != ExprKind::kAny)) {
    return nullptr;
  }
  return code;
}

TEST(PlanTest, WhichFiltersArePlanned) {
  testdata::TableSpec spec;
  spec.fields = {{"NAME", 'C', 10}, {"CITY", 'C', 8}, {"AMOUNT", 'N', 8, 2},
                 {"QTY", 'N', 4},   {"BORN", 'D'},    {"OK", 'L'},
                 {"NOTE", 'M', 10}};
  spec.records = {{{"SMITH", "BOSTON", "10.5", "3", "19990101", "T", ""}}};
  const auto table = Open(test::WriteTable("planned.dbf", spec));
  ASSERT_NE(table, nullptr);
  struct Case {
    const char* filter;
    bool planned;
  } cases[] = {
      {"NAME = 'SMITH'", true},
      {"'SMITH' <= NAME", true},
      {"'BOS' $ CITY", true},
      {"NAME $ 'SMITHSONIAN'", true},
      {"AMOUNT > -5", true},                 // a folded sign
      {"BORN < CTOD('01/01/1990')", true},   // a folded function
      {"NAME = UPPER('smi') + 'TH'", true},  // and more of them
      {"OK", true},
      {".NOT. OK .OR. AMOUNT = 10 .AND. QTY # 3", true},
      {"AMOUNT >= QTY .AND. NAME > CITY", true},  // two fields
      {"1 = 1", true},                            // all constant
      {"(2 > 1) .AND. OK", true},
      {"UPPER(NAME) = 'SMITH'", true},  // the upper case of a text field
      {"'MI' $ UPPER(CITY) .OR. OK", true},
      {"UPPER(UPPER(NAME)) = 'SMITH'", false},  // a function of a function
      {"UPPER(NAME + CITY) = 'SMITH'", false},
      {"LOWER(NAME) = 'smith'", false},  // other functions of a field
      {"UPPER(NOTE) = 'X'", false},
      {"AMOUNT + 1 > 2", false},  // arithmetic on a field
      {"RECNO() > 3", false},     // reads the record
      {"DELETED()", false},
      {"OK .AND. DELETED()", false},
      {"FILE('x.dbf')", false},  // reads the world
      {"NOTE = 'x'", false},     // a memo: read from the memo file
      {"'x' $ NOTE .AND. OK", false},
  };
  for (const Case& c : cases) {
    const auto code = Compile(*table, c.filter);
    ASSERT_NE(code, nullptr) << c.filter;
    ExprPlan plan;
    EXPECT_EQ(ex_Plan(*code, *table, &plan), c.planned) << c.filter;
    EXPECT_EQ(plan.steps.empty(), !c.planned) << c.filter;
  }
}

// ---------------------------------------------------------------------------
// Plans against the evaluator

// A text constant with quotes that fit it; empty when it holds both quote
// marks or a control character (a filter cannot hold it as typed).
std::string Quote(std::string_view v) {
  for (char ch : v) {
    if (static_cast<unsigned char>(ch) < 32) return {};
  }
  char quote = '\'';
  if (v.find(quote) != std::string_view::npos) quote = '"';
  if (v.find(quote) != std::string_view::npos) return {};
  std::string s(v.size() + 2, quote);
  v.copy(s.data() + 1, v.size());
  return s;
}

// A number as typed in a filter; empty when it needs an exponent.
std::string NumberText(Real v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", v);
  const std::string s = text;
  if (s.find_first_of("eEni") != std::string::npos) return {};
  return s;
}

struct TermSource {
  std::vector<std::string> terms;  // logical filters of one relation each
};

// Relations over field k with constants taken from the table's values.
void AddFieldTerms(const DBFTable& table, std::size_t k,
                   const std::vector<const std::uint8_t*>& records,
                   std::mt19937& random, TermSource* out) {
  const DBFField& f = table.fields[k];
  const std::string name = f.name.substr(0, 10);
  const ExprKind kind = FieldKind(f);
  static const char* const kOps[] = {"=", "<>", "#", "<", "<=", ">", ">="};
  std::vector<const std::uint8_t*> picks;
  for (int i = 0; i < 3 && !records.empty(); ++i) {
    picks.push_back(records[std::uniform_int_distribution<std::size_t>(
        0, records.size() - 1)(random)]);
  }
  std::vector<std::string> constants;
  for (const std::uint8_t* r : picks) {
    FieldOperand v;
    ReadFieldOperand(table, k, r, &v);
    if (kind == ExprKind::kText) {
      std::string t(v.text.substr(0, 20));
      constants.push_back(Quote(t));
      constants.push_back(Quote(TrimRight(t)));
      constants.push_back(Quote(t.substr(0, 2)));
      constants.push_back(Quote(std::string(TrimRight(t)) + "  "));
    } else if (kind == ExprKind::kNumber) {
      constants.push_back(NumberText(v.number));
      constants.push_back(NumberText(v.number + 0.5));
    } else if (kind == ExprKind::kDate) {
      const std::string s = StorageFromDay(v.number);
      if (s.size() == 8 && s[0] != ' ') {
        constants.push_back("CTOD('" + s.substr(0, 4) + "-" + s.substr(4, 2) +
                            "-" + s.substr(6, 2) + "')");
      }
      constants.push_back(NumberText(v.number));
    }
  }
  if (kind == ExprKind::kText) {
    constants.insert(constants.end(),
                     {"''", "' '", "'A'", "CHR(200)", "UPPER('r') + '1'"});
  } else if (kind == ExprKind::kNumber) {
    constants.insert(constants.end(), {"0", "-1", "-0.5", "1000000"});
  } else if (kind == ExprKind::kDate) {
    constants.insert(constants.end(),
                     {"CTOD('')", "CTOD('01/01/2000')", "0", "2451545"});
  } else if (kind == ExprKind::kLogical) {
    out->terms.push_back(name);
    out->terms.push_back(".NOT. " + name);
    return;
  } else {
    return;
  }
  for (const std::string& c : constants) {
    if (c.empty()) continue;
    for (const char* op : kOps) {
      out->terms.push_back(name + " " + op + " " + c);
    }
    out->terms.push_back(c + " < " + name);
    out->terms.push_back(c + " = " + name);
    if (kind == ExprKind::kText) {
      out->terms.push_back(c + " $ " + name);
      out->terms.push_back(name + " $ " + c);
      const std::string upper = "UPPER(" + name + ")";
      out->terms.push_back(upper + " = " + c);
      out->terms.push_back(upper + " >= " + c);
      out->terms.push_back(c + " $ " + upper);
      out->terms.push_back(upper + " $ " + c);
    }
  }
}

struct Tally {
  std::size_t planned = 0;  // filters that got a plan
  std::size_t compared = 0;
};

// The plan's answer against the evaluator's for each filter that compiles
// and gets a plan, on each record.
void CompareFilters(const DBFTable& table,
                    const std::vector<const std::uint8_t*>& records,
                    const std::vector<std::string>& filters, Tally* tally) {
  for (const std::string& filter : filters) {
    if (filter.size() > kMaxText) continue;
    const auto code = Compile(table, filter);
    if (code == nullptr) continue;  // a type mismatch, e.g.
    ExprPlan plan;
    if (!ex_Plan(*code, table, &plan)) continue;
    ++tally->planned;
    for (std::size_t i = 0; i < records.size(); ++i) {
      std::array<std::uint8_t, kMaxText> key{};
      std::string text;
      std::uint16_t length = 0;
      std::uint16_t type = 0;
      const ErrorCode rc = ex_evaluate(&table, records[i], key.data(), &text,
                                       &length, &type, code.get(), kExprSize);
      ASSERT_EQ(rc, kOk) << filter << ", record " << i + 1;
      ASSERT_EQ(type, kResultLogical) << filter;
      ASSERT_EQ(ex_Test(plan, records[i]), text == ".T.")
          << table.name << ": " << filter << ", record " << i + 1;
      ++tally->compared;
    }
  }
}

// Every term, pairs of them under .AND. and .OR., and .NOT. of pairs, with
// the plan's answer against the evaluator's for each record.
// Copies of the table's first 300 records.
std::vector<std::vector<std::uint8_t>> RecordCopies(const DBFTable& table) {
  std::vector<std::vector<std::uint8_t>> copies;
  const std::int32_t count = std::min<std::int32_t>(table.record_count, 300);
  for (std::int32_t n = 1; n <= count; ++n) {
    const std::uint8_t* r = nullptr;
    EXPECT_EQ(DbfReadRecord(const_cast<DBFTable&>(table), n, &r), kOk);
    if (r == nullptr) break;
    copies.emplace_back(r, r + table.record_length);
  }
  return copies;
}

void CompareOnTable(const DBFTable& table, std::uint32_t seed, Tally* tally) {
  const std::vector<std::vector<std::uint8_t>> copies = RecordCopies(table);
  std::vector<const std::uint8_t*> records;
  for (const auto& c : copies) records.push_back(c.data());
  std::mt19937 random(seed);
  TermSource source;
  for (std::size_t k = 0; k < table.fields.size(); ++k) {
    AddFieldTerms(table, k, records, random, &source);
  }
  // Fields against fields of the same kind.
  for (std::size_t a = 0; a < table.fields.size(); ++a) {
    for (std::size_t b = a + 1; b < table.fields.size() && b < a + 4; ++b) {
      const ExprKind ka = FieldKind(table.fields[a]);
      if (ka == ExprKind::kAny || ka == ExprKind::kLogical ||
          ka != FieldKind(table.fields[b])) {
        continue;
      }
      const std::string l = table.fields[a].name.substr(0, 10);
      const std::string r = table.fields[b].name.substr(0, 10);
      source.terms.push_back(l + " > " + r);
      source.terms.push_back(l + " = " + r);
      if (ka == ExprKind::kText) source.terms.push_back(l + " $ " + r);
    }
  }
  std::vector<std::string> filters = source.terms;
  if (!source.terms.empty()) {
    std::uniform_int_distribution<std::size_t> pick(0, source.terms.size() - 1);
    for (int i = 0; i < 40; ++i) {
      const std::string& a = source.terms[pick(random)];
      const std::string& b = source.terms[pick(random)];
      filters.push_back(a + " .AND. " + b);
      filters.push_back(a + " .OR. " + b);
      filters.push_back(".NOT. (" + a + " .OR. " + b + ") .AND. 1 < 2");
    }
  }
  CompareFilters(table, records, filters, tally);
}

TEST(PlanTest, AnswersAsTheEvaluatorOnEveryFixtureTable) {
  std::vector<std::string> paths;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator("tests/data")) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (entry.is_regular_file() && ext == ".dbf") {
      paths.push_back(entry.path().string());
    }
  }
  std::sort(paths.begin(), paths.end());
  ASSERT_GT(paths.size(), 30u);
  std::uint32_t seed = 1;
  for (const std::string& path : paths) {
    const auto table = Open(path);
    if (table == nullptr) continue;  // the damaged ones that are refused
    Tally tally;
    CompareOnTable(*table, seed++, &tally);
    if (HasFatalFailure()) return;
    const bool plannable = std::any_of(
        table->fields.begin(), table->fields.end(), [&](const DBFField& f) {
          return FieldKind(f) != ExprKind::kAny &&
                 f.width > 0;  // a field that gives a value
        });
    if (plannable && table->record_count > 0) {
      EXPECT_GT(tally.planned, 0u) << path;
    }
  }
}

// A date field is compared on its stored digits when they are a calendar
// date's: days 29 to 31 of a month that lacks them (read as days of the
// next month), digits that are no date, and the ends of the calendar must
// still order as the evaluator orders their day numbers.
TEST(PlanTest, StoredDatesOrderAsTheirDayNumbers) {
  testdata::TableSpec spec;
  spec.fields = {{"DAY", 'D'}};
  for (const char* d :
       {"20230228", "20230229", "20230231", "20230301", "20230302",
        "20230303", "20230304", "20230431", "20230501", "20240229",
        "20240301", "00000101", "00010101", "99991231", "2023 301",
        "2023-3-1", "        ", "20231300", "20230100", "20230132"}) {
    spec.records.push_back({{d}, false});
  }
  const auto table = Open(test::WriteTable("month_ends.dbf", spec));
  ASSERT_NE(table, nullptr);
  const std::vector<std::vector<std::uint8_t>> copies = RecordCopies(*table);
  std::vector<const std::uint8_t*> records;
  for (const auto& c : copies) records.push_back(c.data());
  std::vector<std::string> filters;
  for (const char* constant :
       {"CTOD('2023-03-01')", "CTOD('2023-03-02')", "CTOD('2023-03-03')",
        "CTOD('2023-03-04')", "CTOD('2023-05-01')", "CTOD('2024-02-29')",
        "CTOD('0001-01-01')", "CTOD('')", "CTOD('2023-03-03') + 0.5"}) {
    for (const char* op : {"=", "#", "<", "<=", ">", ">="}) {
      filters.push_back(std::string("DAY ") + op + " " + constant);
    }
  }
  Tally tally;
  CompareFilters(*table, records, filters, &tally);
  EXPECT_EQ(tally.planned, filters.size());
}

// Random values of every kind a record can hold, NULLs among them.
std::string RandomText(std::mt19937& random, std::size_t longest) {
  static const std::string kAlphabet = "AB ab\xE9Z";
  std::string s(std::uniform_int_distribution<std::size_t>(0, longest)(random),
                ' ');
  for (char& c : s) {
    c = kAlphabet[std::uniform_int_distribution<std::size_t>(
        0, kAlphabet.size() - 1)(random)];
  }
  return s;
}

template <std::size_t N>
std::string OneOf(std::mt19937& random, const std::string (&choices)[N]) {
  return choices[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

std::string RandomNumber(std::mt19937& random, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals,
                std::uniform_real_distribution<double>(-999, 999)(random));
  return text;
}

TEST(PlanTest, AnswersAsTheEvaluatorOnRandomRecordsOfEveryType) {
  std::mt19937 random(20240601);
  testdata::TableSpec fox;
  fox.version = 0x30;
  fox.fields = {{"NAME", 'C', 12, 0, kNullableFlag},
                {"AMOUNT", 'N', 8, 2, kNullableFlag},
                {"RATE", 'F', 10, 3},
                {"BORN", 'D', 8, 0, kNullableFlag},
                {"OK", 'L', 1, 0, kNullableFlag},
                {"QTY", 'I', 4},
                {"PRICE", 'Y', 8, 4},
                {"DBL", 'B', 8, 2},
                {"STAMP", 'T', 8},
                {"CODE", 'V', 10, 0, kNullableFlag},
                {"NOTE", 'M', 4},
                {"_NullFlags", '0', 1, 0, 0x05}};
  const std::string kNumbers[] = {"",    "*****", "1,50", "-0",  "abc",
                                  " .5", "1e3",   "-",    "12.", kNull};
  const std::string kDates[] = {"",         "00000000", "2023ab01",
                                "20230231", "19991231", kNull};
  const std::string kLogicals[] = {"T", "F", "Y", "N", "t",
                                   "f", "?", " ", "x", kNull};
  for (int r = 0; r < 400; ++r) {
    const bool odd = random() % 3 == 0;
    const auto maybe_null = [&](std::string v) {
      return random() % 8 == 0 ? kNull : v;
    };
    fox.records.push_back(
        {{maybe_null(RandomText(random, 12)),
          odd ? OneOf(random, kNumbers) : maybe_null(RandomNumber(random, 2)),
          odd ? OneOf(random, kNumbers) : RandomNumber(random, 3),
          odd ? OneOf(random, kDates)
              : maybe_null("20" + std::to_string(10 + random() % 20) + "0" +
                           std::to_string(1 + random() % 9) + "1" +
                           std::to_string(random() % 9)),
          OneOf(random, kLogicals),
          std::to_string(static_cast<int>(random() % 2001) - 1000),
          RandomNumber(random, 4), odd ? "0" : RandomNumber(random, 6),
          odd ? "" : "2023031" + std::to_string(random() % 9) + "101010",
          maybe_null(RandomText(random, 10)), std::to_string(random() % 3)},
         random() % 17 == 0});
  }
  // A NULL keeps whatever bytes its field holds: some hold a value, which
  // must not show through.
  const std::int64_t header = testdata::NaturalHeaderLength(fox);
  const std::int64_t length = testdata::NaturalRecordLength(fox);
  for (std::size_t r = 0; r < fox.records.size(); r += 2) {
    std::int64_t offset = 1;
    for (std::size_t k = 0; k < 2; ++k) {  // NAME C(12), AMOUNT N(8,2)
      if (fox.records[r].values[k] == kNull) {
        const std::string bytes = k == 0 ? "SMITH       " : "   12.50";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          fox.patches.push_back({header +
                                     static_cast<std::int64_t>(r) * length +
                                     offset + static_cast<std::int64_t>(i),
                                 static_cast<std::uint8_t>(bytes[i])});
        }
      }
      offset += fox.fields[k].width;
    }
  }
  testdata::TableSpec wide;
  wide.fields = {
      {"WIDE", 'C', 300}, {"NUM", 'N', 12, 3}, {"DAY", 'D'}, {"YES", 'L'}};
  for (int r = 0; r < 200; ++r) {
    std::string text = RandomText(random, 300);
    if (r % 5 == 0) text = std::string(280, 'A') + RandomText(random, 20);
    wide.records.push_back(
        {{text, r % 4 == 0 ? OneOf(random, kNumbers) : RandomNumber(random, 3),
          r % 3 == 0 ? OneOf(random, kDates) : "20200101",
          OneOf(random, kLogicals)},
         false});
  }
  for (const auto& [file, spec] :
       {std::pair{"fox_random.dbf", fox}, std::pair{"wide_random.dbf", wide}}) {
    const auto table = Open(test::WriteTable(file, spec));
    ASSERT_NE(table, nullptr) << file;
    // UPPER follows the table's code page: single-byte letter tables and
    // the multi-byte pages that decode character by character.
    for (const KnownCodePage page : {kCp437, kCp1252, kCp866, kUtf8, kCp936}) {
      table->code_page = CodePage{page};
      Tally tally;
      CompareOnTable(*table, 99, &tally);
      if (HasFatalFailure()) return;
      EXPECT_GT(tally.planned, 100u) << file << " in page " << page;
    }
  }
}

}  // namespace
}  // namespace virno
