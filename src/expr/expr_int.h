// expr_int.h - what the parser, the evaluator and the built-in functions share
// inside the expression layer: the function table, the evaluator's stack
// helpers and the decimal number conversions.
#ifndef VIRNO_EXPR_EXPR_INT_H_
#define VIRNO_EXPR_EXPR_INT_H_

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <system_error>

#include "expr/expr.h"

namespace virno {

// ---------------------------------------------------------------------------
// Function table

// Argument groups: what the parser compiles between the parentheses.
constexpr std::uint8_t kArgsNone = 0;  // nothing; the count is 1
constexpr std::uint8_t kArgsOne = 1;   // one expression, commas included
constexpr std::uint8_t kArgsTwo = 2;   // up to two comma-separated arguments
constexpr std::uint8_t kArgsThree = 3;

struct FunctionInfo {
  std::string_view name;
  std::uint8_t type;   // result type of the element
  std::uint8_t group;  // kArgsNone .. kArgsThree
};

constexpr int kFunctionCount = 66;
// Entry k describes function number k + 1. The order decides which function
// an abbreviation finds.
extern const std::array<FunctionInfo, kFunctionCount> kFunctions;

enum FunctionNumber : std::int16_t {
  kFnUpper = 1,
  kFnCmonth,
  kFnDay,
  kFnDow,
  kFnMonth,
  kFnYear,
  kFnCtod,
  kFnDtoc,
  kFnStr,
  kFnVal,
  kFnAsc,
  kFnChr,
  kFnLower,
  kFnCdow,
  kFnAt,
  kFnLen,
  kFnSpace,
  kFnSubstr,
  kFnTrim,
  kFnExp,
  kFnInt,
  kFnLog,
  kFnRound,
  kFnSqrt,
  kFnRecno,
  kFnType,
  kFnSp1,
  kFnSp2,
  kFnSp3,
  kFnSp4,
  kFnAbs,
  kFnDbf,
  kFnDiskspace,
  kFnError,
  kFnField,
  kFnFile,
  kFnFklabel,
  kFnFkmax,
  kFnFound,
  kFnGetenv,
  kFnIif,
  kFnInkey,
  kFnIsalpha,
  kFnIscolor,
  kFnIslower,
  kFnIsupper,
  kFnLeft,
  kFnLtrim,
  kFnLupdate,
  kFnMax,
  kFnMessage,
  kFnMin,
  kFnMod,
  kFnNdx,
  kFnOs,
  kFnReadkey,
  kFnReccount,
  kFnRecsize,
  kFnReplicate,
  kFnRight,
  kFnRtrim,
  kFnStuff,
  kFnTime,
  kFnTransform,
  kFnDeleted,
  kFnDtos
};

// ---------------------------------------------------------------------------
// Evaluator stacks (g_expr). Every helper that takes an operand first checks
// that it is there; a missing operand or a full stack sets g_expr.failed and
// the evaluation ends with 517, so nothing is read or written outside the
// stacks.

// LastKind values.
constexpr std::uint8_t kKindNumber = 1;
constexpr std::uint8_t kKindText = 2;
constexpr std::uint8_t kKindNone = 3;
constexpr std::uint8_t kKindLogical = 5;

// A result that is not a finite number (division by zero, LOG of 0 or of a
// negative, SQRT of a negative, an overflow) becomes 0, and so does -0, so
// that every number has a text and a key.
inline Real SaneNumber(Real v) {
  return std::isfinite(v) && v != 0 ? v : 0;
}

// True when each stack holds at least the given number of values; otherwise
// marks the evaluation failed.
inline bool NeedValues(int numbers, int texts, int logicals) {
  ExprState& g = g_expr;
  if (g.number_top < numbers || g.text_top < texts ||
      g.logical_top < logicals) {
    g.failed = true;
    return false;
  }
  return true;
}

// Pushes a number known to be finite and not -0 (a constant, a field).
inline void PushSaneNumber(Real v) {
  ExprState& g = g_expr;
  if (g.number_top == kExprStackDepth) {
    g.failed = true;
    return;
  }
  g.numbers[static_cast<std::size_t>(g.number_top++)] = v;
}

// Pushes a computed number, made sane first.
inline void PushNumber(Real v) {
  PushSaneNumber(SaneNumber(v));
}

inline void PushLogical(bool v) {
  ExprState& g = g_expr;
  if (g.logical_top == kExprStackDepth) {
    g.failed = true;
    return;
  }
  g.logicals[static_cast<std::size_t>(g.logical_top++)] = v;
}

// Width clamped to 0..65535.
inline std::int32_t ClampWidth(std::int64_t w) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(w, 0, 65535));
}

