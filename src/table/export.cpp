// export.cpp - the view written out as text (table.h, Export): ExportView,
// ExportFieldValue and ExportFieldNumbers.
//
// The walk is tb_GoTop, then tb_Skip(1) until the end, so that an export
// holds exactly the records the browser shows, in its order. Each value is
// read from the record the walk stands on through the type table
// (ReadField), decoded exactly from the table's code page and escaped as
// the format wants into one buffer, which goes to the sink in runs of about
// 64 KB; a memo is read when its record is written, into one buffer kept
// for the whole export (at most 16 MB), so that memory stays flat.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "table/table_int.h"

namespace virno {

namespace {

constexpr std::size_t kFlushSize = 64 * 1024;
constexpr std::string_view kDeletedColumn = "_deleted";

// What a value is read with: the work area, the code page's bytes decoded
// at once for a single-byte page, and the buffer of the memo read last.
struct ValueReader {
  WorkArea* wa = nullptr;
  CodePage page;
  bool single = false;  // a single-byte page: bytes decoded through exact
  // The UTF-8 of each byte: its bytes in bits 0-23 (first byte lowest), its
  // length in bits 24-31.
  std::array<std::uint32_t, 256> exact{};
  bool ascii_same = false;  // every byte below 0x80 is itself
  std::string memo;
  std::int64_t memos_cut = 0;
  std::int64_t memos_missing = 0;
  std::int64_t memos_damaged = 0;
};

void PrepareReader(WorkArea* wa, CodePage page, ValueReader* r) {
  r->wa = wa;
  r->page = page;
  r->single = CodePageInfoOf(page).kind == CodePageKind::kSingleByte;
  if (!r->single) return;
  for (std::size_t b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    char u[4] = {};
    const DecodeResult d = DecodeExact(page, std::string_view(&byte, 1),
                                       kDecodeKeepPadding, u, sizeof u);
    std::uint32_t packed = static_cast<std::uint32_t>(d.written) << 24;
    for (std::size_t k = 0; k < d.written && k < 3; ++k) {
      packed |= static_cast<std::uint32_t>(static_cast<unsigned char>(u[k]))
                << (8 * k);
    }
    r->exact[b] = packed;
  }
  r->ascii_same = true;
  for (std::uint32_t b = 0; b < 0x80; ++b) {
    r->ascii_same = r->ascii_same && r->exact[b] == ((1u << 24) | b);
  }
}

// Whether any of n bytes at p has its high bit set.
bool AnyHigh(const char* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, p + i, 8);
    if ((w & 0x8080808080808080u) != 0) return true;
  }
  for (; i < n; ++i) {
    if (static_cast<unsigned char>(p[i]) >= 0x80) return true;
  }
  return false;
}

// The text without its trailing run of blanks and NULs, eight bytes at a
// time where it can.
std::string_view TrimPadding(std::string_view s) {
  std::size_t n = s.size();
  while (n >= 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, s.data() + n - 8, 8);
    // Blanks and NULs are the bytes that OR 0x20 leaves 0x20.
    if ((w | 0x2020202020202020u) != 0x2020202020202020u) break;
    n -= 8;
  }
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return s.substr(0, n);
}

// Appends the exact decoding of bytes (nothing trimmed) to *out.
void AppendText(const ValueReader& r, std::string_view bytes,
                std::string* out) {
  if (!r.single) {
    AppendDecodedExact(r.page, bytes, kDecodeKeepPadding, out);
    return;
  }
  if (r.ascii_same && !AnyHigh(bytes.data(), bytes.size())) {
    out->append(bytes);
    return;
  }
  const std::size_t at = out->size();
  out->resize(at + bytes.size() * 3 + 1);
  char* d = out->data() + at;
  for (const char c : bytes) {
    const std::uint32_t s = r.exact[static_cast<unsigned char>(c)];
    // Three bytes are stored at once; the length decides how many count.
    d[0] = static_cast<char>(s & 0xFF);
    d[1] = static_cast<char>((s >> 8) & 0xFF);
    d[2] = static_cast<char>((s >> 16) & 0xFF);
    d += s >> 24;
  }
  out->resize(static_cast<std::size_t>(d - out->data()));
}

