// codepage.h - code pages: which one a table's text is written in, that text
// decoded for display, typed text encoded into it, and the letters of each
// code page.
//
// A code page in use is a CodePage value the caller holds. The known pages
// are the rows of KnownCodePage; a .cpg file may also name any other
// ASCII-compatible encoding iconv knows, which is then registered at run
// time and gets an id past kKnownCodePageCount.
//
// Text stays bytes everywhere else: only the screen decodes (DecodeShown...)
// and only what is typed is encoded (EncodeTyped). Tables for the
// single-byte pages and the double-byte pages (932, 936, 949, 950) are built
// from glibc iconv on first use, except Mazovia and Kamenicky, which iconv
// lacks and whose tables are carried here; the built tables, iconv
// descriptors and registered pages live in the code-page state
// (CodePageReset puts it back for tests). Nothing here is thread-safe.
#ifndef VIRNO_UTIL_CODEPAGE_H_
#define VIRNO_UTIL_CODEPAGE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace virno {

// The code pages known by name. The order is the order of the list shown to
// the user; ids are stable within one build only.
enum KnownCodePage : std::uint16_t {
  kCp437,
  kCp850,
  kCp852,
  kCp857,
  kCp860,
  kCp861,
  kCp863,
  kCp865,
  kCp866,
  kCp737,
  kCp775,
  kCp855,
  kCp862,
  kCp864,
  kCp869,
  kCp1125,
  kMazovia,    // 620, Polish DOS
  kKamenicky,  // 895, Czech and Slovak DOS
  kCp874,
  kCp1250,
  kCp1251,
  kCp1252,
  kCp1253,
  kCp1254,
  kCp1255,
  kCp1256,
  kCp1257,
  kCp1258,
  kIso8859_1,
  kIso8859_2,
  kIso8859_3,
  kIso8859_4,
  kIso8859_5,
  kIso8859_6,
  kIso8859_7,
  kIso8859_8,
  kIso8859_9,
  kIso8859_10,
  kIso8859_11,
  kIso8859_13,
  kIso8859_14,
  kIso8859_15,
  kIso8859_16,
  kKoi8R,
  kKoi8U,
  kMacRoman,          // 10000
  kMacCyrillic,       // 10007
  kMacUkrainian,      // 10017
  kMacCentralEurope,  // 10029
  kMacIcelandic,      // 10079
  kCp932,             // Shift-JIS
  kCp936,             // GBK
  kCp949,             // Korean
  kCp950,             // Big5
  kUtf8,
  kKnownCodePageCount
};

struct CodePage {
  std::uint16_t id = kCp437;  // a KnownCodePage, or a page registered from a
                              // .cpg name (kKnownCodePageCount and above)
  friend bool operator==(CodePage, CodePage) = default;
};

enum class CodePageKind : std::uint8_t {
  kSingleByte,      // one byte, one character
  kDoubleByte,      // one byte, or a lead byte and a trail byte
  kUtf8,            // UTF-8
  kOtherMultiByte,  // another iconv encoding named by a .cpg (EUC-JP ...)
};

struct CodePageInfo {
  std::string_view name;         // the name shown and accepted: "cp1252"
  std::string_view label;        // after "code page" in messages: "1252"
  std::string_view description;  // "Windows Western European"
  std::string_view aliases;      // further names accepted, blank-separated
  std::uint16_t number = 0;      // Windows / IBM number; 0 = none
  CodePageKind kind = CodePageKind::kSingleByte;
};

// What a page is called and what kind it is. An id that names no page gives
// the row of code page 437.
CodePageInfo CodePageInfoOf(CodePage page);

// Puts the code-page state back as at start-up: built tables, iconv
// descriptors and the pages registered from .cpg names are dropped (ids of
// registered pages become invalid). For tests.
void CodePageReset();

// ---------------------------------------------------------------------------
// Names

// The page a --codepage name gives, or nothing. Case, blanks, "-", "_" and
// "." are ignored. Accepted: the name and aliases of each known page
// ("cp1252", "windows-1252", "latin1", "utf8", "koi8-r", "gbk", "big5"), its
// number alone or after cp / windows / win / ibm / ms / dos / ansi ("1252",
// "ibm850", "65001"), and 8859-N / iso-8859-N ("88591").
std::optional<CodePage> ParseCodePageName(std::string_view name);

// The accepted names, one line per known page: its name, its other
// spellings and what it is, for the error of an unknown name.
std::string CodePageNameList();

