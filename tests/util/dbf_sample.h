// dbf_sample.h - what the code-page tests read from the fixture tables: a
// small reader of DBF headers and character fields (header length at 8,
// record length at 10, record count at 4, language-driver byte at 29;
// 32-byte descriptors from 32 up to 0x0D, or for dBASE 7 the driver name at
// 32-63 and 48-byte descriptors from 68), the sample of text the code-page
// choice reads, and a small JSON reader for the expected readings.
#ifndef VIRNO_TESTS_UTIL_DBF_SAMPLE_H_
#define VIRNO_TESTS_UTIL_DBF_SAMPLE_H_

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/codepage.h"

namespace virno::test {

// Opens the file in binary mode so that no byte is altered, and returns nullopt when it cannot be
// opened; istreambuf_iterator copies every byte, blanks and NULs included.
inline std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct SampleField {
  std::string name;  // bytes as stored, up to the first NUL
  char type = 0;
  std::size_t offset = 0;  // in the record; the deletion flag is 0
  std::size_t length = 0;
  bool binary = false;  // Visual FoxPro flag 0x04: never translated
};

struct SampleTable {
  bool ok = false;
  std::uint8_t version = 0;
  std::uint8_t ldid = 0;
  std::string driver_name;  // dBASE 7 only
  std::vector<SampleField> fields;
  std::vector<std::string> records;  // the records the file holds
};

// Leaves ok false when the file is shorter than 32 bytes, when the record length is 0, or when the
// fields need more bytes than a record holds. Records cut short by the end of the file are
// dropped, and ok can still be true.
inline SampleTable ReadSampleTable(const std::string& path) {
  SampleTable t;
  const auto file = ReadWholeFile(path);
  if (!file || file->size() < 32) return t;
  const auto* b = reinterpret_cast<const unsigned char*>(file->data());
  // Reads a little-endian 16-bit value; for example, bytes 0x41 0x01 give 0x0141, which is 321.
  auto word = [b](std::size_t at) {
    return static_cast<std::size_t>(b[at] | (b[at + 1] << 8));
  };
  t.version = b[0];
  t.ldid = b[29];
  // The record count is a little-endian 32-bit value in bytes 4 to 7.
  const std::size_t count = std::size_t{b[4]} | (std::size_t{b[5]} << 8) |
                            (std::size_t{b[6]} << 16) |
                            (std::size_t{b[7]} << 24);
  const std::size_t header = word(8);
  const std::size_t record = word(10);
  // Only the low three bits of the version byte are tested, so 0x04 and 0x8C both take the dBASE 7
  // layout.
  const bool db7 = (t.version & 0x07) == 4;
  const std::size_t first = db7 ? 68 : 32;
  const std::size_t size = db7 ? 48 : 32;
  if (db7 && file->size() >= 64) {
    t.driver_name = file->substr(32, 32);
    t.driver_name = t.driver_name.substr(0, t.driver_name.find('\0'));
  }
  // Byte 0 of each record is the deletion flag, so the first field starts at 1 and each later
  // field starts where the one before it ends. Fields of lengths 10 and 8 get offsets 1 and 11,
  // and offset ends at 19.
  std::size_t offset = 1;
  // Stops at the header length or the end of the file, so a descriptor list with no 0x0D is still
  // read safely.
  for (std::size_t at = first; at + size <= header && at + size <= file->size();
       at += size) {
    if (b[at] == 0x0D) break;
    SampleField f;
    // The name area is 11 bytes, or 32 for dBASE 7, and the name is cut at its first NUL.
    const std::string raw = file->substr(at, db7 ? 32 : 11);
    f.name = raw.substr(0, raw.find('\0'));
    f.type = static_cast<char>(b[at + (db7 ? 32 : 11)]);
    f.length = b[at + (db7 ? 33 : 16)];
    // The flag at byte 18 is read only in the 32-byte layout.
    f.binary = !db7 && (b[at + 18] & 0x04) != 0;
    f.offset = offset;
    offset += f.length;
    t.fields.push_back(f);
  }
  // offset is now 1 plus the total field length, which must fit within the record length.
  if (record == 0 || offset > record) return t;
  for (std::size_t r = 0; r < count; ++r) {
    const std::size_t at = header + r * record;
    // A partial last record ends the loop, so records holds only whole records.
    if (at + record > file->size()) break;
    t.records.push_back(file->substr(at, record));
  }
  t.ok = true;
  return t;
}

// The text sample of a table: its character fields, from the records of
// the first and the last 64 KB.
inline std::string CharSample(const SampleTable& t) {
  std::string sample;
  // Uses the length of the first record, or 1 when there are no records so that the division below
  // never divides by 0.
  const std::size_t record = t.records.empty() ? 1 : t.records[0].size();
  // The number of records in 64 KB, plus one. With 100-byte records this is 656.
  const std::size_t per_end = (64 * 1024) / record + 1;
  for (std::size_t r = 0; r < t.records.size(); ++r) {
    // Skips a record only when it lies past the first per_end records and at least per_end records
    // follow it. With 2000 records and per_end 656, records 0 to 655 and 1344 to 1999 are kept.
    // With 1000 records, none are skipped.
    if (r >= per_end && r + per_end < t.records.size()) continue;
    for (const SampleField& f : t.fields) {
      if (f.type != 'C' || f.binary) continue;
      AddToSample(&sample,
                  std::string_view(t.records[r]).substr(f.offset, f.length),
                  false);
    }
  }
  return sample;
}

// ---------------------------------------------------------------------------
// JSON, as far as the expected readings need it.

struct Json {
  // Stays kNull for the null literal, because nothing sets kind on that path.
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;  // UTF-8
  std::vector<Json> items;
  // Parallel to items: keys[i] names items[i]. Arrays leave keys empty.
  std::vector<std::string> keys;  // of an object, with its values in items
};

// Searches linearly and returns the first match. A duplicated key finds its first value, and an
// array finds nothing.
inline const Json* JsonFind(const Json& object, const std::string& key) {
  for (std::size_t i = 0; i < object.keys.size(); ++i) {
    if (object.keys[i] == key) return &object.items[i];
  }
  return nullptr;
}

struct JsonCursor {
  std::string_view s;
  std::size_t i = 0;
};

// Skips only the four JSON blank characters.
inline void JsonBlank(JsonCursor& c) {
  while (c.i < c.s.size() && (c.s[c.i] == ' ' || c.s[c.i] == '\n' ||
                              c.s[c.i] == '\r' || c.s[c.i] == '\t')) {
    ++c.i;
  }
}

// Leaves the cursor where it was when the text does not match, so callers can try one literal
// after another.
inline bool JsonLiteral(JsonCursor& c, std::string_view word) {
  if (c.s.substr(c.i, word.size()) != word) return false;
  c.i += word.size();
  return true;
}

// Encodes a code point as 1 to 4 UTF-8 bytes; for example, 0xE9 becomes C3 A9.
inline void JsonPutUtf8(std::uint32_t v, std::string* out) {
  if (v < 0x80) {
    out->push_back(static_cast<char>(v));
  } else if (v < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (v >> 6)));
    out->push_back(static_cast<char>(0x80 | (v & 0x3F)));
  } else if (v < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (v >> 12)));
    out->push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (v & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (v >> 18)));
    out->push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (v & 0x3F)));
  }
}

