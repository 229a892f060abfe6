// Walks under a filter select what evaluating the filter on each record
// selects: for every kind of operator and every family of functions, on a
// fixture table and on a generated table of a few thousand records, in
// record order and in the order of an index, forward and back. The
// expected records come from reading every record and evaluating the
// filter's code on it, nothing else; the walks go through the positioning
// with its scan plans, record windows and map.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "table/table.h"
#include "table/table_test_util.h"

namespace virno {
namespace {

// Operators and function families; a filter that does not compile against
// a table (a field it lacks) is passed over.
const char* const kFilters[] = {
    // Relations, both operand orders, blank-padded texts.
    "NAME = 'B'",
    "NAME <> 'B'",
    "NAME # 'BA'",
    "NAME < 'C'",
    "NAME <= 'CA  '",
    "NAME > 'H'",
    "NAME >= 'HJ'",
    "'D' <= NAME",
    "NAME = ''",
    "NAME = ' '",
    "AMOUNT > 500",
    "AMOUNT <= -100.5",
    "-AMOUNT > 300",
    "QTY = 7",
    "BORN < CTOD('01/01/1950')",
    "BORN = CTOD('')",
    "CTOD('1990-06-01') < BORN",
    // $ both ways, .AND. .OR. .NOT., logical fields.
    "'CD' $ NAME",
    "NAME $ 'ABCDEFGHIJ'",
    "OK",
    ".NOT. OK",
    "OK .AND. AMOUNT > 0 .OR. QTY < 3",
    ".NOT. (NAME > 'E' .OR. OK)",
    // Arithmetic.
    "AMOUNT * QTY > 1000",
    "AMOUNT / 2 + QTY - 1 < 10",
    "AMOUNT + 0 = QTY",
    // Text functions.
    "UPPER(NAME) = 'AB'",
    "LOWER(NAME) > 'f'",
    "TRIM(NAME) + 'X' = 'ABX'",
    "SUBSTR(NAME, 2, 2) = 'CD'",
    "LEN(TRIM(NAME)) = 3",
    "AT('E', NAME) = 2",
    "LEFT(NAME, 1) = RIGHT(TRIM(NAME), 1)",
    "ISUPPER(NAME)",
    // Number functions.
    "INT(AMOUNT) = 12",
    "ROUND(AMOUNT, 0) > 400",
    "ABS(AMOUNT) < 50",
    "MOD(QTY, 3) = 1",
    "VAL(STR(QTY, 4)) > 5",
    "MAX(AMOUNT, QTY) > 900",
    // Date functions.
    "YEAR(BORN) > 1990",
    "MONTH(BORN) = 12",
    "DTOS(BORN) >= '2000'",
    "DAY(BORN) = 29 .OR. DOW(BORN) = 1",
    "CMONTH(BORN) = 'March'",
    // Records themselves, and IIF.
    "DELETED()",
    ".NOT. DELETED() .AND. RECNO() > 2900",
    "IIF(OK, AMOUNT, -AMOUNT) > 100",
};

class FilterWalkTest : public test::TableTest {
 protected:
  // What the filter selects in the given order: every record read and the
  // filter's code evaluated on it.
  std::vector<std::int32_t> Selected(const std::string& filter,
                                     const std::vector<std::int32_t>& order) {
    WorkArea& wa = *CurrentWorkArea();
    std::unique_ptr<ExprCode> code;
    EXPECT_EQ(ex_GetStack(&code, kExprSize), kOk);
    ExprCheck check;
    EXPECT_EQ(ex_Compile(filter, wa.table.get(), code.get(), kExprSize, &check),
              kOk);
    std::vector<std::int32_t> out;
    for (std::int32_t n : order) {
      const std::uint8_t* record = nullptr;
      EXPECT_EQ(DbfReadRecord(*wa.table, n, &record), kOk);
      std::array<std::uint8_t, kMaxText> key{};
      std::string text;
      std::uint16_t length = 0;
      std::uint16_t type = 0;
      EXPECT_EQ(ex_evaluate(wa.table.get(), record, key.data(), &text, &length,
                            &type, code.get(), kExprSize),
                kOk)
          << filter << " on record " << n;
      if (text == ".T.") out.push_back(n);
    }
    return out;
  }

