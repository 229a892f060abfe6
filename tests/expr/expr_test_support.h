// expr_test_support.h - helpers of the expression tests: a listing of
// compiled code, a small DBF writer for tables made at test time, and one-call
// compile-and-evaluate.
#ifndef VIRNO_TESTS_EXPR_EXPR_TEST_SUPPORT_H_
#define VIRNO_TESTS_EXPR_EXPR_TEST_SUPPORT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf.h"
#include "expr/expr.h"
#include "testdata/testdata.h"

namespace virno::test {

// The compiled elements in order, blank-separated: fields by name, numbers
// with %g, constants in single quotes, operators by their symbol (neg and pos
// for the signs, and or not <> <= >=), functions as NAME/count.
std::string Listing(const ExprCode& code);

// Compiles text with size 15; fails the test when it does not compile.
std::unique_ptr<ExprCode> MustCompile(std::string_view text);

// Writes the table spec describes into a temporary folder of the test run
// (removed at exit) and returns its path.
std::string WriteTable(std::string_view file_name,
                       const testdata::TableSpec& spec);

struct Evaluation {
  ErrorCode rc = kOk;
  std::uint16_t type = 0;
  std::string text;
  std::string key;    // key_length bytes
  bool date = false;  // the date mark
};

// Compiles text (size 15) and evaluates it against record of table.
Evaluation Evaluate(const DBFTable* table, const std::uint8_t* record,
                    std::string_view text);

// The 8 key bytes of a double, as an IEEE little-endian key.
std::string KeyOf(double v);
// The double held by 8 key bytes.
double ValueOfKey(std::string_view key);

}  // namespace virno::test

#endif  // VIRNO_TESTS_EXPR_EXPR_TEST_SUPPORT_H_