std::string_view TrimBoth(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) {
    s.remove_prefix(1);
  }
  return TrimPadding(s);
}

bool IsDigit(char c) {
  return static_cast<unsigned char>(c - '0') < 10;
}

// A number field filled with '*': the mark shapefile writers (shapelib,
// GDAL) leave for a NULL number, and dBASE for a value too wide for its
// field. Either way no number is known.
bool AllStars(std::string_view s) {
  s = TrimBoth(s);
  return !s.empty() && s.find_first_not_of('*') == std::string_view::npos;
}

// Appends a number stored as text, as ReadNumberText reads it: blanks
// gone, no "+", "." as the point, no leading zeros, a point without
// decimals dropped, the decimals and an exponent as stored. False (and
// nothing appended) for a text that is no number: blank or malformed.
bool AppendStoredNumber(std::string_view s, std::string* out) {
  s = TrimBoth(s);
  const std::size_t at = out->size();
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    if (s[i] == '-') out->push_back('-');
    ++i;
  }
  while (i + 1 < s.size() && s[i] == '0' && IsDigit(s[i + 1])) ++i;
  const std::size_t int_start = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  std::size_t digits = i - int_start;
  if (digits == 0) {
    out->push_back('0');
  } else {
    out->append(s.substr(int_start, digits));
  }
  // An exponent or a comma for the point: the reader decides.
  bool rare = false;
  if (i < s.size() && (s[i] == '.' || s[i] == ',')) {
    rare = s[i] == ',';
    const std::size_t frac_start = ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i > frac_start) {
      out->push_back('.');
      out->append(s.substr(frac_start, i - frac_start));
    }
    digits += i - frac_start;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    out->push_back('e');
    out->append(s.substr(i + 1));
    rare = true;
    i = s.size();
  }
  Real value = 0;
  const bool number =
      digits > 0 && i == s.size() &&
      (!rare || ReadNumberText(s, &value) == NumberText::kNumber);
  if (!number) out->resize(at);
  return number;
}

template <typename T>
void AppendNumber(T value, std::string* out) {
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, value);
  out->append(text, r.ptr);
}

void AppendTwo(int n, std::string* out) {
  out->push_back(static_cast<char>('0' + n / 10 % 10));
  out->push_back(static_cast<char>('0' + n % 10));
}

void AppendIsoDay(const DayParts& p, std::string* out) {
  AppendTwo(p.year / 100, out);
  AppendTwo(p.year % 100, out);
  out->push_back('-');
  AppendTwo(p.month, out);
  out->push_back('-');
  AppendTwo(p.day, out);
}

// The date of a D field's YYYYMMDD when it names a real day.
bool AppendStoredDate(std::string_view stored, std::string* out) {
  if (stored.size() < 8) return false;
  int parts[3] = {};
  const int widths[3] = {4, 2, 2};
  std::size_t at = 0;
  for (int k = 0; k < 3; ++k) {
    for (int d = 0; d < widths[k]; ++d, ++at) {
      if (!IsDigit(stored[at])) return false;
      parts[k] = parts[k] * 10 + (stored[at] - '0');
    }
  }
  // A real day of the calendar (Gregorian leap years), years 1 to 9999.
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30,
                                    31, 31, 30, 31, 30, 31};
  const int year = parts[0];
  const int month = parts[1];
  const int day = parts[2];
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (year < 1 || month < 1 || month > 12 || day < 1 ||
      day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) {
    return false;
  }
  AppendIsoDay({.year = parts[0], .month = parts[1], .day = parts[2]}, out);
  return true;
}

