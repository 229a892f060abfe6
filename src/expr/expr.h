// expr.h - the dBASE expression language: ex_Compile (and ex_Parse) compiles
// an expression text once into ExprCode, an array of elements in postfix
// order, checking it against the table it is for, and ex_evaluate runs that
// code against a record image as often as needed, giving the value as display
// text, as index-key bytes and as a result type.
//
// Grammar (loosest first; every binary operator groups from left to right):
//   or      := and { (".OR." | "~") and }
//   and     := not { (".AND." | "^") not }
//   not     := (".NOT." | "!") not | rel
//   rel     := sum { ("=" | "<" | ">" | "<>" | "#" | "<=" | "{" | ">=" | "}"
//                    | "$") sum }
//   sum     := prod { ("+" | "-") prod }
//   prod    := sign { ("*" | "/") sign }
//   sign    := ("-" | "+") sign | primary
//   primary := "(" or ")" | name "(" args ")" | field | 'text' | "text"
//            | number
// Blanks outside text constants are dropped and letters upper-cased before
// compiling, so "last name" is the field LASTNAME. A field name begins with
// a letter or a byte above 127 (a name in the letters of the table's code
// page, which are not upper-cased). A text constant is exactly
// the characters between its quotes and is closed only by the quote that
// opened it ("O'Brien" is one constant). Function names may be abbreviated to
// four or more characters (SUBS for SUBSTR, the first in table order wins).
// "a $ b" is true when the text a occurs in the text b.
//
// Value types of elements: NUMB, STNG, DATE, VRBL (a field whose type is known
// only at evaluation), LOGC. Dates are evaluated as day numbers.
//
// Typical use (the table engine, size kExprSize everywhere):
//   std::unique_ptr<ExprCode> code;
//   ex_GetStack(&code, kExprSize);
//   ExprCheck check;
//   if (ex_Compile(text, table, code.get(), kExprSize, &check) != kOk)
//     -> fail with check.code, show check.message at check.position
//   ex_evaluate(table, record, key, &text, &key_length, &type, code.get(),
//               kExprSize)
//   ex_FreeStack(&code, kExprSize);
//
// Nothing here is reentrant: the parser and the evaluator share g_expr.
#ifndef VIRNO_EXPR_EXPR_H_
#define VIRNO_EXPR_EXPR_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf.h"
#include "error/error.h"
#include "util/util.h"

