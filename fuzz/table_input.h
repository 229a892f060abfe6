// table_input.h - the input of the fuzz targets that take a table and an
// index together (table_fuzz, check_fuzz): two bytes (little-endian) giving
// the length of the table file, the table file, then the index file (none
// when it is empty). Packing a seed, splitting an input and writing its two
// files, and the indexes the seeds share.
#ifndef VIRNO_FUZZ_TABLE_INPUT_H_
#define VIRNO_FUZZ_TABLE_INPUT_H_

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "testdata/ndx_writer.h"
#include "testdata/testdata.h"

namespace virno::fuzz {

// The table and index files of an input.
struct TableInput {
  const std::uint8_t* dbf = nullptr;
  std::size_t dbf_size = 0;
  const std::uint8_t* ndx = nullptr;
  std::size_t ndx_size = 0;
};

// Splits an input into its two files; false when it is too short to hold
// the length.
inline bool SplitTableInput(const std::uint8_t* data, std::size_t size,
                            TableInput* in) {
  if (size < 2) return false;
  in->dbf = data + 2;
  in->dbf_size =
      std::min<std::size_t>(data[0] | std::size_t{data[1]} << 8, size - 2);
  in->ndx = in->dbf + in->dbf_size;
  in->ndx_size = size - 2 - in->dbf_size;
  return true;
}

// Writes the two files as dir/T.DBF and dir/I.NDX; false when it cannot.
inline bool WriteTableInput(const std::string& dir, const TableInput& in) {
  return WriteFile(dir + "/T.DBF", in.dbf, in.dbf_size) &&
         WriteFile(dir + "/I.NDX", in.ndx, in.ndx_size);
}

// A seed: the table built from t and, unless n is null, the index from n.
inline std::string PackTableInput(const testdata::TableSpec& t,
                                  const testdata::NdxSpec* n) {
  const std::vector<std::uint8_t> dbf = testdata::BuildDbf(t);
  std::string out = {static_cast<char>(dbf.size() & 0xFF),
                     static_cast<char>((dbf.size() >> 8) & 0xFF)};
  out.append(dbf.begin(), dbf.end());
  if (n != nullptr) {
    const std::vector<std::uint8_t> ndx = testdata::BuildNdx(*n);
    out.append(ndx.begin(), ndx.end());
  }
  return out;
}

// The seeds' index on NAME over the names ADAMS BAKER CLARK ADAMS EVANS of
// records 1 to 5; leaf_keys entries per leaf (0: as many as fit).
inline testdata::NdxSpec SeedNameIndex(int leaf_keys) {
  testdata::NdxSpec n;
  n.expression = "NAME";
  n.key_length = 6;
  n.leaf_keys = leaf_keys;
  n.interior_keys = 2;
  const char* names[] = {"ADAMS", "BAKER", "CLARK", "ADAMS", "EVANS"};
  for (int r = 0; r < 5; ++r) n.entries.push_back({names[r], r + 1});
  return n;
}

// The seeds' numeric index on AMOUNT (record r holds r * 7 - 16).
inline testdata::NdxSpec SeedAmountIndex(bool unique) {
  testdata::NdxSpec n;
  n.expression = "AMOUNT";
  n.numeric = true;
  n.unique = unique;
  for (int r = 0; r < 5; ++r) {
    n.entries.push_back({testdata::NumericKey(r * 7.0 - 9), r + 1});
  }
  return n;
}

}  // namespace virno::fuzz

#endif  // VIRNO_FUZZ_TABLE_INPUT_H_
