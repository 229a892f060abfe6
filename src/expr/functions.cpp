// functions.cpp - the 66 built-in functions of the expression language, one
// row each in kFunctions (name, argument kinds, result type,
// implementation), RunFunction, which runs a function element, and
// ExprUpperText, the upper case of UPPER for the callers of the engine.
//
// Arguments were evaluated before the call, so they lie on the tops of the
// typed stacks (the last argument on top); a function pops them and pushes
// its result. An implementation checks that its operands are there
// (NeedValues): one given a value of another kind takes from a stack that
// lacks it, and the evaluation ends with 517. The parser's checks refuse such
// calls before they run when the table tells the kinds.
//
// Choices where nothing else decides:
// - Numbers: LOG of 0 or a negative, SQRT of a negative, EXP beyond the
//   range of a Real and any other result that is not a finite number give 0
//   (SaneNumber), as division by zero does.
// - Dates: a day number is taken by its whole part; one below 1 or beyond
//   31 December 9999 is the empty date: DAY, MONTH, YEAR and DOW give 0,
//   CMONTH and CDOW the empty text, DTOC "  /  /  ", DTOS 8 blanks.
// - ASC of an empty text is 0; ISALPHA, ISLOWER and ISUPPER of one are false.
// - ROUND with |d| of 0 or 1 rounds halves away from zero in decimal, without
//   the correction term that |d| of 2 or more adds.
// - MOD of an exact multiple with the opposite sign is 0.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "expr/expr_int.h"
#include "platform/platform.h"

