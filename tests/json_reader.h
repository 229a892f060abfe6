// json_reader.h - a small JSON reader for the tests that compare tables with
// the expected readings of tests/data/variants/expected/*.json: objects
// (members in file order), arrays, strings (escapes and \u sequences, with
// surrogate pairs, turned into UTF-8), numbers (kept as their text too),
// true, false and null.
// An object keeps its member names in names and their values in items.
#ifndef VIRNO_TESTS_JSON_READER_H_
#define VIRNO_TESTS_JSON_READER_H_

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace virno::test {

// One value of any JSON kind: only the fields that belong to kind are filled and the rest keep
// their defaults, and nested values are held by value in items, so copying a Json copies its whole
// subtree.
struct Json {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;         // a string's UTF-8 bytes, or a number as written
  std::vector<Json> items;  // an array's items, or an object's values
  std::vector<std::string> names;  // an object's member names, in order

  bool IsNull() const { return kind == Kind::kNull; }
  // The member of that name; a null value when there is none.
  const Json& operator[](std::string_view name) const {
    // A function-local static null value, so a missing name returns a reference that stays valid;
    // lookups on a non-object or chained lookups such as j["a"]["b"] also end in null instead of
    // failing.
    static const Json kMissing;
    // A linear search bounded by both vectors; with duplicate names the first one in file order
    // wins.
    for (std::size_t i = 0; i < names.size() && i < items.size(); ++i) {
      if (names[i] == name) return items[i];
    }
    return kMissing;
  }
  // Tells a member that is present with a null value apart from an absent one, which operator[]
  // returns alike.
  bool Has(std::string_view name) const {
    for (const std::string& n : names) {
      if (n == name) return true;
    }
    return false;
  }
};

namespace json_detail {

// A recursive-descent reader over s with at as the cursor: every method returns false on failure
// and leaves at where the fault was met.
struct Reader {
  std::string_view s;
  std::size_t at = 0;
  std::string error;

  void Blanks() {
    while (at < s.size() &&
           (s[at] == ' ' || s[at] == '\n' || s[at] == '\r' || s[at] == '\t')) {
      ++at;
    }
  }
  bool Fail(const std::string& what) {
    // Only the first failure is kept, since each failure is passed back up through every enclosing
    // Value and String call.
    if (error.empty()) error = what + " at byte " + std::to_string(at);
    return false;
  }
  bool Literal(std::string_view word) {
    if (s.substr(at, word.size()) != word) return Fail("bad literal");
    at += word.size();
    return true;
  }
  // Encodes a code point as UTF-8 in 1 to 4 bytes: e.g. 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 =
  // 0xA9.
  static void Utf8(unsigned cp, std::string* out) {
    if (cp < 0x80) {
      out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out->push_back(static_cast<char>(0xC0 | cp >> 6));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | cp >> 12));
      out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | cp >> 18));
      out->push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  bool Hex4(unsigned* v) {
    // Checks only that four bytes remain; strtoul then reads them as base 16.
    if (at + 4 > s.size()) return Fail("short \\u escape");
    *v = static_cast<unsigned>(
        std::strtoul(std::string(s.substr(at, 4)).c_str(), nullptr, 16));
    at += 4;
    return true;
  }
  // Called with at on the opening quote; appends the decoded bytes to out and, on success, leaves
  // at just past the closing quote.
  bool String(std::string* out) {
    ++at;  // the opening quote
    while (at < s.size() && s[at] != '"') {
      char c = s[at++];
      if (c != '\\') {
        out->push_back(c);
        continue;
      }
      if (at >= s.size()) return Fail("bad escape");
      c = s[at++];
      switch (c) {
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
          unsigned cp = 0;
          if (!Hex4(&cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && s.substr(at, 2) == "\\u") {
            at += 2;
            unsigned low = 0;
            if (!Hex4(&low)) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          Utf8(cp, out);
          break;
        }
        default:
          // Any other escaped character is kept as itself.
          out->push_back(c);  // \" \\ \/
      }
    }
    if (at >= s.size()) return Fail("unended string");
    ++at;
    return true;
  }
  // Dispatches on the first non-blank byte; blanks before a value are skipped here, those after it
  // by the caller.
  bool Value(Json* v) {
    Blanks();
    if (at >= s.size()) return Fail("no value");
    const char c = s[at];
    if (c == '{') {
      v->kind = Json::Kind::kObject;
      ++at;
      Blanks();
      if (at < s.size() && s[at] == '}') {
        ++at;
        return true;
      }
      for (;;) {
        Blanks();
        // Reached again after each comma, so a trailing comma as in {"a":1,} fails here with "no
        // member name".
        if (at >= s.size() || s[at] != '"') return Fail("no member name");
        std::string name;
        if (!String(&name)) return false;
        Blanks();
        if (at >= s.size() || s[at] != ':') return Fail("no colon");
        ++at;
        Json member;
        if (!Value(&member)) return false;
        // The name is pushed only after its value has been read, so names and items always stay
        // the same length.
        v->names.push_back(std::move(name));
        v->items.push_back(std::move(member));
        Blanks();
        if (at < s.size() && s[at] == ',') {
          ++at;
          continue;
        }
        if (at < s.size() && s[at] == '}') {
          ++at;
          return true;
        }
        return Fail("bad object");
      }
    }
    if (c == '[') {
      v->kind = Json::Kind::kArray;
      ++at;
      Blanks();
      if (at < s.size() && s[at] == ']') {
        ++at;
        return true;
      }
      for (;;) {
        Json item;
        if (!Value(&item)) return false;
        v->items.push_back(std::move(item));
        Blanks();
        if (at < s.size() && s[at] == ',') {
          ++at;
          continue;
        }
        if (at < s.size() && s[at] == ']') {
          ++at;
          return true;
        }
        return Fail("bad array");
      }
    }
    if (c == '"') {
      v->kind = Json::Kind::kString;
      return String(&v->text);
    }
    if (c == 't' || c == 'f') {
      v->kind = Json::Kind::kBool;
      v->boolean = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    // null only checks the word; kind keeps its default kNull.
    if (c == 'n') return Literal("null");
    // A number is any run of these characters; text keeps it exactly as written (e.g. "1.50") and
    // number holds strtod's reading of it.
    const std::size_t start = at;
    while (at < s.size() && std::string_view("+-0123456789.eE").find(s[at]) !=
                                std::string_view::npos) {
      ++at;
    }
    if (at == start) return Fail("unexpected character");
    v->kind = Json::Kind::kNumber;
    v->text = std::string(s.substr(start, at - start));
    v->number = std::strtod(v->text.c_str(), nullptr);
    return true;
  }
};

}  // namespace json_detail

// Reads text as one JSON value; false with *error set when it is not one.
inline bool ParseJson(std::string_view text, Json* out, std::string* error) {
  json_detail::Reader r;
  r.s = text;
  *out = Json{};
  // out was reset above, so a Json that is reused carries no members from an earlier parse.
  if (!r.Value(out)) {
    *error = r.error;
    return false;
  }
  r.Blanks();
  // Only blanks may follow the value; anything else fails with its offset.
  if (r.at != text.size()) {
    *error = "text after the value at byte " + std::to_string(r.at);
    return false;
  }
  return true;
}

inline bool ReadJsonFile(const std::string& path, Json* out,
                         std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path;
    return false;
  }
  // The whole file is read in binary mode, so bytes reach the parser without newline translation.
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  return ParseJson(text, out, error);
}

}  // namespace virno::test

#endif  // VIRNO_TESTS_JSON_READER_H_
