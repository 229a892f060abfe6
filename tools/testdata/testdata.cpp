// testdata.cpp - writes DBF and DBT test files from a TableSpec / MemoSpec,
// and reads the description text of the virno-mkdata tool.
#include "testdata/testdata.h"

#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace virno::testdata {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr std::size_t kDbase7HeaderSize = 68;
constexpr std::size_t kDbase7DescriptorSize = 48;
// Visual FoxPro headers carry this many zero bytes after the field terminator.
constexpr std::size_t kBacklink = 263;
// Memo files written here always use 512-byte blocks, block 0 being the header.
constexpr std::size_t kMemoBlock = 512;

// dBASE 7 tables are those whose version byte has 4 in its low three bits.
bool IsDbase7(std::uint8_t version) {
  return (version & 7) == 4;
}

bool IsVisualFoxPro(std::uint8_t version) {
  return version >= 0x30 && version <= 0x32;
}

// Most significant byte first; PutBig64 does the same with eight bytes.
void PutBig32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 3; i >= 0; --i, v >>= 8) p[i] = static_cast<std::uint8_t>(v);
}

void PutBig64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<std::uint8_t>(v);
}

void PutLittle64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i, v >>= 8) p[i] = static_cast<std::uint8_t>(v);
}

// Julian day number of a Gregorian date.
std::int64_t JulianDay(int y, int m, int d) {
  // January and February give a = 1 and are counted as months 13 and 14 of the year before, so
  // leap days fall at the end of the counted year.
  const int a = (14 - m) / 12;
  const std::int64_t yy = y + 4800 - a;
  const int mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 -
         32045;
}

// A decimal text as ten-thousandths, exactly (digits after the fourth
// decimal are dropped).
std::int64_t CurrencyUnits(std::string_view text) {
  // Digits go into an integer while fewer than four decimals are read: "12.5" gives 125, then
  // three more factors of 10 make 125000; "-0.12345" stops at 1234 and gives -1234. Characters
  // other than a sign, digits and '.' are passed over.
  bool negative = false;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    negative = text[at++] == '-';
  }
  std::int64_t units = 0;
  int decimals = -1;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.') {
      decimals = 0;
    } else if (c >= '0' && c <= '9' && decimals < 4) {
      units = units * 10 + (c - '0');
      if (decimals >= 0) ++decimals;
    }
  }
  for (int d = std::max(decimals, 0); d < 4; ++d) units *= 10;
  return negative ? -units : units;
}

// "YYYYMMDDhhmmss[.mmm]" (other characters between the numbers are passed
// over): *day the Julian day, *ms the milliseconds of the day. False when
// the text holds no date.
bool ParseDateTime(std::string_view text, std::int64_t* day, std::int64_t* ms) {
  // Only digits count, so separators of any kind are allowed; fewer than 8 digits is no date.
  // Missing time digits are padded with '0', so a date alone is midnight, and a time 14 30 00
  // gives (14 * 60 + 30) * 60 * 1000 = 52200000 ms.
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  if (digits.size() < 8) return false;
  digits.resize(17, '0');
  auto part = [&digits](std::size_t at, std::size_t n) {
    return std::stoi(digits.substr(at, n));
  };
  *day = JulianDay(part(0, 4), part(4, 2), part(6, 2));
  *ms = ((part(8, 2) * 60 + part(10, 2)) * 60 + part(12, 2)) * 1000LL +
        part(14, 3);
  return true;
}

// Little-endian; PutU32 writes the low half first and then the high half.
void PutU16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
  PutU16(p, v);
  PutU16(p + 2, v >> 16);
}

// Where the bytes of a file go: a vector or a FILE.
struct Sink {
  std::vector<std::uint8_t>* memory = nullptr;
  std::FILE* file = nullptr;
  // Once set it stays set, and later writes are still tried.
  bool failed = false;
};

// A short fwrite marks the sink failed; nothing stops, so the caller checks failed when done.
void Emit(Sink* sink, const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  if (sink->memory != nullptr) {
    sink->memory->insert(sink->memory->end(), p, p + n);
  } else if (std::fwrite(p, 1, n, sink->file) != n) {
    sink->failed = true;
  }
}

