// codepage.cpp - the table of known code pages, their names and aliases, the
// .cpg, language-driver byte and dBASE 7 driver-name readers, the code-page
// state and the building of each page's tables from iconv.
#include "util/codepage.h"

#include <errno.h>

#include <algorithm>
#include <cstring>

#include "util/codepage_int.h"
#include "util/util.h"

namespace virno {

// Holds the shared code-page state: the C.UTF-8 ctype locale once it has been tried, the per-page
// tables built on first use, and the pages registered by iconv name. CodePageReset frees the
// locale and replaces all of it.
CodePageState g_codepage;

namespace {

// One known page. Its position in kRows is its CodePage id. A number of 0 means the page has no
// number: PageByNumber never matches it and CodePageNameList leaves it out.
struct PageRow {
  const char* name;
  const char* label;
  const char* description;
  const char* iconv;  // nullptr: carried here (or UTF-8, decoded here)
  std::uint16_t number;
  CodePageKind kind;
  const char* aliases;  // blank-separated
};

// Shorthands that keep the rows of kRows on one or two lines each.
constexpr CodePageKind kS = CodePageKind::kSingleByte;
constexpr CodePageKind kD = CodePageKind::kDoubleByte;

// One row per KnownCodePage, in its order.
constexpr PageRow kRows[] = {
    {"cp437", "437", "DOS United States", "CP437", 437, kS, ""},
    {"cp850", "850", "DOS Western European", "CP850", 850, kS, ""},
    {"cp852", "852", "DOS Central European", "CP852", 852, kS, ""},
    {"cp857", "857", "DOS Turkish", "CP857", 857, kS, ""},
    {"cp860", "860", "DOS Portuguese", "CP860", 860, kS, ""},
    {"cp861", "861", "DOS Icelandic", "CP861", 861, kS, ""},
    {"cp863", "863", "DOS French Canadian", "CP863", 863, kS, ""},
    {"cp865", "865", "DOS Nordic", "CP865", 865, kS, ""},
    {"cp866", "866", "DOS Cyrillic (Russian)", "CP866", 866, kS, ""},
    {"cp737", "737", "DOS Greek", "CP737", 737, kS, ""},
    {"cp775", "775", "DOS Baltic", "CP775", 775, kS, ""},
    {"cp855", "855", "DOS Cyrillic", "CP855", 855, kS, ""},
    {"cp862", "862", "DOS Hebrew", "CP862", 862, kS, ""},
    {"cp864", "864", "DOS Arabic", "CP864", 864, kS, ""},
    {"cp869", "869", "DOS Greek 2", "CP869", 869, kS, ""},
    {"cp1125", "1125", "DOS Ukrainian", "CP1125", 1125, kS, ""},
    {"mazovia", "620 (Mazovia)", "DOS Polish (Mazovia)", nullptr, 620, kS, ""},
    {"kamenicky", "895 (Kamenicky)", "DOS Czech and Slovak (Kamenicky)",
     nullptr, 895, kS, "keybcs2"},
    {"cp874", "874", "Windows Thai", "CP874", 874, kS, ""},
    {"cp1250", "1250", "Windows Central European", "CP1250", 1250, kS, ""},
    {"cp1251", "1251", "Windows Cyrillic", "CP1251", 1251, kS, ""},
    {"cp1252", "1252", "Windows Western European", "CP1252", 1252, kS, ""},
    {"cp1253", "1253", "Windows Greek", "CP1253", 1253, kS, ""},
    {"cp1254", "1254", "Windows Turkish", "CP1254", 1254, kS, ""},
    {"cp1255", "1255", "Windows Hebrew", "CP1255", 1255, kS, ""},
    {"cp1256", "1256", "Windows Arabic", "CP1256", 1256, kS, ""},
    {"cp1257", "1257", "Windows Baltic", "CP1257", 1257, kS, ""},
    {"cp1258", "1258", "Windows Vietnamese", "CP1258", 1258, kS, ""},
    {"iso-8859-1", "ISO-8859-1", "Latin-1 Western European", "ISO-8859-1",
     28591, kS, "latin1 l1"},
    {"iso-8859-2", "ISO-8859-2", "Latin-2 Central European", "ISO-8859-2",
     28592, kS, "latin2 l2"},
    {"iso-8859-3", "ISO-8859-3", "Latin-3 South European", "ISO-8859-3", 28593,
     kS, "latin3 l3"},
    {"iso-8859-4", "ISO-8859-4", "Latin-4 North European", "ISO-8859-4", 28594,
     kS, "latin4 l4"},
    {"iso-8859-5", "ISO-8859-5", "Latin/Cyrillic", "ISO-8859-5", 28595, kS,
     "cyrillic"},
    {"iso-8859-6", "ISO-8859-6", "Latin/Arabic", "ISO-8859-6", 28596, kS,
     "arabic"},
    {"iso-8859-7", "ISO-8859-7", "Latin/Greek", "ISO-8859-7", 28597, kS,
     "greek"},
    {"iso-8859-8", "ISO-8859-8", "Latin/Hebrew", "ISO-8859-8", 28598, kS,
     "hebrew"},
    {"iso-8859-9", "ISO-8859-9", "Latin-5 Turkish", "ISO-8859-9", 28599, kS,
     "latin5 l5"},
    {"iso-8859-10", "ISO-8859-10", "Latin-6 Nordic", "ISO-8859-10", 0, kS,
     "latin6 l6"},
    {"iso-8859-11", "ISO-8859-11", "Latin/Thai", "ISO-8859-11", 0, kS, ""},
    {"iso-8859-13", "ISO-8859-13", "Latin-7 Baltic Rim", "ISO-8859-13", 28603,
     kS, "latin7 l7"},
    {"iso-8859-14", "ISO-8859-14", "Latin-8 Celtic", "ISO-8859-14", 0, kS,
     "latin8 l8"},
    {"iso-8859-15", "ISO-8859-15", "Latin-9 Western European", "ISO-8859-15",
     28605, kS, "latin9 l9"},
    {"iso-8859-16", "ISO-8859-16", "Latin-10 South-Eastern European",
     "ISO-8859-16", 0, kS, "latin10 l10"},
    {"koi8-r", "KOI8-R", "Russian (KOI8-R)", "KOI8-R", 20866, kS, ""},
    {"koi8-u", "KOI8-U", "Ukrainian (KOI8-U)", "KOI8-U", 21866, kS, ""},
    {"macintosh", "10000 (Mac Roman)", "Mac Roman", "MACINTOSH", 10000, kS,
     "mac macroman mac-roman"},
    {"mac-cyrillic", "10007 (Mac Cyrillic)", "Mac Cyrillic", "MAC-CYRILLIC",
     10007, kS, "maccyrillic"},
    {"mac-ukrainian", "10017 (Mac Ukrainian)", "Mac Ukrainian", "MAC-UK", 10017,
     kS, "mac-uk"},
    {"mac-centraleurope", "10029 (Mac Central European)",
     "Mac Central European", "MAC-CENTRALEUROPE", 10029, kS, "mac-ce"},
    {"mac-icelandic", "10079 (Mac Icelandic)", "Mac Icelandic", "MAC-IS", 10079,
     kS, "mac-is"},
    {"cp932", "932 (Shift-JIS)", "Japanese (Shift-JIS)", "CP932", 932, kD,
     "shift_jis sjis ms_kanji windows-31j"},
    {"cp936", "936 (GBK)", "Simplified Chinese (GBK)", "CP936", 936, kD,
     "gbk gb2312 euc-cn"},
    {"cp949", "949 (Korean)", "Korean (Unified Hangul)", "CP949", 949, kD,
     "uhc euc-kr ks_c_5601-1987"},
    {"cp950", "950 (Big5)", "Traditional Chinese (Big5)", "CP950", 950, kD,
     "big5 big-5"},
    {"utf-8", "UTF-8", "Unicode (UTF-8)", nullptr, 65001, CodePageKind::kUtf8,
     "utf8"},
};
// kRows[page.id] is read for every id below kKnownCodePageCount, so the table must have exactly
// one row per known page.
static_assert(std::size(kRows) == kKnownCodePageCount);

// Language-driver byte -> code page number.
struct LdidRow {
  // One entry per language-driver byte. CodePageFromLdid scans the entries in order and takes the
  // first match, and the number must also appear in kRows, or PageByNumber gives nothing.
  std::uint8_t ldid;
  std::uint16_t number;
};
constexpr LdidRow kLdids[] = {
    {0x01, 437},   {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},
    {0x09, 437},   {0x0A, 850},  {0x0B, 437},  {0x0D, 437},   {0x0E, 850},
    {0x0F, 437},   {0x10, 850},  {0x11, 437},  {0x12, 850},   {0x13, 932},
    {0x14, 850},   {0x15, 437},  {0x16, 850},  {0x17, 865},   {0x18, 437},
    {0x19, 437},   {0x1A, 850},  {0x1B, 437},  {0x1C, 863},   {0x1D, 850},
    {0x1F, 852},   {0x22, 852},  {0x23, 852},  {0x24, 860},   {0x25, 850},
    {0x26, 866},   {0x37, 850},  {0x40, 852},  {0x4D, 936},   {0x4E, 949},
    {0x4F, 950},   {0x50, 874},  {0x57, 1252}, {0x58, 1252},  {0x59, 1252},
    {0x64, 852},   {0x65, 866},  {0x66, 865},  {0x67, 861},   {0x68, 895},
    {0x69, 620},   {0x6A, 737},  {0x6B, 857},  {0x6C, 863},   {0x78, 950},
    {0x79, 949},   {0x7A, 936},  {0x7B, 932},  {0x7C, 874},   {0x7D, 1255},
    {0x7E, 1256},  {0x86, 737},  {0x87, 852},  {0x88, 857},   {0x96, 10007},
    {0x97, 10029}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254},  {0xCB, 1253},
    {0xCC, 1257},
};

// Lower case, without blanks, "-", "_" and ".".
std::string Normalise(std::string_view s) {
  // The tab is dropped as well. For example, "ISO 8859-1" and "iso_8859.1" both give "iso88591".
  std::string out;
  for (const char c : s) {
    if (c == ' ' || c == '-' || c == '_' || c == '.' || c == '\t') continue;
    out.push_back(LowerAscii(c));
  }
  return out;
}

// Six digits at most, so ToNumber stays far inside int (999999 at most). An empty string is not a
// number.
bool AllDigits(std::string_view s) {
  return !s.empty() && s.size() <= 6 &&
         std::all_of(s.begin(), s.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Assumes digits only; callers check with AllDigits first.
int ToNumber(std::string_view digits) {
  int v = 0;
  for (const char c : digits) v = v * 10 + (c - '0');
  return v;
}

std::optional<CodePage> PageByNumber(int number) {
  // Several ISO rows carry 0 as "no number". Without this check, "cp0" would match the first of
  // them (iso-8859-10).
  if (number == 0) return std::nullopt;
  for (std::uint16_t id = 0; id < kKnownCodePageCount; ++id) {
    if (kRows[id].number == number) return CodePage{id};
  }
  return std::nullopt;
}

std::optional<CodePage> IsoPage(int n) {
  // Indexed by n - 1. The twelfth slot holds kKnownCodePageCount as the mark for "no such page": n
  // = 12 gives nothing, while n = 15 gives kIso8859_15.
  static constexpr KnownCodePage kIso[] = {
      kIso8859_1,  kIso8859_2,  kIso8859_3,  kIso8859_4,
      kIso8859_5,  kIso8859_6,  kIso8859_7,  kIso8859_8,
      kIso8859_9,  kIso8859_10, kIso8859_11, kKnownCodePageCount,
      kIso8859_13, kIso8859_14, kIso8859_15, kIso8859_16};
  if (n < 1 || n > 16 || kIso[n - 1] == kKnownCodePageCount) {
    return std::nullopt;
  }
  return CodePage{kIso[n - 1]};
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  // substr clamps to the string, so an s shorter than the prefix simply compares unequal.
  return s.substr(0, prefix.size()) == prefix;
}

// ---------------------------------------------------------------------------
// Tables from iconv

enum class Step { kChar, kIncomplete, kInvalid };

// Decodes exactly the n bytes at p with cd (reset first) into one
// character.
Step DecodeWith(iconv_t cd, const unsigned char* p, std::size_t n,
                char32_t* c) {
  // Clears any shift state left over from the previous call, so that each decode starts fresh.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  unsigned char out[32];
  // iconv's interface takes a non-const input pointer; it only reads through it.
  char* in_ptr = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
  std::size_t in_left = n;
  char* out_ptr = reinterpret_cast<char*>(out);
  std::size_t out_left = sizeof out;
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) ==
      static_cast<std::size_t>(-1)) {
    // EINVAL means the input ended inside a sequence, so the bytes are the start of a longer
    // character (a lead byte). Any other failure is treated as an invalid byte.
    return errno == EINVAL ? Step::kIncomplete : Step::kInvalid;
  }
  // Pages that combine a base letter with a following accent (1255, 1258)
  // hold the last character back until flushed.
  iconv(cd, nullptr, nullptr, &out_ptr, &out_left);
  const std::size_t got = sizeof out - out_left;
  // UTF-32LE gives four bytes per character. Only exactly one character with all input consumed
  // counts: two characters (8 bytes) make the bytes invalid.
  if (got != 4 || in_left != 0) return Step::kInvalid;
  *c = char32_t{out[0]} | (char32_t{out[1]} << 8) | (char32_t{out[2]} << 16) |
       (char32_t{out[3]} << 24);
  return Step::kChar;
}

// Fills cp[] of a single-byte table from iconv; false when iconv cannot open
// the name.
bool FillFromIconv(const char* name, SingleTable* t) {
  // Each byte is decoded on its own. A byte that gives no single character gets kNoChar. The
  // function fails only when the converter cannot be opened.
  const iconv_t cd = iconv_open("UTF-32LE", name);
  if (cd == kNoIconv) return false;
  for (std::size_t b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    char32_t c = 0;
    t->cp[b] = DecodeWith(cd, &byte, 1, &c) == Step::kChar ? c : kNoChar;
  }
  iconv_close(cd);
  return true;
}

// Fills the parts of a single-byte table that follow from cp[].
void FinishSingle(CodePage page, SingleTable* t) {
  for (std::size_t b = 0; b < 256; ++b) {
    // (A character beyond U+FFFF, which no single-byte page here has,
    // would not fit the packed form: it shows as a bad byte.)
    const DecodedChar s = t->cp[b] == kNoChar || t->cp[b] > 0xFFFF
                              ? DecodedChar{kBadByteMark, 1, ShownKind::kBad}
                              : Shown(t->cp[b], 1);
    char u[4];
    const int n = PutUtf8(s.ch, u);
    // Packs the UTF-8 length into the top byte and up to three UTF-8 bytes into the low 24 bits,
    // first byte lowest. For U+00E9 the bytes are C3 A9, giving 0x0200A9C3.
    std::uint32_t packed = static_cast<std::uint32_t>(n) << 24;
    for (int k = 0; k < n && k < 3; ++k) {
      packed |= static_cast<std::uint32_t>(static_cast<unsigned char>(u[k]))
                << (8 * k);
    }
    t->shown[b] = packed;
    t->kind[b] = s.kind;
    // reverse maps a character back to its byte for encoding; only bytes that decode take part.
    if (t->cp[b] != kNoChar) {
      t->reverse.emplace_back(t->cp[b], static_cast<std::uint8_t>(b));
    }
  }
  if (page.id == kCp437) {
    // The glyphs of 1..31 and 127 and the signs keyboards give for the Greek
    // letters that stand for ß, µ, Ω, ε and φ are typed for those bytes.
    for (std::size_t b = 1; b < 32; ++b) {
      t->reverse.emplace_back(kPcGlyphs[b], static_cast<std::uint8_t>(b));
    }
    t->reverse.emplace_back(kPcGlyphDel, 0x7F);
    t->reverse.emplace_back(U'\u03B2', 0xE1);
    t->reverse.emplace_back(U'\u03BC', 0xE6);
    t->reverse.emplace_back(U'\u2126', 0xEA);
    t->reverse.emplace_back(U'\u2208', 0xEE);
    t->reverse.emplace_back(U'\u2205', 0xED);
  }
  // A stable sort keeps equal characters in the order they were pushed. lower_bound therefore
  // finds the lowest byte of a character that several bytes share, and a byte from the main loop
  // ahead of the cp437 extras.
  std::stable_sort(
      t->reverse.begin(), t->reverse.end(),
      [](const auto& a, const auto& b) { return a.first < b.first; });

  // Letters.
  const locale_t loc = UnicodeCtype();
  // Binary search in the sorted reverse list; false when this page has no byte for c.
  auto byte_of = [t](char32_t c, std::uint8_t* out) {
    auto it =
        std::lower_bound(t->reverse.begin(), t->reverse.end(), c,
                         [](const auto& e, char32_t v) { return e.first < v; });
    if (it == t->reverse.end() || it->first != c) return false;
    *out = it->second;
    return true;
  };
  for (std::size_t b = 0; b < 256; ++b) {
    const auto self = static_cast<std::uint8_t>(b);
    PageLetters& l = t->letters;
    // By default every byte maps to itself and has no flags. Undecodable bytes, and bytes whose
    // case forms are missing, stay that way.
    l.upper[b] = self;
    l.lower[b] = self;
    l.flags[b] = 0;
    const char32_t c = t->cp[b];
    if (c == kNoChar) continue;
    const auto w = static_cast<wint_t>(c);
    bool alpha = false;
    bool upper = false;
    bool lower = false;
    wint_t up = w;
    wint_t low = w;
    // With the C.UTF-8 locale, any character is classified. Without it, only ASCII letters get
    // flags and case pairs (a-z differs from A-Z by 32), and every other byte keeps the defaults.
    if (loc != static_cast<locale_t>(nullptr)) {
      alpha = iswalpha_l(w, loc) != 0;
      upper = iswupper_l(w, loc) != 0;
      lower = iswlower_l(w, loc) != 0;
      up = towupper_l(w, loc);
      low = towlower_l(w, loc);
    } else if (c < 0x80) {
      alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      upper = c >= 'A' && c <= 'Z';
      lower = c >= 'a' && c <= 'z';
      up = lower ? w - 32 : w;
      low = upper ? w + 32 : w;
    }
    l.flags[b] = static_cast<std::uint8_t>((alpha ? kLetterAlpha : 0) |
                                           (upper ? kLetterUpper : 0) |
                                           (lower ? kLetterLower : 0));
    std::uint8_t to = 0;
    // A case mapping is taken only when the target character has a byte in this same page. A
    // letter whose other case the page lacks maps to itself.
    if (up != w && byte_of(static_cast<char32_t>(up), &to)) l.upper[b] = to;
    if (low != w && byte_of(static_cast<char32_t>(low), &to)) l.lower[b] = to;
  }
}

std::unique_ptr<SingleTable> BuildSingle(CodePage page) {
  auto t = std::make_unique<SingleTable>();
  // These two pages are carried here: the low half is ASCII, and the high half comes from the
  // page's own 128-entry table.
  if (page.id == kMazovia || page.id == kKamenicky) {
    const auto& high = page.id == kMazovia ? kMazoviaHigh : kKamenickyHigh;
    for (std::size_t b = 0; b < 128; ++b) t->cp[b] = static_cast<char32_t>(b);
    for (std::size_t b = 0; b < 128; ++b) t->cp[128 + b] = high[b];
  } else {
    // Pages registered later decode through the iconv name they were registered under.
    const char* name = page.id < kKnownCodePageCount
                           ? kRows[page.id].iconv
                           : ExtraPageOf(page)->name.c_str();
    if (!FillFromIconv(name, t.get())) {
      // iconv lost the page: bytes above 127 do not decode.
      for (std::size_t b = 0; b < 256; ++b) {
        t->cp[b] = b < 128 ? static_cast<char32_t>(b) : kNoChar;
      }
    }
  }
  FinishSingle(page, t.get());
  return t;
}

std::unique_ptr<DoubleTable> BuildDouble(CodePage page) {
  auto t = std::make_unique<DoubleTable>();
  // One row of 256 trail bytes for each lead byte 0x80..0xFF. Lead 0x81 with trail 0x40 lands at
  // (0x81 - 0x80) * 256 + 0x40 = 320. Every entry starts as kNoChar.
  t->pairs.assign(128 * 256, kNoChar);
  const iconv_t cd = iconv_open("UTF-32LE", kRows[page.id].iconv);
  // Without a converter, only ASCII decodes and no pair is filled.
  if (cd == kNoIconv) {
    for (std::size_t b = 0; b < 256; ++b) {
      t->single[b] = b < 128 ? static_cast<char32_t>(b) : kNoChar;
    }
    return t;
  }
  for (std::size_t b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    char32_t c = 0;
    const Step s = DecodeWith(cd, &byte, 1, &c);
    // A byte that iconv finds incomplete on its own is recorded as a lead byte; its pairs are
    // filled below.
    t->single[b] = s == Step::kChar         ? c
                   : s == Step::kIncomplete ? kLeadByte
                                            : kNoChar;
  }
  for (std::size_t lead = 0x80; lead < 256; ++lead) {
    if (t->single[lead] != kLeadByte) continue;
    // Trail bytes below 0x21 are not tried, so those pairs stay kNoChar.
    for (std::size_t trail = 0x21; trail < 256; ++trail) {
      const unsigned char pair[2] = {static_cast<unsigned char>(lead),
                                     static_cast<unsigned char>(trail)};
      char32_t c = 0;
      if (DecodeWith(cd, pair, 2, &c) == Step::kChar) {
        t->pairs[static_cast<std::size_t>((lead - 0x80) * 256 + trail)] = c;
      }
    }
  }
  iconv_close(cd);
  return t;
}

// Registers an iconv encoding by name; nothing when iconv does not open it
// or it is not ASCII-compatible (blank, digits and letters as themselves).
std::optional<CodePage> RegisterIconvPage(std::string_view text) {
  std::string name;
  for (const char c : text) {
    // Only printable ASCII without blanks is accepted. Lower-case letters are upper-cased, so
    // "utf-16" and "UTF-16" register once.
    if (c < 0x21 || c > 0x7E) return std::nullopt;
    name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  }
  if (name.empty() || name.size() > 40) return std::nullopt;
  // A name already registered gets its existing id, which is kKnownCodePageCount plus its position
  // in extra.
  for (std::size_t i = 0; i < g_codepage.extra.size(); ++i) {
    if (g_codepage.extra[i].name == name) {
      return CodePage{static_cast<std::uint16_t>(kKnownCodePageCount + i)};
    }
  }
  // At most kMaxExtraPages names are ever registered; beyond that, nothing is returned.
  if (g_codepage.extra.size() >= kMaxExtraPages) return std::nullopt;
  const iconv_t dec = iconv_open("UTF-32LE", name.c_str());
  if (dec == kNoIconv) return std::nullopt;
  // Both directions are needed. When the encoder does not open, the decoder already opened is
  // closed before giving up.
  const iconv_t enc = iconv_open(name.c_str(), "UTF-32LE");
  if (enc == kNoIconv) {
    iconv_close(dec);
    return std::nullopt;
  }
  bool ascii = true;
  bool multi = false;
  for (std::size_t b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    char32_t c = 0;
    const Step s = DecodeWith(dec, &byte, 1, &c);
    // Every byte below 128 stands alone (no escapes or shifts), and the
    // blank, digits and letters are themselves.
    const bool must_be_self = b == ' ' || (b >= '0' && b <= '9') ||
                              (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    // Only bytes below 0x80 decide ASCII compatibility. multi is set by any byte that starts a
    // longer sequence, including bytes above 0x7F.
    if (b < 0x80 &&
        (s != Step::kChar || (must_be_self && c != static_cast<char32_t>(b)))) {
      ascii = false;
    }
    if (s == Step::kIncomplete) multi = true;
  }
  if (!ascii) {
    iconv_close(dec);
    iconv_close(enc);
    return std::nullopt;
  }
  // Room for every page at once, so that the names CodePageInfoOf hands out
  // stay where they are.
  g_codepage.extra.reserve(kMaxExtraPages);
  ExtraPage page;
  page.name = name;
  page.kind = multi ? CodePageKind::kOtherMultiByte : CodePageKind::kSingleByte;
  // The page takes ownership of both converters; they are not closed here.
  page.decode.reset(dec);
  page.encode.reset(enc);
  g_codepage.extra.push_back(std::move(page));
  return CodePage{static_cast<std::uint16_t>(kKnownCodePageCount +
                                             g_codepage.extra.size() - 1)};
}

}  // namespace

// ---------------------------------------------------------------------------
// The state

void CodePageReset() {
  // Assigning a fresh state would drop the locale handle without freeing it. The reset also clears
  // the built tables, the extra pages and ctype_tried, so extra ids handed out before no longer
  // resolve and the locale is tried again.
  if (g_codepage.ctype != static_cast<locale_t>(nullptr)) {
    freelocale(g_codepage.ctype);
  }
  g_codepage = CodePageState{};
}

locale_t UnicodeCtype() {
  // The locale is tried only once. A failure stays nullptr until CodePageReset, and callers then
  // fall back to ASCII-only letter rules.
  if (!g_codepage.ctype_tried) {
    g_codepage.ctype_tried = true;
    g_codepage.ctype =
        newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  }
  return g_codepage.ctype;
}

ExtraPage* ExtraPageOf(CodePage page) {
  if (page.id < kKnownCodePageCount) return nullptr;
  // nullptr for known ids and for extra ids not registered (or cleared by a reset).
  const std::size_t i = page.id - kKnownCodePageCount;
  return i < g_codepage.extra.size() ? &g_codepage.extra[i] : nullptr;
}

const char* IconvNameOf(CodePage page) {
  // Extra pages give nullptr here; their iconv name is held in their ExtraPage.
  return page.id < kKnownCodePageCount ? kRows[page.id].iconv : nullptr;
}

CodePageKind KindOf(CodePage page) {
  if (page.id < kKnownCodePageCount) return kRows[page.id].kind;
  const ExtraPage* e = ExtraPageOf(page);
  // An extra id that resolves to nothing counts as single-byte.
  return e != nullptr ? e->kind : CodePageKind::kSingleByte;
}

const SingleTable* SingleTableOf(CodePage page) {
  // An id beyond kMaxPages, or an unregistered extra id, falls back to cp437. A page that is not
  // single-byte gives nullptr.
  if (page.id >= kMaxPages ||
      (page.id >= kKnownCodePageCount && ExtraPageOf(page) == nullptr)) {
    page = CodePage{kCp437};
  }
  if (KindOf(page) != CodePageKind::kSingleByte) return nullptr;
  std::unique_ptr<SingleTable>& slot = g_codepage.single[page.id];
  // The table is built on first request and then reused until CodePageReset.
  if (!slot) slot = BuildSingle(page);
  return slot.get();
}

DoubleTable* DoubleTableOf(CodePage page) {
  // Only known rows of double-byte kind have pair tables. Registered multi-byte pages get nullptr.
  if (page.id >= kKnownCodePageCount ||
      kRows[page.id].kind != CodePageKind::kDoubleByte) {
    return nullptr;
  }
  std::unique_ptr<DoubleTable>& slot = g_codepage.dbl[page.id];
  if (!slot) slot = BuildDouble(page);
  return slot.get();
}

CodePageInfo CodePageInfoOf(CodePage page) {
  if (const ExtraPage* e = ExtraPageOf(page)) {
    // A registered page reports its iconv name as both name and label, with no aliases and number
    // 0.
    return {e->name, e->name, "named by the .cpg file", "", 0, e->kind};
  }
  const PageRow& r =
      kRows[page.id < kKnownCodePageCount ? page.id : std::uint16_t{kCp437}];
  return {r.name, r.label, r.description, r.aliases, r.number, r.kind};
}

// ---------------------------------------------------------------------------
// Names

std::optional<CodePage> ParseCodePageName(std::string_view name) {
  // Tried in order: a row's name or alias, then an ISO form, then an optional prefix followed by a
  // number. "Windows-1252" normalises to "windows1252", which matches no name, loses "windows" and
  // finds 1252, giving cp1252.
  const std::string n = Normalise(name);
  if (n.empty()) return std::nullopt;
  for (std::uint16_t id = 0; id < kKnownCodePageCount; ++id) {
    if (Normalise(kRows[id].name) == n) return CodePage{id};
    std::string_view aliases = kRows[id].aliases;
    while (!aliases.empty()) {
      const std::size_t blank = aliases.find(' ');
      if (Normalise(aliases.substr(0, blank)) == n) return CodePage{id};
      if (blank == std::string_view::npos) break;
      aliases.remove_prefix(blank + 1);
    }
  }
  std::string_view rest = n;
  // "ISO_8859-15" normalises to "iso885915", and "15" goes to IsoPage. An ISO form with one or two
  // digits is final, so "iso885912" gives nothing rather than falling through.
  for (const std::string_view iso : {"iso8859", "8859"}) {
    if (StartsWith(rest, iso) && AllDigits(rest.substr(iso.size())) &&
        rest.size() - iso.size() <= 2) {
      return IsoPage(ToNumber(rest.substr(iso.size())));
    }
  }
  // Only the first matching prefix is removed. "windows" comes before "win", so "windows1252" is
  // not left as "dows1252".
  for (const std::string_view prefix :
       {"windows", "win", "cp", "ibm", "ms", "dos", "ansi"}) {
    if (StartsWith(rest, prefix)) {
      rest.remove_prefix(prefix.size());
      break;
    }
  }
  // A bare number is accepted too: "850" gives cp850, and "65001" gives utf-8.
  if (AllDigits(rest)) return PageByNumber(ToNumber(rest));
  return std::nullopt;
}

// Each line holds the page's names padded to 40 columns (at least one blank), then its
// description. The number is added when it is nonzero and differs from the name, so "kamenicky 895
// keybcs2" heads its line.
std::string CodePageNameList() {
  std::string out;
  for (std::uint16_t id = 0; id < kKnownCodePageCount; ++id) {
    const PageRow& r = kRows[id];
    std::string names = r.name;
    if (r.number != 0 && std::to_string(r.number) != r.name) {
      names += ' ';
      names += std::to_string(r.number);
    }
    if (*r.aliases != '\0') {
      names += ' ';
      names += r.aliases;
    }
    out += names;
    out.append(names.size() < 40 ? 40 - names.size() : 1, ' ');
    out += r.description;
    out += '\n';
  }
  out +=
      "A number may follow cp, windows-, ibm or ms (windows-1252, ibm850); "
      "case, blanks and \"-\" do not matter.\n";
  return out;
}

std::optional<CodePage> ParseCpg(std::string_view text) {
  // A three-byte prefix, when present, is removed before blanks are trimmed.
  if (StartsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  auto blank = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
  };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  // Known names come first; any other text is tried as an iconv encoding name, which may register
  // a new page.
  if (const auto page = ParseCodePageName(text)) return page;
  return RegisterIconvPage(text);
}

std::optional<CodePage> CodePageFromLdid(std::uint8_t ldid) {
  for (const LdidRow& r : kLdids) {
    // A byte with no entry in kLdids gives nothing.
    if (r.ldid == ldid) return PageByNumber(r.number);
  }
  return std::nullopt;
}

std::optional<CodePage> CodePageFromDriverName(std::string_view name) {
  // The name is read only up to its first NUL, then ASCII letters are upper-cased.
  name = name.substr(0, name.find('\0'));
  std::string n;
  for (const char c : name) {
    n.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  }
  if (StartsWith(n, "DBWINUS") || StartsWith(n, "DBWINWE")) {
    return CodePage{kCp1252};
  }
  // "DB" and a DOS code page number: DB437US0, DB850DE0, DB866RU0.
  if (n.size() >= 5 && StartsWith(n, "DB") && AllDigits(n.substr(2, 3))) {
    // The length check guarantees that three characters follow "DB". Only the listed DOS numbers
    // are accepted: "DB437US0" gives cp437, while "DB999XX0" gives nothing.
    const int number = ToNumber(n.substr(2, 3));
    static constexpr int kDos[] = {437, 850, 852, 857, 860, 861, 863, 865, 866};
    if (std::find(std::begin(kDos), std::end(kDos), number) != std::end(kDos)) {
      return PageByNumber(number);
    }
  }
  return std::nullopt;
}

std::string_view CodePageSourceName(CodePageSource source) {
  // kDefault breaks out to the shared "default" return, which any value outside the cases also
  // reaches.
  switch (source) {
    case CodePageSource::kOption:
      return "--codepage";
    case CodePageSource::kCpg:
      return ".cpg file";
    case CodePageSource::kLanguageDriver:
      return "language driver";
    case CodePageSource::kDriverName:
      return "driver name";
    case CodePageSource::kGuessed:
      return "guessed";
    case CodePageSource::kDefault:
      break;
  }
  return "default";
}

void AddToSample(std::string* sample, std::string_view value, bool is_memo,
                 std::size_t limit) {
  // Once the sample reaches limit, nothing more is added. Because this check returns first, room
  // below is at least 1, and room - 1 cannot wrap.
  if (sample->size() >= limit) return;
  std::size_t n = value.size();
  // Fields are mostly padding: eight blanks at a time first.
  static constexpr char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  while (n >= 8 && std::memcmp(value.data() + n - 8, kBlanks, 8) == 0) n -= 8;
  while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\0')) --n;
  // A non-memo value with no trailing padding filled its whole field, so it is marked as cut.
  bool cut = !is_memo && n == value.size() && n > 0;
  const std::size_t room = limit - sample->size();
  // The value plus its marker must fit. With limit 10, a 7-character sample and the value "ABCDE
  // ", n is 5 and room is 3, so "AB" and the cut mark are appended and the sample reaches exactly
  // 10.
  if (n >= room) {
    n = room - 1;
    cut = true;
  }
  sample->append(value.data(), n);
  sample->push_back(cut ? kSampleCut : kSampleEnd);
}

}  // namespace virno