void AppendDateTime(const FieldValue& v, std::string* out) {
  AppendIsoDay(SplitDay(v.number), out);
  const int seconds = v.millis / 1000;
  out->push_back('T');
  AppendTwo(seconds / 3600, out);
  out->push_back(':');
  AppendTwo(seconds / 60 % 60, out);
  out->push_back(':');
  AppendTwo(seconds % 60, out);
  if (v.millis % 1000 != 0) {
    char ms[8];
    std::snprintf(ms, sizeof ms, ".%03d", v.millis % 1000);
    out->append(ms);
  }
}

// The currency's stored units with 4 decimals, every digit kept.
void AppendCurrency(std::string_view stored, std::string* out) {
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < 8 && k < stored.size(); ++k) {
    bits |= std::uint64_t{static_cast<unsigned char>(stored[k])} << (8 * k);
  }
  const auto units = static_cast<std::int64_t>(bits);
  const std::uint64_t magnitude =
      units < 0 ? std::uint64_t{0} - bits : static_cast<std::uint64_t>(units);
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu.%04llu", units < 0 ? "-" : "",
                static_cast<unsigned long long>(magnitude / 10000),
                static_cast<unsigned long long>(magnitude % 10000));
  out->append(text);
}

// A memo field's value: its text, its bytes as base64, or null.
ErrorCode ReadMemoValue(ValueReader& r, const DBFField& f, const FieldValue& v,
                        ExportKind* kind, std::string* text) {
  std::uint64_t block = 0;
  if (!MemoBlockOf(v.bytes, &block)) {
    AppendText(r, TrimBoth(v.bytes), text);  // not a reference: as stored
    *kind = ExportKind::kText;
    return kOk;
  }
  if (block == 0) return kOk;
  if (!r.wa->memo) {
    ++r.memos_missing;
    return kOk;
  }
  const std::uint8_t version = r.wa->table->header[0];
  MemoInfo info;
  const ErrorCode rc =
      MemoRead(*r.wa->memo, block, f.type,
               IsVisualFoxPro(version) ? f.flags : 0, kMemoCap, &r.memo, &info);
  if (rc != kOk) return rc;
  if (info.cut) ++r.memos_cut;
  // A damaged memo (a length past the end of the file, a bad block type)
  // is written as what the file holds of it.
  if (info.damage != nullptr) ++r.memos_damaged;
  *kind = ExportKind::kText;
  if (info.kind == MemoKind::kBinary) {
    AppendBase64(r.memo, text);
  } else {
    AppendText(r, r.memo, text);
  }
  return kOk;
}

// Field i (0-based) of record as an export writes it, before escaping.
ErrorCode ReadValue(ValueReader& r, std::size_t i, const std::uint8_t* record,
                    const NullFlags& flags, ExportKind* kind,
                    std::string* text) {
  text->clear();
  *kind = ExportKind::kNull;
  const DBFField& f = r.wa->fields[i];
  FieldValue v;
  ReadField(f, record + r.wa->table->offsets[i], flags, &v);
  if (v.null) return kOk;
  switch (FieldTypeOf(f).kind) {
    case StoredAs::kNumeric:
    case StoredAs::kFloat:
      if (v.empty || AllStars(v.bytes)) return kOk;
      if (v.malformed || !AppendStoredNumber(v.bytes, text)) break;
      *kind = ExportKind::kNumber;
      return kOk;
    case StoredAs::kDate:
      if (v.empty) return kOk;
      if (!AppendStoredDate(v.bytes, text)) break;
      *kind = ExportKind::kText;
      return kOk;
    case StoredAs::kLogical:
      if (v.empty) return kOk;
      if (v.malformed) break;
      text->append(v.logical ? "true" : "false");
      *kind = ExportKind::kBoolean;
      return kOk;
    case StoredAs::kInteger:
    case StoredAs::kLong:
    case StoredAs::kAutoIncrement:
      AppendNumber(static_cast<std::int64_t>(v.number), text);
      *kind = ExportKind::kNumber;
      return kOk;
    case StoredAs::kCurrency:
      AppendCurrency(v.bytes, text);
      *kind = ExportKind::kNumber;
      return kOk;
    case StoredAs::kDouble:
    case StoredAs::kDouble7:
      if (v.malformed) return kOk;  // not a number: nothing to write
      AppendNumber(v.number + 0.0, text);
      *kind = ExportKind::kNumber;
      return kOk;
    case StoredAs::kDateTime:
    case StoredAs::kTimestamp:
      if (v.empty || v.malformed) return kOk;
      AppendDateTime(v, text);
      *kind = ExportKind::kText;
      return kOk;
    case StoredAs::kMemo:
    case StoredAs::kGeneral:
    case StoredAs::kPicture:
    case StoredAs::kBlob:
    case StoredAs::kBinaryMemo:
      return ReadMemoValue(r, f, v, kind, text);
    case StoredAs::kVarbinary:
      AppendBase64(v.bytes, text);
      *kind = ExportKind::kText;
      return kOk;
    case StoredAs::kNullFlags:
      return kOk;
    default:  // C, V and fields no type reads: the text
      AppendText(r, TrimPadding(v.bytes), text);
      *kind = ExportKind::kText;
      return kOk;
  }
  // A value that does not read as its type: its stored text.
  AppendText(r, TrimBoth(v.bytes), text);
  *kind = ExportKind::kText;
  return kOk;
}

