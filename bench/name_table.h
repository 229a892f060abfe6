// name_table.h - the table the index benchmarks share: generated records
// (NAME C20, CITY C12) in BIG.DBF and an index on NAME (key length 20) in
// BIGNAME.NDX, written into a new temporary folder.
#ifndef VIRNO_BENCH_NAME_TABLE_H_
#define VIRNO_BENCH_NAME_TABLE_H_

#include <cstdint>
#include <string>

#include "testdata/ndx_writer.h"

namespace virno::bench {

inline constexpr int kNameKeyLength = 20;

struct NameTable {
  std::string dir;
  std::string table;  // path of the DBF file
  std::string index;  // path of the NDX file
  testdata::NdxLayout layout;
};

// Writes the files of records records; aborts when they cannot be written.
NameTable WriteNameTable(const std::string& tag, std::int64_t records);
// The key the index stores for record r.
std::string NameKey(std::int64_t r);
// The main of a benchmark on name tables: runs the benchmarks the arguments
// select, then removes the folders of the tables written meanwhile (none
// when no benchmark needed one).
int RunThenRemoveNameTables(int argc, char** argv);

}  // namespace virno::bench

#endif  // VIRNO_BENCH_NAME_TABLE_H_
