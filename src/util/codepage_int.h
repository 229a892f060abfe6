// codepage_int.h - what the code-page files share: the code-page state with
// its built tables, UTF-8 helpers, and the tables carried here for the pages
// iconv lacks.
#ifndef VIRNO_UTIL_CODEPAGE_INT_H_
#define VIRNO_UTIL_CODEPAGE_INT_H_

#include <iconv.h>
#include <locale.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/codepage.h"

namespace virno {

inline constexpr char32_t kNoChar = 0xFFFFFFFF;    // the byte does not decode
inline constexpr char32_t kLeadByte = 0xFFFFFFFE;  // starts a two-byte char
inline constexpr std::size_t kMaxExtraPages = 16;
inline const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

// An open iconv descriptor, closed when dropped.
struct IconvClose {
  void operator()(iconv_t cd) const { iconv_close(cd); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvClose>;
inline constexpr std::size_t kMaxPages = kKnownCodePageCount + kMaxExtraPages;

// A single-byte page, built on first use.
struct SingleTable {
  std::array<char32_t, 256> cp{};          // what each byte decodes to, or
                                           // kNoChar
  std::array<std::uint32_t, 256> shown{};  // UTF-8 of what the byte shows
                                           // as: bytes in bits 0-23 (first
                                           // byte lowest), length in 24-31
  std::array<ShownKind, 256> kind{};
  std::vector<std::pair<char32_t, std::uint8_t>> reverse;  // by char; the
                                                           // lowest byte first
  PageLetters letters;
};

// A double-byte page (932, 936, 949, 950), built on first use.
struct DoubleTable {
  std::array<char32_t, 256> single{};  // the char, kNoChar or kLeadByte
  std::vector<char32_t> pairs;  // [(lead - 0x80) * 256 + trail]: the char
                                // or kNoChar
  // Char -> code (a byte, or lead * 256 + trail), by char; built on the
  // first encode or case change.
  std::vector<std::pair<char32_t, std::uint16_t>> reverse;
};

// A page registered from a .cpg name that only iconv knows.
struct ExtraPage {
  std::string name;  // as iconv takes it, upper-cased
  CodePageKind kind = CodePageKind::kSingleByte;  // kSingleByte or
                                                  // kOtherMultiByte
  IconvHandle decode;                             // page -> UTF-32LE
  IconvHandle encode;                             // UTF-32LE -> page
};

// A letter that a language puts only before or after certain letters
// (Spanish ñ before a vowel): the byte of the letter in the page, the side,
// and the neighbours allowed there as a bit set of 0-25 'a'-'z', 26 no
// letter, 27 a byte above 127.
struct LetterRule {
  std::uint8_t byte = 0;
  bool after = true;  // the rule is about the next byte, else the previous
  std::uint32_t allowed = 0;
};

// What the guess knows of one candidate page (codepage_guess.cpp).
struct GuessModel {
  CodePage page;
  float prior = 0;
  bool cyrillic = false;  // the page's letters are Cyrillic
  // Single-byte pages.
  std::array<std::uint8_t, 256> cls{};
  std::array<bool, 256> apostrophe{};               // the byte is ’
  std::array<bool, 256> ordinal{};                  // the byte is º ª °
  std::vector<std::array<float, 256>> letter_cost;  // per language
  std::vector<std::array<float, 256>> alone_cost;   // per language: the
                                                    // letter as a word
  std::vector<std::vector<LetterRule>> rules;       // per language
  std::vector<float> rarity;                        // per language
  std::vector<float> ascii_cost;  // per language: of each ASCII letter
  // Double-byte pages: cost of a character by its code.
  std::array<float, 256> single_cost{};  // of a byte that stands alone
  std::array<bool, 256> lead{};          // the byte begins a pair
  std::vector<float> pair_cost;          // [(lead - 0x80) * 256 + trail]; < 0:
                                         // does not decode
};

struct CodePageState {
  std::array<std::unique_ptr<SingleTable>, kMaxPages> single;
  std::array<std::unique_ptr<DoubleTable>, kKnownCodePageCount> dbl;
  std::vector<ExtraPage> extra;  // page id kKnownCodePageCount + index
  locale_t ctype = static_cast<locale_t>(nullptr);  // C.UTF-8 classes
  bool ctype_tried = false;
  // Models of the guess, one per candidate, built on the first guess.
  std::vector<std::unique_ptr<GuessModel>> models;
};

extern CodePageState g_codepage;

// The score of each candidate of the guess on a sample (higher is better),
// for looking into a guess.
std::vector<std::pair<CodePage, float>> GuessScores(std::string_view sample);

// The iconv name of a known page; nullptr for the pages carried here.
const char* IconvNameOf(CodePage page);

// The kind of any page, registered ones included.
CodePageKind KindOf(CodePage page);

// The table of a single-byte page (built now if need be); nullptr when the
// page is of another kind.
const SingleTable* SingleTableOf(CodePage page);
// The table of a known double-byte page; nullptr for other kinds.
DoubleTable* DoubleTableOf(CodePage page);
// The extra page of a registered id; nullptr for known ids.
ExtraPage* ExtraPageOf(CodePage page);

// The locale whose character classes are Unicode's; (locale_t)0 when the
// system has no C.UTF-8 (then only ASCII letters are letters).
locale_t UnicodeCtype();

// The upper half (0x80-0xFF) of the pages carried here.
extern const std::array<char16_t, 128> kMazoviaHigh;
extern const std::array<char16_t, 128> kKamenickyHigh;
// The PC glyphs of codes 0-31 (0 itself shows as a blank).
extern const std::array<char16_t, 32> kPcGlyphs;
inline constexpr char32_t kPcGlyphDel = U'\u2302';  // ⌂ for 127

// ---------------------------------------------------------------------------
// UTF-8

// Writes c (at most U+10FFFF) as UTF-8 at out; returns its length, 1..4.
inline int PutUtf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// Reads the UTF-8 character at p (n > 0 bytes there). Returns its length and
// sets *c; 0 when the bytes begin a character that n bytes do not finish;
// -1 when p[0] does not begin a character (overlong forms, surrogates and
// values above U+10FFFF included).
inline int NextUtf8(const unsigned char* p, std::size_t n, char32_t* c) {
  const unsigned char b = p[0];
  if (b < 0x80) {
    *c = b;
    return 1;
  }
  int len = 0;
  char32_t v = 0;
  unsigned char lo = 0x80;  // bounds of the second byte
  unsigned char hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    v = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    v = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    v = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k < len; ++k) {
    if (static_cast<std::size_t>(k) >= n) return 0;
    const unsigned char t = p[k];
    if (k == 1 ? (t < lo || t > hi) : (t < 0x80 || t > 0xBF)) return -1;
    v = (v << 6) | (t & 0x3F);
  }
  *c = v;
  return len;
}

// True for the bidirectional controls and the line and paragraph separators.
inline bool IsInvisibleControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
         c == 0x2028 || c == 0x2029;
}

// What a decoded character shows as.
inline DecodedChar Shown(char32_t c, std::uint8_t bytes) {
  if (c < 0x20) {
    return {c == 0 ? U' ' : static_cast<char32_t>(kPcGlyphs[c]), bytes,
            ShownKind::kControl};
  }
  if (c == 0x7F) return {kPcGlyphDel, bytes, ShownKind::kControl};
  if ((c >= 0x80 && c <= 0x9F) || IsInvisibleControl(c)) {
    return {kControlMark, bytes, ShownKind::kControl};
  }
  return {c, bytes, ShownKind::kText};
}

}  // namespace virno

#endif  // VIRNO_UTIL_CODEPAGE_INT_H_
