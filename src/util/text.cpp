// text.cpp - the text helpers of util.h: trimming, blank stripping, filling,
// upper-casing and cutting texts of code page 437 bytes, and base64.
//
// Only the letters a-z have an upper case here: code page 437 letters above
// 127 are left as they are, as the rest of the system expects.
#include <algorithm>
#include <cstring>

#include "util/util.h"

namespace virno {

namespace {

// A count or width clamped into 0..kMaxText.
std::size_t ClampLength(int n) {
  // A negative count gives an empty result instead of converting to a huge size_t, and a large one
  // is capped: -5 gives 0, 300 gives kMaxText (255).
  if (n < 0) return 0;
  return std::min(static_cast<std::size_t>(n), kMaxText);
}

// Only a-z shift. Code page 437 letters above 127 fail the test whether char is signed or not, so
// they pass through unchanged.
char UpperOf(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string_view TrimRight(std::string_view s) {
  // Walks back from the end while the last byte kept is a blank or a NUL, so "AB \0 " gives "AB".
  // The result is a view into s and lives only as long as the storage behind s.
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return s.substr(0, n);
}

std::string_view TrimRightBlanks(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// Leading blanks are dropped by shrinking the view, so an all-blank text is already empty when
// TrimRightBlanks sees it.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return TrimRightBlanks(s);
}

std::string StripBlanks(std::string_view s, char mode) {
  switch (mode) {
    case 'T':
    case 't':
      return std::string(TrimRight(s));
    case 'L':
    case 'l': {
      // npos means the text is empty or all blanks, and either case gives an empty string.
      const std::size_t first = s.find_first_not_of(' ');
      return first == std::string_view::npos ? std::string()
                                             : std::string(s.substr(first));
    }
    case 'E':
    case 'e': {
      // The result is never longer than s, so one reservation covers every push_back.
      std::string out;
      out.reserve(s.size());
      for (char c : s) {
        if (c != ' ') out.push_back(c);
      }
      return out;
    }
    default:
      return std::string(s);
  }
}

std::string CharString(char c, int n) {
  return std::string(ClampLength(n), c);
}

std::string PadRight(std::string_view s, int w, char fill) {
  const std::size_t width = ClampLength(w);
  // A width below the length cuts the text: ("HELLO", 3, '.') gives "HEL", while ("AB", 5, '.')
  // gives "AB...". A width of 0 or below gives "".
  if (width < s.size()) return std::string(s.substr(0, width));
  std::string out(s);
  out.append(width - s.size(), fill);
  return out;
}

std::string GroupedDigits(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Commas are inserted from the right, so an insertion never shifts a position still to come. For
  // "1234567", at=7 inserts at 4 ("1234,567"), at=4 inserts at 1 ("1,234,567"), and at=1 stops.
  for (std::size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, 1, ',');
  }
  return digits;
}

std::string_view FolderPart(std::string_view path) {
  // Either separator counts, and the last one wins: "a\b/c.dbf" gives "a\b" and "c.dbf". A path
  // whose only slash is its first character gives an empty folder, the same as no slash.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? std::string_view()
                                         : path.substr(0, slash);
}

std::string_view NamePart(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first, which keeps std::equal from reading past the end of b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  // The copy is upper-cased by the same loop as UpperCaseInPlace, so both give the same bytes.
  UpperCaseInPlace(out.data(), out.size());
  return out;
}

void UpperCaseInPlace(char* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) s[i] = UpperOf(s[i]);
}

std::size_t CStringLength(const std::uint8_t* buf, std::size_t size) {
  constexpr std::size_t kMaxScan = 1000;
  // At most 1000 bytes are scanned even when size is larger. A limit of 0 returns before memchr
  // touches buf.
  const std::size_t limit = std::min(size, kMaxScan);
  if (limit == 0) return 0;
  const void* nul = std::memchr(buf, 0, limit);
  // The pointer difference is the offset of the first NUL: "AB\0" with size 10 gives 2. With no
  // NUL in range the limit itself is returned.
  return nul == nullptr ? limit
                        : static_cast<std::size_t>(
                              static_cast<const std::uint8_t*>(nul) - buf);
}

std::string CutText(std::string_view s) {
  // substr clamps its count to the length, so a shorter text comes back whole.
  return std::string(s.substr(0, kMaxText));
}

void AppendBase64(std::string_view bytes, std::string* out) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  const std::size_t at = out->size();
  // *out grows once, by 4 characters per started group of 3 bytes: 5 bytes give (5+2)/3*4 = 8.
  // Earlier contents are kept, and d writes after them.
  out->resize(at + (n + 2) / 3 * 4);
  char* d = out->data() + at;
  std::size_t i = 0;
  // Each full group of 3 bytes becomes one 24-bit value, read as four 6-bit indexes starting from
  // the high bits.
  for (; i + 3 <= n; i += 3, d += 4) {
    const std::uint32_t v =
        std::uint32_t{p[i]} << 16 | std::uint32_t{p[i + 1]} << 8 | p[i + 2];
    d[0] = kAlphabet[v >> 18];
    d[1] = kAlphabet[(v >> 12) & 63];
    d[2] = kAlphabet[(v >> 6) & 63];
    d[3] = kAlphabet[v & 63];
  }
  // For 1 or 2 leftover bytes, the missing bytes count as zero. One byte yields two data
  // characters and "==", so "M" gives "TQ==". Two bytes yield three data characters and one "=".
  if (i < n) {
    const std::uint32_t v = std::uint32_t{p[i]} << 16 |
                            (i + 1 < n ? std::uint32_t{p[i + 1]} << 8 : 0);
    d[0] = kAlphabet[v >> 18];
    d[1] = kAlphabet[(v >> 12) & 63];
    d[2] = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
    d[3] = '=';
  }
}

}  // namespace virno
