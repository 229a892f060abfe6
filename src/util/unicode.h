// unicode.h - UTF-8 and the display width of characters: decoding and
// encoding UTF-8, the number of screen cells a character takes, the
// character a cell shows for a character that must never reach the terminal
// as itself, and the cell width of UTF-8 texts.
//
// Every text above the platform layer that the program shows is UTF-8; the
// screen holds one character per cell, two cells for a wide character. One
// function, CharWidth, decides how many cells a character takes, and every
// writer asks it.
#ifndef VIRNO_UTIL_UNICODE_H_
#define VIRNO_UTIL_UNICODE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace virno {

constexpr char32_t kReplacementChar = 0xFFFD;  // shown for what cannot be
constexpr char32_t kDottedCircle = 0x25CC;     // base of a lone mark

// Decodes the UTF-8 character starting at s[i] (REQUIRES: i < s.size()):
// its length with *ch set; 0 when s ends inside it; -1 when the bytes are not
// UTF-8 (overlong forms, surrogates and code points above 10FFFFh included).
int DecodeUtf8(std::string_view s, std::size_t i, char32_t* ch);
// Appends the UTF-8 form of c; a surrogate or a code point above 10FFFFh is
// appended as U+FFFD.
void AppendUtf8(char32_t c, std::string* out);
std::string Utf8Of(char32_t c);
// The characters of a UTF-8 text; every byte that does not decode (and a
// character cut off at the end) gives one U+FFFD.
std::u32string DecodeUtf8Text(std::string_view s);
std::string EncodeUtf8Text(std::u32string_view s);

// The character a screen cell shows for c: U+0000 a blank; the C0 controls
// their control pictures (U+2401..U+241F), DEL U+2421; the C1 controls, the
// bidirectional controls and marks (U+061C, U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069), the line and paragraph separators, surrogates and code
// points above 10FFFFh U+FFFD. Every other character shows as itself. No
// cell ever holds a character that a terminal takes as control.
char32_t ShownChar(char32_t c);
// The cells c takes on the screen, as it shows (ShownChar): 2 for East Asian
// wide and fullwidth characters and most emoji; 0 for combining marks and
// other zero-width characters, which join the cell before them; 1 for every
// other character, controls included (their visible marks take one cell).
int CharWidth(char32_t c);
// The cells a UTF-8 text takes when written in one run (zero-width
// characters take none).
int TextCells(std::string_view utf8);
// The longest start of a UTF-8 text that fits in cells cells; when a wide
// character would cross the edge, a blank takes its place so that the
// result fills the cells it could. Zero-width characters after the last
// character kept stay with it.
std::string FitToCells(std::string_view utf8, int cells);
// The text when it fits in cells cells; else its start that fits in one cell
// fewer, followed by "…", so that a text cut short says so. Empty for
// cells < 1.
std::string FitWithEllipsis(std::string_view utf8, int cells);

}  // namespace virno

#endif  // VIRNO_UTIL_UNICODE_H_
