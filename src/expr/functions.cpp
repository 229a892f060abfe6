// functions.cpp - the 66 built-in function names of the expression language:
// the table the parser looks names up in, and RunFunction, which computes a
// function on the evaluator's stacks.
//
// Arguments were evaluated before the call, so they lie on the tops of the
// typed stacks (the last argument on top); a function pops them and pushes
// its result. No function checks the kinds of its arguments: one given a
// value of another kind takes from a stack that lacks it, and the evaluation
// ends with 517 (no operand there, or more than one value left at the end).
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

const std::array<FunctionInfo, kFunctionCount> kFunctions = {{
    {"UPPER", STNG, kArgsOne},      {"CMONTH", STNG, kArgsOne},
    {"DAY", NUMB, kArgsOne},        {"DOW", NUMB, kArgsOne},
    {"MONTH", NUMB, kArgsOne},      {"YEAR", NUMB, kArgsOne},
    {"CTOD", DATE, kArgsOne},       {"DTOC", STNG, kArgsOne},
    {"STR", STNG, kArgsThree},      {"VAL", NUMB, kArgsOne},
    {"ASC", NUMB, kArgsOne},        {"CHR", STNG, kArgsOne},
    {"LOWER", STNG, kArgsOne},      {"CDOW", STNG, kArgsOne},
    {"AT", NUMB, kArgsTwo},         {"LEN", NUMB, kArgsOne},
    {"SPACE", STNG, kArgsOne},      {"SUBSTR", STNG, kArgsThree},
    {"TRIM", STNG, kArgsOne},       {"EXP", NUMB, kArgsOne},
    {"INT", NUMB, kArgsOne},        {"LOG", NUMB, kArgsOne},
    {"ROUND", NUMB, kArgsTwo},      {"SQRT", NUMB, kArgsOne},
    {"RECNO", NUMB, kArgsNone},     {"TYPE", STNG, kArgsOne},
    {"SP1", VRBL, kArgsOne},        {"SP2", VRBL, kArgsOne},
    {"SP3", VRBL, kArgsOne},        {"SP4", VRBL, kArgsOne},
    {"ABS", NUMB, kArgsOne},        {"DBF", STNG, kArgsNone},
    {"DISKSPACE", NUMB, kArgsNone}, {"ERROR", NUMB, kArgsNone},
    {"FIELD", STNG, kArgsOne},      {"FILE", LOGC, kArgsOne},
    {"FKLABEL", STNG, kArgsOne},    {"FKMAX", NUMB, kArgsOne},
    {"FOUND", NUMB, kArgsOne},      {"GETENV", STNG, kArgsOne},
    {"IIF", STNG, kArgsThree},      {"INKEY", STNG, kArgsOne},
    {"ISALPHA", STNG, kArgsOne},    {"ISCOLOR", STNG, kArgsOne},
    {"ISLOWER", STNG, kArgsOne},    {"ISUPPER", STNG, kArgsOne},
    {"LEFT", STNG, kArgsTwo},       {"LTRIM", STNG, kArgsOne},
    {"LUPDATE", DATE, kArgsNone},   {"MAX", NUMB, kArgsTwo},
    {"MESSAGE", STNG, kArgsNone},   {"MIN", NUMB, kArgsTwo},
    {"MOD", NUMB, kArgsTwo},        {"NDX", STNG, kArgsOne},
    {"OS", STNG, kArgsOne},         {"READKEY", STNG, kArgsOne},
    {"RECCOUNT", NUMB, kArgsNone},  {"RECSIZE", NUMB, kArgsNone},
    {"REPLICATE", STNG, kArgsTwo},  {"RIGHT", STNG, kArgsTwo},
    {"RTRIM", STNG, kArgsOne},      {"STUFF", STNG, kArgsOne},
    {"TIME", STNG, kArgsOne},       {"TRANSFORM", STNG, kArgsOne},
    {"DELETED", STNG, kArgsOne},    {"DTOS", STNG, kArgsOne},
}};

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

// Year, month, day and weekday of a day number; all 0 for the empty date.
DayParts SplitDate(Real day) {
  Real whole = std::trunc(day);
  if (!(whole >= 1 && whole <= kLastDay)) {
    return DayParts{};
  }
  return SplitDay(whole);
}

