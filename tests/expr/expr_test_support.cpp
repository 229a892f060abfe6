// expr_test_support.cpp - see expr_test_support.h.
#include "expr/expr_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace virno::test {

namespace {

// Maps an operator code to the symbol the listing prints for it; any code not named here prints as
// "op?", so an unexpected operator still shows up in the listing.
std::string OperatorSymbol(std::int16_t op) {
  switch (op) {
    case kOpSubtract:
      return "-";
    case kOpAdd:
      return "+";
    case kOpMultiply:
      return "*";
    case kOpDivide:
      return "/";
    case kOpNegate:
      return "neg";
    case kOpPlus:
      return "pos";
    case kOpEqual:
      return "=";
    case kOpAnd:
      return "and";
    case kOpOr:
      return "or";
    case kOpNot:
      return "not";
    case kOpLess:
      return "<";
    case kOpGreater:
      return ">";
    case kOpNotEqual:
      return "<>";
    case kOpLessEqual:
      return "<=";
    case kOpGreaterEqual:
      return ">=";
    case kOpContains:
      return "$";
    default:
      return "op?";
  }
}

// The function names by number, as the table of the language lists them.
constexpr std::array<std::string_view, 66> kNames = {
    "UPPER",   "CMONTH",  "DAY",       "DOW",       "MONTH",     "YEAR",
    "CTOD",    "DTOC",    "STR",       "VAL",       "ASC",       "CHR",
    "LOWER",   "CDOW",    "AT",        "LEN",       "SPACE",     "SUBSTR",
    "TRIM",    "EXP",     "INT",       "LOG",       "ROUND",     "SQRT",
    "RECNO",   "TYPE",    "SP1",       "SP2",       "SP3",       "SP4",
    "ABS",     "DBF",     "DISKSPACE", "ERROR",     "FIELD",     "FILE",
    "FKLABEL", "FKMAX",   "FOUND",     "GETENV",    "IIF",       "INKEY",
    "ISALPHA", "ISCOLOR", "ISLOWER",   "ISUPPER",   "LEFT",      "LTRIM",
    "LUPDATE", "MAX",     "MESSAGE",   "MIN",       "MOD",       "NDX",
    "OS",      "READKEY", "RECCOUNT",  "RECSIZE",   "REPLICATE", "RIGHT",
    "RTRIM",   "STUFF",   "TIME",      "TRANSFORM", "DELETED",   "DTOS"};

}  // namespace

// Walks the elements in order and stops at the first free element, which ends the compiled code,
// so any stale elements after it never show. For example, "SUBS(NAME,1,3)" lists as "NAME 1 3
// SUBSTR/3".
std::string Listing(const ExprCode& code) {
  std::string out;
  for (const ExprElement& e : code.elements) {
    if (e.kind == kFreeElement) {
      break;
    }
    // Blanks go only between elements, so an empty code gives an empty string.
    if (!out.empty()) {
      out += ' ';
    }
    char buf[64];
    switch (e.kind) {
      case kOperatorElement:
        out += OperatorSymbol(e.code);
        break;
      case kFunctionElement:
        // Function codes are 1-based indexes into kNames; a code outside 1..66 prints "?" so that
        // the index stays in range.
        out += e.code >= 1 && e.code <= 66
                   ? kNames[static_cast<std::size_t>(e.code - 1)]
                   : "?";
        // A function element's number field holds its argument count, printed after the slash.
        std::snprintf(buf, sizeof buf, "/%g", e.number);
        out += buf;
        break;
      case kFieldElement:
        out += ExprFieldName(e);
        break;
      case kNumberElement:
        std::snprintf(buf, sizeof buf, "%g", e.number);
        out += buf;
        break;
      // Every other kind is taken as a constant and printed between single quotes, with no
      // escaping of quotes inside it.
      default:
        out += '\'';
        out += ExprConstant(code, e);
        out += '\'';
        break;
    }
  }
  return out;
}

std::unique_ptr<ExprCode> MustCompile(std::string_view text) {
  std::unique_ptr<ExprCode> code;
  // EXPECT rather than ASSERT: a failure is reported but the code is still returned, so the
  // calling test goes on with it.
  EXPECT_EQ(ex_GetStack(&code, kExprSize), kOk);
  std::string message;
  EXPECT_EQ(ex_Parse(text, &message, code.get(), kExprSize), kOk)
      << text << ": " << g_expr.ParseMessage;
  return code;
}

std::string WriteTable(std::string_view file_name,
                       const testdata::TableSpec& spec) {
  // Created once, on the first call; every table of the run goes into this one folder.
  static const std::string folder = testdata::MakeTempDir("virno_expr_test");
  // Registered after folder is made, so it runs before folder goes.
  static const bool cleanup =
      std::atexit(+[] { testdata::RemoveTree(folder); }) == 0;
  (void)cleanup;
  std::string path = folder + "/" + std::string(file_name);
  std::string error;
  // A failed write is reported with the writer's message, but the path is returned anyway.
  EXPECT_TRUE(testdata::WriteDbf(path, spec, &error)) << error;
  return path;
}

Evaluation Evaluate(const DBFTable* table, const std::uint8_t* record,
                    std::string_view text) {
  Evaluation r;
  std::unique_ptr<ExprCode> code = MustCompile(text);
  // The key buffer is zeroed and kMaxText long; only key_length bytes of it are copied into the
  // result.
  std::array<std::uint8_t, kMaxText> key{};
  std::uint16_t key_length = 0;
  r.rc = ex_evaluate(table, record, key.data(), &r.text, &key_length, &r.type,
                     code.get(), kExprSize);
  r.key.assign(reinterpret_cast<const char*>(key.data()), key_length);
  // The date mark is read from the code after evaluation.
  r.date = ExprDateMark(*code);
  return r;
}

std::string KeyOf(double v) {
  // The key is the double's in-memory bytes, in host byte order.
  auto bytes = std::bit_cast<std::array<char, 8>>(v);
  return {bytes.data(), bytes.size()};
}

double ValueOfKey(std::string_view key) {
  std::array<char, 8> bytes{};
  // A key shorter than 8 bytes is padded with zero bytes, and only the first 8 bytes of a longer
  // one are used.
  std::memcpy(bytes.data(), key.data(), std::min<std::size_t>(key.size(), 8));
  return std::bit_cast<double>(bytes);
}

}  // namespace virno::test
