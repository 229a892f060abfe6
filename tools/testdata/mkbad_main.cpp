// mkbad_main.cpp - virno-mkbad: writes the corpus of damaged files
// (bad_files.h) into a folder and prints its cases, one a line: the case
// name, then the browser's arguments, separated by tabs.
//   virno-mkbad DIR
#include <cstdio>
#include <string>

#include "testdata/bad_files.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: virno-mkbad DIR\n", stderr);
    return 2;
  }
  std::string error;
  if (!virno::testdata::WriteBadFiles(argv[1], &error)) {
    std::fprintf(stderr, "virno-mkbad: %s\n", error.c_str());
    return 1;
  }
  for (const virno::testdata::BadFileCase& c :
       virno::testdata::BadFileCases()) {
    std::string line = c.name;
    for (const std::string& a : c.args) line += "\t" + a;
    std::printf("%s\n", line.c_str());
  }
  return 0;
}