void WriteTwoDigits(int v, char* out) {
  out[0] = static_cast<char>('0' + v / 10 % 10);
  out[1] = static_cast<char>('0' + v % 10);
}

// IIF(c, a, b): the kind of b (LastKind) chooses the stack; the element's
// type follows it. Texts keep the larger of the two widths.
void RunIif(ExprElement* e) {
  switch (g_expr.LastKind) {
    case kKindNumber:
      if (NeedValues(2, 0, 1)) {
        Real b = PopNumber();
        if (!PopLogical()) {
          NumberAt(0) = b;
        }
        e->type = NUMB;
      }
      break;
    case kKindText:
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
    case kKindLogical:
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
void RunType(const DBFTable* table) {
  char letter = 'U';
  switch (g_expr.LastKind) {
    case kKindNumber:
      if (!NeedValues(1, 0, 0)) {
        return;
      }
      PopNumber();
      letter = 'N';
      break;
    case kKindText:
      if (!NeedValues(0, 1, 0)) {
        return;
      }
      --g_expr.text_top;
      letter = 'C';
      break;
    case kKindLogical:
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
      if (TableOpen(table)) {
        FieldRef field;
        std::string_view name = TextView(TextAt(0)).substr(0, 10);
        g_error.LastError = DbfFindField(*table, name, &field);
        if (g_error.LastError == kOk) {
          letter = field.type;
        }
      }
      --g_expr.text_top;
      break;
  }
  PushText({&letter, 1}, 1);
}

// SUBSTR(s, start [, count]): positions below 1 count as 1. Width: count, or
// the length of what is left from start.
void RunSubstr(int count) {
  int numbers = count >= 3 ? 2 : 1;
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
void RunReplicate() {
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

// STR(n [, w [, d]]): n rounded to d decimals (halves away from zero in
// decimal), right-aligned in w characters; a longer number is not cut.
void RunStr(int count) {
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

void PushDateName(std::string_view name) {
  PushText(name, kNameWidth);
}

void RunDateFunction(std::int16_t fn) {
  if (!NeedValues(1, 0, 0)) {
    return;
  }
  DayParts p = SplitDate(PopNumber());
  bool empty = p.year == 0;
  char text[kDateTextWidth];
  switch (fn) {
    case kFnCmonth:
      PushDateName(
          empty || p.month < 1 || p.month > 12 ? "" : kMonthNames[p.month - 1]);
      break;
    case kFnCdow:
      PushDateName(
          empty || p.weekday < 0 || p.weekday > 6 ? "" : kDayNames[p.weekday]);
      break;
    case kFnDay:
      PushNumber(p.day);
      break;
    case kFnDow:
      PushNumber(p.weekday);
      break;
    case kFnMonth:
      PushNumber(p.month);
      break;
    case kFnYear:
      PushNumber(p.year);
      break;
    case kFnDtoc:
      // Built straight from the parts: every non-empty day number is a real
      // date, 29 February 2000 included.
      std::memcpy(text, "  /  /  ", kDateTextWidth);
      if (!empty) {
        WriteTwoDigits(p.month, text);
        WriteTwoDigits(p.day, text + 3);
        WriteTwoDigits(p.year % 100, text + 6);
      }
      PushText({text, kDateTextWidth}, kDateTextWidth);
      break;
    default:  // kFnDtos
      std::memset(text, ' ', kDateTextWidth);
      if (!empty) {
        WriteTwoDigits(p.year / 100, text);
        WriteTwoDigits(p.year % 100, text + 2);
        WriteTwoDigits(p.month, text + 4);
        WriteTwoDigits(p.day, text + 6);
      }
      PushText({text, kDateTextWidth}, kDateTextWidth);
      break;
  }
}

Real NumberFunction(std::int16_t fn, Real n) {
  switch (fn) {
    case kFnExp:
      return std::exp(n);
    case kFnInt:
      return std::trunc(n);
    case kFnLog:
      return n > 0 ? std::log(n) : 0;
    case kFnSqrt:
      return n >= 0 ? std::sqrt(n) : 0;
    default:  // kFnAbs
      return std::fabs(n);
  }
}

Real TwoNumberFunction(std::int16_t fn, Real a, Real b) {
  switch (fn) {
    case kFnMax:
      return b > a ? b : a;
    case kFnMin:
      return b < a ? b : a;
    case kFnMod:
      return Mod(a, b);
    default:  // kFnRound
      return Round(a, b);
  }
}

// Functions of one text that leave a text: the width stays the argument's.
void RunTextInPlace(std::int16_t fn) {
  if (!NeedValues(0, 1, 0)) {
    return;
  }
  ExprTextValue& v = TextAt(0);
  std::string_view s = TextView(v);
  switch (fn) {
    case kFnUpper:
      UpperCaseInPlace(v.chars.data(), v.length);
      break;
    case kFnLower:
      for (std::size_t k = 0; k < v.length; ++k) {
        char& c = v.chars[k];
        if (c >= 'A' && c <= 'Z') {
          c = static_cast<char>(c - 'A' + 'a');
        }
      }
      break;
    case kFnTrim:
      SetText(&v, TrimRightBlanks(s));
      break;
    case kFnRtrim:
      SetText(&v, TrimRight(s));
      break;
    default: {  // kFnLtrim
      std::size_t lead = s.find_first_not_of(' ');
      SetText(&v, lead == std::string_view::npos ? std::string_view{}
                                                 : s.substr(lead));
      break;
    }
  }
}

// Functions of one text that give a number or a logical.
void RunTextQuery(std::int16_t fn) {
  if (!NeedValues(0, 1, 0)) {
    return;
  }
  std::string_view s = TextView(TextAt(0));
  --g_expr.text_top;
  auto first = static_cast<unsigned char>(s.empty() ? 0 : s[0]);
  bool lower = first >= 'a' && first <= 'z';
  bool upper = first >= 'A' && first <= 'Z';
  switch (fn) {
    case kFnAsc:
      PushNumber(first);
      break;
    case kFnLen:
      PushNumber(static_cast<Real>(s.size()));
      break;
    case kFnIsalpha:
      PushLogical(lower || upper);
      break;
    case kFnIslower:
      PushLogical(lower);
      break;
    case kFnIsupper:
      PushLogical(upper);
      break;
    case kFnFile:
      PushLogical(DosCanOpen(s));
      break;
    case kFnCtod:
      PushNumber(DayFromDateText(s));
      break;
    default: {  // kFnVal: the number at the start, after leading blanks
      std::size_t lead = s.find_first_not_of(' ');
      Real v = 0;
      std::size_t used = 0;
      if (lead != std::string_view::npos) {
        ReadNumber(s.substr(lead), &v, &used);
      }
      PushNumber(v);
      break;
    }
  }
}

// LEFT(s, n), RIGHT(s, n): at most n characters from either end.
void RunLeftRight(std::int16_t fn) {
  if (!NeedValues(1, 1, 0)) {
    return;
  }
  auto n = static_cast<std::size_t>(TruncClamp(PopNumber(), 0, kMaxText));
  ExprTextValue& v = TextAt(0);
  std::string_view s = TextView(v);
  n = std::min(n, s.size());
  SetText(&v, fn == kFnLeft ? s.substr(0, n) : s.substr(s.size() - n));
  v.width = static_cast<std::int32_t>(n);
}

// AT(s, t): 1-based position of s in t; 0 when absent or s is empty.
void RunAt() {
  if (!NeedValues(0, 2, 0)) {
    return;
  }
  std::string_view t = TextView(TextAt(0));
  std::string_view s = TextView(TextAt(1));
  std::size_t at = s.empty() ? std::string_view::npos : t.find(s);
  g_expr.text_top -= 2;
  PushNumber(at == std::string_view::npos ? 0 : static_cast<Real>(at + 1));
}

// SPACE(n): k blanks, k = n truncated; 255 when k, taken as an unsigned
// 16-bit number, is above 255 (SPACE(-1) gives 255 blanks).
void RunSpace() {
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
void RunChr() {
  if (!NeedValues(1, 0, 0)) {
    return;
  }
  auto code = static_cast<std::uint8_t>(
      TruncClamp(std::round(PopNumber()), INT64_MIN, INT64_MAX) & 0xFF);
  char c = static_cast<char>(code);
  PushText({&c, 1}, 1);
}

// FIELD(n): the name of field n (n truncated); empty out of range or when
// the table is not open. LastError receives the lookup's code.
void RunField(const DBFTable* table) {
  if (!NeedValues(1, 0, 0)) {
    return;
  }
  int n = static_cast<int>(TruncClamp(PopNumber(), -1, 1000));
  std::string name;
  if (table == nullptr) {
    g_error.LastError = kErrDbfNotOpen;
  } else {
    g_error.LastError = DbfFieldName(*table, n, &name);
  }
  PushText(name, static_cast<std::int32_t>(name.size()));
}

// LUPDATE(): the last-update date as YYYYMMDD, "19000000" when the table is
// not open. A text of type DATE: the evaluator reports it as a date key.
void RunLupdate(const DBFTable* table) {
  std::string storage = "19000000";
  std::string mdy;
  if (TableOpen(table) && DbfLastUpdate(*table, &mdy) == kOk) {
    storage = StorageFromDay(DayFromDateText(mdy, DateOrder::kMonthDayYear));
  }
  PushText(storage, static_cast<std::int32_t>(storage.size()));
}

void PushTableNumber(const DBFTable* table, Real v) {
  PushNumber(TableOpen(table) ? v : 0);
}

}  // namespace

void RunFunction(const DBFTable* table, const std::uint8_t* record,
                 ExprElement* e) {
  std::int16_t fn = e->code;
  switch (fn) {
    case kFnUpper:
    case kFnLower:
    case kFnTrim:
    case kFnRtrim:
    case kFnLtrim:
      RunTextInPlace(fn);
      break;
    case kFnCmonth:
    case kFnCdow:
    case kFnDay:
    case kFnDow:
    case kFnMonth:
    case kFnYear:
    case kFnDtoc:
    case kFnDtos:
      RunDateFunction(fn);
      break;
    case kFnCtod:
    case kFnVal:
    case kFnAsc:
    case kFnLen:
    case kFnIsalpha:
    case kFnIslower:
    case kFnIsupper:
    case kFnFile:
      RunTextQuery(fn);
      break;
    case kFnStr:
      RunStr(static_cast<int>(TruncClamp(e->number, 1, 3)));
      break;
    case kFnChr:
      RunChr();
      break;
    case kFnAt:
      RunAt();
      break;
    case kFnSpace:
      RunSpace();
      break;
    case kFnSubstr:
      RunSubstr(static_cast<int>(TruncClamp(e->number, 1, 3)));
      break;
    case kFnExp:
    case kFnInt:
    case kFnLog:
    case kFnSqrt:
    case kFnAbs:
      if (NeedValues(1, 0, 0)) {
        PushNumber(NumberFunction(fn, PopNumber()));
      }
      break;
    case kFnRound:
    case kFnMax:
    case kFnMin:
    case kFnMod:
      if (NeedValues(2, 0, 0)) {
        Real b = PopNumber();
        Real a = PopNumber();
        PushNumber(TwoNumberFunction(fn, a, b));
      }
      break;
    case kFnRecno:
      PushNumber(table != nullptr ? table->last_record_read : 0);
      break;
    case kFnType:
      RunType(table);
      break;
    case kFnDbf: {
      std::string name = TableOpen(table) ? FileNameOf(table->file) : "";
      PushText(name, static_cast<std::int32_t>(name.size()));
      break;
    }
    case kFnDiskspace:
      PushNumber(static_cast<Real>(DosDiskFree()));
      break;
    case kFnError:
      PushNumber(0);
      break;
    case kFnField:
      RunField(table);
      break;
    case kFnIif:
      RunIif(e);
      break;
    case kFnLeft:
    case kFnRight:
      RunLeftRight(fn);
      break;
    case kFnLupdate:
      RunLupdate(table);
      break;
    case kFnMessage:
      PushText(kMessageText, static_cast<std::int32_t>(kMessageText.size()));
      break;
    case kFnReccount:
      PushTableNumber(table, table != nullptr ? table->record_count : 0);
      break;
    case kFnRecsize:
      PushTableNumber(table, table != nullptr ? table->record_length : 0);
      break;
    case kFnReplicate:
      RunReplicate();
      break;
    case kFnDeleted:
      PushLogical(record != nullptr && record[0] == '*');
      break;
    default:
      // SP1..SP4, FKLABEL, FKMAX, FOUND, GETENV, INKEY, ISCOLOR, NDX, OS,
      // READKEY, STUFF, TIME, TRANSFORM compute nothing: their argument, if
      // any, becomes their value, typed by their element.
      break;
  }
}

}  // namespace virno
