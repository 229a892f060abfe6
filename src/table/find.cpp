// find.cpp - a text looked for in the shown fields of the view's records
// (table.h, Find): FindInView.
//
// The text is upper-cased once in the table's code page; each field's bytes
// are folded through the page's upper-case table into one buffer and
// searched there, so no display text is built for the text, number and
// logical fields. The walk is tb_Skip, so that the search meets the
// records the browser shows, in its order.
#include <algorithm>
#include <array>
#include <cstring>

#include "table/table_int.h"

namespace virno {

namespace {

// What a field is searched in.
enum class Haystack : std::uint8_t {
  kStored,     // its bytes (C, V, N, F, L, unknown types)
  kFormatted,  // the text the browser shows (D, T, @, I, +, Y, B, O)
  kMemo,       // a text memo's text
  kNever,      // binary memos, Q, _NullFlags
};

Haystack HaystackOf(const DBFField& f) {
  switch (FieldTypeOf(f).kind) {
    case StoredAs::kDate:
    case StoredAs::kDateTime:
    case StoredAs::kTimestamp:
    case StoredAs::kInteger:
    case StoredAs::kLong:
    case StoredAs::kAutoIncrement:
    case StoredAs::kCurrency:
    case StoredAs::kDouble:
    case StoredAs::kDouble7:
      return Haystack::kFormatted;
    case StoredAs::kMemo:
      return Haystack::kMemo;
    case StoredAs::kGeneral:
    case StoredAs::kPicture:
    case StoredAs::kBlob:
    case StoredAs::kBinaryMemo:
    case StoredAs::kVarbinary:
    case StoredAs::kNullFlags:
      return Haystack::kNever;
    default:
      return Haystack::kStored;
  }
}

struct Finder {
  WorkArea* wa = nullptr;
  CodePage page;
  const PageLetters* letters = nullptr;  // single-byte pages
  std::string needle;                    // upper-cased
  std::vector<std::size_t> fields;       // 0-based indexes
  std::vector<Haystack> haystacks;
  std::vector<bool> plain;  // no NULL bit: the stored bytes are the value
  // Whether the needle can occur in a shown number, date or date-time at
  // all: it holds nothing but digits and the signs they are shown with.
  bool in_formatted = false;
  std::string folded;  // a field's bytes upper-cased (multi-byte pages)
  std::string memo;
};

// Whether the needle occurs in bytes, case folded.
bool Contains(Finder& f, std::string_view bytes) {
  const std::size_t m = f.needle.size();
  if (bytes.size() < m) return false;
  if (f.letters != nullptr) {
    // Each byte folded through the page's upper case as it is compared.
    const auto& upper = f.letters->upper;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* n = reinterpret_cast<const unsigned char*>(f.needle.data());
    const std::size_t last = bytes.size() - m;
    for (std::size_t i = 0; i <= last; ++i) {
      if (upper[b[i]] != n[0]) continue;
      std::size_t j = 1;
      while (j < m && upper[b[i + j]] == n[j]) ++j;
      if (j == m) return true;
    }
    return false;
  }
  f.folded.assign(bytes);
  UpperInPlace(f.page, f.folded.data(), f.folded.size());
  return std::string_view(f.folded).find(f.needle) != std::string_view::npos;
}

// Whether field k of the record matches; a memo that cannot be read gives
// its code in *rc.
bool FieldMatches(Finder& f, std::size_t k, const std::uint8_t* record,
                  const NullFlags& flags, ErrorCode* rc) {
  const std::size_t i = f.fields[k];
  const DBFField& field = f.wa->fields[i];
  const Haystack haystack = f.haystacks[k];
  if (haystack == Haystack::kNever ||
      (haystack == Haystack::kFormatted && !f.in_formatted)) {
    return false;
  }
  if (haystack == Haystack::kStored && f.plain[k]) {
    return Contains(f, std::string_view(reinterpret_cast<const char*>(record) +
                                            f.wa->table->offsets[i],
                                        field.width));
  }
  FieldValue v;
  ReadField(field, record + f.wa->table->offsets[i], flags, &v);
  if (v.null) return false;
  switch (f.haystacks[k]) {
    case Haystack::kStored:
      return Contains(f, v.bytes);
    case Haystack::kFormatted:
      return Contains(f, FormatField(field, v));
    case Haystack::kMemo: {
      std::uint64_t block = 0;
      if (!f.wa->memo || !MemoBlockOf(v.bytes, &block) || block == 0) {
        return false;
      }
      const std::uint8_t version = f.wa->table->header[0];
      MemoInfo info;
      *rc = MemoRead(*f.wa->memo, block, field.type,
                     IsVisualFoxPro(version) ? field.flags : 0, kMemoCap,
                     &f.memo, &info);
      return *rc == kOk && info.kind == MemoKind::kText && Contains(f, f.memo);
    }
    default:
      return false;
  }
}

// The first field of the current record that matches, from index from in
// the direction; -1 for none.
int MatchIn(Finder& f, const std::uint8_t* record, int from, bool forward,
            ErrorCode* rc) {
  const NullFlags flags = NullFlagsOf(f.wa->fields, record);
  const int count = static_cast<int>(f.fields.size());
  for (int k = from; k >= 0 && k < count; k += forward ? 1 : -1) {
    if (FieldMatches(f, static_cast<std::size_t>(k), record, flags, rc)) {
      return k;
    }
    if (*rc != kOk) return -1;
  }
  return -1;
}

// A find's walk from the current record on.
struct Search {
  Finder* f = nullptr;
  const FindRequest* request = nullptr;
  FindResult* result = nullptr;
  std::int64_t total = 0;     // records of the table
  std::int64_t interval = 1;  // records between calls of the progress hook
  std::int64_t walked = 0;    // records looked at
};

// Counts one record looked at; true when the progress hook says stop.
bool Stopped(Search& s) {
  ++s.walked;
  const FindRequest& q = *s.request;
  if (q.progress != nullptr && s.walked % s.interval == 0 &&
      q.progress(q.progress_context, s.walked, s.total)) {
    s.result->cancelled = true;
    return true;
  }
  return false;
}

// The code of the engine failure just reported.
ErrorCode Failure() {
  return g_error.LastError != kOk ? g_error.LastError : g_error.ErrorStatus;
}

// The view in record order: the records after (or before) the current one
// read where they lie in the record window and tested by the filter there;
// only the one found becomes current.
ErrorCode NaturalSearch(Search& s, WorkArea& wa) {
  Finder& f = *s.f;
  const bool forward = s.request->forward;
  const int last = static_cast<int>(f.fields.size()) - 1;
  ErrorCode rc = kOk;
  int k = MatchIn(f, wa.saved.data(), s.request->from, forward, &rc);
  if (rc != kOk) return rc;
  if (k >= 0) {
    s.result->found = true;
    s.result->index = k;
    return kOk;
  }
  DBFTable& t = *wa.table;
  const int step = forward ? 1 : -1;
  SetErrorWhere("GetRecord");
  for (std::int64_t n = std::int64_t{wa.record_number} + step;
       n >= 1 && n <= t.record_count; n += step) {
    if (Stopped(s)) return kOk;
    const std::uint8_t* record = nullptr;
    rc = DbfReadRecord(t, static_cast<std::int32_t>(n), &record);
    if (rc != kOk) return rc;
    if (!wa.filter_text.empty()) {
      std::array<std::uint8_t, kMaxText> key{};
      std::string text;
      std::uint16_t length = 0;
      std::uint16_t type = 0;
      rc = ex_evaluate(&t, record, key.data(), &text, &length, &type,
                       wa.filter_code.get(), kExprSize);
      if (rc != kOk) return rc;
      if (text == ".F.") continue;
    }
    k = MatchIn(f, record, forward ? 0 : last, forward, &rc);
    if (rc != kOk) return rc;
    if (k >= 0) {
      tb_Go(static_cast<std::int32_t>(n));
      if (g_error.ErrorStatus != kOk) return Failure();
      s.result->found = true;
      s.result->index = k;
      return kOk;
    }
  }
  return kOk;
}

// The view in the controlling index's order: tb_Skip from record to record.
ErrorCode ViewSearch(Search& s, WorkArea& wa) {
  Finder& f = *s.f;
  const bool forward = s.request->forward;
  const int last = static_cast<int>(f.fields.size()) - 1;
  int from = s.request->from;
  for (;;) {
    ErrorCode rc = kOk;
    const int k = MatchIn(f, wa.saved.data(), from, forward, &rc);
    if (rc != kOk) return rc;
    if (k >= 0) {
      s.result->found = true;
      s.result->index = k;
      return kOk;
    }
    if (Stopped(s)) return kOk;
    tb_Skip(forward ? 1 : -1);
    if (g_error.ErrorStatus != kOk) return Failure();
    if (g_table.cancelled) {  // Esc during the step (the table's own hook):
                              // it stood still, so the find stops too
      s.result->cancelled = true;
      return kOk;
    }
    if (forward ? wa.eof : wa.bof) return kOk;
    from = forward ? 0 : last;
  }
}

}  // namespace

ErrorCode FindInView(const FindRequest& request, FindResult* result) {
  *result = FindResult{};
  g_table.cancelled = false;
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || wa->table == nullptr) return kErrDbfNotOpen;
  Finder f;
  f.wa = wa;
  f.page = wa->code_page.page;
  f.letters = LettersOf(f.page);
  f.needle = request.text;
  UpperInPlace(f.page, f.needle.data(), f.needle.size());
  for (const int n : request.fields) {
    if (n < 1 || static_cast<std::size_t>(n) > wa->fields.size()) {
      return kErrNotFound;
    }
    f.fields.push_back(static_cast<std::size_t>(n - 1));
    const DBFField& field = wa->fields[f.fields.back()];
    f.haystacks.push_back(HaystackOf(field));
    f.plain.push_back(field.null_bit < 0 && field.length_bit < 0);
  }
  f.in_formatted =
      f.needle.find_first_not_of("0123456789/:.-+E ") == std::string::npos;
  if (f.needle.empty() || wa->record_number == 0) return kOk;

  Search search{&f, &request, result, wa->table->record_count,
                std::max<std::int64_t>(request.progress_interval, 1)};
  const AreaPlace place = SaveAreaPlace(*wa);
  g_error.ErrorStatus = kOk;
  g_error.LastError = kOk;
  const ErrorCode rc =
      wa->order == 0 ? NaturalSearch(search, *wa) : ViewSearch(search, *wa);
  if (rc != kOk || !result->found) RestoreAreaPlace(*wa, place);
  return rc;
}

}  // namespace virno
