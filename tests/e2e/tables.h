// tables.h - test tables for scripted sessions: a temporary folder that the
// test fills with tables and indexes made by the test-data builder, and the
// sample table's folder and arguments.
#ifndef VIRNO_TESTS_E2E_TABLES_H_
#define VIRNO_TESTS_E2E_TABLES_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.h"
#include "testdata/ndx_writer.h"
#include "testdata/testdata.h"

namespace virno::e2e {

// The bundled sample with its four indexes.
inline const std::string kSampleDir =
    std::string(VIRNO_SOURCE_DIR) + "/samples";
inline const std::vector<std::string> kSampleArgs = {
    "CUSTOMER", "CUSTNAME,CUSTCITY,CUSTDATE,CUSTAMT"};
inline const std::vector<std::string> kSampleNoIndex = {"CUSTOMER", "/U"};

inline Session Sample(const std::string& keys) {
  return {.args = kSampleArgs, .keys = keys, .dir = kSampleDir};
}

inline Session SampleNoIndex(const std::string& keys) {
  return {.args = kSampleNoIndex, .keys = keys, .dir = kSampleDir};
}

// A temporary folder of test tables, removed with the object.
struct TableDir {
  std::string path = testdata::MakeTempDir("virno-e2e");
  TableDir() = default;
  TableDir(const TableDir&) = delete;
  TableDir& operator=(const TableDir&) = delete;
  ~TableDir() { testdata::RemoveTree(path); }

  void Table(const std::string& file, const testdata::TableSpec& spec,
             const testdata::MemoSpec* memo = nullptr) const {
    std::string error;
    ASSERT_TRUE(testdata::WriteDbf(path + "/" + file, spec, &error)) << error;
    if (memo != nullptr) {
      const std::string dbt = file.substr(0, file.rfind('.')) + ".DBT";
      ASSERT_TRUE(testdata::WriteDbt(path + "/" + dbt, *memo, &error)) << error;
    }
  }
  void Index(const std::string& file, const testdata::NdxSpec& spec) const {
    std::string error;
    ASSERT_TRUE(testdata::WriteNdx(path + "/" + file, spec, &error)) << error;
  }
  Session Run(std::vector<std::string> args, const std::string& keys) const {
    return {.args = std::move(args), .keys = keys, .dir = path};
  }
};

// Row row (1-based) of screen s of a result; empty when it has no such screen.
inline std::string ScreenRow(const Result& r, std::size_t s, int row) {
  return s < r.screens.size() ? Row(r.screens[s], row) : std::string();
}

// Whether text contains part, with both shown when it does not.
inline ::testing::AssertionResult Has(const std::string& text,
                                      const std::string& part) {
  if (text.find(part) != std::string::npos) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "|" << text << "| does not contain |" << part << "|";
}

// Whether text starts with prefix.
inline ::testing::AssertionResult Starts(const std::string& text,
                                         const std::string& prefix) {
  if (text.starts_with(prefix)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "|" << text << "| does not start with |" << prefix << "|";
}

// An empty row of a grid framed from column 0 to 79.
inline const std::string kBlankGridRow = "║" + std::string(78, ' ') + "║";

}  // namespace virno::e2e

#endif  // VIRNO_TESTS_E2E_TABLES_H_
