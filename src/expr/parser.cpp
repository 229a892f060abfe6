// parser.cpp - ex_GetStack, ex_Compile, ex_Parse and ex_FreeStack: compiling
// a dBASE expression text into postfix ExprCode, checked against the table it
// is for, and the layer's state g_expr.
//
// The parser does not tokenize. It normalises the whole text (blanks out,
// upper case, multi-character operators rewritten to single characters, signs
// marked), then splits ranges of the text recursively at the operators of
// each level, loosest level first, emitting each operator after its operands.
// Every character of the normalised text remembers the characters of the
// text as given that it stands for, so that a fault is reported where the
// person typed it; and which "-" and "+" are signs is kept beside the text,
// never in it, so no typed character can pass for a sign.
//
// While it compiles, each range gives the kind of its value (ExprKind): a
// constant's, a field's from the table, an operator's or function's from its
// operands. An operand of a kind the operator cannot take is a fault in
// words, as the evaluator would otherwise fail on it later without saying
// why.
#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expr/expr.h"
#include "expr/expr_int.h"
#include "platform/platform.h"

namespace virno {

ExprState g_expr;

void ExprReset() {
  g_expr = ExprState{};
}

namespace {

// Longest field or function name kept.
constexpr std::size_t kMaxName = 10;

// Levels, loosest first. The binary levels split a range at their operators;
// the prefix levels take their operator from the start of the range.
enum Level : int {
  kLevelOr = 1,
  kLevelAnd,
  kLevelNot,  // prefix
  kLevelRelation,
  kLevelSum,
  kLevelProduct,
  kLevelSign,  // prefix
  kLevelPrimary,
};

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

// Names and operators are upper-cased in ASCII, whatever the table's code
// page says about letters.
char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text being compiled: the normalised text (g_expr.ExprText) and, for
// each of its characters, the range [from, to) of the text as given that it
// stands for, and whether it is a sign.
struct Source {
  std::string_view given;  // the expression as given, cut to kMaxText
  std::string text;        // normalised and rewritten
  std::array<std::uint16_t, kMaxText + 1> from{};
  std::array<std::uint16_t, kMaxText + 1> to{};
  std::array<bool, kMaxText + 1> sign{};
};

// One compile: the text, the table fields are checked against (may be
// null), the code written and the number of elements it may use.
struct Compile {
  const Source& src;
  const std::string& t;  // src.text
  const DBFTable* table;
  ExprCode* code;
  int limit;
  ExprCheck* check;
  std::size_t pool_used = 0;
  bool failed = false;
};

// Where character i of the normalised text was typed; past its end, just
// after the last character typed.
std::size_t GivenAt(const Source& src, std::size_t i) {
  if (i < src.text.size()) {
    return src.from[i];
  }
  return src.text.empty() ? src.given.size() : src.to[src.text.size() - 1];
}

// Records the first fault, at given_pos in the text as given.
void FailAt(Compile& c, std::size_t given_pos, std::string message,
            ErrorCode code = kErrExpression) {
  if (c.failed) {
    return;
  }
  c.failed = true;
  c.check->code = code;
  c.check->message = std::move(message);
  c.check->position = std::min(given_pos, c.src.given.size());
}

// Records the first fault, at character pos of the normalised text.
void Fail(Compile& c, std::size_t pos, std::string message) {
  FailAt(c, GivenAt(c.src, pos), std::move(message));
}

// The characters as given that the range [s, e] of the normalised text
// stands for, without blanks around them.
std::string GivenText(const Source& src, std::size_t s, std::size_t e) {
  if (s > e || e >= src.text.size()) {
    return {};
  }
  std::string_view v = src.given.substr(src.from[s], src.to[e] - src.from[s]);
  while (!v.empty() && v.front() == ' ') {
    v.remove_prefix(1);
  }
  while (!v.empty() && v.back() == ' ') {
    v.remove_suffix(1);
  }
  return std::string(v);
}

// The operator at i as it was typed, upper case and without blanks
// (".and." gives ".AND.").
std::string OperatorName(const Source& src, std::size_t i) {
  std::string name;
  for (char ch : GivenText(src, i, i)) {
    if (ch != ' ') {
      name += AsciiUpper(ch);
    }
  }
  return name;
}

// ---------------------------------------------------------------------------
// Kinds

bool IsNumeric(ExprKind k) {
  return k == ExprKind::kNumber || k == ExprKind::kDate;
}

}  // namespace

std::string_view ExprKindWords(ExprKind k) {
  switch (k) {
    case ExprKind::kNumber:
      return "a number";
    case ExprKind::kDate:
      return "a date";
    case ExprKind::kText:
      return "a text";
    case ExprKind::kLogical:
      return "a logical value";
    default:
      return "a value";
  }
}

namespace {

std::string_view Side(bool right) {
  return right ? " on its right" : " on its left";
}

// ---------------------------------------------------------------------------
// Operators

bool IsLevelOperator(const Source& src, int level, std::size_t i) {
  char c = src.text[i];
  switch (level) {
    case kLevelOr:
      return c == '~';
    case kLevelAnd:
      return c == '^';
    case kLevelNot:
      return c == '!';
    case kLevelRelation:
      return std::string_view("=<>#{}$").find(c) != std::string_view::npos;
    case kLevelSum:
      return (c == '+' || c == '-') && !src.sign[i];
    case kLevelProduct:
      return c == '*' || c == '/';
    case kLevelSign:
      return (c == '+' || c == '-') && src.sign[i];
    default:
      return false;
  }
}

std::int16_t Opcode(const Source& src, std::size_t i) {
  switch (src.text[i]) {
    case '~':
      return kOpOr;
    case '^':
      return kOpAnd;
    case '!':
      return kOpNot;
    case '=':
      return kOpEqual;
    case '<':
      return kOpLess;
    case '>':
      return kOpGreater;
    case '#':
      return kOpNotEqual;
    case '{':
      return kOpLessEqual;
    case '}':
      return kOpGreaterEqual;
    case '$':
      return kOpContains;
    case '*':
      return kOpMultiply;
    case '/':
      return kOpDivide;
    case '-':
      return src.sign[i] ? kOpNegate : kOpSubtract;
    default:
      return src.sign[i] ? kOpPlus : kOpAdd;
  }
}

// Appends an element; more elements than the code may hold is a fault.
ExprElement* Emit(Compile& c, std::size_t pos, std::uint8_t kind) {
  if (c.failed) {
    return nullptr;
  }
  if (g_expr.ExprCount >= c.limit) {
    Fail(c, pos, "expression too long");
    return nullptr;
  }
  ExprElement* e =
      &c.code->elements[static_cast<std::size_t>(g_expr.ExprCount)];
  ++g_expr.ExprCount;
  e->kind = kind;
  e->code = static_cast<std::int16_t>(pos + 1);
  return e;
}

// operator: the type of a binary + or -, or of a sign, is that of the element
// before it (its right operand's last element); * and / give numbers,
// relations and logical operators give logicals.
void EmitOperator(Compile& c, std::size_t pos) {
  std::int16_t opcode = Opcode(c.src, pos);
  int before = g_expr.ExprCount - 1;
  ExprElement* e = Emit(c, pos, kOperatorElement);
  if (e == nullptr) {
    return;
  }
  e->code = opcode;
  if (opcode > 10) {
    e->type = LOGC;
  } else if (opcode == kOpMultiply || opcode == kOpDivide) {
    e->type = NUMB;
  } else {
    e->type = before >= 0
                  ? c.code->elements[static_cast<std::size_t>(before)].type
                  : VRBL;
  }
}

// The kind a binary operator at op gives for operands of kinds left (the
// range [s, op - 1]) and right ([op + 1, e]); a fault when it cannot take
// them. Operands not known before evaluation are not checked.
ExprKind BinaryKind(Compile& c, std::size_t s, std::size_t op, std::size_t e,
                    ExprKind left, ExprKind right) {
  std::int16_t opcode = Opcode(c.src, op);
  std::string name = OperatorName(c.src, op);
  bool logical_result = opcode > 10;
  if (left == ExprKind::kAny || right == ExprKind::kAny) {
    return logical_result ? ExprKind::kLogical : ExprKind::kAny;
  }
  auto need = [&](bool ok_left, bool ok_right, std::string_view what) {
    if (!ok_left || !ok_right) {
      Fail(c, ok_left ? op + 1 : s,
           name + " needs " + std::string(what) + std::string(Side(ok_left)));
      return false;
    }
    return true;
  };
  auto mismatch = [&] {
    Fail(c, op + 1, "type mismatch: " + GivenText(c.src, s, e));
  };
  switch (opcode) {
    case kOpAnd:
    case kOpOr:
      need(left == ExprKind::kLogical, right == ExprKind::kLogical,
           "a logical value");
      return ExprKind::kLogical;
    case kOpContains:
      need(left == ExprKind::kText, right == ExprKind::kText, "a text");
      return ExprKind::kLogical;
    case kOpMultiply:
    case kOpDivide:
      need(IsNumeric(left), IsNumeric(right), "a number");
      return ExprKind::kNumber;
    case kOpAdd:
    case kOpSubtract:
      if (!need(left != ExprKind::kLogical, right != ExprKind::kLogical,
                "a number, a date or a text")) {
        return ExprKind::kAny;
      }
      if (IsNumeric(left) != IsNumeric(right)) {
        mismatch();
        return ExprKind::kAny;
      }
      if (left == ExprKind::kText) {
        return ExprKind::kText;
      }
      if (left == ExprKind::kDate && right == ExprKind::kDate) {
        return opcode == kOpSubtract ? ExprKind::kNumber : ExprKind::kDate;
      }
      return left == ExprKind::kDate || right == ExprKind::kDate
                 ? ExprKind::kDate
                 : ExprKind::kNumber;
    default:  // the comparisons
      if (left == ExprKind::kLogical && right == ExprKind::kLogical) {
        Fail(c, op, name + " cannot compare logical values");
      } else if (left == ExprKind::kLogical || right == ExprKind::kLogical ||
                 IsNumeric(left) != IsNumeric(right)) {
        mismatch();
      }
      return ExprKind::kLogical;
  }
}

// The kind a prefix operator at op gives for an operand of kind operand.
ExprKind PrefixKind(Compile& c, std::size_t op, ExprKind operand) {
  std::int16_t opcode = Opcode(c.src, op);
  if (operand == ExprKind::kAny) {
    return opcode == kOpNot ? ExprKind::kLogical : ExprKind::kAny;
  }
  std::string name = OperatorName(c.src, op);
  if (opcode == kOpNot) {
    if (operand != ExprKind::kLogical) {
      Fail(c, op + 1, name + " needs a logical value");
    }
    return ExprKind::kLogical;
  }
  if (opcode == kOpNegate && operand == ExprKind::kLogical) {
    Fail(c, op + 1, name + " needs a number, a date or a text");
  }
  return operand;
}

// ---------------------------------------------------------------------------
// Ranges
//
// Ranges are [s, e] inclusive, 0-based in the normalised text; s == e + 1 is
// the empty range. Every quote is closed and parentheses pair up outside
// constants (checked before compiling).

// Position of the quote that closes the constant opened at i.
std::size_t ConstantEnd(const std::string& t, std::size_t i) {
  std::size_t j = t.find(t[i], i + 1);
  return j == std::string::npos ? t.size() : j;
}

// Position of the ")" that closes the "(" at open.
std::size_t MatchingClose(const std::string& t, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < t.size(); ++i) {
    char ch = t[i];
    if (IsQuote(ch)) {
      i = ConstantEnd(t, i);
    } else if (ch == '(') {
      ++depth;
    } else if (ch == ')' && --depth == 0) {
      return i;
    }
  }
  return t.size();
}

ExprKind CompileRange(Compile& c, int level, std::size_t s, std::size_t e);

// binary level := operand { op operand }, split at the level's operators
// found at parenthesis depth 1 outside constants.
ExprKind CompileBinary(Compile& c, int level, std::size_t s, std::size_t e) {
  const std::string& t = c.t;
  int depth = 1;
  std::size_t start = s;
  std::size_t pending = std::string::npos;  // the operator waiting
  ExprKind left = ExprKind::kAny;
  for (std::size_t i = s; i <= e; ++i) {
    char ch = t[i];
    if (IsQuote(ch)) {
      i = ConstantEnd(t, i);
      continue;
    }
    if (ch == '(') {
      ++depth;
    } else if (ch == ')') {
      --depth;
    } else if (depth == 1 && IsLevelOperator(c.src, level, i)) {
      if (i == start) {
        Fail(c, i,
             pending == std::string::npos
                 ? "missing value before " + OperatorName(c.src, i)
                 : "missing value after " + OperatorName(c.src, pending));
        return ExprKind::kAny;
      }
      if (i == e) {
        Fail(c, i + 1, "missing value after " + OperatorName(c.src, i));
        return ExprKind::kAny;
      }
      ExprKind operand = CompileRange(c, level + 1, start, i - 1);
      if (pending != std::string::npos) {
        left = BinaryKind(c, s, pending, i - 1, left, operand);
        EmitOperator(c, pending);
      } else {
        left = operand;
      }
      if (c.failed) {
        return ExprKind::kAny;
      }
      pending = i;
      start = i + 1;
    }
  }
  ExprKind operand = CompileRange(c, level + 1, start, e);
  if (pending == std::string::npos) {
    return operand;
  }
  left = BinaryKind(c, s, pending, e, left, operand);
  EmitOperator(c, pending);
  return left;
}

// prefix level := op prefix-level | next level. An operator of the level
// anywhere else at depth 1 (a value before a .NOT. or a sign) is a fault
// rather than text silently dropped; an operator directly after another
// (.NOT. .NOT. A) nests.
ExprKind CompilePrefix(Compile& c, int level, std::size_t s, std::size_t e) {
  const std::string& t = c.t;
  if (IsLevelOperator(c.src, level, s)) {
    if (s == e) {
      Fail(c, s + 1, "missing value after " + OperatorName(c.src, s));
      return ExprKind::kAny;
    }
    ExprKind operand = CompilePrefix(c, level, s + 1, e);
    if (c.failed) {
      return ExprKind::kAny;
    }
    ExprKind kind = PrefixKind(c, s, operand);
    EmitOperator(c, s);
    return kind;
  }
  int depth = 1;
  for (std::size_t i = s; i <= e; ++i) {
    char ch = t[i];
    if (IsQuote(ch)) {
      i = ConstantEnd(t, i);
    } else if (ch == '(') {
      ++depth;
    } else if (ch == ')') {
      --depth;
    } else if (depth == 1 && IsLevelOperator(c.src, level, i)) {
      Fail(c, i, "missing operator before " + OperatorName(c.src, i));
      return ExprKind::kAny;
    }
  }
  return CompileRange(c, level + 1, s, e);
}

// Function number (1-based) of a name, 0 when none. A name of four or more
// characters matches every entry it begins (the first in table order wins);
// a shorter one must be the whole entry.
int FindFunction(std::string_view name) {
  for (int k = 0; k < kFunctionCount && !name.empty(); ++k) {
    std::string_view entry = kFunctions[static_cast<std::size_t>(k)].name;
    if (name.size() >= 4 ? entry.starts_with(name) : entry == name) {
      return k + 1;
    }
  }
  return 0;
}

// "needs 1 argument", "needs 2 or 3 arguments".
std::string ArgumentCountWords(const FunctionDef& f) {
  std::size_t most = f.args.size();
  std::size_t least = static_cast<std::size_t>(std::count_if(
      f.args.begin(), f.args.end(), [](char k) { return k < 'a'; }));
  std::string words = std::string(f.name) + " needs " + std::to_string(least);
  if (most > least) {
    words += most == least + 1 ? " or " : " to ";
    words += std::to_string(most);
  }
  return words + (most == 1 ? " argument" : " arguments");
}

// Checks argument k (0-based) of kind `kind`, which begins at pos, against
// the letter the function's row has for it; before is the kind of the
// argument before it, call the call as typed.
void CheckArgument(Compile& c, const FunctionDef& f, std::size_t k,
                   std::size_t pos, ExprKind kind, ExprKind before,
                   const std::string& call) {
  char letter = AsciiUpper(f.args[k]);
  if (kind == ExprKind::kAny || letter == 'A') {
    return;
  }
  bool ok = true;
  std::string_view words;
  switch (letter) {
    case 'C':
      ok = kind == ExprKind::kText;
      words = "a text";
      break;
    case 'N':
      ok = IsNumeric(kind);
      words = "a number";
      break;
    case 'D':
      ok = IsNumeric(kind);
      words = "a date";
      break;
    case 'L':
      ok = kind == ExprKind::kLogical;
      words = "a logical value";
      break;
    default:  // '=': the kind of the argument before it
      if (before != ExprKind::kAny && (IsNumeric(before) != IsNumeric(kind) ||
                                       (!IsNumeric(kind) && before != kind))) {
        Fail(c, pos, "type mismatch: " + call);
      }
      return;
  }
  if (!ok) {
    std::string message = std::string(f.name) + " needs " + std::string(words);
    if (f.args.size() > 1) {
      message += " as argument " + std::to_string(k + 1);
    }
    Fail(c, pos, message);
  }
}

// The kind of a function's result for the kinds of its arguments.
ExprKind ResultKind(const FunctionDef& f, const std::array<ExprKind, 3>& args,
                    std::size_t count) {
  switch (f.result) {
    case 'N':
      return ExprKind::kNumber;
    case 'D':
      return ExprKind::kDate;
    case 'C':
      return ExprKind::kText;
    case 'L':
      return ExprKind::kLogical;
    case '=': {  // the kind of the "=" argument and the one before it
      std::size_t same = f.args.find('=');
      if (same == 0 || same >= count) {
        return ExprKind::kAny;
      }
      return args[same] == args[same - 1] || !IsNumeric(args[same])
                 ? args[same]
                 : ExprKind::kNumber;
    }
    default:
      return ExprKind::kAny;
  }
}

// call := name "(" args ")". A function of no arguments compiles nothing of
// what stands between its parentheses; the others split the arguments at
// commas at depth 0 outside constants and compile each; empty parentheses
// hold no argument. The element's number is the argument count for
// functions of two or three arguments (1 for those of none, 0 otherwise).
ExprKind CompileCall(Compile& c, std::size_t s, std::size_t e) {
  const std::string& t = c.t;
  std::size_t open = t.find('(', s);
  std::string_view name =
      std::string_view(t).substr(s, std::min(open, e) - s).substr(0, kMaxName);
  int number = open < e ? FindFunction(name) : 0;
  if (number == 0) {
    Fail(c, s, "unknown function " + std::string(name));
    return ExprKind::kAny;
  }
  std::size_t close = MatchingClose(t, open);
  if (close != e) {
    Fail(c, close + 1, "missing operator after )");
    return ExprKind::kAny;
  }
  const FunctionDef& f = kFunctions[static_cast<std::size_t>(number - 1)];
  std::uint8_t group = ArgumentGroup(f);
  std::array<ExprKind, 3> kinds{};
  std::size_t count = 0;
  if (group != kArgsNone && open + 1 < e) {
    int depth = 0;
    std::size_t start = open + 1;
    for (std::size_t i = open + 1; i <= e; ++i) {
      char ch = t[i];
      if (IsQuote(ch)) {
        i = ConstantEnd(t, i);
        continue;
      }
      if (ch == '(') {
        ++depth;
      } else if (ch == ')' && i < e) {
        --depth;
      } else if ((ch == ',' && depth == 0) || i == e) {
        if (i < e && count + 1 == group) {
          Fail(c, i, "too many arguments for " + std::string(f.name));
          return ExprKind::kAny;
        }
        if (start == i) {
          Fail(c, i,
               "argument " + std::to_string(count + 1) + " of " +
                   std::string(f.name) + " is empty");
          return ExprKind::kAny;
        }
        kinds[count] = CompileRange(c, kLevelOr, start, i - 1);
        CheckArgument(c, f, count, start, kinds[count],
                      count > 0 ? kinds[count - 1] : ExprKind::kAny,
                      GivenText(c.src, s, e));
        if (c.failed) {
          return ExprKind::kAny;
        }
        ++count;
        start = i + 1;
      }
    }
  }
  std::size_t least = static_cast<std::size_t>(std::count_if(
      f.args.begin(), f.args.end(), [](char k) { return k < 'a'; }));
  if (count < least) {
    Fail(c, e, ArgumentCountWords(f));
    return ExprKind::kAny;
  }
  ExprElement* el = Emit(c, s, kFunctionElement);
  if (el != nullptr) {
    el->code = static_cast<std::int16_t>(number);
    el->type = f.type;
    el->number = group == kArgsOne
                     ? 0
                     : static_cast<Real>(std::max<std::size_t>(count, 1));
  }
  return ResultKind(f, kinds, count);
}

// constant := quote characters quote
ExprKind CompileConstant(Compile& c, std::size_t s, std::size_t e) {
  const std::string& t = c.t;
  std::size_t close = ConstantEnd(t, s);
  if (close < e) {
    Fail(c, close + 1, "missing operator after " + GivenText(c.src, s, close));
    return ExprKind::kAny;
  }
  std::size_t length = close - (s + 1);
  if (c.pool_used + length > c.code->pool.size()) {
    Fail(c, s, "expression too long");
    return ExprKind::kAny;
  }
  ExprElement* el = Emit(c, s, kTextElement);
  if (el == nullptr) {
    return ExprKind::kAny;
  }
  el->type = STNG;
  el->text_start = static_cast<std::uint8_t>(c.pool_used);
  el->text_length = static_cast<std::uint8_t>(length);
  t.copy(c.code->pool.data() + c.pool_used, length, s + 1);
  c.pool_used += length;
  return ExprKind::kText;
}

// number := digits [. digits] [E [sign] digits]; ".5" and "5." are accepted.
ExprKind CompileNumber(Compile& c, std::size_t s, std::size_t e) {
  std::string_view digits = std::string_view(c.t).substr(s, e - s + 1);
  std::string text;
  if (digits.front() == '.') {
    text += '0';
  }
  text += digits;
  if (digits.back() == '.') {
    text += '0';
  }
  Real value = 0;
  std::size_t used = 0;
  bool ok = ReadNumber(text, &value, &used) && used == text.size() &&
            text.front() != '+' && text.front() != '-';
  if (!ok) {
    std::size_t at = used == 0 ? 0 : used - (digits.front() == '.' ? 1 : 0);
    Fail(c, s + std::min(at, digits.size() - 1),
         "not a number: " + GivenText(c.src, s, e));
    return ExprKind::kAny;
  }
  ExprElement* el = Emit(c, s, kNumberElement);
  if (el != nullptr) {
    el->type = NUMB;
    el->number = value;
  }
  return ExprKind::kNumber;
}

// field := name; checked against the table when there is one.
ExprKind CompileField(Compile& c, std::size_t s, std::size_t e) {
  ExprElement* el = Emit(c, s, kFieldElement);
  if (el == nullptr) {
    return ExprKind::kAny;
  }
  std::size_t n = std::min(e - s + 1, kMaxName);
  c.t.copy(el->name.data(), n, s);
  el->name_length = static_cast<std::uint8_t>(n);
  el->type = VRBL;
  if (c.table == nullptr) {
    return ExprKind::kAny;
  }
  FieldRef field;
  if (DbfFindField(*c.table, ExprFieldName(*el), &field) != kOk) {
    FailAt(c, GivenAt(c.src, s),
           "unknown field " + std::string(c.t.substr(s, e - s + 1)),
           kErrNotFound);
    return ExprKind::kAny;
  }
  return FieldKind(c.table->fields[static_cast<std::size_t>(field.number) - 1]);
}

// primary := "(" expr ")" | call | field | constant | number
ExprKind CompilePrimary(Compile& c, std::size_t s, std::size_t e) {
  const std::string& t = c.t;
  char first = t[s];
  if (first == '(') {
    std::size_t close = MatchingClose(t, s);
    if (close < e) {
      Fail(c, close + 1, "missing operator after )");
      return ExprKind::kAny;
    }
    if (s + 1 == e) {
      Fail(c, s + 1, "empty parentheses");
      return ExprKind::kAny;
    }
    return CompileRange(c, kLevelOr, s + 1, e - 1);
  }
  if (t[e] == ')') {
    return CompileCall(c, s, e);
  }
  // A name: a letter, or a byte above 127 (a field name in the letters of
  // the table's code page: ГОРОД in cp866, two bytes a letter in UTF-8).
  if ((first >= 'A' && first <= 'Z') ||
      static_cast<unsigned char>(first) >= 0x80) {
    return CompileField(c, s, e);
  }
  if (IsQuote(first)) {
    return CompileConstant(c, s, e);
  }
  return CompileNumber(c, s, e);
}

ExprKind CompileRange(Compile& c, int level, std::size_t s, std::size_t e) {
  if (c.failed) {
    return ExprKind::kAny;
  }
  if (s > e) {
    Fail(c, s, "missing value");
    return ExprKind::kAny;
  }
  switch (level) {
    case kLevelNot:
    case kLevelSign:
      return CompilePrefix(c, level, s, e);
    case kLevelPrimary:
      return CompilePrimary(c, s, e);
    default:
      return CompileBinary(c, level, s, e);
  }
}

// ---------------------------------------------------------------------------
// Normalising

void Append(Source& src, char ch, std::size_t from, std::size_t to,
            bool sign = false) {
  std::size_t n = src.text.size();
  src.text += ch;
  src.from[n] = static_cast<std::uint16_t>(from);
  src.to[n] = static_cast<std::uint16_t>(to);
  src.sign[n] = sign;
}

// Blanks out and a-z upper-cased, except inside text constants; a constant
// ends only at the quote character that opened it. Then the word and
// two-character operators become single characters, and a "-" or "+" at the
// start or directly after an operator character (not a sign), "(" or ","
// is marked a sign. The position of an unclosed quote goes to *open_quote
// (npos when every quote is closed).
void Normalise(std::string_view given, Source* out, std::size_t* open_quote) {
  Source plain;
  plain.given = given;
  char quote = 0;
  std::size_t quote_at = 0;
  for (std::size_t k = 0; k < given.size(); ++k) {
    char ch = given[k];
    if (quote != 0) {
      Append(plain, ch, k, k + 1);
      if (ch == quote) {
        quote = 0;
      }
      continue;
    }
    if (ch == ' ') {
      continue;
    }
    Append(plain, AsciiUpper(ch), k, k + 1);
    if (IsQuote(ch)) {
      quote = ch;
      quote_at = k;
    }
  }
  *open_quote = quote != 0 ? quote_at : std::string::npos;

  static constexpr struct {
    std::string_view form;
    char op;
  } kForms[] = {{".AND.", '^'}, {".OR.", '~'}, {".NOT.", '!'},
                {"<>", '#'},    {"<=", '{'},   {">=", '}'}};
  constexpr std::string_view kBeforeSign = "(,*/+-=<>^~!#{}$";
  out->given = given;
  out->text.clear();
  std::string_view in = plain.text;
  std::size_t i = 0;
  while (i < in.size()) {
    char ch = in[i];
    if (IsQuote(ch)) {
      std::size_t end = in.find(ch, i + 1);
      end = end == std::string_view::npos ? in.size() : end + 1;
      for (; i < end; ++i) {
        Append(*out, in[i], plain.from[i], plain.to[i]);
      }
      continue;
    }
    bool replaced = false;
    for (const auto& f : kForms) {
      if (in.substr(i).starts_with(f.form)) {
        Append(*out, f.op, plain.from[i], plain.to[i + f.form.size() - 1]);
        i += f.form.size();
        replaced = true;
        break;
      }
    }
    if (replaced) {
      continue;
    }
    std::size_t n = out->text.size();
    bool sign = (ch == '-' || ch == '+') &&
                (n == 0 || (kBeforeSign.find(out->text[n - 1]) !=
                                std::string_view::npos &&
                            !out->sign[n - 1]));
    Append(*out, ch, plain.from[i], plain.to[i], sign);
    ++i;
  }
}

// The first parenthesis outside constants that does not pair up, with its
// fault; npos when they all do.
std::size_t UnpairedParenthesis(const std::string& t, std::string* message) {
  std::size_t open[kMaxText + 1];
  std::size_t depth = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (IsQuote(t[i])) {
      i = ConstantEnd(t, i);
    } else if (t[i] == '(') {
      open[depth++] = i;
    } else if (t[i] == ')') {
      if (depth == 0) {
        *message = "closing parenthesis without an opening one";
        return i;
      }
      --depth;
    }
  }
  if (depth == 0) {
    return std::string::npos;
  }
  *message = "missing closing parenthesis";
  return open[depth - 1];
}