  // Every filter of kFilters the table takes: forward and back under it.
  void CheckFilters(const std::vector<std::int32_t>& order) {
    int checked = 0;
    for (const char* filter : kFilters) {
      SCOPED_TRACE(filter);
      ExprCheck check;
      SetFilter(filter, &check);
      if (check.code != kOk) {
        g_error.ErrorStatus = kOk;
        continue;
      }
      const std::vector<std::int32_t> want = Selected(filter, order);
      // tb_GoTop on a filter no record passes leaves no record: no walk.
      std::vector<std::int32_t> forward;
      std::vector<std::int32_t> back;
      for (tb_GoTop(); !IsEof(); tb_Skip(1)) {
        forward.push_back(CurrentWorkArea()->record_number);
      }
      for (tb_GoBottom(); !IsBof(); tb_Skip(-1)) {
        back.insert(back.begin(), CurrentWorkArea()->record_number);
      }
      EXPECT_EQ(forward, want);
      EXPECT_EQ(back, want);
      ++checked;
    }
    EXPECT_GE(checked, 20);
    SetFilter("");
  }
};

TEST_F(FilterWalkTest, PeopleFixtureInBothOrders) {
  // NAME C(20), FIRST, BIRTH D, AMOUNT N(10,2), QTY N(5), RATE, ACTIVE L,
  // NOTES M: the filters name BORN and OK, which this table calls BIRTH and
  // ACTIVE.
  for (const char* file : {"people.dbf", "people.dbt", "people_name.ndx"}) {
    std::filesystem::copy_file(std::string("tests/data/generated/") + file,
                               File(file));
  }
  tb_Use(File("people.dbf"), nullptr, File("people_name.ndx"));
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  std::vector<std::int32_t> name_order;
  for (tb_GoTop(); !IsEof(); tb_Skip(1)) {
    name_order.push_back(CurrentWorkArea()->record_number);
  }
  ASSERT_EQ(name_order.size(), 12u);
  CheckFilters(name_order);
  SetOrder(0);
  std::vector<std::int32_t> natural(12);
  for (int i = 0; i < 12; ++i) natural[static_cast<std::size_t>(i)] = i + 1;
  CheckFilters(natural);
}

TEST_F(FilterWalkTest, GeneratedTableInBothOrders) {
  std::mt19937 random(17);
  testdata::TableSpec spec;
  spec.fields = {{"NAME", 'C', 10},
                 {"AMOUNT", 'N', 9, 2},
                 {"QTY", 'N', 4},
                 {"BORN", 'D'},
                 {"OK", 'L'}};
  testdata::NdxSpec ndx;
  ndx.expression = "NAME";
  ndx.key_length = 10;
  ndx.leaf_keys = 9;
  constexpr int kRecords = 3000;
  for (int r = 1; r <= kRecords; ++r) {
    std::string name(random() % 6, ' ');
    for (char& c : name) c = "ABCDEFGHIJ"[random() % 10];
    char amount[16];
    std::snprintf(
        amount, sizeof amount, "%.2f",
        static_cast<double>(static_cast<int>(random() % 200000) - 50000) / 100);
    char born[16];
    std::snprintf(born, sizeof born, "%04d%02d%02d",
                  1920 + static_cast<int>(random() % 100),
                  1 + static_cast<int>(random() % 12),
                  1 + static_cast<int>(random() % 29));
    const bool blank_date = random() % 10 == 0;
    spec.records.push_back(
        {{name, amount, std::to_string(random() % 20), blank_date ? "" : born,
          std::string(1, "TFYN?"[random() % 5])},
         random() % 13 == 0});
    ndx.entries.push_back({name, r});
  }
  std::string error;
  ASSERT_TRUE(testdata::WriteDbf(File("GEN.DBF"), spec, &error)) << error;
  WriteIndex("GENNAME.NDX", ndx);
  std::sort(ndx.entries.begin(), ndx.entries.end(),
            [](const auto& a, const auto& b) {
              return a.key != b.key ? a.key < b.key : a.record < b.record;
            });
  std::vector<std::int32_t> name_order;
  for (const auto& e : ndx.entries) name_order.push_back(e.record);
  std::vector<std::int32_t> natural(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    natural[static_cast<std::size_t>(i)] = i + 1;
  }
  tb_Use(File("GEN"), nullptr, File("GENNAME"));
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  CheckFilters(name_order);
  SetOrder(0);
  CheckFilters(natural);
}

}  // namespace
}  // namespace virno
