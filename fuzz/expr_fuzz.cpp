// expr_fuzz.cpp - libFuzzer target for the expression language: compiles the
// input with ex_Parse and evaluates it with ex_evaluate against a record
// image that also comes from the input.
//
// Input: one byte choosing the code size (0..20), the expression text up to
// the first NUL, then the bytes of the record image (filled with blanks, or
// cut, to the table's record length). The table's fields cover every type.
// Beyond the sanitizers, the outputs of a successful evaluation are checked
// against the contract: key length, result type and text length.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dbf/dbf.h"
#include "expr/expr.h"
#include "testdata/testdata.h"

namespace {

using namespace virno;

struct FuzzTable {
  std::unique_ptr<DBFTable> table;
  std::string folder;
};

// The table: written once into a temporary folder, open for the whole run;
// the folder goes at exit.
FuzzTable& Fuzz() {
  static FuzzTable t = [] {
    FuzzTable f;
    testdata::TableSpec spec;
    spec.fields = {{"NAME", 'C', 10}, {"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 5},
                   {"BIRTH", 'D'},    {"ACTIVE", 'L'},        {"NOTES", 'M'},
                   {"CITY", 'C', 3},  {"F", 'F', 6, 2}};
    spec.records = {
        {{"SMITH", "1234.50", "7", "19610304", "T", "", "BOS", ""}}};
    f.folder = testdata::MakeTempDir("virno_expr_fuzz");
    std::string path = f.folder + "/fuzz.dbf";
    std::string error;
    if (f.folder.empty() || !testdata::WriteDbf(path, spec, &error) ||
        DbfOpen(path, &f.table) != kOk) {
      std::abort();
    }
    return f;
  }();
  return t;
}

const DBFTable* Table() {
  static const DBFTable* table = [] {
    const DBFTable* t = Fuzz().table.get();
    // Registered after the table, so it runs before the table goes.
    std::atexit(+[] { testdata::RemoveTree(Fuzz().folder); });
    return t;
  }();
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const DBFTable* table = Table();
  auto code_size = static_cast<std::int16_t>(data[0] % (MaxDB3Stack + 1));
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t nul = rest.find('\0');
  std::string_view expression = rest.substr(0, nul);
  std::string_view image =
      nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1);
  std::vector<std::uint8_t> record(table->record_length, ' ');
  if (!image.empty() && !record.empty()) {
    std::memcpy(record.data(), image.data(),
                std::min(image.size(), record.size()));
  }

  std::unique_ptr<ExprCode> code;
  if (ex_GetStack(&code, code_size) != kOk) {
    std::abort();
  }
  std::string message;
  ErrorCode parsed = ex_Parse(expression, &message, code.get(), code_size);
  if (parsed == kOk && g_expr.ExprCount > code_size) {
    std::abort();
  }
  std::array<std::uint8_t, kMaxText> key{};
  std::string text;
  std::uint16_t key_length = 0;
  std::uint16_t type = 0;
  for (const DBFTable* t : {table, static_cast<const DBFTable*>(nullptr)}) {
    ErrorCode rc = ex_evaluate(t, record.data(), key.data(), &text, &key_length,
                               &type, code.get(), code_size);
    if (parsed != kOk && rc == kOk) {
      std::abort();  // a failed compile must not evaluate to a value
    }
    if (rc != kOk) {
      continue;
    }
    bool ok = text.size() <= kMaxText && key_length <= kMaxText;
    switch (type) {
      case kResultCharacter:
        break;
      case kResultNumeric:
      case kResultDate:
        ok = ok && key_length == 8;
        break;
      case kResultLogical:
        ok = ok && key_length == 3 && (text == ".T." || text == ".F.");
        break;
      default:
        ok = false;
        break;
    }
    if (!ok) {
      std::abort();
    }
  }
  ex_FreeStack(&code, code_size);
  return 0;
}
