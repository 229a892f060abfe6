// index_fit.cpp - whether an index belongs with the current table:
// IndexServesTable (a file beside the table that could be opened for it) and
// IndexMismatchWords (an open index whose entry count or first keys say it
// belongs to another table or is out of date).
//
// Neither reports through HandleError: what they find is an answer, and a
// damaged index is met, and reported, by the movement that reads it.
#include <cmath>
#include <cstring>
#include <vector>

#include "table/table_int.h"
#include "util/util.h"

namespace virno {

namespace {

// n to two significant digits (198,417 is 200,000): as much as an estimate
// can say.
std::int64_t TwoDigits(std::int64_t n) {
  std::int64_t scale = 1;
  while (n / scale >= 100) scale *= 10;
  return (n + scale / 2) / scale * scale;
}

// The index's file name as opened, without its folder, upper-cased.
std::string IndexShownName(const NDXIndex& ndx) {
  return UpperCase(NamePart(FileNameOf(ndx.file)));
}

// The value of an 8-byte numeric key.
double KeyNumber(std::string_view key) {
  std::uint64_t bits = 0;
  for (std::size_t i = key.size() < 8 ? key.size() : 8; i-- > 0;) {
    bits = bits << 8 | static_cast<std::uint8_t>(key[i]);
  }
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Whether the key stored in an entry is the key the record gives now
// (computed by IndexKeyOf): numeric keys by value, text keys over the key
// length with blanks and NULs at the end alike.
bool SameKey(const WorkArea& wa, std::size_t i, const NDXIndex& ndx,
             std::string_view stored, std::string computed) {
  const std::uint16_t type = wa.key_types[i];
  if ((type == kKeyNumeric || type == kKeyDate) && !wa.date_text_keys[i]) {
    const double a = KeyNumber(stored);
    const double b = KeyNumber(computed);
    return a == b ||
           std::fabs(a - b) <= 1e-9 * std::fmax(std::fabs(a), std::fabs(b));
  }
  std::string want(stored.substr(0, ndx.key_length));
  for (char& c : want) {
    if (c == '\0') c = ' ';
  }
  computed.resize(ndx.key_length, ' ');
  for (char& c : computed) {
    if (c == '\0') c = ' ';
  }
  return want == computed;
}

// Whether the first entries of index i name records whose keys are the
// keys stored in them; entries naming no record of the table do not.
bool FirstKeysMatch(WorkArea& wa, std::size_t i) {
  NDXIndex& ndx = *wa.indexes[i];
  std::string key;
  std::int32_t record = 0;
  ErrorCode rc = NdxTop(ndx, &key, &record);
  bool match = true;
  for (int checked = 0;
       rc == kOk && record != 0 && checked < kIndexCheckEntries && match;
       ++checked) {
    const std::uint8_t* image = nullptr;
    std::string computed;
    match = record >= 1 && record <= wa.table->record_count &&
            DbfReadRecord(*wa.table, record, &image) == kOk &&
            IndexKeyOf(wa, static_cast<int>(i), image, &computed) == kOk &&
            SameKey(wa, i, ndx, key, computed);
    rc = NdxNext(ndx, &key, &record);
  }
  return match;
}

}  // namespace

bool IndexServesTable(std::string_view file, std::string* expression) {
  expression->clear();
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || wa->table == nullptr) return false;
  const ErrorCode last = g_error.LastError;
  std::unique_ptr<NDXIndex> ndx;
  bool serves = false;
  if (NdxOpen(file, &ndx) == kOk) {
    NdxHeaderInfo info;
    std::unique_ptr<ExprCode> code;
    if (NdxInfo(*ndx, &info) == kOk && ex_GetStack(&code, kExprSize) == kOk) {
      *expression = info.expression.substr(0, kNdxExpressionSize);
      ExprCheck check;
      std::uint16_t type = 0;
      bool date_text = false;
      serves = ex_Compile(info.expression, wa->table.get(), code.get(),
                          kExprSize, &check) == kOk &&
               KeyTypeFor(*wa, code.get(), info.type, &type, &date_text) == kOk;
      ex_FreeStack(&code, kExprSize);
    }
    (void)NdxClose(&ndx);
  }
  g_error.LastError = last;
  ClearErrorDetail();
  return serves;
}

std::string IndexMismatchWords(int n) {
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || wa->table == nullptr || n < 1 || n > wa->index_count ||
      !wa->indexes[static_cast<std::size_t>(n - 1)]) {
    return {};
  }
  const auto i = static_cast<std::size_t>(n - 1);
  NDXIndex& ndx = *wa->indexes[i];
  const std::int64_t records = wa->table->record_count;
  if (records < 1) return {};
  const ErrorCode last = g_error.LastError;
  std::vector<std::string> faults;

  NdxEntryCount count;
  if (NdxCountEntries(ndx, kIndexCheckPages, &count) == kOk) {
    const std::int64_t e = count.entries;
    const bool differs = count.exact ? std::llabs(e - records) * 100 > records
                                     : e * 2 < records || e > records * 2;
    if (differs) {
      faults.push_back(std::string("holds ") + (count.exact ? "" : "about ") +
                       GroupedDigits(static_cast<std::uint64_t>(
                           count.exact ? e : TwoDigits(e))) +
                       (e == 1 ? " entry" : " entries") + " for " +
                       GroupedDigits(static_cast<std::uint64_t>(records)) +
                       (records == 1 ? " record" : " records"));
    }
  }
  if (!FirstKeysMatch(*wa, i)) {
    faults.push_back(
        "the keys of its first entries do not match their records");
  }
  // The current record read again (the record window may have moved) and,
  // for the controlling index, its entry found again.
  if (wa->record_number != 0 && GetRecord(wa->record_number) == kOk &&
      n == wa->order) {
    (void)PositionIndexOn(*wa, wa->record_number, wa->saved.data());
  }
  g_error.LastError = last;
  if (faults.empty()) return {};
  std::string words = IndexShownName(ndx);
  if (faults.size() == 1 && faults[0].starts_with("the keys")) {
    words += ": " + faults[0];
  } else {
    words += " " + faults[0];
    if (faults.size() > 1) words += ", and " + faults[1];
  }
  return words + ": it may belong to another table or be out of date";
}

}  // namespace virno
