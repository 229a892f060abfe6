// mkdata_main.cpp - virno-mkdata: writes a DBF table (and its DBT memo file)
// from a description text, for samples and benchmark data made from the
// shell.
//   virno-mkdata DESCRIPTION OUT.dbf [OUT.dbt]
// DESCRIPTION is a file, or "-" for standard input; its directives are listed
// in testdata.h. The DBT file is written when a path for it is given, or
// beside OUT.dbf (extension .dbt) when the description has memo texts or a
// version byte with bit 7 set.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "testdata/testdata.h"

namespace {

int Fail(const std::string& message) {
  std::cerr << "virno-mkdata: " << message << "\n";
  return 1;
}

std::string MemoPathFor(const std::string& table) {
  std::size_t slash = table.find_last_of('/');
  std::size_t dot = table.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return table + ".dbt";
  }
  return table.substr(0, dot) + ".dbt";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: virno-mkdata DESCRIPTION OUT.dbf [OUT.dbt]\n";
    return 2;
  }
  std::string input = argv[1];
  std::stringstream text;
  if (input == "-") {
    text << std::cin.rdbuf();
  } else {
    std::ifstream file(input, std::ios::binary);
    if (!file) return Fail("cannot read " + input);
    text << file.rdbuf();
  }
  virno::testdata::TableSpec spec;
  virno::testdata::MemoSpec memo;
  std::string error;
  if (!virno::testdata::ParseDescription(text.str(), &spec, &memo, &error)) {
    return Fail(input + ": " + error);
  }
  std::string table = argv[2];
  if (!virno::testdata::WriteDbf(table, spec, &error)) return Fail(error);
  bool memo_wanted = argc == 4 || !memo.texts.empty() || (spec.version & 0x80);
  if (memo_wanted) {
    std::string memo_path = argc == 4 ? argv[3] : MemoPathFor(table);
    if (!virno::testdata::WriteDbt(memo_path, memo, &error)) return Fail(error);
  }
  return 0;
}