namespace virno {

// Value types of ExprCode elements (one byte each).
constexpr std::uint8_t NUMB = 0;  // number
constexpr std::uint8_t STNG = 1;  // character text
constexpr std::uint8_t DATE = 2;  // date, a day number
constexpr std::uint8_t VRBL = 3;  // field whose type is known at evaluation
constexpr std::uint8_t LOGC = 4;  // logical

// Largest number of elements an ExprCode may have. Every element takes at
// least one character of the expression text, so kExprSize elements hold any
// text of kMaxText characters; every caller uses it.
constexpr std::int16_t MaxDB3Stack = 255;
constexpr std::int16_t kExprSize = 255;

// Element kinds.
constexpr std::uint8_t kOperatorElement = 0;
constexpr std::uint8_t kFunctionElement = 1;
constexpr std::uint8_t kFieldElement = 2;
constexpr std::uint8_t kNumberElement = 3;
constexpr std::uint8_t kTextElement = 4;
constexpr std::uint8_t kFreeElement = 5;  // ends the code

// Operator codes (the code of a kind-0 element).
constexpr std::int16_t kOpSubtract = 1;
constexpr std::int16_t kOpAdd = 2;  // also concatenation
constexpr std::int16_t kOpMultiply = 3;
constexpr std::int16_t kOpDivide = 4;
constexpr std::int16_t kOpNegate = 5;  // prefix "-"
constexpr std::int16_t kOpPlus = 9;    // prefix "+"
constexpr std::int16_t kOpEqual = 21;
constexpr std::int16_t kOpAnd = 22;
constexpr std::int16_t kOpOr = 23;
constexpr std::int16_t kOpNot = 24;
constexpr std::int16_t kOpLess = 25;
constexpr std::int16_t kOpGreater = 26;
constexpr std::int16_t kOpNotEqual = 27;
constexpr std::int16_t kOpLessEqual = 28;
constexpr std::int16_t kOpGreaterEqual = 29;
constexpr std::int16_t kOpContains = 30;  // "$"

// Result type codes of ex_evaluate.
constexpr std::uint16_t kResultCharacter = 0;  // key: the text, its width
constexpr std::uint16_t kResultNumeric = 1;    // key: 8-byte numeric key
constexpr std::uint16_t kResultLogical = 2;    // key: ".T." or ".F."
constexpr std::uint16_t kResultDate = 3;       // key: numeric key of the day

struct ExprElement {
  std::uint8_t kind = kFreeElement;
  std::uint8_t type = VRBL;  // value type of what the element leaves
  // Opcode (kind 0) or function number 1..66 (kind 1); for other kinds the
  // element's position in ExprText (1-based), unused by evaluation.
  std::int16_t code = 0;
  // Kind 3: the constant. Kind 1: the argument count the parser counted
  // (groups of two or three arguments; 1 for functions that take none;
  // 0 for functions of one expression). 0 otherwise.
  Real number = 0;
  std::uint8_t text_start = 0;   // kind 4: the constant is ExprCode::pool
  std::uint8_t text_length = 0;  // [text_start, text_start + text_length)
  std::uint8_t name_length = 0;  // kind 2: the field name, upper case
  std::array<char, 10> name{};
  // Kind 2: number (1-based) of the field this name found in hint_table,
  // whose field list was then at hint_fields; 0 = not looked up yet.
  std::uint8_t field_hint = 0;
  const DBFTable* hint_table = nullptr;
  const DBFField* hint_fields = nullptr;
  // The element that ends the code: the last evaluation gave a date (a day
  // number of type 3, or a date text reported as type 1).
  bool date_mark = false;
};

// Compiled code: elements 1..n in postfix order (elements[0..n-1]), ended by
// the first free element. elements[size] and beyond always stay free, so the
// code is ended even when it uses all size elements.
struct ExprCode {
  std::int16_t size = 0;  // elements the code may use, 0..MaxDB3Stack
  std::array<ExprElement, MaxDB3Stack + 1> elements{};
  // The characters of all text constants. The expression text holds at most
  // kMaxText characters, so its constants always fit.
  std::array<char, kMaxText> pool{};
};

// One value of the text stack.
struct ExprTextValue {
  std::uint16_t length = 0;
  // Nominal length: the key length of a text key. Set by constants, fields
  // and functions; may differ from length and exceed kMaxText (concatenation).
  std::int32_t width = 0;
  std::array<char, kMaxText> chars{};
};

// Values per typed stack: every element leaves at most one value.
constexpr int kExprStackDepth = MaxDB3Stack + 1;

// What an expression gives, as far as the compile can tell.
enum class ExprKind : std::uint8_t {
  kAny,  // not known before evaluation (no table, a function that computes
         // nothing, a field of a type the evaluator does not read)
  kNumber,
  kDate,
  kText,
  kLogical,
};

// The outcome of a compile: what is wrong and where, and what the expression
// gives.
struct ExprCheck {
  ErrorCode code = kOk;      // 0; 515 for an unknown field; 517 for any other
                             // fault
  std::string message;       // the fault in words ("unknown field CITX",
                             // "missing closing quote"); empty for 0
  std::size_t position = 0;  // 0-based offset of the fault in the expression
                             // text as given (its length: after the end)
  ExprKind kind = ExprKind::kAny;  // the result's kind when the code is 0
};

// The words for a value of a kind: "a number", "a date", "a text", "a
// logical value", "a value" (kAny).
std::string_view ExprKindWords(ExprKind kind);

struct ExprState {
  // Parser.
  std::string ExprText;            // the normalised expression, 1-based
  std::int16_t ExprCount = 0;      // elements emitted by the last ex_Parse
  std::int16_t ParseErrorPos = 0;  // 1-based position of the first fault
                                   // in the expression as given; 0 = none
  std::string ParseMessage;        // the first fault in words

