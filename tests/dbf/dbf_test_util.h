// dbf_test_util.h - what the DBF and values-buffer tests share: a temporary
// folder per test into which tables are built with the test-data builder.
#ifndef VIRNO_TESTS_DBF_DBF_TEST_UTIL_H_
#define VIRNO_TESTS_DBF_DBF_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testdata/testdata.h"

namespace virno {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testdata::MakeTempDir("virno-dbf-");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { testdata::RemoveTree(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Writes the table as name in the folder and returns its path.
  std::string WriteTable(const std::string& name,
                         const testdata::TableSpec& spec) {
    std::string error;
    std::string path = Path(name);
    EXPECT_TRUE(testdata::WriteDbf(path, spec, &error)) << error;
    return path;
  }

  std::string WriteFile(const std::string& name,
                        const std::vector<std::uint8_t>& data) {
    std::string error;
    std::string path = Path(name);
    EXPECT_TRUE(testdata::WriteBytes(path, data, &error)) << error;
    return path;
  }

  std::string dir_;
};

inline std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The bytes of record n (1-based) of a table file image.
inline std::string RecordBytes(const std::vector<std::uint8_t>& file,
                               std::size_t header_length,
                               std::size_t record_length, std::int32_t n) {
  std::size_t at =
      header_length + static_cast<std::size_t>(n - 1) * record_length;
  return std::string(
      file.begin() + static_cast<std::ptrdiff_t>(at),
      file.begin() + static_cast<std::ptrdiff_t>(at + record_length));
}

inline std::string AsText(const std::uint8_t* record, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(record), n);
}

}  // namespace virno

#endif  // VIRNO_TESTS_DBF_DBF_TEST_UTIL_H_