// One descriptor in the layout of the version byte; offset is the field's
// place in the record (Visual FoxPro keeps it).
void EmitDescriptor(Sink* sink, std::uint8_t version, const FieldSpec& f,
                    std::size_t offset) {
  // dBASE 7 descriptors are 48 bytes with a name of up to 31 bytes and type, width and decimals at
  // 32-34; the others are 32 bytes with a name of up to 11 bytes.
  const int width = FieldWidth(f);
  if (IsDbase7(version)) {
    std::uint8_t d[kDbase7DescriptorSize] = {};
    std::copy_n(f.name.begin(), std::min<std::size_t>(f.name.size(), 31), d);
    d[32] = static_cast<std::uint8_t>(f.type);
    d[33] = static_cast<std::uint8_t>(width);
    d[34] = static_cast<std::uint8_t>(f.decimals);
    Emit(sink, d, sizeof d);
    return;
  }
  std::uint8_t d[kDescriptorSize] = {};
  std::copy_n(f.name.begin(), std::min<std::size_t>(f.name.size(), 11), d);
  d[11] = static_cast<std::uint8_t>(f.type);
  d[16] = static_cast<std::uint8_t>(width);
  d[17] = static_cast<std::uint8_t>(f.decimals);
  // Character fields wider than 255 keep the width's low byte at 16 and the high byte in the
  // decimals slot: 300 gives 44 and 1.
  if (f.type == 'C' && width > 255) {
    d[17] = static_cast<std::uint8_t>(width >> 8);  // the long C's high byte
  }
  // Only Visual FoxPro descriptors carry the field's record offset and its flags byte.
  if (IsVisualFoxPro(version)) {
    PutU32(d + 12, static_cast<std::uint32_t>(offset));
    d[18] = f.flags;
  }
  Emit(sink, d, sizeof d);
}

// The _NullFlags bits of a record: each V and Q field's length bit, then
// each nullable field's NULL bit, in field order.
std::string NullFlagsOf(const TableSpec& spec, const std::vector<bool>& shorter,
                        const std::vector<bool>& null, int width) {
  // Bits count from bit 0 of the first byte. A 'V' or 'Q' field takes a bit, then a nullable field
  // takes its own, so a nullable 'V' uses two; bits past the flags field's width are dropped.
  std::string bits(static_cast<std::size_t>(width), '\0');
  int bit = 0;
  const auto set = [&bits, width](int n) {
    if (n / 8 < width)
      bits[static_cast<std::size_t>(n / 8)] |= static_cast<char>(1 << (n % 8));
  };
  for (std::size_t i = 0; i < spec.fields.size(); ++i) {
    const FieldSpec& f = spec.fields[i];
    if (f.type == '0') continue;
    if (f.type == 'V' || f.type == 'Q') {
      if (shorter[i]) set(bit);
      ++bit;
    }
    if ((f.flags & kNullableFlag) != 0) {
      if (null[i]) set(bit);
      ++bit;
    }
  }
  return bits;
}

