// main.cpp - the program's entry point.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argv;
  if (argc < 2) {
    std::fputs(" This program browses DBF files.\n", stdout);
    std::fputs(" SYNTAX: VIRNO filenameofDBF [filenameofNDX]\n", stdout);
    return 0;
  }
  return 0;
}
