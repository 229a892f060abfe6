// unicode.cpp - UTF-8 decoding and encoding, the character a cell shows and
// the width of characters from the generated range tables.
#include "util/unicode.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace virno {

namespace {

struct CharRange {
  char32_t first;
  char32_t last;
};

#include "util/char_width_table.inc"

template <std::size_t N>
bool InRanges(const CharRange (&table)[N], char32_t c) {
  // upper_bound finds the first range starting above c, so c is in the table exactly when a range
  // precedes it and c is at most that range's last. For {10,20},{30,40}: 35 lands after {30,40}
  // and 35 <= 40 is true; 25 lands after {10,20} and 25 > 20 is false.
  const auto* it = std::upper_bound(
      std::begin(table), std::end(table), c,
      [](char32_t v, const CharRange& r) { return v < r.first; });
  return it != std::begin(table) && c <= std::prev(it)->last;
}

bool IsHiddenControl(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E ||
         c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) || (c >= 0xD800 && c <= 0xDFFF) ||
         c > 0x10FFFF;
}

}  // namespace

int DecodeUtf8(std::string_view s, std::size_t i, char32_t* ch) {
  // s[i] is read unchecked, so the caller must keep i inside s.
  const auto b0 = static_cast<std::uint8_t>(s[i]);
  if (b0 < 0x80) {
    *ch = b0;
    return 1;
  }
  int n = 0;
  char32_t c = 0;
  char32_t min = 0;
  // Leads C0 and C1 could only start overlong two-byte forms, and F5..FF only values above
  // 10FFFFh. Those, and bare continuation bytes 80..BF, fall through to -1.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    // The lead keeps 5, 4 or 3 payload bits and each continuation adds 6, giving 11, 16 or 21 bits
    // in all.
    c = b0 & 0x1F;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    c = b0 & 0x0F;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    c = b0 & 0x07;
    min = 0x10000;
  } else {
    return -1;
  }
  for (int k = 1; k < n; ++k) {
    // A sequence that runs off the end after good continuation bytes gives 0, which tells it apart
    // from bad bytes.
    if (i + static_cast<std::size_t>(k) >= s.size()) {
      return 0;
    }
    const auto b =
        static_cast<std::uint8_t>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      return -1;
    }
    c = (c << 6) | (b & 0x3F);
  }
  // min rejects overlong forms the lead ranges let through: E0 80 80 decodes to 0, below 0x800, so
  // it gives -1. F4 90 80 80 gives 0x110000, which the 10FFFFh test rejects.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    return -1;
  }
  *ch = c;
  return n;
}

void AppendUtf8(char32_t c, std::string* out) {
  // Replacing invalid code points first means the branches below never write a surrogate or a lead
  // byte above F4.
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
    c = kReplacementChar;
  }
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // Two bytes cover U+0080..U+07FF: U+00E9 gives C3 A9.
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string Utf8Of(char32_t c) {
  std::string s;
  AppendUtf8(c, &s);
  return s;
}

std::u32string DecodeUtf8Text(std::string_view s) {
  std::u32string out;
  // Each step consumes at least one byte, so one slot per byte is the most the result can need.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t c = 0;
    const int n = DecodeUtf8(s, i, &c);
    // On 0 or -1 only one byte is skipped, so decoding restarts at the next byte and every step
    // moves forward.
    if (n <= 0) {
      out.push_back(kReplacementChar);
      ++i;
    } else {
      out.push_back(c);
      i += static_cast<std::size_t>(n);
    }
  }
  return out;
}

std::string EncodeUtf8Text(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char32_t c : s) {
    AppendUtf8(c, &out);
  }
  return out;
}