// ---------------------------------------------------------------------------
// Escapes

// The bytes of UTF-8 text that each format escapes (all of them ASCII).
struct EscapeTable {
  std::array<bool, 256> csv{};   // , " CR LF: the value is quoted
  std::array<bool, 256> tsv{};   // TAB LF CR backslash
  std::array<bool, 256> json{};  // " backslash and the controls
};

constexpr EscapeTable kEscapes = [] {
  EscapeTable t;
  for (const char c : {',', '"', '\r', '\n'}) {
    t.csv[static_cast<unsigned char>(c)] = true;
  }
  for (const char c : {'\t', '\n', '\r', '\\'}) {
    t.tsv[static_cast<unsigned char>(c)] = true;
  }
  for (std::size_t c = 0; c < 0x20; ++c) t.json[c] = true;
  t.json['"'] = true;
  t.json['\\'] = true;
  return t;
}();

const std::array<bool, 256>& EscapesOf(ExportFormat format) {
  return format == ExportFormat::kCsv   ? kEscapes.csv
         : format == ExportFormat::kTsv ? kEscapes.tsv
                                        : kEscapes.json;
}

bool AnyOf(const std::array<bool, 256>& table, std::string_view t) {
  bool any = false;
  for (const char c : t) any |= table[static_cast<unsigned char>(c)];
  return any;
}

