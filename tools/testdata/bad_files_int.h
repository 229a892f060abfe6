// bad_files_int.h - what the files of the bad-file corpus share: a case
// with the writer of its own files, and the groups of cases kept in files
// of their own (bad_memo_files.cpp) that bad_files.cpp appends.
#ifndef VIRNO_TOOLS_TESTDATA_BAD_FILES_INT_H_
#define VIRNO_TOOLS_TESTDATA_BAD_FILES_INT_H_

#include <functional>
#include <string>
#include <vector>

#include "testdata/bad_files.h"

namespace virno::testdata {

struct BadFileWriter {
  BadFileCase c;
  std::function<bool(const std::string& dir, std::string* error)> write;
};

// Damaged memo files and memo references beside tables that open.
std::vector<BadFileWriter> MemoBadFiles();

}  // namespace virno::testdata

#endif  // VIRNO_TOOLS_TESTDATA_BAD_FILES_INT_H_