// The page a .cpg file's text names, or nothing when it names none that can
// be read. Blanks, line ends and a UTF-8 byte-order mark around the name are
// trimmed; UTF-8 / UTF8 / 65001, a number after an optional ANSI / CP /
// WINDOWS- / IBM, 8859N / 8859-N / ISO-8859-N and every name
// ParseCodePageName accepts are known here. Any other name is handed to
// iconv: an ASCII-compatible encoding iconv opens is registered as a new page
// (at most 16 such pages; then nothing).
std::optional<CodePage> ParseCpg(std::string_view text);

// The page a language-driver byte (offset 29 of a DBF header) declares, or
// nothing for 0x00 and for values that declare no page readable here.
std::optional<CodePage> CodePageFromLdid(std::uint8_t ldid);

// The page a dBASE 7 language driver name (header bytes 32-63, NUL-padded)
// suggests, or nothing. No table of these names is at hand: this reads the
// name's letters ("DB866RU0": DOS code page 866; "DBWINUS0" and "DBWINWE0":
// Windows 1252), an inference that no file with text has confirmed.
std::optional<CodePage> CodePageFromDriverName(std::string_view name);

// ---------------------------------------------------------------------------
// Which code page, and why

enum class CodePageSource : std::uint8_t {
  kOption,          // --codepage
  kCpg,             // the .cpg file beside the table
  kLanguageDriver,  // the language-driver byte
  kDriverName,      // the dBASE 7 language driver name (an inference)
  kGuessed,         // the table's own text
  kDefault,         // nothing decided: code page 437
};

// Words for a source: "--codepage", ".cpg file", "language driver",
// "driver name", "guessed", "default".
std::string_view CodePageSourceName(CodePageSource source);

// The bytes of a sample of table text are field values, each ended by one
// byte: kSampleEnd, or kSampleCut when the value filled its field or the
// sample's limit (so that a character cut there by its writer is not taken
// for a byte that does not decode). Any other bytes are read as they come.
inline constexpr char kSampleEnd = '\0';
inline constexpr char kSampleCut = '\x1F';
inline constexpr std::size_t kSampleLimit = 128 * 1024;

// Appends one value to a sample: its bytes without the trailing run of
// blanks and NULs, then kSampleEnd, or kSampleCut when nothing was trimmed
// from a field (is_memo false) or the sample reached `limit`. Does nothing
// once the sample holds `limit` bytes.
void AddToSample(std::string* sample, std::string_view value, bool is_memo,
                 std::size_t limit = kSampleLimit);

struct CodePageEvidence {
  std::optional<std::string_view> option{};  // the --codepage name
  std::optional<std::string_view> cpg{};     // text of the .cpg file
  std::uint8_t ldid = 0;                     // header byte 29
  std::string_view driver_name{};  // dBASE 7 language driver name; "" = none
  std::string_view sample{};       // table text as AddToSample builds it
};

struct CodePageChoice {
  CodePage page;
  CodePageSource source = CodePageSource::kDefault;
  // The table declared the single-byte page `declared` (through
  // `declared_source`) but its text is UTF-8 throughout, so UTF-8 was taken
  // (source kGuessed).
  bool utf8_over_declared = false;
  CodePage declared;
  CodePageSource declared_source = CodePageSource::kDefault;
  bool cpg_unreadable = false;  // a .cpg was there but named no page
};

// Chooses the code page of a table from the evidence, in this order: the
// option; the .cpg; the language-driver byte; the dBASE 7 driver name; a
// guess from the sample; code page 437. A declared single-byte page (.cpg,
// byte or driver name, not the option) gives way to UTF-8 when the sample
// holds UTF-8 multi-byte sequences and nothing that is not UTF-8 (a
// sequence cut at kSampleCut excepted). Returns false, leaving *out
// unchanged, when the option names no accepted code page.
bool ChooseCodePage(const CodePageEvidence& evidence, CodePageChoice* out);

// The guess alone: UTF-8, cp1252, cp1250, cp1251, cp866, cp850, cp437, GBK
// (936) or Big5 (950), whichever reads the sample best by the validity of
// its multi-byte sequences, bytes a page leaves undefined or reads as
// controls, and letter statistics (the letters the languages of each page
// use, case within a word, scripts mixed in a word, box drawing among
// letters). Nothing when the sample holds no byte above 127.
std::optional<CodePage> GuessCodePage(std::string_view sample);

