// ndx_test_util.h - helpers shared by the NDX tests: index files written into
// a temporary folder by the test-data builder, walks, and the reading of the
// fixture oracle's expected output.
#ifndef VIRNO_TESTS_NDX_NDX_TEST_UTIL_H_
#define VIRNO_TESTS_NDX_NDX_TEST_UTIL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ndx/ndx.h"
#include "testdata/ndx_writer.h"

namespace virno::test {

// A fresh folder that is removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct Entry {
  std::int32_t record = 0;
  std::string key;
  bool operator==(const Entry& o) const {
    return record == o.record && key == o.key;
  }
};

// Writes spec into dir as name and returns the path.
std::string WriteIndex(const TempDir& dir, const std::string& name,
                       const testdata::NdxSpec& spec,
                       testdata::NdxLayout* layout = nullptr);

// Every entry from NdxTop on with NdxNext (forward) or from NdxBottom with
// NdxPrev, at most limit steps. *end receives the code that ended the walk
// (512/513 for a clean end).
std::vector<Entry> WalkIndex(NDXIndex& ndx, bool forward, ErrorCode* end,
                             std::size_t limit = 10'000'000);

// The entries of spec in index order, as stored.
std::vector<Entry> SortedEntries(const testdata::NdxSpec& spec);

// The value of an 8-byte numeric key as the oracle prints it (%.15g).
std::string KeyNumberText(const std::string& key);

// The oracle's view of an index (expected/<path>.txt).
struct OracleSeek {
  std::string value;
  std::string how;      // exact, after, eof
  std::int32_t record;  // 0 for eof
  std::string key;      // as printed
};
struct OracleIndex {
  std::string expression_raw;
  int key_type = 0;
  int key_length = 0;
  int levels = 0;
  int unique = 0;           // header byte 23
  std::string order_check;  // "ascending" when every key follows in order
  bool date = false;  // numeric key whose expression is a D field
  std::vector<OracleSeek> seeks;
  // Record number and the rest of its line: the key as printed (a date key
  // adds a tab and its YYYYMMDD).
  std::vector<std::pair<std::int32_t, std::string>> entries;
};
// Reads an expected file; false when it cannot be read.
bool ReadOracle(const std::string& path, OracleIndex* out);
// The bytes of a key as the oracle printed it, when it holds only ASCII and
// escapes (false for cp437 letters shown as UTF-8).
bool OracleKeyBytes(const std::string& printed, std::string* bytes);

}  // namespace virno::test

#endif  // VIRNO_TESTS_NDX_NDX_TEST_UTIL_H_