  // Evaluator.
  std::uint8_t LastType = STNG;  // value type steering date results
  std::uint8_t LastKind = 3;     // stack of the last value: 1 numbers,
                                 // 2 texts, 3 none, 5 logicals
  int number_top = 0;            // values on each stack
  int text_top = 0;
  int logical_top = 0;
  bool failed = false;  // the running evaluation must end with 517
  std::array<Real, kExprStackDepth> numbers{};
  std::array<ExprTextValue, kExprStackDepth> texts{};
  std::array<bool, kExprStackDepth> logicals{};
  std::string memo_bytes;  // the memo a memo field read (its capacity is
                           // kept from one evaluation to the next)
};

extern ExprState g_expr;

// Puts every field back to its initial value (tests).
void ExprReset();

// Allocates a code array for size elements into *code.
// Returns 514 when *code already holds an array (nothing changes) or memory
// is short; 0 otherwise. A size above MaxDB3Stack writes the fatal line
//   Fatal Error: MaxExprStack exceeds MaxDB3Stack in ex_GetStack. See KAVVAR
//   to fix.
// (one line) to standard output and ends the program with status 0.
ErrorCode ex_GetStack(std::unique_ptr<ExprCode>* code, std::int16_t size);

// Compiles expression (cut to kMaxText characters first) into code, which
// must come from ex_GetStack; a previous compile is discarded. With a table,
// every field name must be one of its fields, and every operator and
// function must get operands of the kinds it takes, as far as the fields'
// types tell (numbers and dates count as one kind; without a table fields
// may be anything). Returns 0 when the whole text compiled, with check->kind
// the kind of the result. Otherwise returns check->code: 515 for a field the
// table does not have, 517 for any other fault (a missing quote or
// parenthesis, an empty operand, an unknown function, a bad number, a wrong
// number of arguments, operands of the wrong kind); check->message says it
// in words, check->position where it is in expression, the code is left
// empty (evaluating it gives 517), and g_expr.ParseMessage and
// ParseErrorPos hold the same.
// A size above MaxDB3Stack: the fatal line as for ex_GetStack, naming
// ex_Parse.
ErrorCode ex_Compile(std::string_view expression, const DBFTable* table,
                     ExprCode* code, std::int16_t size, ExprCheck* check);

// ex_Compile without a table: *message becomes the fault's words, or empty.
// Returns 0 or 517.
ErrorCode ex_Parse(std::string_view expression, std::string* message,
                   ExprCode* code, std::int16_t size);

// Releases *code (when it holds an array) and sets it to null.
void ex_FreeStack(std::unique_ptr<ExprCode>* code, std::int16_t size);

// The text of a text-constant element of code.
inline std::string_view ExprConstant(const ExprCode& code,
                                     const ExprElement& e) {
  return {code.pool.data() + e.text_start, e.text_length};
}
// The field name of a field element.
inline std::string_view ExprFieldName(const ExprElement& e) {
  return {e.name.data(), e.name_length};
}
// Whether the last evaluation of code gave a date (type 3, or a date text
// reported as type 1).
bool ExprDateMark(const ExprCode& code);

// Whether an expression's text can hold no lower-case letter: a call of
// UPPER (its name abbreviated or not, blanks around it ignored), or such
// calls joined by "+" ("UPPER(LAST) + UPPER(FIRST)").
bool ExprGivesUpperCase(std::string_view expression);

// Evaluates code against record, the record image (deletion byte first) of
// table, and returns the value in three forms:
//   *text        the value as text (empty for a date of type 3);
//   key          the index-key bytes, *key_length of them;
//   *result_type kResultCharacter, kResultNumeric, kResultLogical or
//                kResultDate.
// A character key is the text filled with blanks up to its width, at most
// kMaxText bytes. Numbers and dates give 8-byte numeric keys.
// Fields are read with DbfFieldText; its code is left in g_error.LastError.
// A memo field's value is its memo, read from table->memo: as a text, its
// first kMaxText bytes; on the right of "$" (text $ MEMO) the whole memo is
// searched, and LEN(MEMO) is its whole length. An expression that names no
// memo field reads no memo file.
// The outputs are meaningful only for 0. Allocates nothing, apart from *text
// growing beyond its capacity (a caller that reserves kMaxText never sees
// that) and g_expr.memo_bytes growing to the longest memo read.
// Returns 0; 517 when the code does not leave exactly one value or an
// operator or function finds no operand of its kind; the code of a failed
// field lookup (515), or 506 when table or record is null and a field is
// read; a DOS code when reading a memo fails.
// REQUIRES: key has room for kMaxText bytes. size is not used: the code ends
// at its first free element.
ErrorCode ex_evaluate(const DBFTable* table, const std::uint8_t* record,
                      std::uint8_t* key, std::string* text,
                      std::uint16_t* key_length, std::uint16_t* result_type,
                      ExprCode* code, std::int16_t size);

// ---------------------------------------------------------------------------
// Scan plans
//
// A scan tests thousands of records against one filter. A filter built only
// of relations (= <> # < <= > >= $) between fields and constant values,
// logical fields, .AND., .OR. and .NOT. is made into a plan once, and the
// plan tests a record's bytes directly: no evaluator stacks, no copies, and
// only the fields the filter names are read (a character field by its bytes
// as they stand). Constant parts ('SMITH', -5, CTOD('01/02/2023'),
// UPPER('x') + 'Y') are computed once, when the plan is made.
//
// A plan answers exactly as ex_evaluate does for every record: both read
// fields through ReadFieldOperand and compare through the same relations
// (expr_int.h), and a plan is only made where the evaluator's choice between
// number and text comparison is known from the code alone.

enum class PlanStepKind : std::uint8_t {
  kRelation,  // below op top: pushes the outcome
  kLogical,   // a logical field: pushes its value
  kConstant,  // pushes truth
  kAnd,       // pops two, pushes both
  kOr,        // pops two, pushes either
  kNot,       // pops one, pushes its negation
};

enum class PlanCompare : std::uint8_t { kText, kNumber, kContains };

// How a plan reads a field.
enum class PlanRead : std::uint8_t {
  kOperand,     // through ReadFieldOperand
  kBytes,       // C: its first 255 bytes as they stand
  kNumberText,  // N, F: ReadNumberText of its bytes
  kDate,        // D: the day number of its 8 bytes
  kLogical,     // L: T, t, Y, y
  kUpperBytes,  // UPPER of a C field: its first 255 bytes in upper case
};

// One side of a relation: a field of the record or a constant.
struct PlanOperand {
  bool field = false;
  std::uint16_t index = 0;   // field: 0-based in the table's field list
  std::uint16_t offset = 0;  // field: its offset in the record
  std::uint16_t width = 0;   // field: the bytes it takes (kBytes: at most
                             // 255)
  // field: how it is read; the direct ways are for fields that cannot be
  // NULL and give what ReadFieldOperand gives.
  PlanRead read = PlanRead::kOperand;
  // kUpperBytes in a single-byte page: the page's byte-to-upper-case map
  // (multi-byte pages upper-case character by character).
  const std::array<std::uint8_t, 256>* upper_map = nullptr;
  Real number = 0;      // constant number (dates as day numbers)
  std::string text;     // constant text
  std::string trimmed;  // the text without trailing blanks and NULs
};

struct PlanStep {
  PlanStepKind kind = PlanStepKind::kConstant;
  PlanCompare compare = PlanCompare::kText;  // kRelation
  std::int16_t op = 0;                       // kRelation: kOpEqual ...
  PlanOperand below;   // kRelation: the left operand; kLogical: the field
  PlanOperand top;     // kRelation: the right operand
  bool truth = false;  // kConstant
  // kRelation of a date field with a constant that is a calendar date: the
  // constant as the field stores it (YYYYMMDD), else empty.
  std::string date_storage;
};

struct ExprPlan {
  const DBFTable* table = nullptr;  // the table the plan reads records of
  // The table's code page when the plan was made: constants of UPPER, LOWER
  // and the IS... functions were computed in its letters, so a plan is made
  // again when the table's code page changes.
  CodePage code_page;
  std::vector<PlanStep> steps;  // in postfix order; they leave one value
};

// Makes the plan of code, compiled against table, into *plan. False (and
// *plan empty) when the code has a part a plan does not take: arithmetic or
// a function on a field, a function that reads the record or the world
// (RECNO, DELETED, FILE ...), a memo field (its value is read from the memo
// file), a relation whose kind of comparison the code does not fix, a
// result that is not logical. Constant parts are computed
// with ex_evaluate, so g_expr's evaluation state changes.
bool ex_Plan(const ExprCode& code, const DBFTable& table, ExprPlan* plan);

// The logical value the planned code gives for record.
// REQUIRES: plan was made by ex_Plan for the table; record holds its record
// length bytes.
bool ex_Test(const ExprPlan& plan, const std::uint8_t* record);

// Upper-cases n bytes of text in place as UPPER does: in the letters of the
// code page of the table's text (code page 437 when table is null), never
// changing its length. For a seek on an index whose key is UPPER(...).
void ExprUpperText(const DBFTable* table, char* s, std::size_t n);

}  // namespace virno

#endif  // VIRNO_EXPR_EXPR_H_
