// find.cpp - a text looked for in the shown fields of the view's records
// (table.h, Find): FindInView.
//
// The text is upper-cased once in the table's code page; each field's bytes
// are folded through the page's upper-case table into one buffer and
// searched there, so no display text is built for the text, number and
// logical fields. The walk is tb_Skip, so that the search meets the
// records the browser shows, in its order.
#include <algorithm>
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
  std::string folded;  // a field's bytes upper-cased
  std::string memo;
};

// Whether the needle occurs in bytes, case folded.
bool Contains(Finder& f, std::string_view bytes) {
  if (bytes.size() < f.needle.size()) return false;
  f.folded.assign(bytes);
  if (f.letters != nullptr) {
    for (char& c : f.folded) {
      c = static_cast<char>(f.letters->upper[static_cast<unsigned char>(c)]);
    }
  } else {
    UpperInPlace(f.page, f.folded.data(), f.folded.size());
  }
  return std::string_view(f.folded).find(f.needle) != std::string_view::npos;
}

// Whether field k of the record matches; a memo that cannot be read gives
// its code in *rc.
bool FieldMatches(Finder& f, std::size_t k, const std::uint8_t* record,
                  const NullFlags& flags, ErrorCode* rc) {
  const std::size_t i = f.fields[k];
  const DBFField& field = f.wa->fields[i];
  if (f.haystacks[k] == Haystack::kNever) return false;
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
int MatchIn(Finder& f, int from, bool forward, ErrorCode* rc) {
  const std::uint8_t* record = f.wa->saved.data();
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

}  // namespace

ErrorCode FindInView(const FindRequest& request, FindResult* result) {
  *result = FindResult{};
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || wa->table == nullptr) return kErrDbfNotOpen;
  Finder f;
  f.wa = wa;
  f.page = request.code_page;
  f.letters = LettersOf(request.code_page);
  f.needle = request.text;
  UpperInPlace(f.page, f.needle.data(), f.needle.size());
  for (const int n : request.fields) {
    if (n < 1 || static_cast<std::size_t>(n) > wa->fields.size()) {
      return kErrNotFound;
    }
    f.fields.push_back(static_cast<std::size_t>(n - 1));
    f.haystacks.push_back(HaystackOf(wa->fields[f.fields.back()]));
  }
  if (f.needle.empty() || wa->record_number == 0) return kOk;

  const AreaPlace place = SaveAreaPlace(*wa);
  const int last = static_cast<int>(f.fields.size()) - 1;
  const std::int64_t total = wa->table->record_count;
  const std::int64_t interval =
      std::max<std::int64_t>(request.progress_interval, 1);
  std::int64_t walked = 0;
  ErrorCode rc = kOk;
  int from = request.from;
  for (;;) {
    const int k = MatchIn(f, from, request.forward, &rc);
    if (rc != kOk) break;
    if (k >= 0) {
      result->found = true;
      result->index = k;
      return kOk;
    }
    ++walked;
    if (request.progress != nullptr && walked % interval == 0 &&
        request.progress(request.progress_context, walked, total)) {
      result->cancelled = true;
      break;
    }
    g_error.ErrorStatus = kOk;
    g_error.LastError = kOk;
    tb_Skip(request.forward ? 1 : -1);
    if (g_error.ErrorStatus != kOk) {
      rc = g_error.LastError != kOk ? g_error.LastError : g_error.ErrorStatus;
      break;
    }
    if (request.forward ? wa->eof : wa->bof) break;
    from = request.forward ? 0 : last;
  }
  RestoreAreaPlace(*wa, place);
  return rc;
}

}  // namespace virno
