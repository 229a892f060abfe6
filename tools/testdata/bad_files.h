// bad_files.h - the corpus of damaged tables and indexes: what a user finds
// on an old disk (cut files, headers that lie, a missing or short memo file,
// malformed or foreign indexes, odd index lists and file names), each written
// by the test-data builder into a folder at test time.
//
// Every case is a command line for the browser, relative to the corpus
// folder: the table and, for most index cases, an index list. The good table
// PEOPLE.DBF (six records: NAME C(12), CITY C(10), AMOUNT N(8,2), JOINED D,
// ACTIVE L) and its sound indexes NAME, CITY, AMOUNT, JOINED, UNAME,
// CITYNAME and NAME3 (.NDX) stand beside the damaged files, so an index
// case damages only its index.
//
// The end-to-end tests run each case and compare its screen; the key-sequence
// fuzzer runs random keys on them; tools/testdata/mkbad_main.cpp
// (virno-mkbad) writes the corpus from the shell.
#ifndef VIRNO_TOOLS_TESTDATA_BAD_FILES_H_
#define VIRNO_TOOLS_TESTDATA_BAD_FILES_H_

#include <string>
#include <vector>

namespace virno::testdata {

struct BadFileCase {
  std::string name;               // identifier, e.g. "dbf_cut_in_header"
  std::string damage;             // what is wrong with the files, one line
  std::vector<std::string> args;  // the browser's arguments, relative to
                                  // the corpus folder
};

// The cases in a fixed order (DBF damage, NDX damage, index lists, names,
// memo damage).
const std::vector<BadFileCase>& BadFileCases();

// Writes every file of the corpus into dir (which must exist; the
// subfolder DATA is made). False with *error set on failure.
bool WriteBadFiles(const std::string& dir, std::string* error);

}  // namespace virno::testdata

#endif  // VIRNO_TOOLS_TESTDATA_BAD_FILES_H_