[[noreturn]] void SizeFatal(std::string_view where) {
  std::string line = "Fatal Error: MaxExprStack exceeds MaxDB3Stack in ";
  line.append(where);
  line += ". See KAVVAR to fix.\n";
  std::fputs(line.c_str(), stdout);
  PlatformExit(0);
}

void ClearCode(ExprCode* code) {
  code->elements.fill(ExprElement{});
  code->pool.fill(0);
}

}  // namespace

ErrorCode ex_GetStack(std::unique_ptr<ExprCode>* code, std::int16_t size) {
  if (size > MaxDB3Stack) {
    SizeFatal("ex_GetStack");
  }
  if (*code != nullptr) {
    return kErrMemory;
  }
  code->reset(new (std::nothrow) ExprCode);
  if (*code == nullptr) {
    return kErrMemory;
  }
  (*code)->size = size < 0 ? 0 : size;
  return kOk;
}

ErrorCode ex_Compile(std::string_view expression, const DBFTable* table,
                     ExprCode* code, std::int16_t size, ExprCheck* check) {
  if (size > MaxDB3Stack) {
    SizeFatal("ex_Parse");
  }
  *check = ExprCheck{};
  g_expr.ExprCount = 0;
  g_expr.ParseErrorPos = 0;
  g_expr.ParseMessage.clear();
  Source src;
  std::size_t open_quote = std::string::npos;
  Normalise(expression.substr(0, kMaxText), &src, &open_quote);
  g_expr.ExprText = src.text;
  Compile c{.src = src,
            .t = src.text,
            .table = table,
            .code = code,
            .limit = code != nullptr
                         ? std::max(0, std::min<int>(size, code->size))
                         : 0,
            .check = check};
  if (code == nullptr) {
    FailAt(c, 0, "no code to compile into");
  } else {
    ClearCode(code);
    std::string message;
    std::size_t unpaired = std::string::npos;
    if (open_quote != std::string::npos) {
      FailAt(c, open_quote, "missing closing quote");
    } else if (src.text.empty()) {
      FailAt(c, 0, "empty expression");
    } else if ((unpaired = UnpairedParenthesis(src.text, &message)) !=
               std::string::npos) {
      Fail(c, unpaired, message);
    } else {
      check->kind = CompileRange(c, kLevelOr, 0, src.text.size() - 1);
    }
  }
  if (c.failed) {
    if (code != nullptr) {
      ClearCode(code);
    }
    g_expr.ExprCount = 0;
    g_expr.ParseErrorPos = static_cast<std::int16_t>(check->position + 1);
    g_expr.ParseMessage = check->message;
    check->kind = ExprKind::kAny;
    return check->code;
  }
  return kOk;
}

