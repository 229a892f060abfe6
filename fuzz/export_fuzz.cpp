// export_fuzz.cpp - libFuzzer target for the export, the find and the
// clipboard's values over damaged tables: a table and a memo file, both
// from the input, are opened with tb_Use (fatal errors off); the view is
// exported in each format, in record order and through a filter; a text
// from the input is looked for forward and backward; every field's value is
// read as a copy reads it.
//
// Input: two bytes (little-endian) giving the length of the table file, the
// table file, then the memo file (written under both companion names, .DBT
// and .FPT; a header block alone when it is empty). The first four bytes of
// the table part also give the text looked for.
//
// Beyond the sanitizers the export must keep its promises: what it writes
// is UTF-8; a JSON Lines export is one object per line, as many lines as
// records written; no more records than the table holds; the current
// record after an export or a find is one of the table's, and an export
// leaves it where it was.
//
// The seed corpus in fuzz/corpus/export_fuzz/ is written by this binary:
//   VIRNO_EXPORT_SEEDS=fuzz/corpus/export_fuzz build-asan/fuzz/export_fuzz
//   -runs=0
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "error/error.h"
#include "fuzz_files.h"
#include "table/table.h"
#include "testdata/testdata.h"

namespace {

using namespace virno;

// Whether text is UTF-8 (no overlong forms, surrogates or values beyond
// U+10FFFF).
bool IsUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    int len = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (i + static_cast<std::size_t>(len) > n) return false;
    for (int k = 1; k < len; ++k) {
      const unsigned char t = p[i + static_cast<std::size_t>(k)];
      if (k == 1 ? (t < lo || t > hi) : (t < 0x80 || t > 0xBF)) return false;
    }
    i += static_cast<std::size_t>(len);
  }
  return true;
}

bool Collect(void* context, std::string_view bytes) {
  static_cast<std::string*>(context)->append(bytes);
  return true;
}

// A Visual FoxPro table of every fixed type, nullable, and a dBASE III
// table with memos: the seeds.
void WriteSeeds(const std::string& dir) {
  testdata::TableSpec fox;
  fox.version = 0x30;
  const std::uint8_t n = testdata::kNullableFlag;
  fox.fields = {{"NAME", 'C', 10, 0, n},
                {"AMT", 'Y', 8, 0, n},
                {"DBL", 'B', 8, 2, n},
                {"BORN", 'D', 8, 0, n},
                {"STAMP", 'T', 8, 0, n},
                {"CNT", 'I', 4, 0, n},
                {"OK", 'L', 1, 0, n},
                {"NUM", 'N', 8, 2, n},
                {"V", 'V', 6, 0, n},
                {"Q", 'Q', 4, 0, n},
                {"_NullFlags", '0', 2, 0, 0x05}};
  fox.records = {
      {{"a,\"b\"\t", "12.5", "3.5", "20240229", "20240315134530", "-7", "T",
        "42.5", "ab", "\x01\x02"},
       false},
      {{testdata::kNull, testdata::kNull, testdata::kNull, testdata::kNull,
        testdata::kNull, testdata::kNull, testdata::kNull, testdata::kNull,
        testdata::kNull, testdata::kNull},
       true},
  };
  testdata::TableSpec db3;
  db3.version = 0x83;
  db3.fields = {{"NAME", 'C', 8}, {"AMOUNT", 'N', 9, 2}, {"NOTES", 'M', 10}};
  db3.records = {{{"SMITH", "  -045.10", "1"}, false},
                 {{"\x81\xE1", "*********", "2"}, true}};
  testdata::MemoSpec memo;
  memo.texts = {"line one\r\nline \"two\"", std::string("bin\0ary", 7)};
  const auto seed = [](const testdata::TableSpec& t,
                       const std::vector<std::uint8_t>& memo_bytes) {
    const std::vector<std::uint8_t> dbf = testdata::BuildDbf(t);
    std::string out = {static_cast<char>(dbf.size() & 0xFF),
                       static_cast<char>(dbf.size() >> 8)};
    out.append(dbf.begin(), dbf.end());
    out.append(memo_bytes.begin(), memo_bytes.end());
    return out;
  };
  fuzz::WriteSeedFiles(dir,
                       {{"fox_types", seed(fox, {})},
                        {"dbase3_memo", seed(db3, testdata::BuildDbt(memo))}});
}

struct Files {
  std::string dir;
  std::vector<std::uint8_t> empty_memo;  // a header block alone
};