void EmitDbf(const TableSpec& spec, Sink* sink) {
  std::uint8_t header[kHeaderSize] = {};
  header[0] = spec.version;
  header[1] = spec.year;
  header[2] = spec.month;
  header[3] = spec.day;
  // The stored count covers listed and generated records unless record_count gives another number.
  std::int64_t records =
      static_cast<std::int64_t>(spec.records.size()) + spec.generated;
  PutU32(header + 4, static_cast<std::uint32_t>(spec.record_count.value_or(
                         static_cast<std::int32_t>(records))));
  std::uint16_t header_length =
      spec.header_length.value_or(NaturalHeaderLength(spec));
  PutU16(header + 8, header_length);
  // A record_length override goes only into the header; records are still written at their natural
  // widths.
  PutU16(header + 10, spec.record_length.value_or(NaturalRecordLength(spec)));
  header[29] = spec.language_driver;
  Emit(sink, header, sizeof header);
  // written counts the header bytes emitted so far, to see how far header_length lies beyond them.
  std::size_t written = kHeaderSize;
  if (IsDbase7(spec.version)) {
    std::uint8_t more[kDbase7HeaderSize - kHeaderSize] = {};
    std::copy_n(spec.language_name.begin(),
                std::min<std::size_t>(spec.language_name.size(), 32), more);
    Emit(sink, more, sizeof more);
    written += sizeof more;
  }
  // Offsets start at 1, after the delete flag byte.
  std::size_t offset = 1;
  for (const FieldSpec& f : spec.fields) {
    EmitDescriptor(sink, spec.version, f, offset);
    offset += static_cast<std::size_t>(FieldWidth(f));
  }
  // Extra descriptors all get the offset past the last real field, add nothing to the record
  // length and receive no record data.
  for (const FieldSpec& f : spec.extra_descriptors) {
    EmitDescriptor(sink, spec.version, f, offset);
  }
  written +=
      (IsDbase7(spec.version) ? kDbase7DescriptorSize : kDescriptorSize) *
      (spec.fields.size() + spec.extra_descriptors.size());
  if (spec.terminator) {
    Emit(sink, "\x0D", 1);
    ++written;
  }
  if (IsVisualFoxPro(spec.version)) {
    const std::vector<std::uint8_t> backlink(kBacklink, 0);
    Emit(sink, backlink.data(), backlink.size());
    written += kBacklink;
  }
  // Records start where the header length says, when that is further on.
  if (header_length > written) {
    std::vector<std::uint8_t> gap(header_length - written, 0);
    Emit(sink, gap.data(), gap.size());
  }
  std::string record;
  std::vector<bool> shorter(spec.fields.size());
  std::vector<bool> null(spec.fields.size());
  // value_of gives the text of field i; a value equal to kNull is encoded as empty and flagged
  // NULL.
  auto emit_record = [&](bool deleted, auto value_of) {
    record.assign(1, deleted ? '*' : ' ');
    std::size_t flags_at = 0;
    int flags_width = 0;
    for (std::size_t i = 0; i < spec.fields.size(); ++i) {
      const FieldSpec& f = spec.fields[i];
      const std::string value(value_of(i));
      null[i] = value == kNull;
      bool is_short = false;
      if (f.type == '0') {
        flags_at = record.size();
        flags_width = FieldWidth(f);
      }
      record += EncodedValue(spec.version, f, null[i] ? "" : value, &is_short);
      shorter[i] = is_short;
    }
    // The flag bytes are filled last because their bits depend on every field of the record.
    if (flags_width > 0) {
      record.replace(flags_at, static_cast<std::size_t>(flags_width),
                     NullFlagsOf(spec, shorter, null, flags_width));
    }
    Emit(sink, record.data(), record.size());
  };
  for (const RecordSpec& r : spec.records) {
    // Fields past a record's listed values get empty text.
    emit_record(r.deleted, [&](std::size_t i) {
      return i < r.values.size() ? std::string_view(r.values[i])
                                 : std::string_view();
    });
  }
  std::int64_t base = static_cast<std::int64_t>(spec.records.size());
  for (std::int64_t g = 1; g <= spec.generated; ++g) {
    // Generated records are numbered after the listed ones: with 3 listed and 2 generated they are
    // records 4 and 5.
    std::int64_t r = base + g;
    emit_record(GeneratedDeleted(r), [&](std::size_t i) {
      return GeneratedValue(spec.fields[i], r);
    });
  }
  if (spec.eof_marker) Emit(sink, "\x1A", 1);
}

void Finish(std::vector<std::uint8_t>* data, std::optional<std::int64_t> size,
            const std::vector<std::pair<std::int64_t, std::uint8_t>>& patches) {
  // A negative size leaves an empty file; patches go in afterwards, and offsets past the end are
  // passed over.
  if (size)
    data->resize(static_cast<std::size_t>(std::max<std::int64_t>(0, *size)));
  for (const auto& [offset, byte] : patches) {
    if (offset >= 0 && static_cast<std::size_t>(offset) < data->size()) {
      (*data)[static_cast<std::size_t>(offset)] = byte;
    }
  }
}

// Handles \n, \r, \t and \xHH with two hex digits; a backslash as the last character stays as it
// is, and \x without two more characters gives 'x'.
std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    if (c == 'n') {
      out += '\n';
    } else if (c == 'r') {
      out += '\r';
    } else if (c == 't') {
      out += '\t';
    } else if (c == 'x' && i + 2 < s.size()) {
      unsigned v = 0;
      // The two characters after 'x' are read in base 16, so \x1A gives the byte 0x1A.
      std::from_chars(s.data() + i + 1, s.data() + i + 3, v, 16);
      out += static_cast<char>(v);
      i += 2;
    } else {
      out += c;  // \\ and \| and anything else: the character itself
    }
  }
  return out;
}

// Splits a record line at the '|' that are not escaped.
std::vector<std::string> SplitValues(std::string_view s) {
  std::vector<std::string> values;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '|') {
      const std::string_view token = s.substr(start, i - start);
      values.push_back(token == "\\N" ? kNull : Unescape(token));
      start = i + 1;
    } else if (s[i] == '\\') {
      ++i;
    }
  }
  return values;
}