char32_t ShownChar(char32_t c) {
  // NUL shows as a blank instead of its control picture U+2400.
  if (c == 0) {
    return U' ';
  }
  if (c < 0x20) {
    // Adding 0x2400 maps each C0 control onto its picture: 0x1B gives U+241B.
    return 0x2400 + c;
  }
  if (c == 0x7F) {
    return 0x2421;
  }
  if (c < 0x80) {
    return c;
  }
  // Only code points from 0x80 up reach IsHiddenControl; below that the checks above have already
  // decided.
  return IsHiddenControl(c) ? kReplacementChar : c;
}

int CharWidth(char32_t c) {
  // Nothing below U+0300 consults the table: C0 controls and DEL show as one-cell pictures, and
  // NUL as a blank.
  if (c < 0x300) {
    return 1;  // ASCII, Latin-1, controls (their marks) and U+00AD
  }
  // The width is that of the shown character, so a C1 control or a surrogate measures as U+FFFD.
  c = ShownChar(c);
  if (c < 0x10000) {
    // Each kBmpWidth entry packs four 2-bit widths. c >> 2 picks the entry and 2 * (c & 3) the bit
    // pair: c = 0x4E01 reads entry 0x1380, bits 2..3.
    return (kBmpWidth[c >> 2] >> (2 * (c & 3))) & 3;
  }
  // Above the BMP, the zero-width table is checked before the double-width one, and a code point
  // in neither table takes 1 cell.
  if (InRanges(kZeroWidth, c)) {
    return 0;
  }
  return InRanges(kDoubleWidth, c) ? 2 : 1;
}

int TextCells(std::string_view utf8) {
  int cells = 0;
  for (const char32_t c : DecodeUtf8Text(utf8)) {
    cells += CharWidth(c);
  }
  return cells;
}

std::string FitToCells(std::string_view utf8, int cells) {
  // Printable ASCII takes a cell a byte; when the cut falls inside it (and
  // no mark can follow the last character kept) the start is the answer.
  std::size_t ascii = 0;
  // Counts the run of printable ASCII from the start, stopping at a control, DEL or any byte above
  // 0x7E.
  while (ascii < utf8.size() && utf8[ascii] >= 0x20 && utf8[ascii] < 0x7F) {
    ++ascii;
  }
  // The whole text is ASCII, or the cut falls inside the ASCII run where no mark can follow.
  // "HELLO" with 3 cells gives "HEL"; with -2 cells it gives "".
  if (ascii == utf8.size() ||
      (cells >= 0 && ascii > static_cast<std::size_t>(cells))) {
    return std::string(utf8.substr(
        0, std::min(ascii, static_cast<std::size_t>(std::max(cells, 0)))));
  }
  std::string out;
  int used = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = 0;
    int n = DecodeUtf8(utf8, i, &c);
    // A bad byte is taken as a one-byte U+FFFD, so it takes one cell and the loop still advances.
    if (n <= 0) {
      c = kReplacementChar;
      n = 1;
    }
    const int w = CharWidth(c);
    // A wide character with one cell left becomes one blank. A zero-width mark never triggers the
    // cut while used stays within cells, so it stays with the character before it.
    if (used + w > cells) {
      if (used < cells) {
        out.append(static_cast<std::size_t>(cells - used), ' ');
      }
      break;
    }
    // A replaced byte is written as U+FFFD's own UTF-8 form, so the result stays UTF-8. A real
    // U+FFFD in the input has n == 3 and is copied as is.
    if (n == 1 && c == kReplacementChar) {
      AppendUtf8(c, &out);
    } else {
      out.append(utf8.substr(i, static_cast<std::size_t>(n)));
    }
    used += w;
    i += static_cast<std::size_t>(n);
  }
  return out;
}

std::string FitWithEllipsis(std::string_view utf8, int cells) {
  if (cells < 1) {
    return {};
  }
  // A text that fits comes back unchanged, so the ellipsis appears only when something is cut.
  if (TextCells(utf8) <= cells) {
    return std::string(utf8);
  }
  // One cell is held back for the ellipsis that follows the cut text.
  return FitToCells(utf8, cells - 1) + "…";
}

}  // namespace virno
