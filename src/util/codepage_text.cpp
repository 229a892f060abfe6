// codepage_text.cpp - table text decoded for display, typed text encoded
// into a code page, and the letters (case and classes) of every page.
#include <errno.h>
#include <wctype.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "util/codepage.h"
#include "util/codepage_int.h"

namespace virno {

namespace {

// Stands in for a byte that does not begin a character: it counts one byte, so every decoding loop
// still moves forward.
constexpr DecodedChar kBad{kBadByteMark, 1, ShownKind::kBad};

// Drops trailing spaces and NULs. For example, "ab \0\0" gives 2, and text that is all padding
// gives 0.
std::size_t TrimmedLength(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return n;
}

// The character of a double-byte page at p (n > 0 bytes there), as decoded:
// its length (1 or 2) and *c; 0 when p[0] does not begin a character.
int NextDouble(const DoubleTable& t, const unsigned char* p, std::size_t n,
               char32_t* c) {
  // A plain byte returns 1 and kNoChar returns 0. Only a lead byte goes on to read a trail byte.
  const char32_t s = t.single[p[0]];
  if (s == kNoChar) return 0;
  if (s != kLeadByte) {
    *c = s;
    return 1;
  }
  // A lead byte with no trail byte after it returns 0, so callers show it as a bad byte.
  if (n < 2) return 0;
  // Lead bytes are at or above 0x80, so the row is lead - 0x80. For example, lead 0x81 with trail
  // 0x40 gives 1 * 256 + 64 = 320.
  const char32_t d =
      t.pairs[static_cast<std::size_t>((p[0] - 0x80) * 256 + p[1])];
  if (d == kNoChar) return 0;
  *c = d;
  return 2;
}

// The same through iconv for a registered multi-byte page: the shortest
// run of 1..4 bytes that decodes to one character.
int NextOther(ExtraPage& e, const unsigned char* p, std::size_t n,
              char32_t* c) {
  // Tries longer and longer prefixes. EINVAL means the prefix is unfinished, so one more byte is
  // tried. Any other error means no character starts here.
  for (std::size_t len = 1; len <= 4 && len <= n; ++len) {
    // Resets the shift state so each try starts fresh and no earlier call leaves state behind.
    iconv(e.decode.get(), nullptr, nullptr, nullptr, nullptr);
    unsigned char out[32];
    char* in_ptr = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
    std::size_t in_left = len;
    char* out_ptr = reinterpret_cast<char*>(out);
    std::size_t out_left = sizeof out;
    if (iconv(e.decode.get(), &in_ptr, &in_left, &out_ptr, &out_left) ==
        static_cast<std::size_t>(-1)) {
      if (errno == EINVAL) continue;
      return 0;
    }
    // Flushes any output a stateful page still holds back.
    iconv(e.decode.get(), nullptr, nullptr, &out_ptr, &out_left);
    // Fewer than 4 bytes out means no UTF-32LE unit came out yet. Only the first unit is taken
    // when more appear.
    if (sizeof out - out_left < 4) continue;  // an escape or shift only
    *c = char32_t{out[0]} | (char32_t{out[1]} << 8) | (char32_t{out[2]} << 16) |
         (char32_t{out[3]} << 24);
    return static_cast<int>(len);
  }
  return 0;
}

// The decoded character at p, before it is made safe to show: its length,
// or 0 when p[0] does not begin one.
int NextChar(CodePage page, const unsigned char* p, std::size_t n,
             char32_t* c) {
  // Any kind not handled in the switch, kOtherMultiByte included, goes to the registered-page path
  // below.
  switch (KindOf(page)) {
    case CodePageKind::kSingleByte: {
      const char32_t v = SingleTableOf(page)->cp[p[0]];
      if (v == kNoChar) return 0;
      *c = v;
      return 1;
    }
    case CodePageKind::kDoubleByte:
      return NextDouble(*DoubleTableOf(page), p, n, c);
    case CodePageKind::kUtf8: {
      // NextUtf8 gives 0 for truncated input and -1 for invalid input. Both become 0 here.
      const int len = NextUtf8(p, n, c);
      return len > 0 ? len : 0;
    }
    case CodePageKind::kOtherMultiByte:
      break;
  }
  // An id with no registered page decodes nothing.
  ExtraPage* e = ExtraPageOf(page);
  return e != nullptr ? NextOther(*e, p, n, c) : 0;
}

// Writes the UTF-8 of c at dst when it fits; returns its length, or 0.
std::size_t PutIfRoom(char32_t c, char* dst, std::size_t room) {
  // Encodes into a scratch buffer first, so nothing partial is written. PutUtf8 always gives at
  // least 1 byte, so 0 can only mean there is no room.
  char u[4];
  const auto len = static_cast<std::size_t>(PutUtf8(c, u));
  if (len > room) return 0;
  std::memcpy(dst, u, len);
  return len;
}

// ---------------------------------------------------------------------------
// Encoding

// The code of c in a double-byte page (a byte, or lead * 256 + trail).
bool DoubleCode(DoubleTable& t, char32_t c, std::uint16_t* code) {
  // Built once, on the first call: single bytes first, then pairs. A pair's code is 0x8000 + i,
  // which equals lead * 256 + trail. For example, i = 320 gives 0x8140.
  if (t.reverse.empty()) {
    for (std::size_t b = 0; b < 256; ++b) {
      if (t.single[b] != kNoChar && t.single[b] != kLeadByte) {
        t.reverse.emplace_back(t.single[b], static_cast<std::uint16_t>(b));
      }
    }
    for (std::size_t i = 0; i < t.pairs.size(); ++i) {
      if (t.pairs[i] != kNoChar) {
        t.reverse.emplace_back(t.pairs[i],
                               static_cast<std::uint16_t>(0x8000 + i));
      }
    }
    // Stable sorting keeps insertion order among equal characters. Lower_bound then finds a single
    // byte before a pair, and the lower code first.
    std::stable_sort(
        t.reverse.begin(), t.reverse.end(),
        [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  auto it =
      std::lower_bound(t.reverse.begin(), t.reverse.end(), c,
                       [](const auto& e, char32_t v) { return e.first < v; });
  if (it == t.reverse.end() || it->first != c) return false;
  *code = it->second;
  return true;
}

// Relies on reverse being sorted by character with the lowest byte first, so the lowest byte wins
// when several bytes decode to c.
bool SingleByteOf(const SingleTable& t, char32_t c, std::uint8_t* b) {
  auto it =
      std::lower_bound(t.reverse.begin(), t.reverse.end(), c,
                       [](const auto& e, char32_t v) { return e.first < v; });
  if (it == t.reverse.end() || it->first != c) return false;
  *b = it->second;
  return true;
}

// Appends the bytes of c in the page; false when the page cannot hold it.
bool EncodeChar(CodePage page, char32_t c, std::string* out) {
  switch (KindOf(page)) {
    case CodePageKind::kSingleByte: {
      std::uint8_t b = 0;
      if (!SingleByteOf(*SingleTableOf(page), c, &b)) return false;
      out->push_back(static_cast<char>(b));
      return true;
    }
    case CodePageKind::kDoubleByte: {
      std::uint16_t code = 0;
      if (!DoubleCode(*DoubleTableOf(page), c, &code)) return false;
      // Pair codes are at least 0x8000, so a code above 0xFF always means two bytes, lead first.
      if (code > 0xFF) out->push_back(static_cast<char>(code >> 8));
      out->push_back(static_cast<char>(code & 0xFF));
      return true;
    }
    case CodePageKind::kUtf8: {
      char u[4];
      // UTF-8 can hold every character, so this case never fails.
      out->append(u, static_cast<std::size_t>(PutUtf8(c, u)));
      return true;
    }
    case CodePageKind::kOtherMultiByte:
      break;
  }
  ExtraPage* e = ExtraPageOf(page);
  if (e == nullptr) return false;
  // Resets the encoder, then feeds c as 4 UTF-32LE bytes, lowest first. The byte order is built by
  // hand, not taken from memory.
  iconv(e->encode.get(), nullptr, nullptr, nullptr, nullptr);
  unsigned char in[4] = {static_cast<unsigned char>(c & 0xFF),
                         static_cast<unsigned char>((c >> 8) & 0xFF),
                         static_cast<unsigned char>((c >> 16) & 0xFF),
                         static_cast<unsigned char>(c >> 24)};
  char buf[16];
  char* in_ptr = reinterpret_cast<char*>(in);
  std::size_t in_left = 4;
  char* out_ptr = buf;
  std::size_t out_left = sizeof buf;
  if (iconv(e->encode.get(), &in_ptr, &in_left, &out_ptr, &out_left) ==
      static_cast<std::size_t>(-1)) {
    return false;
  }
  // Flushes so any closing shift sequence is appended and the bytes stand on their own.
  iconv(e->encode.get(), nullptr, nullptr, &out_ptr, &out_left);
  out->append(buf, sizeof buf - out_left);
  return true;
}

// ---------------------------------------------------------------------------
// Letters

std::uint8_t FlagsOf(char32_t c) {
  // Without a Unicode locale, only 'A'-'Z' and 'a'-'z' get flags. Every other character gets 0.
  const locale_t loc = UnicodeCtype();
  const auto w = static_cast<wint_t>(c);
  if (loc == static_cast<locale_t>(nullptr)) {
    if (c >= 'A' && c <= 'Z') return kLetterAlpha | kLetterUpper;
    if (c >= 'a' && c <= 'z') return kLetterAlpha | kLetterLower;
    return 0;
  }
  return static_cast<std::uint8_t>(
      (iswalpha_l(w, loc) != 0 ? kLetterAlpha : 0) |
      (iswupper_l(w, loc) != 0 ? kLetterUpper : 0) |
      (iswlower_l(w, loc) != 0 ? kLetterLower : 0));
}

char32_t ChangeCase(char32_t c, bool upper) {
  const locale_t loc = UnicodeCtype();
  // The fallback changes ASCII case only, by 32 ('a' 0x61 to 'A' 0x41). Every other character
  // comes back unchanged.
  if (loc == static_cast<locale_t>(nullptr)) {
    if (upper && c >= 'a' && c <= 'z') return c - 32;
    if (!upper && c >= 'A' && c <= 'Z') return c + 32;
    return c;
  }
  const auto w = static_cast<wint_t>(c);
  return static_cast<char32_t>(upper ? towupper_l(w, loc) : towlower_l(w, loc));
}

void CaseInPlace(CodePage page, char* s, std::size_t n, bool upper) {
  // Single-byte pages use their prebuilt byte maps, one look-up per byte, with no decoding.
  if (const PageLetters* l = LettersOf(page)) {
    const auto& map = upper ? l->upper : l->lower;
    for (std::size_t i = 0; i < n; ++i) {
      s[i] = static_cast<char>(map[static_cast<unsigned char>(s[i])]);
    }
    return;
  }
  std::size_t i = 0;
  std::string bytes;
  while (i < n) {
    const auto* p = reinterpret_cast<const unsigned char*>(s + i);
    // Bytes below 0x80 are changed directly as ASCII without decoding them.
    if (p[0] < 0x80) {  // ASCII in every multi-byte page
      if (upper && p[0] >= 'a' && p[0] <= 'z')
        s[i] = static_cast<char>(p[0] - 32);
      if (!upper && p[0] >= 'A' && p[0] <= 'Z')
        s[i] = static_cast<char>(p[0] + 32);
      ++i;
      continue;
    }
    char32_t c = 0;
    const int len = NextChar(page, p, n - i, &c);
    // A byte that does not decode is left as it is, and the loop moves on by one byte.
    if (len == 0) {
      ++i;
      continue;
    }
    const char32_t to = ChangeCase(c, upper);
    bytes.clear();
    // The new character replaces the old one only if it encodes in the same number of bytes. This
    // keeps n and the positions of later characters fixed; otherwise the old bytes stay.
    if (to != c && EncodeChar(page, to, &bytes) &&
        bytes.size() == static_cast<std::size_t>(len)) {
      std::memcpy(s + i, bytes.data(), bytes.size());
    }
    i += static_cast<std::size_t>(len);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoding

DecodedChar DecodeShownChar(CodePage page, std::string_view text) {
  // Empty text gives a blank that uses zero bytes.
  if (text.empty()) return {U' ', 0, ShownKind::kText};
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  char32_t c = 0;
  const int len = NextChar(page, p, text.size(), &c);
  // A byte that does not decode uses one byte and shows as the bad-byte mark.
  if (len == 0) return kBad;
  return Shown(c, static_cast<std::uint8_t>(len));
}

DecodeResult DecodeShown(CodePage page, std::string_view text, unsigned flags,
                         char* dst, std::size_t capacity) {
  DecodeResult r;
  // With kDecodeTrimPadding, trailing spaces and NULs are neither decoded nor counted as consumed.
  const std::size_t n =
      (flags & kDecodeTrimPadding) != 0 ? TrimmedLength(text) : text.size();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  // On single-byte pages each byte is exactly one character, so chars and consumed both end up
  // equal to i.
  if (const SingleTable* t = SingleTableOf(page)) {
    // One table look-up per byte; four bytes are stored at once where there
    // is room and the length decides how many count.
    std::size_t w = 0;
    std::size_t i = 0;
    for (; i < n; ++i) {
      const std::uint32_t s = t->shown[p[i]];
      // The top byte of the entry is the length. For example, an entry of 0x02A9C2 has length 2
      // and writes C2 A9.
      const std::size_t len = s >> 24;
      // Writing all 4 bytes may put junk past len, but it stays within capacity, and the next
      // character or the end of the output covers it.
      if (w + 4 <= capacity) {
        const char u[4] = {static_cast<char>(s & 0xFF),
                           static_cast<char>((s >> 8) & 0xFF),
                           static_cast<char>((s >> 16) & 0xFF), 0};
        std::memcpy(dst + w, u, 4);
      } else if (w + len <= capacity) {
        for (std::size_t k = 0; k < len; ++k) {
          dst[w + k] = static_cast<char>((s >> (8 * k)) & 0xFF);
        }
      } else {
        // Stops before a character that does not fit, so consumed tells the caller where to pick
        // up again.
        break;
      }
      w += len;
    }
    r.written = w;
    r.consumed = i;
    r.chars = i;
    return r;
  }
  const CodePageKind kind = KindOf(page);
  const DoubleTable* dbl =
      kind == CodePageKind::kDoubleByte ? DoubleTableOf(page) : nullptr;
  std::size_t i = 0;
  while (i < n) {
    // Printable ASCII stands for itself in UTF-8 and the double-byte pages.
    const unsigned char b = p[i];
    // Printable ASCII is copied straight through for UTF-8. On double-byte pages it is copied only
    // where the table maps the byte to itself.
    if (b >= 0x20 && b < 0x7F &&
        (kind == CodePageKind::kUtf8 ||
         (dbl != nullptr && dbl->single[b] == b))) {
      if (r.written == capacity) break;
      dst[r.written++] = static_cast<char>(b);
      ++i;
      ++r.chars;
      continue;
    }
    char32_t c = 0;
    int len = 0;
    if (dbl != nullptr) {
      len = NextDouble(*dbl, p + i, n - i, &c);
    } else if (kind == CodePageKind::kUtf8) {
      // Both invalid and truncated UTF-8 become 0 and so show as kBad, which uses one byte.
      len = std::max(NextUtf8(p + i, n - i, &c), 0);
    } else {
      len = NextChar(page, p + i, n - i, &c);
    }
    const DecodedChar s =
        len > 0 ? Shown(c, static_cast<std::uint8_t>(len)) : kBad;
    const std::size_t put =
        PutIfRoom(s.ch, dst + r.written, capacity - r.written);
    // No room for the whole character: i is not moved past it, so consumed stays exact.
    if (put == 0) break;
    r.written += put;
    // Moves on by the decoded length, or by 1 for kBad.
    i += s.bytes;
    ++r.chars;
  }
  r.consumed = i;
  return r;
}

std::string DecodeShownString(CodePage page, std::string_view text,
                              unsigned flags) {
  // Each input byte gives at most one shown character of at most 4 UTF-8 bytes, so four times the
  // input size always fits. This includes the 4-byte stores of the fast path.
  std::string out(text.size() * 4, '\0');
  const DecodeResult r = DecodeShown(page, text, flags, out.data(), out.size());
  out.resize(r.written);
  return out;
}

// ---------------------------------------------------------------------------
// Encoding

EncodeResult EncodeTyped(CodePage page, std::string_view utf8,
                         std::string* out) {
  // On failure, out keeps the bytes of the characters before the bad one, and bad_offset marks
  // where the bad one starts in utf8.
  out->clear();
  EncodeResult r;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = 0;
    const int len = NextUtf8(p + i, utf8.size() - i, &c);
    // The first byte that is not valid UTF-8 stops the whole encode. A partly encoded result is
    // not returned as ok.
    if (len <= 0) {
      r.ok = false;
      r.not_utf8 = true;
      r.bad = kBadByteMark;
      r.bad_offset = i;
      return r;
    }
    if (!EncodeChar(page, c, out)) {
      r.ok = false;
      r.bad = c;
      r.bad_offset = i;
      return r;
    }
    i += static_cast<std::size_t>(len);
  }
  return r;
}

std::string CannotWriteMessage(CodePage page, const EncodeResult& result) {
  if (result.not_utf8) return "the text typed is not UTF-8";
  std::string what;
  const DecodedChar s = Shown(result.bad, 1);
  // A character is quoted only when it shows as text and is a letter, at or above 0xA0, or
  // printable ASCII other than space. Combining marks U+0300-U+036F are never quoted. Everything
  // else, such as space, appears in U+ form.
  const bool plain = s.kind == ShownKind::kText &&
                     (FlagsOf(result.bad) != 0 || result.bad >= 0xA0 ||
                      (result.bad > 0x20 && result.bad < 0x7F)) &&
                     !(result.bad >= 0x300 && result.bad < 0x370);
  if (plain) {
    char u[4];
    what.push_back('\'');
    what.append(u, static_cast<std::size_t>(PutUtf8(result.bad, u)));
    what.push_back('\'');
  } else {
    char buf[16];
    // Gives at least four hex digits, for example U+00E9. The largest, U+10FFFF, fits in 16 bytes.
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(result.bad));
    what = buf;
  }
  what += " cannot be written in code page ";
  what += CodePageInfoOf(page).label;
  return what;
}

// ---------------------------------------------------------------------------
// Letters

const PageLetters* LettersOf(CodePage page) {
  // Only single-byte pages have letter tables. Every other kind gives nullptr, and callers then
  // decode instead.
  const SingleTable* t = SingleTableOf(page);
  return t != nullptr ? &t->letters : nullptr;
}

void UpperInPlace(CodePage page, char* s, std::size_t n) {
  CaseInPlace(page, s, n, true);
}

void LowerInPlace(CodePage page, char* s, std::size_t n) {
  CaseInPlace(page, s, n, false);
}

std::uint8_t FirstCharFlags(CodePage page, std::string_view text) {
  // Empty text has no first character, so it gets no flags.
  if (text.empty()) return 0;
  if (const PageLetters* l = LettersOf(page)) {
    return l->flags[static_cast<unsigned char>(text[0])];
  }
  char32_t c = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  // A first character that does not decode gets no flags.
  if (NextChar(page, p, text.size(), &c) == 0) return 0;
  return FlagsOf(c);
}

}  // namespace virno