// Only spaces separate words, so a tab stays inside a word; runs of spaces give no empty words.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t start = i;
    while (i < s.size() && s[i] != ' ') ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// The whole text must parse, so "12x" and "" fail, and values too large for T fail: "1FF" is not a
// byte.
template <typename T>
bool Number(std::string_view s, T* value, int base = 10) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), *value, base);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The form is: directive, name, one-character type, then optional width, decimals and hex flags,
// in that order.
bool ParseField(const std::vector<std::string_view>& w, FieldSpec* f) {
  if (w.size() < 3 || w.size() > 6 || w[2].size() != 1) return false;
  f->name = std::string(w[1]);
  f->type = w[2][0];
  return (w.size() < 4 || Number(w[3], &f->width)) &&
         (w.size() < 5 || Number(w[4], &f->decimals)) &&
         (w.size() < 6 || Number(w[5], &f->flags, 16));
}

// One directive of a description; false when it is not understood.
bool ParseLine(std::string_view line, TableSpec* spec, MemoSpec* memo) {
  // The directive is the text up to the first space, and rest is everything after that one space,
  // so record and memo text keep any further spaces as given.
  std::size_t cut = line.find(' ');
  std::string_view word = line.substr(0, cut);
  std::string_view rest =
      cut == std::string_view::npos ? std::string_view() : line.substr(cut + 1);
  std::vector<std::string_view> w = Words(line);
  if (word == "record" || word == "deleted") {
    spec->records.push_back({SplitValues(rest), word == "deleted"});
    return true;
  }
  if (word == "memo") {
    memo->texts.push_back(Unescape(rest));
    return true;
  }
  if (word == "field" || word == "extra") {
    FieldSpec f;
    if (!ParseField(w, &f)) return false;
    (word == "field" ? spec->fields : spec->extra_descriptors).push_back(f);
    return true;
  }
  if (word == "no_terminator" || word == "no_eof") {
    (word == "no_eof" ? spec->eof_marker : spec->terminator) = false;
    return w.size() == 1;
  }
  if (word == "date") {
    return w.size() == 4 && Number(w[1], &spec->year) &&
           Number(w[2], &spec->month) && Number(w[3], &spec->day);
  }
  if (word == "patch") {
    std::int64_t offset = 0;
    std::uint8_t byte = 0;
    if (w.size() != 3 || !Number(w[1], &offset) || !Number(w[2], &byte, 16)) {
      return false;
    }
    spec->patches.emplace_back(offset, byte);
    return true;
  }
  // Every directive below takes exactly one argument.
  if (w.size() != 2) return false;
  if (word == "version") return Number(w[1], &spec->version, 16);
  if (word == "generate") return Number(w[1], &spec->generated);
  std::int64_t n = 0;
  if (!Number(w[1], &n)) return false;
  if (word == "count") {
    spec->record_count = static_cast<std::int32_t>(n);
  } else if (word == "header_length") {
    spec->header_length = static_cast<std::uint16_t>(n);
  } else if (word == "record_length") {
    spec->record_length = static_cast<std::uint16_t>(n);
  } else if (word == "size") {
    spec->size = n;
  } else if (word == "memo_size") {
    memo->size = n;
  } else {
    return false;
  }
  return true;
}

}  // namespace

// A given width is capped at 65535 for 'C' and 255 otherwise; with no width the type's usual one
// is used, and unknown types get 10.
int FieldWidth(const FieldSpec& field) {
  if (field.width > 0) {
    return std::min(field.width, field.type == 'C' ? 65535 : 255);
  }
  switch (field.type) {
    case 'D':
    case 'B':
    case 'O':
    case 'T':
    case 'Y':
    case '@':
      return 8;
    case 'I':
    case '+':
      return 4;
    case 'L':
    case '0':
      return 1;
    default:
      return 10;
  }
}

// dBASE 7 uses 68 + 48 per field + 1 for the terminator; others 32 + 32 per field + 1, plus 263
// for Visual FoxPro. Seven fields in a plain table give 257. Extra descriptors are not counted.
std::uint16_t NaturalHeaderLength(const TableSpec& spec) {
  if (IsDbase7(spec.version)) {
    return static_cast<std::uint16_t>(
        kDbase7HeaderSize + kDbase7DescriptorSize * spec.fields.size() + 1);
  }
  return static_cast<std::uint16_t>(
      kHeaderSize + kDescriptorSize * spec.fields.size() + 1 +
      (IsVisualFoxPro(spec.version) ? kBacklink : 0));
}