Files& Folder() {
  static Files* f = [] {
    auto* files = new Files;
    files->dir = testdata::MakeTempDir("virno_export_fuzz");
    files->empty_memo = testdata::BuildDbt(testdata::MemoSpec{});
    std::atexit(+[] { testdata::RemoveTree(Folder().dir); });
    return files;
  }();
  return *f;
}

void CheckCurrent(const WorkArea& wa) {
  if (wa.record_number < 0 || wa.record_number > wa.table->record_count) {
    std::abort();  // a current record that is none of the table's
  }
}

void ExportAll(WorkArea& wa) {
  for (const ExportFormat format :
       {ExportFormat::kCsv, ExportFormat::kTsv, ExportFormat::kJsonLines}) {
    const std::int32_t before = wa.record_number;
    ExportOptions options;
    options.format = format;
    // CSV in the page chosen at open, TSV in a single-byte page, JSON Lines
    // in UTF-8 (bytes that are not UTF-8 among it).
    if (format != ExportFormat::kCsv) {
      SetTableCodePage(CodePage{format == ExportFormat::kTsv
                                    ? std::uint16_t{kCp1252}
                                    : std::uint16_t{kUtf8}});
    }
    std::string out;
    ExportOutcome outcome;
    g_error.ErrorStatus = kOk;
    const ErrorCode rc =
        ExportView(options, ExportSink{Collect, &out}, &outcome);
    if (!IsUtf8(out)) std::abort();
    if (outcome.records > wa.table->record_count) std::abort();
    if (wa.record_number != before) std::abort();  // the view moved
    if (rc == kOk && format == ExportFormat::kJsonLines) {
      std::int64_t lines = 0;
      for (std::size_t at = 0; at < out.size(); ++lines) {
        const std::size_t end = out.find('\n', at);
        if (end == std::string::npos || out[at] != '{' || out[end - 1] != '}') {
          std::abort();  // not one object per line
        }
        at = end + 1;
      }
      if (lines != outcome.records) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VIRNO_EXPORT_SEEDS")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const Files& files = Folder();
  if (files.dir.empty() || size < 2) return 0;
  const std::size_t dbf_size =
      std::min<std::size_t>(data[0] | std::size_t{data[1]} << 8, size - 2);
  const std::uint8_t* dbf = data + 2;
  const std::uint8_t* memo = dbf + dbf_size;
  std::size_t memo_size = size - 2 - dbf_size;
  if (memo_size == 0) {
    memo = files.empty_memo.data();
    memo_size = files.empty_memo.size();
  }
  if (!fuzz::WriteFile(files.dir + "/T.DBF", dbf, dbf_size) ||
      !fuzz::WriteFile(files.dir + "/T.DBT", memo, memo_size) ||
      !fuzz::WriteFile(files.dir + "/T.FPT", memo, memo_size)) {
    return 0;
  }
  ErrorReset();
  TableInit();
  g_error.HaltOnError = false;
  g_error.ShowErrors = false;
  tb_Use(files.dir + "/T", nullptr, "");
  WorkArea* wa = CurrentWorkArea();
  if (wa != nullptr) {
    ExportAll(*wa);
    SetFilter(".NOT. DELETED()");
    ExportAll(*wa);
    SetFilter("");
    // Every field's value as the clipboard takes it.
    tb_GoTop();
    for (std::size_t i = 0; i < wa->fields.size(); ++i) {
      ExportValue value;
      if (ExportFieldValue(static_cast<int>(i + 1), &value) == kOk &&
          !IsUtf8(value.text)) {
        std::abort();
      }
    }
    // The first bytes of the table as a text to find, both ways.
    FindRequest request;
    request.text.assign(reinterpret_cast<const char*>(dbf),
                        std::min<std::size_t>(dbf_size, 4));
    for (std::size_t i = 0; i < wa->fields.size(); ++i) {
      if (FieldShown(wa->fields[i])) {
        request.fields.push_back(static_cast<int>(i + 1));
      }
    }
    SetTableCodePage(CodePage{kCp1252});
    FindResult result;
    tb_GoTop();
    (void)FindInView(request, &result);
    CheckCurrent(*wa);
    request.forward = false;
    request.from = static_cast<int>(request.fields.size()) - 1;
    tb_GoBottom();
    (void)FindInView(request, &result);
    CheckCurrent(*wa);
    tb_UnUse();
  }
  TableReset();
  return 0;
}