namespace virno {

namespace {

constexpr std::string_view kMonthNames[12] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::string_view kDayNames[7] = {"Sunday",    "Monday",   "Tuesday",
                                           "Wednesday", "Thursday", "Friday",
                                           "Saturday"};
constexpr std::string_view kMessageText = "KAV Software`s ex_KAV";
constexpr std::int32_t kNameWidth = 9;  // CMONTH and CDOW
constexpr std::int32_t kDateTextWidth = 8;
constexpr Real kLastDay = 5373484;  // 31 December 9999

bool TableOpen(const DBFTable* table) {
  return table != nullptr && table->OpenMark == kOpenMark;
}

// The argument count of a function of two or three arguments.
int ArgumentCount(const FunctionCall& call) {
  return static_cast<int>(TruncClamp(call.element->number, 1, 3));
}

// ---------------------------------------------------------------------------
// Dates

// Year, month, day and weekday of the day number on top of the number
// stack, popped; all 0 for the empty date. False (nothing popped) when there
// is no number.
bool PopDate(DayParts* p) {
  if (!NeedValues(1, 0, 0)) {
    return false;
  }
  Real whole = std::trunc(PopNumber());
  *p = whole >= 1 && whole <= kLastDay ? SplitDay(whole) : DayParts{};
  return true;
}

void WriteTwoDigits(int v, char* out) {
  out[0] = static_cast<char>('0' + v / 10 % 10);
  out[1] = static_cast<char>('0' + v % 10);
}

void FnCmonth(const FunctionCall&) {
  DayParts p;
  if (PopDate(&p)) {
    PushText(p.month >= 1 && p.month <= 12 ? kMonthNames[p.month - 1] : "",
             kNameWidth);
  }
}

void FnCdow(const FunctionCall&) {
  DayParts p;
  if (PopDate(&p)) {
    PushText(p.year != 0 && p.weekday >= 0 && p.weekday <= 6
                 ? kDayNames[p.weekday]
                 : "",
             kNameWidth);
  }
}

void FnDay(const FunctionCall&) {
  DayParts p;
  if (PopDate(&p)) {
    PushNumber(p.day);
  }
}

void FnDow(const FunctionCall&) {
  DayParts p;
  if (PopDate(&p)) {
    PushNumber(p.weekday);
  }
}

void FnMonth(const FunctionCall&) {
  DayParts p;
  if (PopDate(&p)) {
    PushNumber(p.month);
  }
}

void FnYear(const FunctionCall&) {
  DayParts p;
  if (PopDate(&p)) {
    PushNumber(p.year);
  }
}

// DTOC: MM/DD/YY built straight from the parts: every non-empty day number
// is a real date, 29 February 2000 included. It keeps this form whatever
// the screen's date format: index keys made of DTOC(...) were written so,
// and a filter comparing DTOC with a text means the same on every screen.
void FnDtoc(const FunctionCall&) {
  DayParts p;
  if (PopDate(&p)) {
    char text[kDateTextWidth];
    std::memcpy(text, "  /  /  ", kDateTextWidth);
    if (p.year != 0) {
      WriteTwoDigits(p.month, text);
      WriteTwoDigits(p.day, text + 3);
      WriteTwoDigits(p.year % 100, text + 6);
    }
    PushText({text, kDateTextWidth}, kDateTextWidth);
  }
}

void FnDtos(const FunctionCall&) {
  DayParts p;
  if (PopDate(&p)) {
    char text[kDateTextWidth];
    std::memset(text, ' ', kDateTextWidth);
    if (p.year != 0) {
      WriteTwoDigits(p.year / 100, text);
      WriteTwoDigits(p.year % 100, text + 2);
      WriteTwoDigits(p.month, text + 4);
      WriteTwoDigits(p.day, text + 6);
    }
    PushText({text, kDateTextWidth}, kDateTextWidth);
  }
}

// CTOD: the date text read by the one date reader (util); anything that is
// not a date gives the empty date 0.
void FnCtod(const FunctionCall&) {
  if (NeedValues(0, 1, 0)) {
    Real day = DayFromDateText(TextView(TextAt(0)));
    --g_expr.text_top;
    PushNumber(day);
  }
}

// LUPDATE(): the last-update date as YYYYMMDD, "19000000" when the table is
// not open. A text of type DATE: the evaluator reports it as a date key.
void FnLupdate(const FunctionCall& call) {
  std::string storage = "19000000";
  Real day = 0;
  if (TableOpen(call.table) && DbfLastUpdateDay(*call.table, &day) == kOk) {
    storage = StorageFromDay(day);
  }
  PushText(storage, static_cast<std::int32_t>(storage.size()));
}

// ---------------------------------------------------------------------------
// Texts

// Functions of one text that leave a text in its place: the width stays the
// argument's. Each calls edit on the top text.
template <void (*edit)(ExprTextValue& v)>
void InPlace(const FunctionCall&) {
  if (NeedValues(0, 1, 0)) {
    edit(TextAt(0));
  }
}

// UPPER and LOWER: letters in the table's code page (see UpperChars).
void Upper(const FunctionCall& call) {
  if (NeedValues(0, 1, 0)) {
    ExprTextValue& v = TextAt(0);
    UpperChars(call.table, v.chars.data(), v.length);
  }
}

void Lower(const FunctionCall& call) {
  if (NeedValues(0, 1, 0)) {
    ExprTextValue& v = TextAt(0);
    LowerChars(call.table, v.chars.data(), v.length);
  }
}

void Trim(ExprTextValue& v) {
  SetText(&v, TrimRightBlanks(TextView(v)));
}

void Rtrim(ExprTextValue& v) {
  SetText(&v, TrimRight(TextView(v)));
}

void Ltrim(ExprTextValue& v) {
  std::string_view s = TextView(v);
  std::size_t lead = s.find_first_not_of(' ');
  SetText(&v,
          lead == std::string_view::npos ? std::string_view{} : s.substr(lead));
}

// Functions of one text that give a number: query maps the text to it.
template <Real (*query)(std::string_view s)>
void TextToNumber(const FunctionCall&) {
  if (NeedValues(0, 1, 0)) {
    Real v = query(TextView(TextAt(0)));
    --g_expr.text_top;
    PushNumber(v);
  }
}

Real Asc(std::string_view s) {
  return s.empty() ? 0 : static_cast<unsigned char>(s[0]);
}

Real Len(std::string_view s) {
  return static_cast<Real>(s.size());
}

// VAL: the number at the start, after leading blanks; 0 when none.
Real Val(std::string_view s) {
  std::size_t lead = s.find_first_not_of(' ');
  Real v = 0;
  std::size_t used = 0;
  if (lead != std::string_view::npos) {
    ReadNumber(s.substr(lead), &v, &used);
  }
  return v;
}

// Functions of one text that give a logical: test maps the text to it.
template <bool (*test)(std::string_view s)>
void TextToLogical(const FunctionCall&) {
  if (NeedValues(0, 1, 0)) {
    bool v = test(TextView(TextAt(0)));
    --g_expr.text_top;
    PushLogical(v);
  }
}

// ISUPPER, ISLOWER, ISALPHA: the first character is a letter (of that case)
// in the table's code page; false for an empty text.
template <std::uint8_t kFlag>
void IsLetter(const FunctionCall& call) {
  if (NeedValues(0, 1, 0)) {
    const bool v =
        (FirstLetterFlags(call.table, TextView(TextAt(0))) & kFlag) != 0;
    --g_expr.text_top;
    PushLogical(v);
  }
}

// FILE: a file of that name (the text exactly as it stands) can be opened.
bool FileExists(std::string_view s) {
  return DosCanOpen(s);
}

// LEFT(s, n), RIGHT(s, n): at most n characters from either end.
template <bool kLeft>
void LeftRight(const FunctionCall&) {
  if (!NeedValues(1, 1, 0)) {
    return;
  }
  auto n = static_cast<std::size_t>(TruncClamp(PopNumber(), 0, kMaxText));
  ExprTextValue& v = TextAt(0);
  std::string_view s = TextView(v);
  n = std::min(n, s.size());
  SetText(&v, kLeft ? s.substr(0, n) : s.substr(s.size() - n));
  v.width = static_cast<std::int32_t>(n);
}

// AT(s, t): 1-based position of s in t; 0 when absent or s is empty.
void FnAt(const FunctionCall&) {
  if (!NeedValues(0, 2, 0)) {
    return;
  }
  std::string_view t = TextView(TextAt(0));
  std::string_view s = TextView(TextAt(1));
  std::size_t at = s.empty() ? std::string_view::npos : t.find(s);
  g_expr.text_top -= 2;
  PushNumber(at == std::string_view::npos ? 0 : static_cast<Real>(at + 1));
}

// SUBSTR(s, start [, count]): positions below 1 count as 1. Width: count, or
// the length of what is left from start.
void FnSubstr(const FunctionCall& call) {
  int numbers = ArgumentCount(call) >= 3 ? 2 : 1;
  if (!NeedValues(numbers, 1, 0)) {
    return;
  }
  Real length_arg = numbers == 2 ? PopNumber() : 0;
  std::int64_t start = TruncClamp(PopNumber(), 1, 65536);
  ExprTextValue& v = TextAt(0);
  std::string_view s = TextView(v);
  std::string_view rest = static_cast<std::size_t>(start) > s.size()
                              ? std::string_view{}
                              : s.substr(static_cast<std::size_t>(start - 1));
  if (numbers == 2) {
    std::int64_t n = TruncClamp(length_arg, 0, 65535);
    rest = rest.substr(0, static_cast<std::size_t>(n));
    v.width = ClampWidth(n);
  } else {
    v.width = static_cast<std::int32_t>(rest.size());
  }
  SetText(&v, rest);
}

// REPLICATE(s, n): copies of s appended while the result stays below 254
// characters.
void FnReplicate(const FunctionCall&) {
  if (!NeedValues(1, 1, 0)) {
    return;
  }
  std::int64_t times = TruncClamp(PopNumber(), 0, 255);
  ExprTextValue& v = TextAt(0);
  char out[kMaxText];
  std::size_t n = 0;
  for (std::int64_t k = 0; k < times && v.length > 0 && n + v.length < 254;
       ++k) {
    std::memcpy(out + n, v.chars.data(), v.length);
    n += v.length;
  }
  SetText(&v, {out, n});
  v.width = static_cast<std::int32_t>(n);
}

// SPACE(n): k blanks, k = n truncated; 255 when k, taken as an unsigned
// 16-bit number, is above 255 (SPACE(-1) gives 255 blanks).
void FnSpace(const FunctionCall&) {
  if (!NeedValues(1, 0, 0)) {
    return;
  }
  auto k =
      static_cast<std::uint16_t>(TruncClamp(PopNumber(), INT64_MIN, INT64_MAX));
  std::int32_t n = k > kMaxText ? static_cast<std::int32_t>(kMaxText) : k;
  char blanks[kMaxText];
  std::memset(blanks, ' ', sizeof blanks);
  PushText({blanks, static_cast<std::size_t>(n)}, n);
}

// CHR(n): the character with the code n rounded, modulo 256.
void FnChr(const FunctionCall&) {
  if (!NeedValues(1, 0, 0)) {
    return;
  }
  auto code = static_cast<std::uint8_t>(
      TruncClamp(std::round(PopNumber()), INT64_MIN, INT64_MAX) & 0xFF);
  char c = static_cast<char>(code);
  PushText({&c, 1}, 1);
}

// STR(n [, w [, d]]): n rounded to d decimals (halves away from zero in
// decimal), right-aligned in w characters; a longer number is not cut.
void FnStr(const FunctionCall& call) {
  int count = ArgumentCount(call);
  if (!NeedValues(count, 0, 0)) {
    return;
  }
  std::int64_t decimals = count >= 3 ? TruncClamp(PopNumber(), 0, 255) : 0;
  std::int64_t width = count >= 2 ? TruncClamp(PopNumber(), 0, 255) : 10;
  Real n = PopNumber();
  char digits[kNumberTextRoom];
  std::size_t len = WriteRoundedNumber(n, static_cast<int>(decimals), digits);
  char out[kMaxText];
  std::size_t pad = static_cast<std::size_t>(width) > len
                        ? static_cast<std::size_t>(width) - len
                        : 0;
  std::memset(out, ' ', pad);
  std::size_t shown = std::min(len, kMaxText - pad);
  std::memcpy(out + pad, digits, shown);
  PushText({out, pad + shown}, static_cast<std::int32_t>(width));
}

// ---------------------------------------------------------------------------
// Numbers

// Functions of one number: math maps it to the result.
template <Real (*math)(Real n)>
void NumberToNumber(const FunctionCall&) {
  if (NeedValues(1, 0, 0)) {
    PushNumber(math(PopNumber()));
  }
}

Real Exp(Real n) {
  return std::exp(n);
}
Real Int(Real n) {
  return std::trunc(n);
}
Real Log(Real n) {
  return n > 0 ? std::log(n) : 0;
}
Real Sqrt(Real n) {
  return n >= 0 ? std::sqrt(n) : 0;
}
Real Abs(Real n) {
  return std::fabs(n);
}

// Functions of two numbers a, b (b on top).
template <Real (*math)(Real a, Real b)>
void TwoNumbers(const FunctionCall&) {
  if (NeedValues(2, 0, 0)) {
    Real b = PopNumber();
    Real a = PopNumber();
    PushNumber(math(a, b));
  }
}

Real Max(Real a, Real b) {
  return b > a ? b : a;
}
Real Min(Real a, Real b) {
  return b < a ? b : a;
}

// ROUND(n, d) with k = d truncated and p = 10^|k|: for |k| of 2 or more
// Round(n * p + 1 / (p + 1)) / p, or Round(n / p + 1 / (p + 1)) * p for
// negative k, Round taking halves away from zero; for |k| of 0 or 1 the
// decimal rounding of STR.
Real Round(Real n, Real d) {
  std::int64_t k = TruncClamp(d, -400, 400);
  if (k >= -1 && k <= 1) {
    return RoundDecimal(n, static_cast<int>(k));
  }
  Real p = std::pow(10.0, static_cast<Real>(k > 0 ? k : -k));
  Real r = k > 0 ? std::round(n * p + 1 / (p + 1)) / p
                 : std::round(n / p + 1 / (p + 1)) * p;
  if (!std::isfinite(r)) {
    return k > 0 ? n : 0;  // more decimals than a Real has; or beyond them
  }
  return r;
}

// MOD(a, b): 0 when a or b is 0; otherwise the remainder with the sign of b.
Real Mod(Real a, Real b) {
  if (a == 0 || b == 0) {
    return 0;
  }
  Real r = std::fmod(a, b);
  if (r != 0 && (r < 0) != (b < 0)) {
    r += b;
  }
  return r;
}

// ---------------------------------------------------------------------------
// Any kind

// IIF(c, a, b): the kind of b (LastKind) chooses the stack; the element's
// type follows it. Texts keep the larger of the two widths.
void FnIif(const FunctionCall& call) {
  ExprElement* e = call.element;
  switch (g_expr.LastKind) {
    case kStackNumber:
      if (NeedValues(2, 0, 1)) {
        Real b = PopNumber();
        if (!PopLogical()) {
          NumberAt(0) = b;
        }
        e->type = NUMB;
      }
      break;
    case kStackText:
      if (NeedValues(0, 2, 1)) {
        ExprTextValue& b = TextAt(0);
        ExprTextValue& a = TextAt(1);
        std::int32_t width = std::max(a.width, b.width);
        if (!PopLogical()) {
          SetText(&a, TextView(b));
        }
        a.width = width;
        --g_expr.text_top;
        e->type = STNG;
      }
      break;
    case kStackLogical:
      if (NeedValues(0, 0, 3)) {
        bool b = PopLogical();
        bool a = PopLogical();
        bool c = PopLogical();
        PushLogical(c ? a : b);
        e->type = LOGC;
      }
      break;
    default:
      break;
  }
}

// TYPE(x): "N", "C", "L" by the kind of x, "U" otherwise. After SP1..SP4
// (LastKind 3) x is a text naming a field: the letter is that field's type
// ("U" when the table has no such field; the lookup's code stays in
// LastError).
void FnType(const FunctionCall& call) {
  char letter = 'U';
  switch (g_expr.LastKind) {
    case kStackNumber:
      if (!NeedValues(1, 0, 0)) {
        return;
      }
      PopNumber();
      letter = 'N';
      break;
    case kStackText:
      if (!NeedValues(0, 1, 0)) {
        return;
      }
      --g_expr.text_top;
      letter = 'C';
      break;
    case kStackLogical:
      if (!NeedValues(0, 0, 1)) {
        return;
      }
      PopLogical();
      letter = 'L';
      break;
    default:
      if (!NeedValues(0, 1, 0)) {
        return;
      }
      if (TableOpen(call.table)) {
        FieldRef field;
        std::string_view name = TextView(TextAt(0)).substr(0, 10);
        g_error.LastError = DbfFindField(*call.table, name, &field);
        if (g_error.LastError == kOk) {
          letter = field.type;
        }
      }
      --g_expr.text_top;
      break;
  }
  PushText({&letter, 1}, 1);
}

// ---------------------------------------------------------------------------
// The table and the system

void FnRecno(const FunctionCall& call) {
  PushNumber(call.table != nullptr ? call.table->last_record_read : 0);
}

void FnReccount(const FunctionCall& call) {
  PushNumber(TableOpen(call.table) ? call.table->record_count : 0);
}

void FnRecsize(const FunctionCall& call) {
  PushNumber(TableOpen(call.table) ? call.table->record_length : 0);
}

void FnDbf(const FunctionCall& call) {
  std::string name = TableOpen(call.table) ? FileNameOf(call.table->file) : "";
  PushText(name, static_cast<std::int32_t>(name.size()));
}

// FIELD(n): the name of field n (n truncated); empty out of range or when
// the table is not open. LastError receives the lookup's code.
void FnField(const FunctionCall& call) {
  if (!NeedValues(1, 0, 0)) {
    return;
  }
  int n = static_cast<int>(TruncClamp(PopNumber(), -1, 1000));
  std::string name;
  if (call.table == nullptr) {
    g_error.LastError = kErrDbfNotOpen;
  } else {
    g_error.LastError = DbfFieldName(*call.table, n, &name);
  }
  PushText(name, static_cast<std::int32_t>(name.size()));
}

void FnDeleted(const FunctionCall& call) {
  PushLogical(call.record != nullptr && call.record[0] == '*');
}

void FnDiskspace(const FunctionCall&) {
  PushNumber(static_cast<Real>(DosDiskFree()));
}

void FnError(const FunctionCall&) {
  PushNumber(0);
}

void FnMessage(const FunctionCall&) {
  PushText(kMessageText, static_cast<std::int32_t>(kMessageText.size()));
}

}  // namespace

// SP1..SP4, FKLABEL, FKMAX, FOUND, GETENV, INKEY, ISCOLOR, NDX, OS, READKEY,
// STUFF, TIME and TRANSFORM compute nothing (run null): their argument, if
// any, becomes their value, typed by their element, so nothing is known of
// its kind. LUPDATE gives a date, but as a text on the text stack: only the
// evaluator knows what it can be combined with.
// clang-format off
const std::array<FunctionDef, kFunctionCount> kFunctions = {{
    {"UPPER",     "C",   'C', STNG, Upper},
    {"CMONTH",    "D",   'C', STNG, FnCmonth},
    {"DAY",       "D",   'N', NUMB, FnDay},
    {"DOW",       "D",   'N', NUMB, FnDow},
    {"MONTH",     "D",   'N', NUMB, FnMonth},
    {"YEAR",      "D",   'N', NUMB, FnYear},
    {"CTOD",      "C",   'D', DATE, FnCtod},
    {"DTOC",      "D",   'C', STNG, FnDtoc},
    {"STR",       "Nnn", 'C', STNG, FnStr},
    {"VAL",       "C",   'N', NUMB, TextToNumber<Val>},
    {"ASC",       "C",   'N', NUMB, TextToNumber<Asc>},
    {"CHR",       "N",   'C', STNG, FnChr},
    {"LOWER",     "C",   'C', STNG, Lower},
    {"CDOW",      "D",   'C', STNG, FnCdow},
    {"AT",        "CC",  'N', NUMB, FnAt},
    {"LEN",       "C",   'N', NUMB, TextToNumber<Len>},
    {"SPACE",     "N",   'C', STNG, FnSpace},
    {"SUBSTR",    "CNn", 'C', STNG, FnSubstr},
    {"TRIM",      "C",   'C', STNG, InPlace<Trim>},
    {"EXP",       "N",   'N', NUMB, NumberToNumber<Exp>},
    {"INT",       "N",   'N', NUMB, NumberToNumber<Int>},
    {"LOG",       "N",   'N', NUMB, NumberToNumber<Log>},
    {"ROUND",     "NN",  'N', NUMB, TwoNumbers<Round>},
    {"SQRT",      "N",   'N', NUMB, NumberToNumber<Sqrt>},
    {"RECNO",     "",    'N', NUMB, FnRecno},
    {"TYPE",      "A",   'C', STNG, FnType},
    {"SP1",       "a",   'A', VRBL, nullptr},
    {"SP2",       "a",   'A', VRBL, nullptr},
    {"SP3",       "a",   'A', VRBL, nullptr},
    {"SP4",       "a",   'A', VRBL, nullptr},
    {"ABS",       "N",   'N', NUMB, NumberToNumber<Abs>},
    {"DBF",       "",    'C', STNG, FnDbf},
    {"DISKSPACE", "",    'N', NUMB, FnDiskspace},
    {"ERROR",     "",    'N', NUMB, FnError},
    {"FIELD",     "N",   'C', STNG, FnField},
    {"FILE",      "C",   'L', LOGC, TextToLogical<FileExists>},
    {"FKLABEL",   "a",   'A', STNG, nullptr},
    {"FKMAX",     "a",   'A', NUMB, nullptr},
    {"FOUND",     "a",   'A', NUMB, nullptr},
    {"GETENV",    "a",   'A', STNG, nullptr},
    {"IIF",       "LA=", '=', STNG, FnIif},
    {"INKEY",     "a",   'A', STNG, nullptr},
    {"ISALPHA",   "C",   'L', LOGC, IsLetter<kLetterAlpha>},
    {"ISCOLOR",   "a",   'A', STNG, nullptr},
    {"ISLOWER",   "C",   'L', LOGC, IsLetter<kLetterLower>},
    {"ISUPPER",   "C",   'L', LOGC, IsLetter<kLetterUpper>},
    {"LEFT",      "CN",  'C', STNG, LeftRight<true>},
    {"LTRIM",     "C",   'C', STNG, InPlace<Ltrim>},
    {"LUPDATE",   "",    'A', DATE, FnLupdate},
    {"MAX",       "NN",  'N', NUMB, TwoNumbers<Max>},
    {"MESSAGE",   "",    'C', STNG, FnMessage},
    {"MIN",       "NN",  'N', NUMB, TwoNumbers<Min>},
    {"MOD",       "NN",  'N', NUMB, TwoNumbers<Mod>},
    {"NDX",       "a",   'A', STNG, nullptr},
    {"OS",        "a",   'A', STNG, nullptr},
    {"READKEY",   "a",   'A', STNG, nullptr},
    {"RECCOUNT",  "",    'N', NUMB, FnReccount},
    {"RECSIZE",   "",    'N', NUMB, FnRecsize},
    {"REPLICATE", "CN",  'C', STNG, FnReplicate},
    {"RIGHT",     "CN",  'C', STNG, LeftRight<false>},
    {"RTRIM",     "C",   'C', STNG, InPlace<Rtrim>},
    {"STUFF",     "a",   'A', STNG, nullptr},
    {"TIME",      "a",   'A', STNG, nullptr},
    {"TRANSFORM", "a",   'A', STNG, nullptr},
    {"DELETED",   "",    'L', LOGC, FnDeleted},
    {"DTOS",      "D",   'C', STNG, FnDtos},
}};
// clang-format on

void ExprUpperText(const DBFTable* table, char* s, std::size_t n) {
  UpperChars(table, s, n);
}

void RunFunction(const DBFTable* table, const std::uint8_t* record,
                 ExprElement* e) {
  const FunctionDef* f = FunctionOf(e->code);
  if (f == nullptr) {
    g_expr.failed = true;
    return;
  }
  if (f->run != nullptr) {
    f->run(FunctionCall{.table = table, .record = record, .element = e});
  }
}

}  // namespace virno
