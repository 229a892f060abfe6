// The field types of Visual FoxPro and dBASE 7 in the table engine: filters
// on currency, dates and times, integers and NULL fields; index keys and
// seeks on them; the values buffer and the blank record of such a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "table/table.h"
#include "table/table_test_util.h"

namespace virno {
namespace {

using testdata::kNull;
using testdata::kNullableFlag;

// ID I, PRICE Y, STAMP T, QTY I (nullable), NOTE C(8) (nullable), RATE B,
// CODE V(6), _NullFlags.
testdata::TableSpec Stock() {
  testdata::TableSpec t;
  t.version = 0x32;
  t.fields = {{"ID", 'I', 4, 0, 0},
              {"PRICE", 'Y', 8, 4, 0},
              {"STAMP", 'T', 8, 0, 0},
              {"QTY", 'I', 4, 0, kNullableFlag},
              {"NOTE", 'C', 8, 0, kNullableFlag},
              {"RATE", 'B', 8, 2, 0},
              {"CODE", 'V', 6, 0, 0},
              {"_NullFlags", '0', 1, 0, 0x05}};
  t.records = {
      {{"1", "12.5", "20240315134530", "5", "apple", "0.5", "AB"}},
      {{"2", "12.4999", "20231231235959", kNull, kNull, "-1", "ABCDEF"}},
      {{"3", "100", "20240101000000", "-10", "", "2.25", ""}},
      {{"4", "-0.75", "", "100", "pear", "0", "ABX"}},
      {{"5", "12.5001", "19991231120000", "101", "plum", "1e10", "AB"}},
  };
  return t;
}

class FieldTypesTest : public test::TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    std::string error;
    ASSERT_TRUE(testdata::WriteDbf(File("STOCK.DBF"), Stock(), &error))
        << error;
  }

  // The records the filter accepts, in the current order.
  std::vector<std::int32_t> Filtered(const std::string& filter) {
    SetFilter(filter);
    EXPECT_EQ(g_error.ErrorStatus, kOk) << filter;
    std::vector<std::int32_t> out = WalkForward();
    SetFilter("");
    return out;
  }
};