// Needs exactly four hex digits in either case. On a bad digit it returns false with the cursor
// already moved past the digits it read.
inline bool JsonHex4(JsonCursor& c, std::uint32_t* v) {
  if (c.i + 4 > c.s.size()) return false;
  *v = 0;
  for (int k = 0; k < 4; ++k) {
    const char h = c.s[c.i++];
    *v <<= 4;
    if (h >= '0' && h <= '9') {
      *v |= static_cast<std::uint32_t>(h - '0');
    } else if (h >= 'a' && h <= 'f') {
      *v |= static_cast<std::uint32_t>(h - 'a' + 10);
    } else if (h >= 'A' && h <= 'F') {
      *v |= static_cast<std::uint32_t>(h - 'A' + 10);
    } else {
      return false;
    }
  }
  return true;
}

// Escaped quotes, backslashes and slashes reach the default branch, which appends the character
// itself. The string fails when the input ends before the closing quote.
inline bool JsonString(JsonCursor& c, std::string* out) {
  if (!JsonLiteral(c, "\"")) return false;
  while (c.i < c.s.size() && c.s[c.i] != '"') {
    char ch = c.s[c.i++];
    if (ch != '\\') {
      out->push_back(ch);
      continue;
    }
    if (c.i >= c.s.size()) return false;
    ch = c.s[c.i++];
    switch (ch) {
      case 'n':
        out->push_back('\n');
        break;
      case 'r':
        out->push_back('\r');
        break;
      case 't':
        out->push_back('\t');
        break;
      case 'b':
        out->push_back('\b');
        break;
      case 'f':
        out->push_back('\f');
        break;
      case 'u': {
        std::uint32_t v = 0;
        if (!JsonHex4(c, &v)) return false;
        if (v >= 0xD800 && v <= 0xDBFF && JsonLiteral(c, "\\u")) {
          std::uint32_t lo = 0;
          if (!JsonHex4(c, &lo)) return false;
          v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
        }
        JsonPutUtf8(v, out);
        break;
      }
      default:
        out->push_back(ch);
        break;
    }
  }
  return JsonLiteral(c, "\"");
}

