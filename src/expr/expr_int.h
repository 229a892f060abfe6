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
//
// Each built-in function is one row of kFunctions; its function number (the
// code of its elements) is its place in the table plus 1, and the order
// decides which function an abbreviation finds.
//
// args: one letter per argument, in order: C text, N number, D date (a
// number will do: dates are day numbers), L logical, A any value, = a value
// of the same kind as the argument before it (IIF's branches). A lower-case
// letter is an argument that may be left out; only the last ones may. The
// number of letters also tells the parser how to compile what stands between
// the parentheses: none, nothing at all (RECNO(5) ignores the 5); one, a single
// expression; two or three, arguments split at commas.
//
// result: the kind of the result for the parser's checks: C, N, D, L as for
// the arguments, A not known before evaluation, = the kind of the argument
// marked "=".
//
// type: the value type of the element (NUMB, STNG, DATE, LOGC, VRBL), which
// the evaluator takes as LastType after the call.
//
// run: the implementation, which takes its arguments from the tops of the
// stacks (the last on top) and pushes its result; null for a function that
// computes nothing, whose argument (if any) is its value, typed by the
// element.

struct FunctionCall {
  const DBFTable* table;       // the table evaluated; may be null
  const std::uint8_t* record;  // its record image; may be null
  ExprElement* element;        // number: the argument count the parser
                               // counted (groups of two or three)
};

using FunctionRun = void (*)(const FunctionCall& call);

struct FunctionDef {
  std::string_view name;
  std::string_view args;
  char result;
  std::uint8_t type;
  FunctionRun run;
};

constexpr int kFunctionCount = 66;
extern const std::array<FunctionDef, kFunctionCount> kFunctions;

// The row of a function number, null when there is none.
inline const FunctionDef* FunctionOf(std::int16_t number) {
  return number >= 1 && number <= kFunctionCount
             ? &kFunctions[static_cast<std::size_t>(number - 1)]
             : nullptr;
}

// How the parser compiles the arguments of a function (see above).
constexpr std::uint8_t kArgsNone = 0;
constexpr std::uint8_t kArgsOne = 1;
inline std::uint8_t ArgumentGroup(const FunctionDef& f) {
  return static_cast<std::uint8_t>(f.args.size());
}

// ---------------------------------------------------------------------------
// Letter case: the one place where the expression functions (UPPER, LOWER,
// ISALPHA, ISUPPER, ISLOWER) decide a character's case. The letters are
// those of the code page the table's text is read in (code page 437 without
// a table): in code page 1252 \xE9 (é) upper-cases to \xC9 (É), in UTF-8
// "é" to "É". A text never changes length. Table look-ups for single-byte
// pages; nothing is allocated once the page's tables are built.

inline CodePage LetterPage(const DBFTable* table) {
  return table != nullptr ? table->code_page : CodePage{kCp437};
}
inline void UpperChars(const DBFTable* table, char* s, std::size_t n) {
  UpperInPlace(LetterPage(table), s, n);
}
inline void LowerChars(const DBFTable* table, char* s, std::size_t n) {
  LowerInPlace(LetterPage(table), s, n);
}
// LetterFlags (kLetterAlpha, kLetterUpper, kLetterLower) of the first
// character of s; 0 for an empty text.
inline std::uint8_t FirstLetterFlags(const DBFTable* table,
                                     std::string_view s) {
  return FirstCharFlags(LetterPage(table), s);
}

// ---------------------------------------------------------------------------
// Evaluator stacks (g_expr). Every helper that takes an operand first checks
// that it is there; a missing operand or a full stack sets g_expr.failed and
// the evaluation ends with 517, so nothing is read or written outside the
// stacks.

// LastKind values: the stack that received the last value.
constexpr std::uint8_t kStackNumber = 1;
constexpr std::uint8_t kStackText = 2;
constexpr std::uint8_t kStackNone = 3;
constexpr std::uint8_t kStackLogical = 5;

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

// ---------------------------------------------------------------------------
// Relations: the one definition of each comparison, used by the evaluator
// and by scan plans (plan.cpp), so that both give the same answers.