TEST_F(FieldTypesTest, FiltersOnTheNewTypes) {
  tb_Use(File("STOCK"), nullptr, "");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  struct Case {
    const char* filter;
    std::vector<std::int32_t> records;
  } cases[] = {
      // Currency: exact to the fourth decimal.
      {"PRICE > 12.5", {3, 5}},
      {"PRICE = 12.5", {1}},
      {"PRICE < 0", {4}},
      // Date and time: its date in expressions.
      {"YEAR(STAMP) = 2024", {1, 3}},
      {"STAMP = CTOD('12/31/23')", {2}},
      {"MONTH(STAMP) = 12 .AND. DAY(STAMP) = 31", {2, 5}},
      {"DTOS(STAMP) = '        '", {4}},  // the empty date
      // Integer range; a NULL integer is 0.
      {"QTY >= -10 .AND. QTY <= 100", {1, 2, 3, 4}},
      {"QTY = 0", {2}},
      {"ID * 2 = 6", {3}},
      // A NULL text is blank, as an empty one is.
      {"LEN(TRIM(NOTE)) = 0", {2, 3}},
      {"NOTE = 'pe'", {4}},
      // A double with its decimals; a varchar by its own length.
      {"RATE > 1", {3, 5}},
      {"CODE = 'AB'", {1, 2, 4, 5}},
      {"TRIM(CODE) = 'AB' .AND. LEN(TRIM(CODE)) = 2", {1, 5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Filtered(c.filter), c.records) << c.filter;
  }
}

// Index keys of the new types agree with their values: an index on an
// integer, a currency and a date and time orders and seeks by them.
TEST_F(FieldTypesTest, IndexKeysAndSeeks) {
  struct Case {
    const char* expression;
    bool numeric;
    std::vector<std::string> keys;  // of records 1..5
    std::vector<std::int32_t> order;
    Real seek;
    std::int32_t found;
  } cases[] = {
      {"QTY", true, {"5", "0", "-10", "100", "101"}, {3, 2, 1, 4, 5}, 100, 4},
      {"PRICE",
       true,
       {"12.5", "12.4999", "100", "-0.75", "12.5001"},
       {4, 2, 1, 5, 3},
       12.5,
       1},
      {"STAMP",
       true,
       {test::DayKey(DayFromParts(2024, 3, 15)),
        test::DayKey(DayFromParts(2023, 12, 31)),
        test::DayKey(DayFromParts(2024, 1, 1)), test::DayKey(0),
        test::DayKey(DayFromParts(1999, 12, 31))},
       {4, 5, 2, 3, 1},
       DayFromParts(2024, 1, 1),
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    testdata::NdxSpec spec;
    spec.expression = c.expression;
    spec.numeric = c.numeric;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      const std::string& k = c.keys[i];
      spec.entries.push_back(
          {k.size() == 8 ? k : testdata::NumericKey(std::string_view(k)),
           static_cast<std::int32_t>(i + 1)});
    }
    WriteIndex("KEY.NDX", spec);
    tb_Use(File("STOCK"), nullptr, File("KEY"));
    ASSERT_EQ(g_error.ErrorStatus, kOk) << g_error.LastError;
    EXPECT_EQ(WalkForward(), c.order);
    tb_Seek(c.seek);
    EXPECT_TRUE(g_table.FoundFlag);
    EXPECT_EQ(CurrentWorkArea()->record_number, c.found);
    tb_UnUse();
  }
}

// dBASE 7's sortable integers, doubles and timestamps in expressions.
TEST_F(FieldTypesTest, Dbase7Values) {
  testdata::TableSpec t;
  t.version = 0x04;
  t.fields = {{"ID", '+', 4, 0},
              {"QTY", 'I', 4, 0},
              {"PRICE", 'O', 8, 0},
              {"STAMP", '@', 8, 0}};
  t.records = {{{"1", "-1", "43.65", "19000101"}},
               {{"2", "2147483647", "-199.99", "20240315120000"}}};
  std::string error;
  ASSERT_TRUE(testdata::WriteDbf(File("D7.DBF"), t, &error)) << error;
  tb_Use(File("D7"), nullptr, "");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  EXPECT_EQ(Filtered("QTY < 0 .AND. PRICE > 43"), std::vector<std::int32_t>{1});
  EXPECT_EQ(Filtered("YEAR(STAMP) = 2024 .AND. ID = 2"),
            std::vector<std::int32_t>{2});
  EXPECT_EQ(Filtered("PRICE = -199.99"), std::vector<std::int32_t>{2});
}

// The values buffer of a table of new types: numbers by their class, the
// others shown from the record; the blank record reads as blank values.
TEST_F(FieldTypesTest, ValuesBufferAndBlankRecord) {
  tb_Use(File("STOCK"), nullptr, "");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  const WorkArea& wa = *CurrentWorkArea();
  // Only the text field has a slot; the rest is shown formatted.
  EXPECT_EQ(wa.values->size(), 1u + 9);
  tb_Go(2);
  EXPECT_EQ(ValuesText(wa.values->data(), ValuesSlotOffset(wa.fields, 5)),
            "        ");  // the NULL's blanks
  NoCurrentRecord();
  FieldValue v;
  const NullFlags flags = NullFlagsOf(wa.fields, wa.saved.data());
  for (std::size_t i = 0; i + 1 < wa.fields.size(); ++i) {
    ReadField(wa.fields[i], wa.saved.data() + wa.table->offsets[i], flags, &v);
    EXPECT_FALSE(v.null) << i;
    EXPECT_FALSE(v.malformed) << i;
    EXPECT_EQ(v.number, 0) << i;
  }
  SetFilter("ID = 0 .AND. PRICE = 0 .AND. DTOS(STAMP) = '        '");
  EXPECT_EQ(g_error.ErrorStatus, kOk);  // evaluated on the blank record
}

}  // namespace
}  // namespace virno
