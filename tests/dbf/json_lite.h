// json_lite.h - a small JSON reader for the expected readings of the
// fixtures (tests/data/variants/expected/*.json): objects, arrays, strings
// (with \u escapes, surrogate pairs included, turned into UTF-8), numbers
// kept as their text, true, false and null.
#ifndef VIRNO_TESTS_DBF_JSON_LITE_H_
#define VIRNO_TESTS_DBF_JSON_LITE_H_

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace virno::json {

// Objects keep names and values as parallel vectors in file order, so duplicate names are all kept
// and lookup returns the first.
struct Value {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  std::string text;               // kString: UTF-8; kNumber: as written
  std::vector<Value> items;       // kArray; kObject: the member values
  std::vector<std::string> keys;  // kObject: the member names, in order

  // The member named key; a null value when there is none.
  const Value& operator[](std::string_view key) const {
    // A static null is returned for missing names, so lookups can chain, as v["a"]["b"], and yield
    // null without a check at each step.
    static const Value none;
    for (std::size_t i = 0; i < keys.size() && i < items.size(); ++i) {
      if (keys[i] == key) return items[i];
    }
    return none;
  }
  bool Has(std::string_view key) const {
    for (const std::string& k : keys) {
      if (k == key) return true;
    }
    return false;
  }
  // stoll reads only the leading integer, so "12.5" gives 12; any non-number gives 0.
  long long Integer() const { return kind == kNumber ? std::stoll(text) : 0; }
};

namespace detail {

// A recursive-descent reader over s with the cursor at; failed never clears once set, and callers
// check it after Parse returns.
struct Reader {
  std::string_view s;
  std::size_t at = 0;
  bool failed = false;

  void Blanks() {
    while (at < s.size() &&
           (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t')) {
      ++at;
    }
  }
  // Skips whitespace and consumes c only when it comes next, leaving the cursor unchanged
  // otherwise.
  bool Take(char c) {
    Blanks();
    if (at < s.size() && s[at] == c) {
      ++at;
      return true;
    }
    return false;
  }
  // Encodes a code point in one to four bytes; U+00E9, for example, becomes C3 A9.
  static void PutUtf8(std::string* out, std::uint32_t cp) {
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out += static_cast<char>(0xC0 | cp >> 6);
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out += static_cast<char>(0xE0 | cp >> 12);
      *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | cp >> 18);
      *out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  std::uint32_t Hex4() {
    // Fewer than four characters left marks the parse failed and yields 0.
    if (at + 4 > s.size()) {
      failed = true;
      return 0;
    }
    const std::uint32_t v = static_cast<std::uint32_t>(
        std::stoul(std::string(s.substr(at, 4)), nullptr, 16));
    at += 4;
    return v;
  }
  // Called with the cursor on the opening quote; escapes not listed, such as a quote, a backslash
  // and a slash, add the escaped character itself.
  std::string String() {
    std::string out;
    ++at;  // the opening quote
    while (at < s.size() && s[at] != '"') {
      char c = s[at++];
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at >= s.size()) break;
      c = s[at++];
      switch (c) {
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          std::uint32_t cp = Hex4();
          if (cp >= 0xD800 && cp < 0xDC00 && s.substr(at, 2) == "\\u") {
            at += 2;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (Hex4() - 0xDC00);
          }
          PutUtf8(&out, cp);
          break;
        }
        default:
          out += c;
      }
    }
    // Reaching the end without a closing quote marks the parse failed.
    if (at >= s.size()) failed = true;
    ++at;  // the closing quote
    return out;
  }
  // Dispatches on the first non-blank character and returns with the cursor just past the value.
  Value Parse() {
    Value v;
    Blanks();
    if (at >= s.size()) {
      failed = true;
      return v;
    }
    const char c = s[at];
    if (c == '{') {
      ++at;
      v.kind = Value::kObject;
      // An empty object or array returns at once, before the member loop.
      if (Take('}')) return v;
      do {
        Blanks();
        if (at >= s.size() || s[at] != '"') {
          failed = true;
          return v;
        }
        std::string key = String();
        if (!Take(':')) {
          failed = true;
          return v;
        }
        v.keys.push_back(std::move(key));
        // Member values parse recursively; the loop stops at the first failure or when no comma
        // follows.
        v.items.push_back(Parse());
      } while (!failed && Take(','));
      if (!Take('}')) failed = true;
    } else if (c == '[') {
      ++at;
      v.kind = Value::kArray;
      if (Take(']')) return v;
      do {
        v.items.push_back(Parse());
      } while (!failed && Take(','));
      if (!Take(']')) failed = true;
    } else if (c == '"') {
      v.kind = Value::kString;
      v.text = String();
    } else if (s.substr(at, 4) == "true" || s.substr(at, 5) == "false") {
      v.kind = Value::kBool;
      v.boolean = s[at] == 't';
      at += v.boolean ? 4 : 5;
    } else if (s.substr(at, 4) == "null") {
      // null leaves the kind at its default, kNull.
      at += 4;
    } else {
      // Any run of sign, digit, point and exponent characters is taken as written, without
      // checking its form; an empty run fails.
      v.kind = Value::kNumber;
      const std::size_t start = at;
      while (at < s.size() && std::string_view("+-.eE0123456789").find(s[at]) !=
                                  std::string_view::npos) {
        ++at;
      }
      v.text = std::string(s.substr(start, at - start));
      if (v.text.empty()) failed = true;
    }
    return v;
  }
};

}  // namespace detail

// Reads a JSON file; false when it cannot be read or parsed.
inline bool ReadFile(const std::string& path, Value* out) {
  // Binary mode reads the bytes unchanged, with no newline translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  detail::Reader r{all};
  *out = r.Parse();
  return !r.failed;
}

}  // namespace virno::json

#endif  // VIRNO_TESTS_DBF_JSON_LITE_H_
