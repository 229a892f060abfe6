// expr_test_support.cpp - see expr_test_support.h.
#include "expr/expr_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace virno::test {

namespace {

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

void Put16(std::string* s, std::size_t at, unsigned v) {
  (*s)[at] = static_cast<char>(v & 0xFF);
  (*s)[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}

}  // namespace

std::string Listing(const ExprCode& code) {
  std::string out;
  for (const ExprElement& e : code.elements) {
    if (e.kind == kFreeElement) {
      break;
    }
    if (!out.empty()) {
      out += ' ';
    }
    char buf[64];
    switch (e.kind) {
      case kOperatorElement:
        out += OperatorSymbol(e.code);
        break;
      case kFunctionElement:
        out += e.code >= 1 && e.code <= 66
                   ? kNames[static_cast<std::size_t>(e.code - 1)]
                   : "?";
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
  EXPECT_EQ(ex_GetStack(&code, kExprSize), kOk);
  std::string message;
  EXPECT_EQ(ex_Parse(text, &message, code.get(), kExprSize), kOk)
      << text << ": " << g_expr.ParseMessage;
  return code;
}

std::string WriteTable(std::string_view file_name,
                       const std::vector<TestField>& fields,
                       const std::vector<TestRecord>& records) {
  std::size_t record_length = 1;
  for (const TestField& f : fields) {
    record_length += static_cast<std::size_t>(f.width);
  }
  std::size_t header_length = 32 * (fields.size() + 1) + 1;
  std::string h(32, '\0');
  h[0] = 0x03;
  h[1] = 124;  // 2024
  h[2] = 3;
  h[3] = 15;
  std::uint32_t count = static_cast<std::uint32_t>(records.size());
  for (int k = 0; k < 4; ++k) {
    h[4 + static_cast<std::size_t>(k)] =
        static_cast<char>(count >> (8 * k) & 0xFF);
  }
  Put16(&h, 8, static_cast<unsigned>(header_length));
  Put16(&h, 10, static_cast<unsigned>(record_length));
  for (const TestField& f : fields) {
    std::string d(32, '\0');
    d.replace(0, f.name.size(), f.name);
    d[11] = f.type;
    d[16] = static_cast<char>(f.width);
    d[17] = static_cast<char>(f.decimals);
    h += d;
  }
  h += '\x0D';
  for (const TestRecord& r : records) {
    h += r.deleted ? '*' : ' ';
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const TestField& f = fields[k];
      std::string v = k < r.values.size() ? r.values[k] : "";
      auto w = static_cast<std::size_t>(f.width);
      v = v.substr(0, w);
      if (f.type == 'N') {
        v.insert(0, w - v.size(), ' ');
      } else {
        v.append(w - v.size(), ' ');
      }
      h += v;
    }
  }
  h += '\x1A';
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                              ("virno_expr_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::path path = dir / std::string(file_name);
  std::ofstream(path, std::ios::binary) << h;
  return path.string();
}

Evaluation Evaluate(const DBFTable* table, const std::uint8_t* record,
                    std::string_view text) {
  Evaluation r;
  std::unique_ptr<ExprCode> code = MustCompile(text);
  std::array<std::uint8_t, kMaxText> key{};
  std::uint16_t key_length = 0;
  r.rc = ex_evaluate(table, record, key.data(), &r.text, &key_length, &r.type,
                     code.get(), kExprSize);
  r.key.assign(reinterpret_cast<const char*>(key.data()), key_length);
  r.date = ExprDateMark(*code);
  return r;
}

std::string KeyOf(double v) {
  auto bytes = std::bit_cast<std::array<char, 8>>(v);
  return {bytes.data(), bytes.size()};
}

double ValueOfKey(std::string_view key) {
  std::array<char, 8> bytes{};
  std::memcpy(bytes.data(), key.data(), std::min<std::size_t>(key.size(), 8));
  return std::bit_cast<double>(bytes);
}

}  // namespace virno::test