// "=" on texts with the right operand already without its trailing blanks
// and NULs (t): t must begin the left one; an empty t equals an all-blank
// left one.
inline bool TextEqualTrimmed(std::string_view below, std::string_view t) {
  if (t.empty()) {
    return TrimRight(below).empty();
  }
  return below.size() >= t.size() &&
         std::memcmp(below.data(), t.data(), t.size()) == 0;
}

// "=" on texts: the right operand without its trailing blanks and NULs must
// begin the left one; an all-blank right operand equals an all-blank left one.
inline bool TextEqual(std::string_view below, std::string_view top) {
  return TextEqualTrimmed(below, TrimRight(top));
}

// Orders two texts as if the shorter were filled out with blanks, so that
// trailing blanks never decide. Returns <0, 0 or >0.
inline int CompareBlankFilled(std::string_view a, std::string_view b) {
  std::size_t common = std::min(a.size(), b.size());
  int r = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
  if (r != 0) {
    return r;
  }
  std::string_view rest =
      a.size() > common ? a.substr(common) : b.substr(common);
  int sign = a.size() > common ? 1 : -1;
  for (char ch : rest) {
    auto u = static_cast<unsigned char>(ch);
    if (u != ' ') {
      return u > ' ' ? sign : -sign;
    }
  }
  return 0;
}

// The outcome of relation op from the order (<0, 0, >0) and the equality of
// its operands.
inline bool Relation(std::int16_t op, int order, bool equal) {
  switch (op) {
    case kOpEqual:
      return equal;
    case kOpNotEqual:
      return !equal;
    case kOpLess:
      return order < 0;
    case kOpGreater:
      return order > 0;
    case kOpLessEqual:
      return order <= 0;
    default:
      return order >= 0;  // kOpGreaterEqual
  }
}

// A text relation: = and <> by TextEqual, the others by CompareBlankFilled.
inline bool TextRelation(std::int16_t op, std::string_view below,
                         std::string_view top) {
  const bool equal = TextEqual(below, top);
  const int order =
      op == kOpEqual || op == kOpNotEqual ? 0 : CompareBlankFilled(below, top);
  return Relation(op, order, equal);
}

// A number relation (NaN is neither below, above nor equal to anything).
inline bool NumberRelation(std::int16_t op, Real below, Real top) {
  const int order =
      static_cast<int>(below > top) - static_cast<int>(below < top);
  return Relation(op, order, below == top);
}

// "$": whether the left text occurs in the right one, as it stands
// (trailing blanks included); an empty left text occurs nowhere, as AT says.
inline bool Contains(std::string_view below, std::string_view top) {
  return !below.empty() && top.find(below) != std::string_view::npos;
}

// ---------------------------------------------------------------------------
// Field values in expressions

// A field's value as an expression takes it: on the stack of its class in
// expressions (FieldKind), NULLs and unreadable values as the blank value of
// the type.
struct FieldOperand {
  ValueClass value = ValueClass::kNone;  // kNone: the field gives nothing
  Real number = 0;         // kNumber, kDate (the day number, made sane)
  bool logical = false;    // kLogical
  std::string_view text;   // kText: at most kMaxText characters
  std::int32_t width = 0;  // kText: the nominal width
};

// Whether field f of table is a memo (M G P W, the dBASE B): its value in
// expressions is its memo's text, which the evaluator reads from the memo
// file (FetchMemo), not the bytes of the record.
inline bool IsMemoField(const DBFTable& table, const DBFField& f) {
  return FieldTypeOf(f).value == ValueClass::kText &&
         IsMemoType(f.type, table.header[0]);
}

// Reads field k (0-based) of record, a record image of table. A field that
// runs past the record length gives nothing (kNone).
// A memo field gives the bytes of its block reference as text: its value in
// expressions is its memo, which the evaluator reads itself (FetchMemo) and
// which no plan takes.
// REQUIRES: k < table.fields.size(); record holds record_length bytes.
void ReadFieldOperand(const DBFTable& table, std::size_t k,
                      const std::uint8_t* record, FieldOperand* operand);

// The kind of value a field gives when evaluated (its type's class in the
// type table), which the parser's checks take for the field; kAny for a
// type the evaluator does not read.
ExprKind FieldKind(const DBFField& field);

// Runs built-in function e.code on the stacks; an element whose code is no
// function number fails the evaluation.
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