ErrorCode ex_Parse(std::string_view expression, std::string* message,
                   ExprCode* code, std::int16_t size) {
  ExprCheck check;
  ErrorCode rc = ex_Compile(expression, nullptr, code, size, &check);
  *message = check.message;
  return rc;
}

void ex_FreeStack(std::unique_ptr<ExprCode>* code, std::int16_t size) {
  (void)size;
  code->reset();
}

bool ExprDateMark(const ExprCode& code) {
  for (const ExprElement& e : code.elements) {
    if (e.kind == kFreeElement) {
      return e.date_mark;
    }
  }
  return false;
}

namespace {

// The parenthesis depth and the open quote while an expression's text is
// read character by character.
struct Nesting {
  int depth = 0;
  char quote = 0;

  // Takes the next character; true when it stands outside quoted text
  // (the quote marks themselves do not). A parenthesis changes the depth.
  bool Outside(char c) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      return false;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      return false;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    return true;
  }
};

// The parts of text joined by "+" outside quotes and parentheses; false when
// a quote is not closed or the parentheses do not pair.
bool SplitAtPlus(std::string_view text, std::vector<std::string_view>* parts) {
  Nesting n;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!n.Outside(text[i])) continue;
    if (n.depth < 0) return false;
    if (text[i] == '+' && n.depth == 0) {
      parts->push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts->push_back(text.substr(start));
  return n.quote == 0 && n.depth == 0;
}

// Whether part is a call of UPPER (or an abbreviation of its name) whose
// closing parenthesis ends the part.
bool IsUpperCall(std::string_view part) {
  part = TrimBlanks(part);
  const std::size_t open = part.find('(');
  if (open == std::string_view::npos || !part.ends_with(')')) return false;
  const std::string name = UpperCase(TrimBlanks(part.substr(0, open)));
  const FunctionDef* f =
      FunctionOf(static_cast<std::int16_t>(FindFunction(name)));
  if (f == nullptr || f->name != "UPPER") return false;
  // The parenthesis after the name closes at the end of the part.
  Nesting n;
  for (std::size_t i = open; i < part.size(); ++i) {
    if (n.Outside(part[i]) && part[i] == ')' && n.depth == 0) {
      return i + 1 == part.size();
    }
  }
  return false;
}

}  // namespace

bool ExprGivesUpperCase(std::string_view expression) {
  std::vector<std::string_view> parts;
  if (!SplitAtPlus(expression, &parts)) return false;
  return std::all_of(parts.begin(), parts.end(), IsUpperCall);
}

}  // namespace virno
