// evaluator.cpp - ex_evaluate: runs compiled ExprCode against a record image
// on three typed stacks (numbers, texts, logicals) and turns the one value
// left into its text, its index-key bytes and its result type.
//
// The stacks live in g_expr, so an evaluation allocates nothing. Every
// operand is checked before it is taken: an operator or function that finds
// no operand of its kind, or a full stack, ends the evaluation with 517.
#include <algorithm>
#include <array>
#include <cstring>

#include "expr/expr.h"
#include "expr/expr_int.h"

namespace virno {

namespace {

// The field of a field element in table: found by name the first time,
// then through the element's hint while the table and its field list are the
// ones the hint was found in (a table's fields do not change while it is
// open). *index is 0-based. Leaves the lookup's code in LastError.
ErrorCode FindFieldIndex(const DBFTable& table, ExprElement* e,
                         std::size_t* index) {
  std::size_t k = e->field_hint;
  if (k >= 1 && e->hint_table == &table &&
      e->hint_fields == table.fields.data() && k <= table.fields.size() &&
      k <= table.offsets.size()) {
    *index = k - 1;
    g_error.LastError = kOk;
    return kOk;
  }
  FieldRef ref;
  const ErrorCode rc = DbfFindField(table, ExprFieldName(*e), &ref);
  e->field_hint = rc == kOk && ref.number <= 255
                      ? static_cast<std::uint8_t>(ref.number)
                      : 0;
  e->hint_table = &table;
  e->hint_fields = table.fields.data();
  g_error.LastError = rc;
  if (rc == kOk) *index = static_cast<std::size_t>(ref.number - 1);
  return rc;
}

}  // namespace

ExprKind FieldKind(const DBFField& field) {
  switch (FieldTypeOf(field).value) {
    case ValueClass::kNumber:
      return ExprKind::kNumber;
    case ValueClass::kDate:
      return ExprKind::kDate;
    case ValueClass::kText:
      return ExprKind::kText;
    case ValueClass::kLogical:
      return ExprKind::kLogical;
    default:
      return ExprKind::kAny;  // FetchField pushes nothing
  }
}

namespace {

// Blanks for the text of a NULL: a view of the first width of them.
constexpr std::array<char, kMaxText> kBlanks = [] {
  std::array<char, kMaxText> b{};
  b.fill(' ');
  return b;
}();

// Reads field k of record as its type reads it (with the record's NULL
// flags); false for a field that runs past the record length.
bool ReadRecordField(const DBFTable& table, std::size_t k,
                     const std::uint8_t* record, FieldValue* v) {
  const DBFField& f = table.fields[k];
  const std::size_t offset = table.offsets[k];
  if (offset + f.width > table.record_length) {
    return false;
  }
  NullFlags flags;
  if (table.null_flags_field >= 0) {
    const auto n = static_cast<std::size_t>(table.null_flags_field);
    flags = {record + table.offsets[n], table.fields[n].width};
  }
  ReadField(f, record + offset, flags, v);
  return true;
}

// Whether a function number is LEN's.
bool IsLen(std::int16_t number) {
  const FunctionDef* f = FunctionOf(number);
  return f != nullptr && f->name == "LEN";
}

// A memo field (M G P W, the dBASE B): its value is the memo's bytes, read
// from table.memo (none: no memo file, a blank or damaged reference, a NULL:
// the empty text; a damaged memo: what is there of it). As a text value it
// is the memo's first kMaxText bytes, width their count. Two uses see the
// whole memo instead, when the field is the whole operand (next is the
// element after the field):
//   text $ MEMO   "$" searches the whole memo (up to kMemoCap bytes)
//   LEN(MEMO)     the memo's length in bytes (MemoStat: a dBASE III memo is
//                 counted up to kMemoCap)
// Then *took_next is set: the field has done the next element's work.
// A failed read of the memo file returns its code.
ErrorCode FetchMemo(const DBFTable& table, const DBFField& f,
                    const FieldValue& v, ExprElement* e, ExprElement* next,
                    bool* took_next) {
  ExprState& g = g_expr;
  e->type = STNG;
  const bool contains = next != nullptr && next->kind == kOperatorElement &&
                        next->code == kOpContains;
  const bool length =
      next != nullptr && next->kind == kFunctionElement && IsLen(next->code);
  const std::uint64_t block = v.null || v.malformed ? 0 : v.block;
  g.memo_bytes.clear();
  MemoInfo info;
  if (table.memo != nullptr && block != 0) {
    // Field flags are Visual FoxPro's; in other tables byte 18 means nothing.
    const std::uint8_t flags = IsVisualFoxPro(table.header[0]) ? f.flags : 0;
    const ErrorCode rc =
        length ? MemoStat(*table.memo, block, f.type, flags, &info)
               : MemoRead(*table.memo, block, f.type, flags,
                          contains ? kMemoCap : kMaxText, &g.memo_bytes, &info);
    if (rc != kOk) return rc;
  }
  if (length) {
    PushNumber(static_cast<Real>(info.size));
    next->type = NUMB;
    g.LastType = NUMB;
    g.LastKind = kStackNumber;
    *took_next = true;
  } else if (contains) {
    if (NeedValues(0, 1, 0)) {
      const bool inside = Contains(TextView(TextAt(0)), g.memo_bytes);
      --g.text_top;
      PushLogical(inside);
    }
    g.LastKind = kStackLogical;
    *took_next = true;
  } else {
    PushText(g.memo_bytes, static_cast<std::int32_t>(
                               std::min(g.memo_bytes.size(), kMaxText)));
    g.LastKind = kStackText;
  }
  return kOk;
}

// field: pushes the field's value (ReadFieldOperand; a memo FetchMemo) on
// the stack of its kind in expressions:
//   number  the number; the element's type becomes NUMB (N F I + B O Y)
//   date    the day number (0 for an empty or invalid date), the date of a
//           date and time; type DATE, LastType DATE (D T @)
//   text    the characters (C: the whole field; V: its value), width = the
//           field's width; a memo its bytes (FetchMemo)
//   logical true for T, t, Y, y (L)
// A NULL, and a value that does not read as its type, push the blank value
// of the type (0, the empty date, blanks, false). Other types push nothing
// and leave the element's type VRBL, as compiled (a code evaluated over
// another table does not keep a type from the first). next and *took_next
// are FetchMemo's.
ErrorCode FetchField(const DBFTable* table, const std::uint8_t* record,
                     ExprElement* e, ExprElement* next, bool* took_next) {
  ExprState& g = g_expr;
  if (table == nullptr || record == nullptr) {
    g_error.LastError = kErrDbfNotOpen;
    return kErrDbfNotOpen;
  }
  std::size_t k = 0;
  const ErrorCode rc = FindFieldIndex(*table, e, &k);
  if (rc != kOk) {
    return rc;
  }
  e->type = VRBL;
  const DBFField& f = table->fields[k];
  if (IsMemoField(*table, f)) {
    FieldValue memo;
    if (!ReadRecordField(*table, k, record, &memo)) {
      return kOk;  // beyond the record: nothing to read
    }
    return FetchMemo(*table, f, memo, e, next, took_next);
  }
  FieldOperand v;
  ReadFieldOperand(*table, k, record, &v);
  switch (v.value) {
    case ValueClass::kNumber:
      e->type = NUMB;
      PushSaneNumber(v.number);
      g.LastKind = kStackNumber;
      break;
    case ValueClass::kDate:
      e->type = DATE;
      PushSaneNumber(v.number);
      g.LastKind = kStackNumber;
      g.LastType = DATE;
      break;
    case ValueClass::kText:
      PushText(v.text, v.width);
      g.LastKind = kStackText;
      break;
    case ValueClass::kLogical:
      PushLogical(v.logical);
      g.LastKind = kStackLogical;
      break;
    default:
      break;  // a type of no kind pushes nothing
  }
  return kOk;
}

}  // namespace

void ReadFieldOperand(const DBFTable& table, std::size_t k,
                      const std::uint8_t* record, FieldOperand* operand) {
  FieldOperand& out = *operand;
  out.value = ValueClass::kNone;
  const DBFField& f = table.fields[k];
  FieldValue v;
  if (!ReadRecordField(table, k, record, &v)) {
    return;  // beyond the record: nothing to read
  }
  const bool blank = v.null || v.malformed;
  const FieldType& row = FieldTypeOf(f);
  out.value = row.value;
  switch (row.value) {
    case ValueClass::kNumber:
      out.number = blank ? 0 : v.number;
      break;
    case ValueClass::kDate:
      out.number = SaneNumber(blank ? 0 : v.number);
      break;
    case ValueClass::kText:
      out.width = static_cast<std::int32_t>(f.width);
      if (v.null) {
        out.text = {kBlanks.data(), std::min<std::size_t>(f.width, kMaxText)};
      } else {
        out.text = v.bytes;
      }
      out.text = out.text.substr(0, kMaxText);
      break;
    case ValueClass::kLogical:
      out.logical = !v.null && v.logical;
      break;
    default:
      break;
  }
}

namespace {

// Relations pop two operands (numbers when LastKind is 1, else texts; "$"
// always texts) and push a logical.
void RunRelation(std::int16_t op) {
  ExprState& g = g_expr;
  if (op == kOpContains) {
    if (!NeedValues(0, 2, 0)) {
      return;
    }
    bool inside = Contains(TextView(TextAt(1)), TextView(TextAt(0)));
    g.text_top -= 2;
    PushLogical(inside);
  } else if (g.LastKind == kStackNumber) {
    if (!NeedValues(2, 0, 0)) {
      return;
    }
    Real top = PopNumber();
    Real below = PopNumber();
    PushLogical(NumberRelation(op, below, top));
  } else {
    if (!NeedValues(0, 2, 0)) {
      return;
    }
    bool result = TextRelation(op, TextView(TextAt(1)), TextView(TextAt(0)));
    g.text_top -= 2;
    PushLogical(result);
  }
  g.LastKind = kStackLogical;
}

// Text operators. below is the left operand, top the right one.
//   +  below := below followed by top (cut at kMaxText); widths add up
//   -  below, without trailing blanks and NULs, filled with code 127 to the
//      larger width w; then each character of below minus the character of
//      top at the same place (blanks past top's end), modulo 256
//   sign -  each character c becomes 127 - c
void RunTextOperator(std::int16_t op) {
  ExprState& g = g_expr;
  if (op == kOpNegate) {
    if (NeedValues(0, 1, 0)) {
      ExprTextValue& v = TextAt(0);
      for (std::size_t k = 0; k < v.length; ++k) {
        v.chars[k] =
            static_cast<char>(127 - static_cast<unsigned char>(v.chars[k]));
      }
    }
    return;
  }
  if (op == kOpPlus) {
    return;
  }
  if (op != kOpAdd && op != kOpSubtract) {
    g.failed = true;  // * and / take no texts
    return;
  }
  if (!NeedValues(0, 2, 0)) {
    return;
  }
  ExprTextValue& top = TextAt(0);
  ExprTextValue& below = TextAt(1);
  if (op == kOpAdd) {
    std::size_t n = std::min<std::size_t>(top.length, kMaxText - below.length);
    std::memcpy(below.chars.data() + below.length, top.chars.data(), n);
    below.length = static_cast<std::uint16_t>(below.length + n);
    below.width = ClampWidth(std::int64_t{below.width} + top.width);
  } else {
    std::int32_t w = std::max(below.width, top.width);
    std::size_t n =
        std::min<std::size_t>(static_cast<std::size_t>(w), kMaxText);
    std::size_t kept = std::min(TrimRight(TextView(below)).size(), n);
    std::fill(below.chars.begin() + static_cast<std::ptrdiff_t>(kept),
              below.chars.begin() + static_cast<std::ptrdiff_t>(n), '\x7F');
    for (std::size_t k = 0; k < n; ++k) {
      auto t = static_cast<unsigned char>(k < top.length ? top.chars[k] : ' ');
      auto b = static_cast<unsigned char>(below.chars[k]);
      below.chars[k] = static_cast<char>(b - t);
    }
    below.length = static_cast<std::uint16_t>(n);
    below.width = w;
  }
  --g.text_top;
}

// Arithmetic on numbers: binary operators replace below with the result;
// the negative sign negates the top (zero stays zero); the plus sign does
// nothing. Division by zero gives 0 (see SaneNumber).
void RunNumberOperator(std::int16_t op) {
  if (op == kOpPlus) {
    NeedValues(1, 0, 0);
    return;
  }
  if (op == kOpNegate) {
    if (NeedValues(1, 0, 0)) {
      PushNumber(-PopNumber());
    }
    return;
  }
  if (!NeedValues(2, 0, 0)) {
    return;
  }
  Real top = PopNumber();
  Real below = PopNumber();
  switch (op) {
    case kOpSubtract:
      PushNumber(below - top);
      break;
    case kOpAdd:
      PushNumber(below + top);
      break;
    case kOpMultiply:
      PushNumber(below * top);
      break;
    default:
      PushNumber(top == 0 ? 0 : below / top);
      break;
  }
}

// Operators. + - and the signs take the type of the element before them,
// now that fields have their types (so "A + (B + C)" over numeric fields
// adds numbers); that type decides between numbers and texts, as it does for
// * and /. Relations decide by LastKind. .AND. .OR. .NOT. work on logicals.
void RunOperator(ExprElement* e, const ExprElement* before) {
  ExprState& g = g_expr;
  std::uint8_t operand = before != nullptr ? before->type : VRBL;
  switch (e->code) {
    case kOpSubtract:
    case kOpAdd:
    case kOpNegate:
    case kOpPlus:
      e->type = operand;
      [[fallthrough]];
    case kOpMultiply:
    case kOpDivide:
      if (operand == NUMB || operand == DATE) {
        RunNumberOperator(e->code);
      } else {
        RunTextOperator(e->code);
      }
      return;
    case kOpAnd:
    case kOpOr:
      if (NeedValues(0, 0, 2)) {
        bool top = PopLogical();
        bool below = PopLogical();
        PushLogical(e->code == kOpAnd ? (below && top) : (below || top));
      }
      break;
    case kOpNot:
      if (NeedValues(0, 0, 1)) {
        PushLogical(!PopLogical());
      }
      break;
    default:
      RunRelation(e->code);
      break;
  }
  g.LastKind = kStackLogical;
}

std::uint8_t KindOfType(std::uint8_t type) {
  switch (type) {
    case NUMB:
    case DATE:
      return kStackNumber;
    case STNG:
      return kStackText;
    case LOGC:
      return kStackLogical;
    default:
      return kStackNone;
  }
}

void SetNumericKey(std::string_view digits, std::uint8_t* key,
                   std::uint16_t* key_length) {
  NumKey k = NumKeyFromText(digits);
  std::memcpy(key, k.data(), k.size());
  *key_length = static_cast<std::uint16_t>(k.size());
}

}  // namespace

ErrorCode ex_evaluate(const DBFTable* table, const std::uint8_t* record,
                      std::uint8_t* key, std::string* text,
                      std::uint16_t* key_length, std::uint16_t* result_type,
                      ExprCode* code, std::int16_t size) {
  (void)size;
  ExprState& g = g_expr;
  g.number_top = 0;
  g.text_top = 0;
  g.logical_top = 0;
  g.failed = false;
  g.LastType = STNG;
  g.LastKind = kStackNone;
  text->clear();
  if (code == nullptr) {
    return kErrExpression;
  }
  std::size_t n = 0;
  for (; n < code->elements.size(); ++n) {
    ExprElement& e = code->elements[n];
    if (e.kind == kFreeElement) {
      break;
    }
    switch (e.kind) {
      case kNumberElement:
        PushSaneNumber(e.number);
        g.LastKind = kStackNumber;
        break;
      case kTextElement:
        PushText(ExprConstant(*code, e), e.text_length);
        g.LastKind = kStackText;
        break;
      case kFieldElement: {
        ExprElement* next =
            n + 1 < code->elements.size() ? &code->elements[n + 1] : nullptr;
        bool took_next = false;
        ErrorCode rc = FetchField(table, record, &e, next, &took_next);
        if (rc != kOk) {
          return rc;
        }
        if (took_next) {
          ++n;  // the memo field did the work of the element after it
        }
        break;
      }
      case kOperatorElement:
        RunOperator(&e, n > 0 ? &code->elements[n - 1] : nullptr);
        break;
      default:
        RunFunction(table, record, &e);
        g.LastType = e.type;
        g.LastKind = KindOfType(e.type);
        break;
    }
    if (g.failed) {
      return kErrExpression;
    }
  }
  if (g.number_top + g.text_top + g.logical_top != 1) {
    return kErrExpression;
  }
  bool date = false;
  char digits[kNumberTextRoom];
  if (g.text_top == 1) {
    const ExprTextValue& v = TextAt(0);
    text->assign(v.chars.data(), v.length);
    if (g.LastType == DATE) {
      // A date text YYYYMMDD (LUPDATE): the key of its day number, type 1.
      date = true;
      std::size_t len =
          WriteRoundedNumber(DayFromStorage(TextView(v)), 0, digits);
      SetNumericKey({digits, len}, key, key_length);
      *result_type = kResultNumeric;
    } else {
      // The characters filled with blanks up to the width; at most kMaxText.
      std::size_t width =
          std::min<std::size_t>(static_cast<std::size_t>(v.width), kMaxText);
      std::size_t shown = std::min<std::size_t>(v.length, width);
      std::memcpy(key, v.chars.data(), shown);
      std::memset(key + shown, ' ', width - shown);
      *key_length = static_cast<std::uint16_t>(width);
      *result_type = kResultCharacter;
    }
  } else if (g.number_top == 1) {
    Real v = NumberAt(0);
    if (g.LastType == DATE) {
      date = true;
      std::size_t len = WriteRoundedNumber(v, 0, digits);
      SetNumericKey({digits, len}, key, key_length);
      *result_type = kResultDate;
    } else {
      std::size_t len = WriteKeyNumber(v, digits);
      text->assign(digits, std::min(len, kMaxText));
      SetNumericKey({digits, len}, key, key_length);
      *result_type = kResultNumeric;
    }
  } else {
    static constexpr char kLogicalTexts[] = ".F..T.";
    const char* t = kLogicalTexts + 3 * static_cast<int>(g.logicals[0]);
    text->assign(t, 3);
    std::memcpy(key, t, 3);
    *key_length = 3;
    *result_type = kResultLogical;
  }
  if (n < code->elements.size()) {
    code->elements[n].date_mark = date;
  }
  return kOk;
}

}  // namespace virno