// One byte for the delete flag plus each field's width: the customer table's fields give 1 + 76 =
// 77.
std::uint16_t NaturalRecordLength(const TableSpec& spec) {
  int length = 1;
  for (const FieldSpec& f : spec.fields) length += FieldWidth(f);
  return static_cast<std::uint16_t>(length);
}

// The value is cut to the field width; 'N' and 'M' are right-aligned in blanks and other types
// left-aligned, so "Boston" in a 20-wide field is followed by 14 blanks.
std::string StoredValue(const FieldSpec& field, std::string_view value) {
  auto width = static_cast<std::size_t>(FieldWidth(field));
  value = value.substr(0, width);
  std::string pad(width - value.size(), ' ');
  if (field.type == 'N' || field.type == 'M') return pad + std::string(value);
  return std::string(value) + pad;
}

// Binary types are written in binary only when their width fits the form; otherwise they fall
// through to the text forms at the end.
std::string EncodedValue(std::uint8_t version, const FieldSpec& field,
                         std::string_view value, bool* short_length) {
  *short_length = false;
  const auto width = static_cast<std::size_t>(FieldWidth(field));
  std::string out(width, '\0');
  auto* b = reinterpret_cast<std::uint8_t*>(out.data());
  const bool fox = IsVisualFoxPro(version);
  const bool dbase7 = IsDbase7(version);
  // Empty text counts as 0; std::stod throws when the text does not begin with a number.
  const auto number = [value] {
    return value.empty() ? 0.0 : std::stod(std::string(value));
  };
  switch (field.type) {
    case 'I':
    case '+':
      if (width == 4) {
        const auto v = static_cast<std::uint32_t>(
            static_cast<std::int32_t>(std::llround(number())));
        // dBASE 7 and '+' fields are big-endian with the sign bit flipped, so unsigned byte order
        // matches numeric order: 0 becomes 80 00 00 00 and -1 becomes 7F FF FF FF. Others are
        // plain little-endian.
        if (dbase7 || field.type == '+') {
          PutBig32(b, v ^ 0x80000000u);
        } else {
          PutU32(b, v);
        }
        return out;
      }
      break;
    case 'Y':
      if (width == 8) {
        // The text is converted exactly, with no double in between: "12.5" is 125000
        // ten-thousandths.
        PutLittle64(b, static_cast<std::uint64_t>(CurrencyUnits(value)));
        return out;
      }
      break;
    case 'B':
      if (fox && width == 8) {
        const double d = number();
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, 8);
        PutLittle64(b, bits);
        return out;
      }
      break;
    case 'O':
      if (width == 8) {
        const double d = number();
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, 8);
        // Negative doubles have all bits inverted and others the sign bit set, so the big-endian
        // bytes sort in numeric order.
        const std::uint64_t sign = std::uint64_t{1} << 63;
        PutBig64(b, (bits & sign) != 0 ? ~bits : bits | sign);
        return out;
      }
      break;
    case 'T':
    case '@':
      if (width == 8) {
        std::int64_t day = 0;
        std::int64_t ms = 0;
        if (!ParseDateTime(value, &day, &ms)) return out;  // empty: zeros
        // 'T' stores the Julian day and the milliseconds of the day, both little-endian; '@'
        // stores one big-endian double counting milliseconds from Julian day 1721425.
        if (field.type == 'T') {
          PutU32(b, static_cast<std::uint32_t>(day));
          PutU32(b + 4, static_cast<std::uint32_t>(ms));
        } else {
          const double total = static_cast<double>(day - 1721425) * 86400000.0 +
                               static_cast<double>(ms);
          std::uint64_t bits = 0;
          std::memcpy(&bits, &total, 8);
          PutBig64(b, bits);
        }
        return out;
      }
      break;
    case 'V':
    case 'Q':
      // A value shorter than the field is padded, with blanks for 'V' and zero bytes for 'Q', and
      // its length goes in the last byte: "abc" in 10 bytes ends in the byte 3. A value that fills
      // the field has no length byte.
      if (width >= 1) {
        const std::string_view v = value.substr(0, width);
        out.assign(v);
        if (v.size() < width) {
          out.resize(width, field.type == 'V' ? ' ' : '\0');
          out[width - 1] = static_cast<char>(v.size());
          *short_length = true;
        }
        return out;
      }
      break;
    case 'M':
    case 'G':
    case 'P':
    case 'W':
      // A 4-byte memo-type field stores the block number as a little-endian integer.
      if (width == 4) {
        PutU32(b, static_cast<std::uint32_t>(std::llround(number())));
        return out;
      }
      break;
    case '0':
      return out;  // the bits are set by the record's writer
    default:
      break;
  }
  if (field.type == 'B') {  // a memo block outside Visual FoxPro
    std::string_view v = value.substr(0, width);
    return std::string(width - v.size(), ' ') + std::string(v);
  }
  // 'N' and 'M' text is right-aligned, every other type left-aligned.
  return StoredValue(field, value);
}