// ---------------------------------------------------------------------------
// Decoding for display
//
// Every character keeps whole; a byte that does not decode shows as
// kBadByteMark and stands for exactly one byte. Decoded text is data, never
// terminal control: NUL shows as a blank, the other C0 controls (1..31) and
// DEL (127) as the PC's glyphs (the look of code page 437: ☺ ☻ ♥ ... ⌂) in
// every page, and the C1 controls (U+0080-U+009F), the bidirectional controls
// (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) and the line and
// paragraph separators (U+2028, U+2029) as kControlMark.

inline constexpr char32_t kBadByteMark = U'\uFFFD';
inline constexpr char32_t kControlMark = U'\u25AF';

enum class ShownKind : std::uint8_t {
  kText,     // the character itself
  kControl,  // a control shown as a glyph or kControlMark
  kBad,      // a byte that does not decode: kBadByteMark
};

struct DecodedChar {
  char32_t ch = U' ';      // what to show
  std::uint8_t bytes = 1;  // source bytes it stands for, 1..4
  ShownKind kind = ShownKind::kText;
};

// The character that starts `text`, as shown. An empty text gives a blank of
// 0 bytes.
DecodedChar DecodeShownChar(CodePage page, std::string_view text);

enum DecodeFlags : unsigned {
  kDecodeKeepPadding = 0,  // trailing blanks and NULs shown (NUL as blank)
  kDecodeTrimPadding = 1,  // the trailing run of blanks and NULs dropped
};

struct DecodeResult {
  std::size_t written = 0;   // UTF-8 bytes put in dst
  std::size_t consumed = 0;  // source bytes decoded
  std::size_t chars = 0;     // characters written
};

// Decodes `text` into UTF-8 for display at dst, whole characters only: it
// stops before the first character that does not fit in `capacity` bytes
// (consumed then tells how far it got). Allocates nothing once the page's
// tables are built. REQUIRES: dst holds capacity bytes.
DecodeResult DecodeShown(CodePage page, std::string_view text, unsigned flags,
                         char* dst, std::size_t capacity);

// The same into a string (at most 4 bytes per source byte).
std::string DecodeShownString(CodePage page, std::string_view text,
                              unsigned flags = kDecodeTrimPadding);

// ---------------------------------------------------------------------------
// Encoding typed text

struct EncodeResult {
  bool ok = true;
  bool not_utf8 = false;       // the input held bytes that are not UTF-8
  char32_t bad = 0;            // the first character the page cannot hold
  std::size_t bad_offset = 0;  // its offset in the input
};

// Encodes typed UTF-8 into the page's bytes. *out receives the whole text
// when ok, else the bytes of the characters before the one that failed.
// Code page 437 also takes its glyphs for 1..31 and 127 (☺ gives 1) and the
// signs keyboards give for its Greek letters (β for ß, μ for µ).
EncodeResult EncodeTyped(CodePage page, std::string_view utf8,
                         std::string* out);

// "'ř' cannot be written in code page 1252"; a character that would not
// show as itself is named as U+XXXX; input that is not UTF-8 gives "the text
// typed is not UTF-8".
std::string CannotWriteMessage(CodePage page, const EncodeResult& result);

// ---------------------------------------------------------------------------
// Letters
//
// From the Unicode properties of the character each byte or sequence
// decodes to (glibc's C.UTF-8 character classes): upper and lower case and
// the is-alpha / is-upper / is-lower tests. A case partner that the page
// cannot hold, or (multi-byte pages) that takes another number of bytes,
// leaves the character as it is, so a text never changes length.

enum LetterFlags : std::uint8_t {
  kLetterAlpha = 1,
  kLetterUpper = 2,
  kLetterLower = 4,
};

struct PageLetters {
  std::array<std::uint8_t, 256> upper{};  // byte -> byte of its upper case
  std::array<std::uint8_t, 256> lower{};  // byte -> byte of its lower case
  std::array<std::uint8_t, 256> flags{};  // LetterFlags of the byte
};

// The letter tables of a single-byte page; nullptr for the other kinds.
const PageLetters* LettersOf(CodePage page);

// Upper- or lower-cases n bytes of text in the page, in place.
void UpperInPlace(CodePage page, char* s, std::size_t n);
void LowerInPlace(CodePage page, char* s, std::size_t n);

// LetterFlags of the first character of text; 0 for an empty text or a
// first byte that does not decode.
std::uint8_t FirstCharFlags(CodePage page, std::string_view text);

}  // namespace virno

#endif  // VIRNO_UTIL_CODEPAGE_H_