void AppendCsv(std::string_view t, std::string* out) {
  if (!AnyOf(kEscapes.csv, t)) {
    out->append(t);
    return;
  }
  out->push_back('"');
  for (const char c : t) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

// The characters of a JSON string between its quotes.
void AppendJsonBody(std::string_view t, std::string* out) {
  std::size_t start = 0;
  for (std::size_t k = 0; k < t.size(); ++k) {
    const auto c = static_cast<unsigned char>(t[k]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out->append(t.substr(start, k - start));
    start = k + 1;
    switch (c) {
      case '"':
        out->append("\\\"");
        break;
      case '\\':
        out->append("\\\\");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\r':
        out->append("\\r");
        break;
      case '\t':
        out->append("\\t");
        break;
      case '\b':
        out->append("\\b");
        break;
      case '\f':
        out->append("\\f");
        break;
      default: {
        char u[8];
        std::snprintf(u, sizeof u, "\\u%04x", c);
        out->append(u);
      }
    }
  }
  out->append(t.substr(start));
}

void AppendJsonString(std::string_view t, std::string* out) {
  out->push_back('"');
  AppendJsonBody(t, out);
  out->push_back('"');
}

// Appends one value in the format.
void AppendValue(ExportFormat format, ExportKind kind, std::string_view text,
                 std::string* out) {
  switch (format) {
    case ExportFormat::kCsv:
      AppendCsv(text, out);
      break;
    case ExportFormat::kTsv:
      AppendTsv(text, out);
      break;
    case ExportFormat::kJsonLines:
      if (kind == ExportKind::kNull) {
        out->append("null");
      } else if (kind == ExportKind::kText) {
        AppendJsonString(text, out);
      } else {
        out->append(text);
      }
      break;
  }
}

// ---------------------------------------------------------------------------
// The walk

// How one chosen field is written.
struct FieldPlan {
  std::size_t index = 0;  // in the table's fields
  StoredAs kind = StoredAs::kUnknown;
  std::size_t offset = 0;  // of its bytes in the record
  std::size_t width = 0;
  bool plain = false;  // no NULL bit: C, N, F and D read from the bytes
};

struct Writer {
  const ExportOptions* options = nullptr;
  const ExportSink* sink = nullptr;
  ValueReader reader;
  std::vector<std::size_t> fields;  // 0-based indexes, in order
  std::vector<FieldPlan> plans;     // of each field
  std::vector<std::string> keys;    // JSON: "NAME": of each field
  std::string out;
  std::string value;
  bool sink_failed = false;
};

bool Flush(Writer& w) {
  if (!w.out.empty() && !w.sink_failed) {
    w.sink_failed = !w.sink->write(w.sink->context, w.out);
  }
  w.out.clear();
  return !w.sink_failed;
}

std::string_view LineEnd(ExportFormat format) {
  return format == ExportFormat::kCsv ? "\r\n" : "\n";
}

char Separator(ExportFormat format) {
  return format == ExportFormat::kCsv   ? ','
         : format == ExportFormat::kTsv ? '\t'
                                        : ',';
}

// The header row (CSV, TSV) and the JSON keys.
void BeginOutput(Writer& w) {
  const ExportFormat format = w.options->format;
  std::string name;
  for (std::size_t k = 0; k < w.fields.size(); ++k) {
    name.clear();
    AppendText(w.reader, TrimRight(w.reader.wa->fields[w.fields[k]].name),
               &name);
    if (format == ExportFormat::kJsonLines) {
      std::string key;
      AppendJsonString(name, &key);
      w.keys.push_back(key + ":");
      continue;
    }
    if (k > 0) w.out.push_back(Separator(format));
    AppendValue(format, ExportKind::kText, name, &w.out);
  }
  if (format == ExportFormat::kJsonLines) return;
  if (w.options->with_deleted) {
    if (!w.fields.empty()) w.out.push_back(Separator(format));
    w.out.append(kDeletedColumn);
  }
  w.out.append(LineEnd(format));
}

void MakePlans(Writer& w) {
  const WorkArea& wa = *w.reader.wa;
  for (const std::size_t i : w.fields) {
    const DBFField& f = wa.fields[i];
    w.plans.push_back({.index = i,
                       .kind = FieldTypeOf(f).kind,
                       .offset = wa.table->offsets[i],
                       .width = f.width,
                       .plain = f.null_bit < 0});
  }
}

// A text value decoded straight into the output, escaped only when it
// holds what its format escapes.
void AppendTextValue(Writer& w, std::string_view bytes) {
  const ExportFormat format = w.options->format;
  const bool json = format == ExportFormat::kJsonLines;
  if (json) w.out.push_back('"');
  const std::size_t at = w.out.size();
  AppendText(w.reader, bytes, &w.out);
  const std::string_view added(w.out.data() + at, w.out.size() - at);
  if (AnyOf(EscapesOf(format), added)) {
    w.value.assign(added);
    w.out.resize(at);
    if (json) {
      AppendJsonBody(w.value, &w.out);
    } else {
      AppendValue(format, ExportKind::kText, w.value, &w.out);
    }
  }
  if (json) w.out.push_back('"');
}

// The fields read from their bytes without the type table's reader; false
// when the field needs the general way (a NULL bit, a blank or malformed
// value, another type).
bool AppendPlainValue(Writer& w, const FieldPlan& p,
                      const std::uint8_t* record) {
  if (!p.plain) return false;
  const std::string_view bytes(reinterpret_cast<const char*>(record) + p.offset,
                               p.width);
  switch (p.kind) {
    case StoredAs::kCharacter:
      AppendTextValue(w, TrimPadding(bytes));
      return true;
    case StoredAs::kNumeric:
    case StoredAs::kFloat:
      return AppendStoredNumber(bytes, &w.out);
    case StoredAs::kDate: {
      const bool json = w.options->format == ExportFormat::kJsonLines;
      if (json) w.out.push_back('"');
      const std::size_t at = w.out.size();
      if (AppendStoredDate(bytes, &w.out)) {
        if (json) w.out.push_back('"');
        return true;
      }
      w.out.resize(at - (json ? 1 : 0));
      return false;
    }
    case StoredAs::kLogical: {
      const char c = p.width > 0 ? bytes[0] : ' ';
      const bool yes = c == 'T' || c == 't' || c == 'Y' || c == 'y';
      if (!yes && c != 'F' && c != 'f' && c != 'N' && c != 'n') return false;
      w.out.append(yes ? "true" : "false");
      return true;
    }
    default:
      return false;
  }
}

ErrorCode WriteRecord(Writer& w, const std::uint8_t* record) {
  const ExportFormat format = w.options->format;
  const NullFlags flags = NullFlagsOf(w.reader.wa->fields, record);
  const bool json = format == ExportFormat::kJsonLines;
  if (json) w.out.push_back('{');
  const std::size_t line_start = w.out.size();
  for (std::size_t k = 0; k < w.fields.size(); ++k) {
    if (k > 0) w.out.push_back(Separator(format));
    if (json) w.out.append(w.keys[k]);
    if (AppendPlainValue(w, w.plans[k], record)) continue;
    ExportKind kind = ExportKind::kNull;
    const ErrorCode rc =
        ReadValue(w.reader, w.fields[k], record, flags, &kind, &w.value);
    if (rc != kOk) return rc;
    AppendValue(format, kind, w.value, &w.out);
  }
  if (w.options->with_deleted) {
    if (!w.fields.empty()) w.out.push_back(Separator(format));
    if (json) w.out.append("\"_deleted\":");
    w.out.append(record[0] == '*' ? "true" : "false");
  }
  // A line of one empty value would be a blank line, which CSV readers
  // pass over: the value is written as "".
  if (format == ExportFormat::kCsv && w.out.size() == line_start) {
    w.out.append("\"\"");
  }
  if (json) w.out.push_back('}');
  w.out.append(LineEnd(format));
  return kOk;
}

// The code of the engine failure just reported, with its words.
ErrorCode EngineFailure(ExportOutcome* outcome) {
  const ErrorCode code =
      g_error.LastError != kOk ? g_error.LastError : g_error.ErrorStatus;
  outcome->words = ErrorMessageWithFile(code);
  if (!ErrorWords().empty()) {
    outcome->words += ": " + std::string(ErrorWords());
  }
  return code;
}

// The fields to write: options' numbers checked, or every shown field.
ErrorCode ChosenFields(const WorkArea& wa, const std::vector<int>& numbers,
                       std::vector<std::size_t>* fields) {
  fields->clear();
  const int count = static_cast<int>(wa.fields.size());
  if (numbers.empty()) {
    for (int n = 1; n <= count; ++n) {
      if (FieldShown(wa.fields[static_cast<std::size_t>(n - 1)])) {
        fields->push_back(static_cast<std::size_t>(n - 1));
      }
    }
    return kOk;
  }
  for (const int n : numbers) {
    if (n < 1 || n > count ||
        !FieldShown(wa.fields[static_cast<std::size_t>(n - 1)])) {
      return kErrNotFound;
    }
    fields->push_back(static_cast<std::size_t>(n - 1));
  }
  return kOk;
}

// An export's walk over the view.
struct Walk {
  Writer* w = nullptr;
  const ExportOptions* options = nullptr;
  ExportOutcome* outcome = nullptr;
  std::int64_t total = 0;     // records of the table
  std::int64_t interval = 1;  // records between calls of the progress hook
  std::int64_t walked = 0;    // records looked at
};

// Writes record number n of the view (unless it is a deleted one left out)
// and counts it; *stop when the export must end here (cancelled, the sink
// failed). A memo that cannot be read gives its code.
ErrorCode Visit(Walk& k, std::int32_t n, const std::uint8_t* record,
                bool* stop) {
  if (k.options->with_deleted || record[0] != '*') {
    const ErrorCode rc = WriteRecord(*k.w, record);
    if (rc != kOk) {
      k.outcome->words = "a memo of record " + std::to_string(n) +
                         " cannot be read: " + ErrorMessageWithFile(rc);
      return rc;
    }
    ++k.outcome->records;
  }
  if (k.w->out.size() >= kFlushSize && !Flush(*k.w)) {
    *stop = true;
  }
  return kOk;
}

// Counts one record walked; true when the progress hook says stop.
bool Stopped(Walk& k) {
  ++k.walked;
  if (k.options->progress != nullptr && k.walked % k.interval == 0 &&
      k.options->progress(k.options->progress_context, k.walked, k.total)) {
    k.outcome->cancelled = true;
    return true;
  }
  return false;
}

// Whether Esc stopped the last step between records (the table's own hook,
// in index order): the walk stood still, so the export stops too.
bool StepStopped(Walk& k) {
  if (!g_table.cancelled) return false;
  k.outcome->cancelled = true;
  return true;
}

// The view in record order: each record read where it lies in the record
// window and tested by the filter there, without making it the current one.
ErrorCode NaturalWalk(Walk& k, WorkArea& wa) {
  DBFTable& t = *wa.table;
  SetErrorWhere("GetRecord");
  bool stop = false;
  for (std::int32_t n = 1; n <= t.record_count && !stop; ++n) {
    if (Stopped(k)) break;
    const std::uint8_t* record = nullptr;
    const ErrorCode read = DbfReadRecord(t, n, &record);
    if (read != kOk) {
      g_error.LastError = read;
      return EngineFailure(k.outcome);
    }
    if (!wa.filter_text.empty()) {
      std::array<std::uint8_t, kMaxText> key{};
      std::string result;
      std::uint16_t length = 0;
      std::uint16_t type = 0;
      const ErrorCode rc = ex_evaluate(&t, record, key.data(), &result, &length,
                                       &type, wa.filter_code.get(), kExprSize);
      if (rc != kOk) {
        g_error.LastError = rc;
        return EngineFailure(k.outcome);
      }
      if (result == ".F.") continue;
    }
    const ErrorCode rc = Visit(k, n, record, &stop);
    if (rc != kOk) return rc;
  }
  return kOk;
}

// The view in the controlling index's order: tb_GoTop, then tb_Skip(1).
ErrorCode ViewWalk(Walk& k, WorkArea& wa) {
  tb_GoTop();
  bool stop = false;
  while (!StepStopped(k)) {
    if (g_error.ErrorStatus != kOk) return EngineFailure(k.outcome);
    if (wa.record_number == 0 || wa.eof) return kOk;
    const ErrorCode rc = Visit(k, wa.record_number, wa.saved.data(), &stop);
    if (rc != kOk || stop || Stopped(k)) return rc;
    g_error.ErrorStatus = kOk;
    tb_Skip(1);
  }
  return kOk;
}

}  // namespace

void AppendTsv(std::string_view t, std::string* out) {
  std::size_t start = 0;
  for (std::size_t k = 0; k < t.size(); ++k) {
    const char c = t[k];
    const char* escape = c == '\t'   ? "\\t"
                         : c == '\n' ? "\\n"
                         : c == '\r' ? "\\r"
                         : c == '\\' ? "\\\\"
                                     : nullptr;
    if (escape == nullptr) continue;
    out->append(t.substr(start, k - start));
    out->append(escape);
    start = k + 1;
  }
  out->append(t.substr(start));
}

AreaPlace SaveAreaPlace(const WorkArea& wa) {
  return {wa.record_number, wa.eof, wa.bof, g_table.FoundFlag};
}

void RestoreAreaPlace(WorkArea& wa, const AreaPlace& p) {
  const bool halt = g_error.HaltOnError;
  g_error.HaltOnError = false;
  if (p.record != 0) {
    tb_Go(p.record);
  } else {
    NoCurrentRecord();
  }
  g_error.HaltOnError = halt;
  wa.eof = p.eof;
  wa.bof = p.bof;
  g_table.FoundFlag = p.found;
}

ErrorCode ExportView(const ExportOptions& options, const ExportSink& sink,
                     ExportOutcome* outcome) {
  *outcome = ExportOutcome{};
  g_table.cancelled = false;
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || wa->table == nullptr) {
    outcome->words = "no table is open";
    return kErrDbfNotOpen;
  }
  Writer w;
  w.options = &options;
  w.sink = &sink;
  if (ChosenFields(*wa, options.fields, &w.fields) != kOk) {
    outcome->words = "a field that is not in the table";
    return kErrNotFound;
  }
  PrepareReader(wa, wa->code_page.page, &w.reader);
  MakePlans(w);
  w.out.reserve(kFlushSize + 4096);
  const AreaPlace place = SaveAreaPlace(*wa);
  BeginOutput(w);

  Walk walk{&w, &options, outcome, wa->table->record_count,
            std::max<std::int64_t>(options.progress_interval, 1)};
  g_error.ErrorStatus = kOk;
  g_error.LastError = kOk;
  ErrorCode rc = wa->order == 0 ? NaturalWalk(walk, *wa) : ViewWalk(walk, *wa);
  if (rc == kOk && !outcome->cancelled) (void)Flush(w);
  if (rc == kOk && w.sink_failed) {
    rc = kErrFailed;
    outcome->words = "the output could not be written";
  }
  outcome->memos_cut = w.reader.memos_cut;
  outcome->memos_missing = w.reader.memos_missing;
  outcome->memos_damaged = w.reader.memos_damaged;
  RestoreAreaPlace(*wa, place);
  return rc;
}