// Every value depends only on r, so any record can be made again without the ones before it.
std::string GeneratedValue(const FieldSpec& field, std::int64_t r) {
  char text[64];
  switch (field.type) {
    case 'C':
      std::snprintf(text, sizeof text, "R%lld-", static_cast<long long>(r));
      return text + field.name;
    case 'D':
      // Day is at most 28, so each month and year made here is a real date.
      std::snprintf(text, sizeof text, "%04d%02d%02d",
                    static_cast<int>(1900 + r % 200),
                    static_cast<int>(1 + r % 12), static_cast<int>(1 + r % 28));
      return text;
    case 'L':
      return std::string(1, "TFYN"[r % 4]);
    case 'V':
      std::snprintf(text, sizeof text, "R%lld", static_cast<long long>(r));
      // Every third record leaves out the name, so 'V' fields get both short and longer values.
      return text + field.name.substr(0, r % 3 == 0 ? 0 : std::string::npos);
    case 'I':
    case '+':
      std::snprintf(
          text, sizeof text, "%lld",
          static_cast<long long>((r * 7919) % 1000003 * (r % 3 == 0 ? -1 : 1)));
      return text;
    case 'Y':
    case 'B':
    case 'O':
      std::snprintf(text, sizeof text, "%s%lld.%04lld", r % 3 == 0 ? "-" : "",
                    static_cast<long long>((r * 7919) % 100000),
                    static_cast<long long>(r % 10000));
      return text;
    case 'T':
    case '@':
      std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d",
                    static_cast<int>(1900 + r % 200),
                    static_cast<int>(1 + r % 12), static_cast<int>(1 + r % 28),
                    static_cast<int>(r % 24), static_cast<int>(r % 60),
                    static_cast<int>(r * 7 % 60));
      return text;
    case 'N': {
      // Width 10 with 2 decimals leaves 10 - 1 - 3 = 6 whole digits; for r = 3 that is 23757 with
      // fraction 03, negative since 3 divides r: "-23757.03". Whole digits are capped at 9.
      int decimals = std::clamp(field.decimals, 0, 9);
      // Room for the sign and the decimal point.
      int whole_digits =
          FieldWidth(field) - 1 - (decimals > 0 ? decimals + 1 : 0);
      std::int64_t modulus = 1;
      for (int i = 0; i < std::min(whole_digits, 9); ++i) modulus *= 10;
      std::int64_t frac_modulus = 1;
      for (int i = 0; i < decimals; ++i) frac_modulus *= 10;
      std::int64_t whole = whole_digits > 0 ? (r * 7919) % modulus : 0;
      std::int64_t frac = r % frac_modulus;
      // A zero value is never given a minus sign, so no "-0" text is made.
      bool negative = r % 3 == 0 && (whole != 0 || frac != 0);
      int n = std::snprintf(text, sizeof text, "%s%lld", negative ? "-" : "",
                            static_cast<long long>(whole));
      if (decimals > 0) {
        std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n),
                      ".%0*lld", decimals, static_cast<long long>(frac));
      }
      return text;
    }
    default:
      return "";
  }
}

// Every 17th record number is written as deleted.
bool GeneratedDeleted(std::int64_t r) {
  return r % 17 == 0;
}

std::vector<std::uint8_t> BuildDbf(const TableSpec& spec) {
  std::vector<std::uint8_t> data;
  Sink sink;
  sink.memory = &data;
  EmitDbf(spec, &sink);
  Finish(&data, spec.size, spec.patches);
  return data;
}

