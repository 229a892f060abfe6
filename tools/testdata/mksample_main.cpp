// mksample_main.cpp - virno-mksample: writes the demo table and its indexes
// (customer_sample.h) into a folder; samples/rebuild.sh runs it.
//   virno-mksample DIR
#include <iostream>
#include <string>

#include "testdata/customer_sample.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: virno-mksample DIR\n";
    return 2;
  }
  std::string error;
  if (!virno::testdata::WriteCustomerSample(argv[1], &error)) {
    std::cerr << "virno-mksample: " << error << "\n";
    return 1;
  }
  return 0;
}