ErrorCode ExportFieldValue(int n, ExportValue* value) {
  *value = ExportValue{};
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || wa->table == nullptr) return kErrDbfNotOpen;
  if (n < 1 || static_cast<std::size_t>(n) > wa->fields.size()) {
    return kErrNotFound;
  }
  ValueReader r;
  PrepareReader(wa, wa->code_page.page, &r);
  const std::uint8_t* record = wa->saved.data();
  return ReadValue(r, static_cast<std::size_t>(n - 1), record,
                   NullFlagsOf(wa->fields, record), &value->kind, &value->text);
}

ErrorCode ExportFieldNumbers(std::string_view list, std::vector<int>* numbers,
                             std::string* bad) {
  numbers->clear();
  const WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || wa->table == nullptr) return kErrDbfNotOpen;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view name = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view()
                                           : list.substr(comma + 1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    name = TrimRightBlanks(name);
    if (name.empty()) continue;
    FieldRef field;
    if (DbfFindField(*wa->table, name, &field) != kOk ||
        !FieldShown(wa->fields[static_cast<std::size_t>(field.number - 1)])) {
      *bad = std::string(name);
      numbers->clear();
      return kErrNotFound;
    }
    numbers->push_back(field.number);
  }
  return kOk;
}

}  // namespace virno