// Chooses the value's kind from its first non-blank character. Objects and arrays call back into
// this function for each member.
inline bool JsonValue(JsonCursor& c, Json* out) {
  JsonBlank(c);
  if (c.i >= c.s.size()) return false;
  const char ch = c.s[c.i];
  if (ch == '"') {
    out->kind = Json::kString;
    return JsonString(c, &out->text);
  }
  if (JsonLiteral(c, "{")) {
    out->kind = Json::kObject;
    JsonBlank(c);
    if (JsonLiteral(c, "}")) return true;
    for (;;) {
      JsonBlank(c);
      std::string key;
      Json value;
      // Object keys must be strings.
      if (!JsonString(c, &key)) return false;
      JsonBlank(c);
      if (!JsonLiteral(c, ":") || !JsonValue(c, &value)) return false;
      out->keys.push_back(std::move(key));
      out->items.push_back(std::move(value));
      JsonBlank(c);
      if (JsonLiteral(c, "}")) return true;
      if (!JsonLiteral(c, ",")) return false;
    }
  }
  if (JsonLiteral(c, "[")) {
    out->kind = Json::kArray;
    JsonBlank(c);
    if (JsonLiteral(c, "]")) return true;
    for (;;) {
      Json item;
      if (!JsonValue(c, &item)) return false;
      out->items.push_back(std::move(item));
      JsonBlank(c);
      if (JsonLiteral(c, "]")) return true;
      if (!JsonLiteral(c, ",")) return false;
    }
  }
  if (JsonLiteral(c, "true")) {
    out->kind = Json::kBool;
    out->boolean = true;
    return true;
  }
  if (JsonLiteral(c, "false")) {
    out->kind = Json::kBool;
    return true;
  }
  if (JsonLiteral(c, "null")) return true;
  const std::size_t start = c.i;
  // A number is the longest run of characters from this set, converted by std::stod.
  while (c.i < c.s.size() &&
         std::string_view("+-0123456789.eE").find(c.s[c.i]) !=
             std::string_view::npos) {
    ++c.i;
  }
  if (c.i == start) return false;
  out->kind = Json::kNumber;
  out->number = std::stod(std::string(c.s.substr(start, c.i - start)));
  return true;
}

// The JSON text as a value; false when it is not JSON.
inline bool ParseJson(std::string_view text, Json* out) {
  // Blanks may follow the value, but any other trailing text makes the parse fail.
  JsonCursor c{text};
  if (!JsonValue(c, out)) return false;
  JsonBlank(c);
  return c.i == text.size();
}

}  // namespace virno::test

#endif  // VIRNO_TESTS_UTIL_DBF_SAMPLE_H_
