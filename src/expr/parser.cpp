// parser.cpp - ex_GetStack, ex_Parse and ex_FreeStack: compiling a dBASE
// expression text into postfix ExprCode, and the layer's state g_expr.
//
// The parser does not tokenize. It normalises the whole text (blanks out,
// upper case, multi-character operators rewritten to single characters, signs
// marked), then splits ranges of the text recursively at the operators of
// each level, loosest level first, emitting each operator after its operands.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "expr/expr.h"
#include "expr/expr_int.h"
#include "platform/platform.h"

namespace virno {

ExprState g_expr;

void ExprReset() {
  g_expr = ExprState{};
}

namespace {

constexpr std::string_view kUnbalanced =
    "Unbalanced number of open/closed parentheses";
constexpr std::string_view kWrongFunction = "Wrong Function name : ";
constexpr std::string_view kMissingOperand = "Missing operand";
constexpr std::string_view kTooManyElements = "Expression too long";
constexpr std::string_view kTooManyArguments = "Too many arguments : ";

// Internal sign characters; they cannot be typed in an expression.
constexpr char kNegativeSign = '\xA9';
constexpr char kPositiveSign = '\xAA';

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

std::string_view LevelOperators(int level) {
  switch (level) {
    case kLevelOr:
      return "~";
    case kLevelAnd:
      return "^";
    case kLevelNot:
      return "!";
    case kLevelRelation:
      return "=<>#{}";
    case kLevelSum:
      return "+-";
    case kLevelProduct:
      return "*/";
    case kLevelSign:
      return {"\xA9\xAA", 2};
    default:
      return {};
  }
}

std::int16_t Opcode(char c) {
  switch (c) {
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
    case '+':
      return kOpAdd;
    case '-':
      return kOpSubtract;
    case '*':
      return kOpMultiply;
    case '/':
      return kOpDivide;
    case kNegativeSign:
      return kOpNegate;
    default:
      return kOpPlus;
  }
}

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

// One compile: the text being compiled (g_expr.ExprText), the code written
// and the number of elements it may use.
struct Compile {
  const std::string& t;
  ExprCode* code;
  int limit;
  std::size_t pool_used = 0;
  bool failed = false;
};

// Records the first syntax error: pos is 0-based in ExprText.
void Fail(Compile& c, std::size_t pos, std::string_view message) {
  if (c.failed) {
    return;
  }
  c.failed = true;
  g_expr.ParseErrorPos = static_cast<std::int16_t>(pos + 1);
  g_expr.ParseMessage.assign(message);
}

// Appends an element; more elements than the code may hold is an error.
ExprElement* Emit(Compile& c, std::size_t pos, std::uint8_t kind) {
  if (g_expr.ExprCount >= c.limit) {
    Fail(c, pos, kTooManyElements);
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
void EmitOperator(Compile& c, std::size_t pos, char op) {
  std::int16_t opcode = Opcode(op);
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

// Position of the quote that closes the constant opened at i, or end + 1 when
// it is not closed before end.
std::size_t ConstantEnd(const std::string& t, std::size_t i, std::size_t end) {
  std::size_t j = i + 1;
  while (j <= end && t[j] != t[i]) {
    ++j;
  }
  return j;
}

// Position of the ")" that closes the "(" at open, or npos when it is not
// closed within [open, end].
std::size_t MatchingClose(const std::string& t, std::size_t open,
                          std::size_t end) {
  int depth = 0;
  for (std::size_t i = open; i <= end; ++i) {
    char ch = t[i];
    if (IsQuote(ch)) {
      i = ConstantEnd(t, i, end);
    } else if (ch == '(') {
      ++depth;
    } else if (ch == ')' && --depth == 0) {
      return i;
    }
  }
  return std::string::npos;
}

void CompileRange(Compile& c, int level, std::size_t s, std::size_t e);

// Ranges are [s, e] inclusive, 0-based; s == e + 1 is the empty range.
//
// binary level := operand { op operand }, split at the level's operators
// found at parenthesis depth 1 outside constants. The last character of a
// range is never taken as an operator.
void CompileBinary(Compile& c, int level, std::size_t s, std::size_t e) {
  std::string_view ops = LevelOperators(level);
  const std::string& t = c.t;
  int depth = 1;
  std::size_t start = s;
  char pending = 0;
  std::size_t pending_pos = 0;
  for (std::size_t i = s; i < e; ++i) {
    char ch = t[i];
    if (IsQuote(ch)) {
      i = ConstantEnd(t, i, e);
      continue;
    }
    if (ch == '(') {
      ++depth;
    } else if (ch == ')') {
      --depth;
    } else if (depth == 1 && ops.find(ch) != std::string_view::npos) {
      if (i == start) {
        Fail(c, start, std::string{t[start], t[i]});
        return;
      }
      CompileRange(c, level + 1, start, i - 1);
      if (c.failed) {
        return;
      }
      if (pending != 0) {
        EmitOperator(c, pending_pos, pending);
      }
      pending = ch;
      pending_pos = i;
      start = i + 1;
    }
  }
  CompileRange(c, level + 1, start, e);
  if (!c.failed && pending != 0) {
    EmitOperator(c, pending_pos, pending);
  }
}

// prefix level := op prefix-level | next level. An operator of the level
// anywhere else at depth 1 (text before a .NOT. or a sign) is an error
// rather than text silently dropped; an operator directly after another
// (.NOT. .NOT. A) nests.
void CompilePrefix(Compile& c, int level, std::size_t s, std::size_t e) {
  std::string_view ops = LevelOperators(level);
  const std::string& t = c.t;
  if (s < e && ops.find(t[s]) != std::string_view::npos) {
    CompilePrefix(c, level, s + 1, e);
    if (!c.failed) {
      EmitOperator(c, s, t[s]);
    }
    return;
  }
  int depth = 1;
  for (std::size_t i = s; i < e; ++i) {
    char ch = t[i];
    if (IsQuote(ch)) {
      i = ConstantEnd(t, i, e);
    } else if (ch == '(') {
      ++depth;
    } else if (ch == ')') {
      --depth;
    } else if (depth == 1 && ops.find(ch) != std::string_view::npos) {
      Fail(c, i, std::string_view(t).substr(s, i - s + 1));
      return;
    }
  }
  CompileRange(c, level + 1, s, e);
}

ExprElement* EmitFunction(Compile& c, std::size_t pos, int number) {
  ExprElement* e = Emit(c, pos, kFunctionElement);
  if (e != nullptr) {
    e->code = static_cast<std::int16_t>(number);
    e->type = kFunctions[static_cast<std::size_t>(number - 1)].type;
  }
  return e;
}

// Function number (1-based) of a name, 0 when none. A name of four or more
// characters matches every entry it begins (the first in table order wins);
// a shorter one must be the whole entry.
int FindFunction(std::string_view name) {
  for (int k = 0; k < kFunctionCount; ++k) {
    std::string_view entry = kFunctions[static_cast<std::size_t>(k)].name;
    bool match = name.size() >= 4 ? entry.starts_with(name) : entry == name;
    if (match && !name.empty()) {
      return k + 1;
    }
  }
  return 0;
}

// call := name "(" args ")". Groups of two and three split the arguments at
// commas at depth 0 outside constants; empty parentheses compile nothing.
void CompileCall(Compile& c, std::size_t s, std::size_t e) {
  const std::string& t = c.t;
  std::size_t open = t.find('(', s);
  if (open >= e) {
    open = e;  // no "(" before the final ")": no name matches
  }
  std::string_view name = std::string_view(t).substr(s, open - s);
  name = name.substr(0, kMaxName);
  int number = FindFunction(name);
  if (number == 0 || open == e || MatchingClose(t, open, e) != e) {
    std::string message(kWrongFunction);
    message.append(name);
    Fail(c, s, message);
    return;
  }
  std::uint8_t group = kFunctions[static_cast<std::size_t>(number - 1)].group;
  std::size_t first = open + 1;  // the arguments are [first, e - 1]
  int count = group == kArgsOne ? 0 : 1;
  if (group == kArgsOne && first < e) {
    CompileRange(c, kLevelOr, first, e - 1);
  } else if (group >= kArgsTwo && first < e) {
    int depth = 0;
    std::size_t start = first;
    for (std::size_t i = first; i < e; ++i) {
      char ch = t[i];
      if (IsQuote(ch)) {
        i = ConstantEnd(t, i, e - 1);
      } else if (ch == '(') {
        ++depth;
      } else if (ch == ')') {
        --depth;
      } else if (ch == ',' && depth == 0) {
        if (count == group) {
          std::string message(kTooManyArguments);
          message.append(name);
          Fail(c, i, message);
          return;
        }
        CompileRange(c, kLevelOr, start, i - 1);
        if (c.failed) {
          return;
        }
        ++count;
        start = i + 1;
      }
    }
    CompileRange(c, kLevelOr, start, e - 1);
  }
  if (c.failed) {
    return;
  }
  ExprElement* el = EmitFunction(c, s, number);
  if (el != nullptr) {
    el->number = count;
  }
}

// constant := quote characters quote; nothing may follow the closing quote.
void CompileConstant(Compile& c, std::size_t s, std::size_t e) {
  const std::string& t = c.t;
  std::size_t close = ConstantEnd(t, s, e);
  if (close < e) {
    Fail(c, close + 1, std::string_view(t).substr(s, e - s + 1));
    return;
  }
  std::size_t length = std::min(close, e + 1) - (s + 1);
  if (c.pool_used + length > c.code->pool.size()) {
    Fail(c, s, kTooManyElements);
    return;
  }
  ExprElement* el = Emit(c, s, kTextElement);
  if (el == nullptr) {
    return;
  }
  el->type = STNG;
  el->text_start = static_cast<std::uint8_t>(c.pool_used);
  el->text_length = static_cast<std::uint8_t>(length);
  t.copy(c.code->pool.data() + c.pool_used, length, s + 1);
  c.pool_used += length;
}

// number := digits [. digits] [E [sign] digits]; ".5" and "5." are accepted.
void CompileNumber(Compile& c, std::size_t s, std::size_t e) {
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
    Fail(c, s + std::min(at, digits.size() - 1), digits);
    return;
  }
  ExprElement* el = Emit(c, s, kNumberElement);
  if (el != nullptr) {
    el->type = NUMB;
    el->number = value;
  }
}

// primary := "(" expr ")" | call | field | constant | number
void CompilePrimary(Compile& c, std::size_t s, std::size_t e) {
  const std::string& t = c.t;
  if (s > e) {
    Fail(c, s, kMissingOperand);
    return;
  }
  char first = t[s];
  if (first == '(' && s < e && MatchingClose(t, s, e) == e) {
    if (s + 1 > e - 1) {
      Fail(c, s, kMissingOperand);
      return;
    }
    CompileRange(c, kLevelOr, s + 1, e - 1);
  } else if (t[e] == ')') {
    CompileCall(c, s, e);
  } else if (first >= 'A' && first <= 'Z') {
    ExprElement* el = Emit(c, s, kFieldElement);
    if (el != nullptr) {
      std::size_t n = std::min(e - s + 1, kMaxName);
      t.copy(el->name.data(), n, s);
      el->name_length = static_cast<std::uint8_t>(n);
      el->type = VRBL;
    }
  } else if (IsQuote(first)) {
    CompileConstant(c, s, e);
  } else {
    CompileNumber(c, s, e);
  }
}

void CompileRange(Compile& c, int level, std::size_t s, std::size_t e) {
  if (c.failed) {
    return;
  }
  if (s > e) {
    Fail(c, s, kMissingOperand);
    return;
  }
  switch (level) {
    case kLevelNot:
    case kLevelSign:
      CompilePrefix(c, level, s, e);
      break;
    case kLevelPrimary:
      CompilePrimary(c, s, e);
      break;
    default:
      CompileBinary(c, level, s, e);
      break;
  }
}

// Blanks out and a-z upper-cased, except inside text constants. A constant
// ends only at the quote character that opened it.
std::string Normalise(std::string_view text) {
  std::string out;
  char quote = 0;
  for (char ch : text) {
    if (quote != 0) {
      out += ch;
      if (ch == quote) {
        quote = 0;
      }
      continue;
    }
    if (ch == ' ') {
      continue;
    }
    if (ch >= 'a' && ch <= 'z') {
      ch = static_cast<char>(ch - 'a' + 'A');
    }
    out += ch;
    if (IsQuote(ch)) {
      quote = ch;
    }
  }
  return out;
}

// Word and two-character operators become single characters; a "-" or "+"
// at the start or directly after an operator character or "(" or "," becomes
// a sign.
std::string Rewrite(const std::string& text) {
  static constexpr struct {
    std::string_view form;
    char op;
  } kForms[] = {{".AND.", '^'}, {".OR.", '~'}, {".NOT.", '!'},
                {"<>", '#'},    {"<=", '{'},   {">=", '}'}};
  constexpr std::string_view kBeforeSign = "(,*/+-=<>^~!#{}";
  std::string out;
  std::string_view in = text;
  std::size_t i = 0;
  while (i < in.size()) {
    char ch = in[i];
    if (IsQuote(ch)) {
      std::size_t end = in.find(ch, i + 1);
      end = end == std::string_view::npos ? in.size() : end + 1;
      out.append(in.substr(i, end - i));
      i = end;
      continue;
    }
    bool replaced = false;
    for (const auto& f : kForms) {
      if (in.substr(i).starts_with(f.form)) {
        out += f.op;
        i += f.form.size();
        replaced = true;
        break;
      }
    }
    if (replaced) {
      continue;
    }
    if ((ch == '-' || ch == '+') &&
        (out.empty() || kBeforeSign.find(out.back()) != std::string::npos)) {
      ch = ch == '-' ? kNegativeSign : kPositiveSign;
    }
    out += ch;
    ++i;
  }
  return out;
}

// Position (0-based) where the parentheses fail to pair up, or npos.
// Parentheses inside text constants count too.
std::size_t UnbalancedAt(const std::string& t) {
  int open = 0;
  int close = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '(') {
      ++open;
    } else if (t[i] == ')' && ++close > open) {
      return i;
    }
  }
  return open == close ? std::string::npos : t.size() - 1;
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

ErrorCode ex_Parse(std::string_view expression, std::string* message,
                   ExprCode* code, std::int16_t size) {
  if (size > MaxDB3Stack) {
    SizeFatal("ex_Parse");
  }
  message->clear();
  g_expr.ExprCount = 0;
  g_expr.ParseErrorPos = 0;
  g_expr.ParseMessage.clear();
  g_expr.ExprText = Normalise(expression.substr(0, kMaxText));
  if (code == nullptr) {
    return kErrExpression;
  }
  ClearCode(code);
  std::size_t bad = UnbalancedAt(g_expr.ExprText);
  if (bad != std::string::npos) {
    message->assign(kUnbalanced);
    g_expr.ParseMessage.assign(kUnbalanced);
    g_expr.ParseErrorPos = static_cast<std::int16_t>(bad + 1);
    return kErrExpression;
  }
  g_expr.ExprText = Rewrite(g_expr.ExprText);
  Compile c{.t = g_expr.ExprText,
            .code = code,
            .limit = std::max(0, std::min<int>(size, code->size))};
  if (g_expr.ExprText.empty()) {
    Fail(c, 0, kMissingOperand);
  } else {
    CompileRange(c, kLevelOr, 0, g_expr.ExprText.size() - 1);
  }
  if (c.failed) {
    ClearCode(code);
    g_expr.ExprCount = 0;
    return kErrExpression;
  }
  return kOk;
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

}  // namespace virno
