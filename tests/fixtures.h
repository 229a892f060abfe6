// fixtures.h - where the test files made by other programs lie (relative
// to the project root, where every test runs) and the test name a
// parameterised test gives each of them.
#ifndef VIRNO_TESTS_FIXTURES_H_
#define VIRNO_TESTS_FIXTURES_H_

#include <cctype>
#include <string>

namespace virno::test {

inline constexpr const char* kFixtureDir = "tests/data/";

// A relative path as a test name: every character but letters and digits
// becomes "_" ("real/xbasej/class.dbf" gives "real_xbasej_class_dbf").
inline std::string FixtureTestName(std::string path) {
  for (char& c : path) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return path;
}

}  // namespace virno::test

#endif  // VIRNO_TESTS_FIXTURES_H_