bool WriteDbf(const std::string& path, const TableSpec& spec,
              std::string* error) {
  // Without generated records the file is built in memory; with them it streams through a FILE, so
  // large tables are never held whole.
  if (spec.generated == 0) return WriteBytes(path, BuildDbf(spec), error);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    *error = "cannot create " + path;
    return false;
  }
  // The buffer is set before the first write and lives until fclose below, as setvbuf needs.
  std::vector<char> buffer(1 << 20);
  std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
  Sink sink;
  sink.file = f;
  EmitDbf(spec, &sink);
  bool ok = !sink.failed && std::fclose(f) == 0;
  // The size is applied after the file is closed, by truncating or extending it on disk.
  if (ok && spec.size) {
    std::error_code ec;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(*spec.size),
                                 ec);
    ok = !ec;
  }
  if (ok && !spec.patches.empty()) {
    // Patches reopen the file for update; after the first failure the rest are not tried.
    std::FILE* p = std::fopen(path.c_str(), "r+b");
    ok = p != nullptr;
    for (const auto& [offset, byte] : spec.patches) {
      ok = ok && std::fseek(p, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fputc(byte, p) != EOF;
    }
    if (p != nullptr) ok = std::fclose(p) == 0 && ok;
  }
  // Every failure, whichever step, gives the same message.
  if (!ok) *error = "cannot write " + path;
  return ok;
}

// Mirrors BuildDbt's layout: the first text starts at block 1, and each takes its length plus the
// two end markers, rounded up to 512-byte blocks. A 600-byte text takes 2 blocks, so the next
// starts at block 3.
std::vector<std::int32_t> MemoBlocks(const MemoSpec& spec) {
  std::vector<std::int32_t> blocks;
  std::size_t next = 1;
  for (const std::string& text : spec.texts) {
    blocks.push_back(static_cast<std::int32_t>(next));
    next += (text.size() + 2 + kMemoBlock - 1) / kMemoBlock;
  }
  return blocks;
}

std::vector<std::uint8_t> BuildDbt(const MemoSpec& spec) {
  // Block 0 is the header; with no texts the file is that block alone and its next free block is
  // 1.
  std::vector<std::uint8_t> data(kMemoBlock, 0);
  for (const std::string& text : spec.texts) {
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(0x1A);
    data.push_back(0x1A);
    data.resize((data.size() + kMemoBlock - 1) / kMemoBlock * kMemoBlock, 0);
  }
  // The first four header bytes hold the block count, which is the next free block.
  PutU32(data.data(), static_cast<std::uint32_t>(data.size() / kMemoBlock));
  Finish(&data, spec.size, {});
  return data;
}

bool WriteDbt(const std::string& path, const MemoSpec& spec,
              std::string* error) {
  return WriteBytes(path, BuildDbt(spec), error);
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& data,
                std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // The file is closed even when the write fails, and *error is set only on failure.
  bool ok = f != nullptr &&
            std::fwrite(data.data(), 1, data.size(), f) == data.size();
  if (f != nullptr) ok = std::fclose(f) == 0 && ok;
  if (!ok) *error = "cannot write " + path;
  return ok;
}

// Lines end at '\n' with an optional '\r'; blank lines and lines starting with '#' are skipped but
// still counted in error numbers. The first bad line stops parsing and leaves the specs partly
// filled.
bool ParseDescription(std::string_view text, TableSpec* spec, MemoSpec* memo,
                      std::string* error) {
  int number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view()
                                         : text.substr(end + 1);
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    if (!ParseLine(line, spec, memo)) {
      *error = "line ";
      error->append(std::to_string(number)).append(": cannot read \"");
      error->append(line).append("\"");
      return false;
    }
  }
  return true;
}

std::string MakeTempDir(std::string_view prefix) {
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR is used when set and not empty, else /tmp; mkdtemp replaces the six X's, and an empty
  // result means it failed.
  std::string path = (tmp != nullptr && *tmp != 0) ? tmp : "/tmp";
  path.append("/").append(prefix).append("XXXXXX");
  std::vector<char> name(path.begin(), path.end());
  name.push_back(0);
  if (mkdtemp(name.data()) == nullptr) return "";
  return name.data();
}

void RemoveTree(const std::string& path) {
  std::error_code ec;
  // Errors are ignored, so a missing path is no failure.
  std::filesystem::remove_all(path, ec);
}

std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> FolderNames(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be read gives an empty list, since the error_code form of the iterator
  // then starts at the end.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace virno::testdata
