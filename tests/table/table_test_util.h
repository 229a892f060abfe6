// table_test_util.h - a small people table with indexes on its name, amount
// and date, written by the test-data builder, and a test base that gives
// every test fresh work areas with fatal errors switched off.
#ifndef VIRNO_TESTS_TABLE_TABLE_TEST_UTIL_H_
#define VIRNO_TESTS_TABLE_TABLE_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ndx/ndx_test_util.h"
#include "table/table.h"
#include "testdata/ndx_writer.h"
#include "testdata/testdata.h"
#include "util/util.h"

namespace virno::test {

struct Person {
  const char* name;
  const char* amount;
  const char* born;  // YYYYMMDD or blanks
  const char* ok;
};

// Record n is kPeople[n - 1].
inline const std::vector<Person> kPeople = {
    {"SMITH", "10.00", "19970909", "T"},  {"JONES", "5.50", "19800101", "F"},
    {"ADAMS", "7.00", "20010315", "T"},   {"SMYTHE", "3.00", "19990101", "T"},
    {"BROWN", "12.00", "20200229", "F"},  {"ZORN", "1.00", "19500601", "T"},
    {"MILLER", "9.99", "19970909", "F"},  {"ADAMS", "2.00", "19751231", "T"},
    {"KING", "100.00", "20491231", "F"},  {"LEE", "0.00", "        ", "T"},
};

inline testdata::TableSpec PeopleTable() {
  testdata::TableSpec spec;
  spec.fields = {{"NAME", 'C', 10, 0},
                 {"AMOUNT", 'N', 8, 2},
                 {"BORN", 'D', 8, 0},
                 {"OK", 'L', 1, 0}};
  for (const Person& p : kPeople) {
    spec.records.push_back({{p.name, p.amount, p.born, p.ok}, false});
  }
  return spec;
}

// The 8-byte key of a day number.
inline std::string DayKey(Real day) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", day);
  return testdata::NumericKey(std::string_view(text));
}

// Index specs over kPeople: NAME (character, small leaves), AMOUNT
// (numeric), BORN (numeric date key).
inline testdata::NdxSpec NameIndex() {
  testdata::NdxSpec spec;
  spec.expression = "NAME";
  spec.key_length = 10;
  spec.leaf_keys = 3;
  for (std::size_t i = 0; i < kPeople.size(); ++i) {
    spec.entries.push_back({kPeople[i].name, static_cast<std::int32_t>(i + 1)});
  }
  return spec;
}

inline testdata::NdxSpec AmountIndex() {
  testdata::NdxSpec spec;
  spec.expression = "AMOUNT";
  spec.numeric = true;
  spec.leaf_keys = 4;
  for (std::size_t i = 0; i < kPeople.size(); ++i) {
    spec.entries.push_back({testdata::NumericKey(std::string_view(
                                kPeople[i].amount)),
                            static_cast<std::int32_t>(i + 1)});
  }
  return spec;
}

inline testdata::NdxSpec BornIndex() {
  testdata::NdxSpec spec;
  spec.expression = "BORN";
  spec.numeric = true;
  for (std::size_t i = 0; i < kPeople.size(); ++i) {
    spec.entries.push_back(
        {DayKey(DayFromStorage(kPeople[i].born)),
         static_cast<std::int32_t>(i + 1)});
  }
  return spec;
}

// Fresh work areas, fatal errors off (HandleError only records the code),
// and a temporary folder holding PEOPLE.DBF.
class TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorReset();
    g_error.HaltOnError = false;
    g_error.ShowErrors = false;
    TableInit();
    std::string error;
    ASSERT_TRUE(testdata::WriteDbf(File("PEOPLE.DBF"), PeopleTable(), &error))
        << error;
  }
  void TearDown() override {
    for (int area = 1; area <= kWorkAreas; ++area) {
      g_table.CurrentArea = static_cast<std::uint16_t>(area);
      tb_UnUse();
    }
    TableReset();
    ErrorReset();
  }
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string WriteIndex(const std::string& name,
                         const testdata::NdxSpec& spec) {
    return test::WriteIndex(dir_, name, spec);
  }
  // Record numbers met from GoTop with Skip(1) to the end.
  static std::vector<std::int32_t> WalkForward() {
    std::vector<std::int32_t> out;
    tb_GoTop();
    while (!IsEof() && out.size() < 100000) {
      out.push_back(CurrentWorkArea()->record_number);
      tb_Skip(1);
    }
    return out;
  }

 private:
  TempDir dir_;
};

}  // namespace virno::test

#endif  // VIRNO_TESTS_TABLE_TABLE_TEST_UTIL_H_
