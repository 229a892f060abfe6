// expr_fuzz.cpp - libFuzzer target for the expression language: compiles the
// input with ex_Parse and evaluates it with ex_evaluate against a record
// image that also comes from the input.
//
// Input: one byte choosing the code size (0..255), the expression text up to
// the first NUL, then the bytes of the record image (filled with blanks, or
// cut, to the table's record length). The table's fields cover every type.
// Beyond the sanitizers, the outputs are checked against the contract: a
// compile checked against the table accepts nothing the one without a table
// refuses and compiles the same code; a refused text has words and a place
// inside it; a successful evaluation has a fitting key length, result
// type and text length; and a code that gets a scan plan evaluates without
// fault to a logical value, which the plan's test of the record gives too.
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
  std::unique_ptr<ExprCode> checked;
  if (ex_GetStack(&checked, code_size) != kOk) {
    std::abort();
  }
  ExprCheck check;
  ErrorCode checked_rc =
      ex_Compile(expression, table, checked.get(), code_size, &check);
  if (checked_rc != check.code ||
      (checked_rc != kOk) == check.message.empty() ||
      check.position > std::min(expression.size(), kMaxText)) {
    std::abort();
  }
  std::string message;
  ErrorCode parsed = ex_Parse(expression, &message, code.get(), code_size);
  if (parsed == kOk && g_expr.ExprCount > code_size) {
    std::abort();
  }
  if (checked_rc == kOk) {
    // The table only adds checks: the same text compiles to the same code.
    if (parsed != kOk) {
      std::abort();
    }
    for (std::size_t k = 0; k < code->elements.size(); ++k) {
      const ExprElement& a = code->elements[k];
      const ExprElement& b = checked->elements[k];
      if (a.kind != b.kind || a.code != b.code || a.type != b.type ||
          !(a.number == b.number) || a.name != b.name ||
          ExprConstant(*code, a) != ExprConstant(*checked, b)) {
        std::abort();
      }
    }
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
        // An expression said to give upper case only (the keys a typed
        // seek is upper-cased for) holds no letter UPPER would raise.
        if (ExprGivesUpperCase(expression)) {
          std::string upper = text;
          ExprUpperText(t, upper.data(), upper.size());
          ok = ok && upper == text;
        }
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
  ExprPlan plan;
  if (checked_rc == kOk && ex_Plan(*checked, *table, &plan)) {
    const ErrorCode rc =
        ex_evaluate(table, record.data(), key.data(), &text, &key_length,
                    &type, checked.get(), code_size);
    if (rc != kOk || type != kResultLogical ||
        ex_Test(plan, record.data()) != (text == ".T.")) {
      std::abort();
    }
  }
  ex_FreeStack(&code, code_size);
  ex_FreeStack(&checked, code_size);
  return 0;
}
