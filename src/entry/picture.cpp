// picture.cpp - the picture language and the display of values under it:
// text, dates, numbers and logicals at a screen position; the edit text of a
// number and the number of an edit text; today's date and the time as texts.
//
// A picture is an optional function ("@" and one character) followed by a
// template, one template character per position. At an editable template
// character (kEditableChars) the value's character is shown filtered by the
// character's class; every other template character is shown itself.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "entry/entry.h"
#include "entry/entry_int.h"
#include "platform/platform.h"
#include "util/unicode.h"

namespace virno {

namespace {

constexpr int kFractionDigits = 15;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

char32_t UpperAscii(char32_t c) {
  return (c >= U'a' && c <= U'z') ? c - U'a' + U'A' : c;
}

bool IsDigit32(char32_t c) {
  return c >= U'0' && c <= U'9';
}

// How LayNumber fills the digit positions of a template.
enum class NumberLayout : std::uint8_t {
  kDisplay,  // SayNumber: a "9" shows a sign as a blank
  kEdit,     // NumberToEditText: "#" and "9" take signs too
  kInteger,  // IntegerToEditText: as kEdit, positions after the point blank
};

// value as fixed decimal text, split into the integer characters (sign
// included) and the fraction digits, at least 15 of them. The digits are
// those of the shortest text that reads back as value, so that a number
// read from "1901.84" shows as 1901.84 and not as the 1901.8399... its
// binary form holds.
void DecimalParts(Real value, std::string* integer, std::string* fraction) {
  char buf[400];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  const std::string_view text(
      buf, res.ec == std::errc{} ? static_cast<std::size_t>(res.ptr - buf) : 0);
  const std::size_t point = text.find('.');
  *integer = std::string(text.substr(0, point));
  *fraction = point == std::string_view::npos
                  ? std::string()
                  : std::string(text.substr(point + 1));
  if (fraction->size() < static_cast<std::size_t>(kFractionDigits)) {
    fraction->resize(static_cast<std::size_t>(kFractionDigits), '0');
  }
}

// The digits of value laid out under templ: the integer characters fill the
// "#" and "9" positions before the template's first point from the right,
// the fraction digits those after it from the left; leading digits that do
// not fit are dropped, the fraction is cut. Other template characters stay.
std::string LayNumber(Real value, std::string_view templ, NumberLayout how) {
  std::string integer;
  std::string fraction;
  DecimalParts(value, &integer, &fraction);
  std::string out(templ);
  const std::size_t point = templ.find('.');
  const std::size_t int_end =
      point == std::string_view::npos ? templ.size() : point;
  std::size_t k = integer.size();
  for (std::size_t i = int_end; i-- > 0;) {
    const char t = templ[i];
    if (t != '#' && t != '9') {
      continue;
    }
    if (k == 0) {
      out[i] = ' ';
      continue;
    }
    char c = integer[--k];
    if (t == '9' && how == NumberLayout::kDisplay &&
        (c == '+' || c == '-' || c == '.')) {
      c = ' ';
    }
    out[i] = c;
  }
  if (point == std::string_view::npos) {
    return out;
  }
  std::size_t m = 0;
  for (std::size_t i = point + 1; i < templ.size(); ++i) {
    const char t = templ[i];
    if (how == NumberLayout::kInteger) {
      out[i] = ' ';
    } else if (t == '#' || t == '9') {
      out[i] = m < fraction.size() ? fraction[m++] : ' ';
    }
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Character classes

bool IsEditableChar(char t) {
  return t != '\0' && kEditableChars.find(t) != std::string_view::npos;
}

bool IsLetter(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
         c == 0xB5 ||                                               // µ
         (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||     // Latin
         (c >= 0x386 && c <= 0x3FF && c != 0x387) ||                // Greek
         (c >= 0x400 && c <= 0x481) || (c >= 0x48A && c <= 0x52F);  // Cyrillic
}

char32_t DisplayChar(char t, char32_t c, bool past_end) {
  switch (t) {
    case 'X':
      return past_end ? U'\0' : c;
    case '!':
      return past_end ? U'\0' : UpperAscii(c);
    case '#':
      return (c == U' ' || c == U'-' || c == U'.' || IsDigit32(c)) ? c : U' ';
    case '9':
      return (c == U' ' || IsDigit32(c)) ? c : U' ';
    case 'A':
      return (c == U' ' || c == U'-' || c == U'.' || IsLetter(c)) ? c : U' ';
    case 'Y':
      return (c == U'Y' || c == U'N' || c == U'y' || c == U'n') ? UpperAscii(c)
                                                                : U' ';
    case 'L':
      return (c == U'T' || c == U'F' || c == U't' || c == U'f') ? UpperAscii(c)
                                                                : U' ';
    default:
      return static_cast<unsigned char>(t);
  }
}

std::u32string Widen(std::string_view ascii) {
  std::u32string out;
  out.reserve(ascii.size());
  for (const char c : ascii) {
    out.push_back(static_cast<unsigned char>(c));
  }
  return out;
}

std::string Narrow(std::u32string_view chars) {
  std::string out;
  out.reserve(chars.size());
  for (const char32_t c : chars) {
    out.push_back(c < 0x80 ? static_cast<char>(c) : ' ');
  }
  return out;
}

int FieldCells(char32_t c, int width) {
  const int w = CharWidth(c);
  return std::min(w == 0 ? 1 : w, std::max(width, 1));
}

void LayoutFieldCells(std::u32string_view chars, int cells, int width,
                      std::vector<int>* starts) {
  starts->clear();
  width = std::max(width, 1);
  int k = 0;
  for (const char32_t c : chars) {
    const int w = FieldCells(c, width);
    if (k % width + w > width) {
      k += width - k % width;  // to the next row
    }
    if (k + w > cells) {
      break;
    }
    starts->push_back(k);
    k += w;
  }
}

void WriteFieldCells(int col, int row, int width, std::uint8_t attr,
                     std::u32string_view chars, int cells) {
  std::vector<int> starts;
  LayoutFieldCells(chars, cells, width, &starts);
  width = std::max(width, 1);
  const auto put = [&](int k, char32_t c) {
    const int r = row + k / width;
    const int x = col + k % width;
    if (r > ScreenHeight() || r < 1) {
      return;
    }
    CellRun run{.row = r - 1,
                .col = x - 1,
                .left = x - 1,
                .right = std::min(col + width - 1, ScreenWidth()) - 1,
                .bottom = r - 1,
                .attr = attr};
    if (CharWidth(c) == 0) {
      RunChar(run, kDottedCircle);
      run.full = false;  // the mark joins the circle
    }
    RunChar(run, c);
  };
  int k = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    for (; k < starts[i]; ++k) {
      put(k, U' ');
    }
    put(k, chars[i]);
    k += FieldCells(chars[i], width);
  }
  for (; k < cells; ++k) {
    put(k, U' ');
  }
}

std::string TextTemplate(std::string_view picture, int width) {
  width = std::clamp(width, 0, static_cast<int>(kMaxText));
  if (picture.starts_with("@!")) {
    return CharString('!', width);
  }
  if (picture.starts_with("@A")) {
    return CharString('A', width);
  }
  std::string templ(picture.substr(0, static_cast<std::size_t>(width)));
  if (templ.empty()) {
    templ = CharString('X', width);
  }
  return templ;
}

std::string NumberTemplate(int width, int decimals) {
  std::string templ = CharString('#', width);
  if (decimals > 0 && decimals < width) {
    templ[static_cast<std::size_t>(width - decimals - 1)] = '.';
  }
  return templ;
}

// ---------------------------------------------------------------------------
// Display

void SayText(int row, int col, std::string_view text, int width,
             std::string_view picture) {
  const std::string templ = TextTemplate(picture, width);
  const std::u32string chars = DecodeUtf8Text(text);
  std::u32string out(templ.size(), U' ');
  for (std::size_t j = 0; j < templ.size(); ++j) {
    const bool past_end = j >= chars.size();
    out[j] = DisplayChar(templ[j], past_end ? U'\0' : chars[j], past_end);
  }
  CursorOff();
  const int x = AdjustedCol(col);
  const int y = AdjustedRow(row);
  g_crt.TextAttr = g_entry.Colors.Standard;
  if (x < 1 || x > ScreenWidth() || y < 1 || y > ScreenHeight()) {
    return;
  }
  WriteFieldCells(x, y, WrapRight(x) - x + 1, g_entry.Colors.Standard, out,
                  static_cast<int>(out.size()));
}

void SayNumber(int row, int col, Real value, int width, int decimals,
               std::string_view picture) {
  std::string out;
  if (picture.starts_with("@Z") && value == 0) {
    out = CharString(' ', width);
  } else {
    std::string_view templ = picture;
    if (templ.starts_with("@")) {
      templ.remove_prefix(std::min<std::size_t>(2, templ.size()));
    }
    const std::string built =
        templ.empty() ? NumberTemplate(width, decimals) : std::string(templ);
    out = LayNumber(value, built, NumberLayout::kDisplay);
  }
  CursorOff();
  WriteWrapped(AdjustedCol(col), AdjustedRow(row), g_entry.Colors.Standard,
               out);
}

std::string_view DateTemplate() {
  switch (g_util.date_format) {
    case DateFormat::kYearMonthDay:
      return "####-##-##";
    case DateFormat::kClassic:
      return "##/##/##";
    default:
      return "##/##/####";
  }
}

void SayDate(int row, int col, std::string_view date) {
  SayText(row, col, date.substr(0, 10), DateTextWidth(), DateTemplate());
}

void SayLogical(int row, int col, std::uint8_t b) {
  SayAt(row, col, LogicalText(b));
}

std::string LogicalText(std::uint8_t b) {
  return b != 0 ? "T" : "F";
}

// ---------------------------------------------------------------------------
// Numbers and edit texts

std::string NumberToEditText(Real value, std::string_view templ,
                             bool blank_zero) {
  if (value == 0 && blank_zero) {
    return std::string(templ.size(), ' ');
  }
  return LayNumber(value, templ, NumberLayout::kEdit);
}

std::string IntegerToEditText(Real value, std::string_view templ) {
  return LayNumber(value, templ, NumberLayout::kInteger);
}

Real EditTextToNumber(std::string_view text, std::string_view templ) {
  std::string digits;
  for (std::size_t i = 0; i < text.size() && i < templ.size(); ++i) {
    const char c = text[i];
    switch (templ[i]) {
      case '#':
        if (c == '-' || c == '.' || IsDigit(c)) {
          digits += c;
        }
        break;
      case '9':
        if (IsDigit(c)) {
          digits += c;
        }
        break;
      case '.':
        digits += '.';
        break;
      default:
        break;
    }
  }
  if (!digits.empty() && digits.back() == '.') {
    digits.pop_back();
  }
  Real value = 0;
  const char* end = digits.data() + digits.size();
  const auto res = std::from_chars(digits.data(), end, value);
  if (res.ec != std::errc{} || res.ptr != end) {
    return 0;
  }
  return value;
}

// ---------------------------------------------------------------------------
// Date and time

std::string TodayText() {
  const DosDateTime now = DosNow();
  return ScreenDateOfDay(DayFromParts(now.year, now.month, now.day));
}

std::string NowText() {
  const DosDateTime now = DosNow();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", now.hour % 100,
                now.minute % 100, now.second % 100);
  return buf;
}

}  // namespace virno