// Stores s (cut to kMaxText) as the characters of v; the width stays. s may
// lie inside v.
inline void SetText(ExprTextValue* v, std::string_view s) {
  std::size_t n = std::min(s.size(), kMaxText);
  if (n > 0) {
    std::memmove(v->chars.data(), s.data(), n);
  }
  v->length = static_cast<std::uint16_t>(n);
}

// Pushes s (cut to kMaxText) with the given width.
inline void PushText(std::string_view s, std::int32_t width) {
  ExprState& g = g_expr;
  if (g.text_top == kExprStackDepth) {
    g.failed = true;
    return;
  }
  ExprTextValue& v = g.texts[static_cast<std::size_t>(g.text_top++)];
  SetText(&v, s);
  v.width = ClampWidth(width);
}

// Top values; k = 0 is the top. REQUIRES: NeedValues checked them.
inline Real PopNumber() {
  return g_expr.numbers[static_cast<std::size_t>(--g_expr.number_top)];
}
inline bool PopLogical() {
  return g_expr.logicals[static_cast<std::size_t>(--g_expr.logical_top)];
}
inline Real& NumberAt(int k) {
  return g_expr.numbers[static_cast<std::size_t>(g_expr.number_top - 1 - k)];
}
inline ExprTextValue& TextAt(int k) {
  return g_expr.texts[static_cast<std::size_t>(g_expr.text_top - 1 - k)];
}
inline std::string_view TextView(const ExprTextValue& v) {
  return {v.chars.data(), v.length};
}

// Runs built-in function e.code on the stacks.
void RunFunction(const DBFTable* table, const std::uint8_t* record,
                 ExprElement* e);

// ---------------------------------------------------------------------------
// Numbers

// Reads a decimal number at the start of s: [sign] digits [. digits]
// [E [sign] digits], with at least one digit before or after the point.
// *used receives the characters read. False (and *value 0, *used 0) when
// nothing converts or the value is beyond the range of a Real.
inline bool ReadNumber(std::string_view s, Real* value, std::size_t* used) {
  *value = 0;
  *used = 0;
  // from_chars reads the rest of the grammar (and stops where it ends), but
  // takes no "+" and also reads "inf" and "nan": a number's first character
  // after its sign must be a digit or the point.
  std::size_t start = !s.empty() && s[0] == '+' ? 1 : 0;
  std::size_t first = start == 0 && !s.empty() && s[0] == '-' ? 1 : start;
  if (first >= s.size() ||
      !((s[first] >= '0' && s[first] <= '9') || s[first] == '.')) {
    return false;
  }
  Real v = 0;
  auto r = std::from_chars(s.data() + start, s.data() + s.size(), v);
  if (r.ec != std::errc() || !std::isfinite(v)) {
    return false;
  }
  *value = v == 0 ? 0 : v;
  *used = static_cast<std::size_t>(r.ptr - s.data());
  return true;
}

// Room for any number written by the functions below.
constexpr std::size_t kNumberTextRoom = 600;

// x with 15 decimals (rounded in decimal, as WriteRoundedNumber does), then
// trailing zeros after the point and a trailing point removed: the text of a
// numeric result and the source of its key. -45.1 gives "-45.1", not the
// "-45.100000000000001" of its binary expansion, and reads back as the same
// Real.
// Returns the length. REQUIRES: out has kNumberTextRoom bytes.
std::size_t WriteKeyNumber(Real x, char* out);
// x rounded to `decimals` decimals (0..255), halves away from zero in decimal
// (the shortest decimal text that reads back as x is what is rounded), written
// with exactly that many decimals. Returns the length. REQUIRES: out has
// kNumberTextRoom bytes.
std::size_t WriteRoundedNumber(Real x, int decimals, char* out);
// x rounded at 10^-decimals (decimals may be negative: -1 rounds to tens),
// halves away from zero in decimal.
Real RoundDecimal(Real x, int decimals);
// The whole number part of x clamped into lo..hi.
std::int64_t TruncClamp(Real x, std::int64_t lo, std::int64_t hi);

}  // namespace virno

#endif  // VIRNO_EXPR_EXPR_INT_H_
