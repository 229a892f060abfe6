// expr_int.h - what the parser, the evaluator and the built-in functions share
// inside the expression layer: the function table, the evaluator's stack
// helpers and the decimal number conversions.
#ifndef VIRNO_EXPR_EXPR_INT_H_
#define VIRNO_EXPR_EXPR_INT_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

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
  kFnUpper = 1, kFnCmonth, kFnDay, kFnDow, kFnMonth, kFnYear, kFnCtod,
  kFnDtoc, kFnStr, kFnVal, kFnAsc, kFnChr, kFnLower, kFnCdow, kFnAt, kFnLen,
  kFnSpace, kFnSubstr, kFnTrim, kFnExp, kFnInt, kFnLog, kFnRound, kFnSqrt,
  kFnRecno, kFnType, kFnSp1, kFnSp2, kFnSp3, kFnSp4, kFnAbs, kFnDbf,
  kFnDiskspace, kFnError, kFnField, kFnFile, kFnFklabel, kFnFkmax, kFnFound,
  kFnGetenv, kFnIif, kFnInkey, kFnIsalpha, kFnIscolor, kFnIslower,
  kFnIsupper, kFnLeft, kFnLtrim, kFnLupdate, kFnMax, kFnMessage, kFnMin,
  kFnMod, kFnNdx, kFnOs, kFnReadkey, kFnReccount, kFnRecsize, kFnReplicate,
  kFnRight, kFnRtrim, kFnStuff, kFnTime, kFnTransform, kFnDeleted, kFnDtos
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

// True when each stack holds at least the given number of values; otherwise
// marks the evaluation failed.
bool NeedValues(int numbers, int texts, int logicals);
void PushNumber(Real v);
void PushLogical(bool v);
// Pushes s (cut to kMaxText) with the given width.
void PushText(std::string_view s, std::int32_t width);
// Top values; k = 0 is the top. REQUIRES: NeedValues checked them.
Real PopNumber();
bool PopLogical();
Real& NumberAt(int k);
ExprTextValue& TextAt(int k);
inline std::string_view TextView(const ExprTextValue& v) {
  return {v.chars.data(), v.length};
}
// Stores s (cut to kMaxText) as the characters of v; the width stays.
void SetText(ExprTextValue* v, std::string_view s);
// Width clamped to 0..65535.
std::int32_t ClampWidth(std::int64_t w);

// Runs built-in function e.code on the stacks.
void RunFunction(const DBFTable* table, const std::uint8_t* record,
                 ExprElement* e);

// ---------------------------------------------------------------------------
// Numbers

// A result that is not a finite number (division by zero, LOG of 0 or of a
// negative, SQRT of a negative, an overflow) becomes 0, and so does -0, so
// that every number has a text and a key.
Real SaneNumber(Real v);

// Reads a decimal number at the start of s: [sign] digits [. digits]
// [E [sign] digits], with at least one digit before or after the point.
// *used receives the characters read. False (and *value 0, *used 0) when
// nothing converts or the value is beyond the range of a Real.
bool ReadNumber(std::string_view s, Real* value, std::size_t* used);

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
