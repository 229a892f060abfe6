// plan.cpp - scan plans: ex_Plan reads compiled code in postfix order and
// makes the steps of a filter built of relations between fields and
// constants, logical fields, .AND., .OR. and .NOT.; ex_Test runs the steps
// on a record's bytes. UPPER of a character field is read as the field's
// bytes put in upper case, so that the common case-blind filter
// UPPER(NAME) = 'SMITH' needs no evaluator either.
//
// While ex_Plan reads the code it keeps a stack of items, one per value the
// evaluator would have on its stacks at that point: a run of constant
// elements (computed only when a relation or a logical operator needs it), a
// field, or a logical value that the steps emitted so far leave. Steps are
// emitted when a relation or a logical operator meets its operands; a
// constant or a logical field used as a logical operand gets its step then,
// which may put it after the other operand's steps: .AND. and .OR. do not
// mind the order.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "expr/expr.h"
#include "expr/expr_int.h"

namespace virno {

namespace {

enum class ItemKind : std::uint8_t {
  kConstant,    // elements [start, end) use no field and nothing outside them
  kField,       // one field element
  kUpperField,  // UPPER of a character field read as bytes
  kLogical,     // the value the emitted steps leave on their stack
};

struct Item {
  ItemKind kind = ItemKind::kConstant;
  std::size_t start = 0;  // first element of the run
  std::size_t end = 0;    // one past its last element
  std::size_t field = 0;  // kField: 0-based index in the table
};

// Functions whose value depends on their arguments alone (and on settings
// that do not change during a scan, such as the date order): a call of one
// on constants is a constant.
constexpr std::array<std::string_view, 38> kPureFunctions = {
    "UPPER",   "CMONTH", "DAY",   "DOW",    "MONTH", "YEAR",    "CTOD",
    "DTOC",    "STR",    "VAL",   "ASC",    "CHR",   "LOWER",   "CDOW",
    "AT",      "LEN",    "SPACE", "SUBSTR", "TRIM",  "EXP",     "INT",
    "LOG",     "ROUND",  "SQRT",  "ABS",    "IIF",   "ISALPHA", "ISLOWER",
    "ISUPPER", "LEFT",   "LTRIM", "MAX",    "MIN",   "MOD",     "REPLICATE",
    "RIGHT",   "RTRIM",  "DTOS"};

bool IsPure(const FunctionDef& f) {
  return std::find(kPureFunctions.begin(), kPureFunctions.end(), f.name) !=
         kPureFunctions.end();
}

// Values a function element takes from the stacks (see the parser: one for
// functions of one argument, the count it counted for two or three).
std::size_t FunctionArity(const FunctionDef& f, const ExprElement& e) {
  const std::uint8_t group = ArgumentGroup(f);
  if (group == kArgsNone) return 0;
  if (group == kArgsOne) return 1;
  return static_cast<std::size_t>(std::max<Real>(e.number, 0));
}

bool IsRelation(std::int16_t op) {
  switch (op) {
    case kOpEqual:
    case kOpNotEqual:
    case kOpLess:
    case kOpGreater:
    case kOpLessEqual:
    case kOpGreaterEqual:
    case kOpContains:
      return true;
    default:
      return false;
  }
}

// A constant's value as the evaluator leaves it.
struct ConstantValue {
  std::uint8_t stack = kStackNone;      // the stack that holds its one value
  std::uint8_t last_kind = kStackNone;  // g_expr.LastKind after the run
  Real number = 0;
  std::string text;
  bool logical = false;
};

// Evaluates the elements [start, end) of code on their own.
bool EvaluateConstant(const ExprCode& code, std::size_t start, std::size_t end,
                      const DBFTable& table, ConstantValue* value) {
  auto scratch = std::make_unique<ExprCode>();
  scratch->size = code.size;
  std::copy(code.elements.begin() + static_cast<std::ptrdiff_t>(start),
            code.elements.begin() + static_cast<std::ptrdiff_t>(end),
            scratch->elements.begin());
  scratch->pool = code.pool;
  std::array<std::uint8_t, kMaxText> key{};
  std::string text;
  std::uint16_t length = 0;
  std::uint16_t type = 0;
  if (ex_evaluate(&table, nullptr, key.data(), &text, &length, &type,
                  scratch.get(), kExprSize) != kOk) {
    return false;
  }
  const ExprState& g = g_expr;
  value->last_kind = g.LastKind;
  if (g.number_top == 1) {
    value->stack = kStackNumber;
    value->number = g.numbers[0];
  } else if (g.text_top == 1) {
    value->stack = kStackText;
    value->text = std::string(TextView(g.texts[0]));
  } else {
    value->stack = kStackLogical;
    value->logical = g.logicals[0];
  }
  return true;
}

// The stack a field's value goes on; kStackNone for a field that gives
// nothing.
std::uint8_t FieldStack(const DBFField& f) {
  switch (FieldTypeOf(f).value) {
    case ValueClass::kNumber:
    case ValueClass::kDate:
      return kStackNumber;
    case ValueClass::kText:
      return kStackText;
    case ValueClass::kLogical:
      return kStackLogical;
    default:
      return kStackNone;
  }
}

class Planner {
 public:
  Planner(const ExprCode& code, const DBFTable& table, ExprPlan* plan)
      : code_(code), table_(table), plan_(plan) {}

  bool Run() {
    for (std::size_t i = 0; i < code_.elements.size(); ++i) {
      const ExprElement& e = code_.elements[i];
      if (e.kind == kFreeElement) break;
      if (!Element(i, e)) return false;
    }
    return items_.size() == 1 && AsLogical(items_.back());
  }

 private:
  bool Element(std::size_t i, const ExprElement& e) {
    switch (e.kind) {
      case kNumberElement:
      case kTextElement:
        items_.push_back({ItemKind::kConstant, i, i + 1, 0});
        return true;
      case kFieldElement: {
        FieldRef ref;
        if (DbfFindField(table_, ExprFieldName(e), &ref) != kOk ||
            ref.number < 1 ||
            static_cast<std::size_t>(ref.number) > table_.fields.size()) {
          return false;
        }
        const auto k = static_cast<std::size_t>(ref.number - 1);
        const DBFField& f = table_.fields[k];
        if (IsMemoField(table_, f)) {
          return false;  // its value is read from the memo file
        }
        if (FieldStack(f) == kStackNone ||
            table_.offsets[k] + f.width > table_.record_length) {
          return false;  // the evaluator would push nothing for it
        }
        items_.push_back({ItemKind::kField, i, i + 1, k});
        return true;
      }
      case kOperatorElement:
        return Operator(i, e.code);
      case kFunctionElement: {
        const FunctionDef* f = FunctionOf(e.code);
        if (f == nullptr || !IsPure(*f)) return false;
        const std::size_t n = FunctionArity(*f, e);
        if (f->name == "UPPER" && n == 1 && !items_.empty() &&
            items_.back().kind == ItemKind::kField &&
            FieldOperandOf(items_.back().field).read == PlanRead::kBytes) {
          items_.back().kind = ItemKind::kUpperField;
          items_.back().end = i + 1;
          return true;
        }
        if (n > items_.size()) return false;
        const std::size_t first = items_.size() - n;
        for (std::size_t k = first; k < items_.size(); ++k) {
          if (items_[k].kind != ItemKind::kConstant) return false;
        }
        const std::size_t start = n == 0 ? i : items_[first].start;
        items_.resize(first);
        items_.push_back({ItemKind::kConstant, start, i + 1, 0});
        return true;
      }
      default:
        return false;
    }
  }

  bool Operator(std::size_t i, std::int16_t op) {
    const bool unary = op == kOpNegate || op == kOpPlus || op == kOpNot;
    const std::size_t n = unary ? 1 : 2;
    if (items_.size() < n) return false;
    const std::size_t first = items_.size() - n;
    const bool constant = std::all_of(
        items_.begin() + static_cast<std::ptrdiff_t>(first), items_.end(),
        [](const Item& it) { return it.kind == ItemKind::kConstant; });
    if (constant) {
      const std::size_t start = items_[first].start;
      items_.resize(first);
      items_.push_back({ItemKind::kConstant, start, i + 1, 0});
      return true;
    }
    if (op == kOpNot || op == kOpAnd || op == kOpOr) {
      for (std::size_t k = first; k < items_.size(); ++k) {
        if (!AsLogical(items_[k])) return false;
      }
      PlanStep step;
      step.kind = op == kOpNot   ? PlanStepKind::kNot
                  : op == kOpAnd ? PlanStepKind::kAnd
                                 : PlanStepKind::kOr;
      plan_->steps.push_back(std::move(step));
    } else if (IsRelation(op)) {
      if (!Relation(op, items_[first], items_[first + 1])) return false;
    } else {
      return false;  // arithmetic on a field
    }
    items_.resize(first);
    items_.push_back({ItemKind::kLogical, 0, 0, 0});
    return true;
  }

  // Emits the step that leaves item's value as a logical, unless the steps
  // leave it already. False for an item that is not logical.
  bool AsLogical(const Item& item) {
    PlanStep step;
    switch (item.kind) {
      case ItemKind::kLogical:
        return true;
      case ItemKind::kUpperField:
        return false;
      case ItemKind::kField:
        if (FieldStack(table_.fields[item.field]) != kStackLogical) {
          return false;
        }
        step.kind = PlanStepKind::kLogical;
        step.below = FieldOperandOf(item.field);
        break;
      case ItemKind::kConstant: {
        ConstantValue v;
        if (!EvaluateConstant(code_, item.start, item.end, table_, &v) ||
            v.stack != kStackLogical) {
          return false;
        }
        step.kind = PlanStepKind::kConstant;
        step.truth = v.logical;
        break;
      }
    }
    plan_->steps.push_back(std::move(step));
    return true;
  }

  PlanOperand FieldOperandOf(std::size_t k) const {
    const DBFField& f = table_.fields[k];
    PlanOperand o;
    o.field = true;
    o.index = static_cast<std::uint16_t>(k);
    o.offset = table_.offsets[k];
    o.width = f.width;
    if (f.null_bit >= 0) return o;
    switch (FieldTypeOf(f).kind) {
      case StoredAs::kCharacter:
        o.read = PlanRead::kBytes;
        o.width = static_cast<std::uint16_t>(
            std::min<std::size_t>(f.width, kMaxText));
        break;
      case StoredAs::kNumeric:
      case StoredAs::kFloat:
        o.read = PlanRead::kNumberText;
        break;
      case StoredAs::kDate:
        o.read = PlanRead::kDate;
        break;
      case StoredAs::kLogical:
        o.read = f.width > 0 ? PlanRead::kLogical : PlanRead::kOperand;
        break;
      default:
        break;
    }
    return o;
  }

  // An operand of a relation: its stack and the LastKind it leaves.
  bool Operand(const Item& item, PlanOperand* o, std::uint8_t* stack,
               std::uint8_t* last_kind) {
    if (item.kind == ItemKind::kField || item.kind == ItemKind::kUpperField) {
      *stack = FieldStack(table_.fields[item.field]);
      *last_kind = *stack;
      *o = FieldOperandOf(item.field);
      if (item.kind == ItemKind::kUpperField) {
        o->read = PlanRead::kUpperBytes;
        if (const PageLetters* l = LettersOf(table_.code_page)) {
          o->upper_map = &l->upper;
        }
      }
      return true;
    }
    if (item.kind != ItemKind::kConstant) return false;
    ConstantValue v;
    if (!EvaluateConstant(code_, item.start, item.end, table_, &v)) {
      return false;
    }
    *stack = v.stack;
    *last_kind = v.last_kind;
    o->number = v.number;
    o->trimmed = std::string(TrimRight(v.text));
    o->text = std::move(v.text);
    return true;
  }

  // below op top, where one side at least is a field. The evaluator takes
  // texts for $, numbers when the right operand left LastKind at the number
  // stack, texts otherwise; both operands must be on that stack.
  bool Relation(std::int16_t op, const Item& below, const Item& top) {
    PlanStep step;
    step.kind = PlanStepKind::kRelation;
    step.op = op;
    std::uint8_t below_stack = kStackNone;
    std::uint8_t top_stack = kStackNone;
    std::uint8_t ignored = kStackNone;
    std::uint8_t last_kind = kStackNone;
    if (!Operand(below, &step.below, &below_stack, &ignored) ||
        !Operand(top, &step.top, &top_stack, &last_kind)) {
      return false;
    }
    std::uint8_t wanted = kStackText;
    if (op == kOpContains) {
      step.compare = PlanCompare::kContains;
    } else if (last_kind == kStackNumber) {
      step.compare = PlanCompare::kNumber;
      wanted = kStackNumber;
    } else {
      step.compare = PlanCompare::kText;
    }
    if (below_stack != wanted || top_stack != wanted) return false;
    if (step.compare == PlanCompare::kNumber && step.below.field &&
        step.below.read == PlanRead::kDate && step.below.width >= 8 &&
        !step.top.field) {
      std::string storage = StorageFromDay(step.top.number);
      if (storage.size() == 8 && DayFromStorage(storage) == step.top.number) {
        step.date_storage = std::move(storage);
      }
    }
    plan_->steps.push_back(std::move(step));
    return true;
  }

  const ExprCode& code_;
  const DBFTable& table_;
  ExprPlan* plan_;
  std::vector<Item> items_;
};

// Room for the text of one operand: a field read through ReadFieldOperand,
// or the upper case of a field's bytes.
struct OperandRoom {
  FieldOperand value;
  std::array<char, kMaxText> upper;
};

std::string_view TextOf(const DBFTable& table, const PlanOperand& o,
                        const std::uint8_t* record, OperandRoom* room) {
  if (!o.field) return o.text;
  if (o.read == PlanRead::kBytes) {
    return {reinterpret_cast<const char*>(record + o.offset), o.width};
  }
  if (o.read == PlanRead::kUpperBytes) {
    // As UPPER changes the field's text on the evaluator's stack.
    const std::uint8_t* bytes = record + o.offset;
    if (o.upper_map != nullptr) {
      for (std::size_t i = 0; i < o.width; ++i) {
        room->upper[i] = static_cast<char>((*o.upper_map)[bytes[i]]);
      }
    } else {
      std::memcpy(room->upper.data(), bytes, o.width);
      UpperChars(&table, room->upper.data(), o.width);
    }
    return {room->upper.data(), o.width};
  }
  ReadFieldOperand(table, o.index, record, &room->value);
  return room->value.text;
}

Real NumberOf(const DBFTable& table, const PlanOperand& o,
              const std::uint8_t* record) {
  if (!o.field) return o.number;
  const std::uint8_t* bytes = record + o.offset;
  if (o.read == PlanRead::kNumberText) {
    Real v = 0;
    (void)ReadNumberText({reinterpret_cast<const char*>(bytes), o.width}, &v);
    return v;
  }
  if (o.read == PlanRead::kDate) {
    // As a date field reads: its first 8 bytes, blanks for those it lacks.
    std::array<char, 8> storage;
    storage.fill(' ');
    std::memcpy(storage.data(), bytes, std::min<std::size_t>(o.width, 8));
    return SaneNumber(DayFromStorage({storage.data(), storage.size()}));
  }
  FieldOperand value;
  ReadFieldOperand(table, o.index, record, &value);
  return value.number;
}

bool LogicalOf(const DBFTable& table, const PlanOperand& o,
               const std::uint8_t* record) {
  if (o.read == PlanRead::kLogical) {
    const std::uint8_t c = record[o.offset];
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
  }
  FieldOperand value;
  ReadFieldOperand(table, o.index, record, &value);
  return value.logical;
}

// Whether t begins the upper case of the width bytes at bytes.
bool UpperBegins(const std::array<std::uint8_t, 256>& upper,
                 const std::uint8_t* bytes, std::size_t width,
                 std::string_view t) {
  if (width < t.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (upper[bytes[i]] != static_cast<std::uint8_t>(t[i])) return false;
  }
  return true;
}

// The order (<0, 0, >0) of the date stored at bytes against a calendar
// date's storage, as the order of their day numbers; false when the bytes
// are not eight digits of a month's first 28 days, whose storage orders as
// their days do (a day 29 to 31 may not be in the month, and another
// program's bytes may be anything).
bool StoredDateOrder(const std::uint8_t* bytes, std::string_view storage,
                     int* order) {
  for (int i = 0; i < 8; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9') return false;
  }
  const int month = (bytes[4] - '0') * 10 + (bytes[5] - '0');
  const int day = (bytes[6] - '0') * 10 + (bytes[7] - '0');
  if (month < 1 || month > 12 || day < 1 || day > 28) return false;
  *order = std::memcmp(bytes, storage.data(), 8);
  return true;
}

bool TestRelation(const DBFTable& table, const PlanStep& s,
                  const std::uint8_t* record) {
  if (s.compare == PlanCompare::kNumber) {
    int order = 0;
    if (!s.date_storage.empty() &&
        StoredDateOrder(record + s.below.offset, s.date_storage, &order)) {
      return Relation(s.op, order, order == 0);
    }
    return NumberRelation(s.op, NumberOf(table, s.below, record),
                          NumberOf(table, s.top, record));
  }
  OperandRoom below_value;
  OperandRoom top_value;
  if (s.compare == PlanCompare::kContains) {
    return Contains(TextOf(table, s.below, record, &below_value),
                    TextOf(table, s.top, record, &top_value));
  }
  if (!s.top.field && (s.op == kOpEqual || s.op == kOpNotEqual)) {
    if (s.below.upper_map != nullptr && !s.top.trimmed.empty()) {
      // = as TextEqualTrimmed on the upper case, byte by byte, stopping at
      // the first byte that differs.
      return Relation(s.op, 0,
                      UpperBegins(*s.below.upper_map, record + s.below.offset,
                                  s.below.width, s.top.trimmed));
    }
    return Relation(
        s.op, 0,
        TextEqualTrimmed(TextOf(table, s.below, record, &below_value),
                         s.top.trimmed));
  }
  return TextRelation(s.op, TextOf(table, s.below, record, &below_value),
                      TextOf(table, s.top, record, &top_value));
}

// Whether a step pushes a value of its own (a relation, a logical field, a
// constant) rather than combining values below it.
bool PushesValue(const PlanStep& s) {
  return s.kind == PlanStepKind::kRelation ||
         s.kind == PlanStepKind::kLogical || s.kind == PlanStepKind::kConstant;
}

// The value a step that PushesValue pushes.
bool ValueOf(const DBFTable& table, const PlanStep& s,
             const std::uint8_t* record) {
  switch (s.kind) {
    case PlanStepKind::kRelation:
      return TestRelation(table, s, record);
    case PlanStepKind::kLogical:
      return LogicalOf(table, s.below, record);
    default:
      return s.truth;
  }
}

}  // namespace

bool ex_Plan(const ExprCode& code, const DBFTable& table, ExprPlan* plan) {
  *plan = ExprPlan{};
  plan->table = &table;
  plan->code_page = table.code_page;
  Planner planner(code, table, plan);
  if (!planner.Run()) {
    *plan = ExprPlan{};
    return false;
  }
  return true;
}

bool ex_Test(const ExprPlan& plan, const std::uint8_t* record) {
  const DBFTable& table = *plan.table;
  const std::vector<PlanStep>& steps = plan.steps;
  if (steps.size() == 1 && steps[0].kind == PlanStepKind::kRelation) {
    return TestRelation(table, steps[0], record);
  }
  // Two values under .AND. or .OR., the common filter of two conditions:
  // the second is read only when the first does not decide (no step has
  // an effect, so the answer is the same).
  if (steps.size() == 3 && PushesValue(steps[0]) && PushesValue(steps[1]) &&
      (steps[2].kind == PlanStepKind::kAnd ||
       steps[2].kind == PlanStepKind::kOr)) {
    const bool first = ValueOf(table, steps[0], record);
    if (first == (steps[2].kind == PlanStepKind::kOr)) return first;
    return ValueOf(table, steps[1], record);
  }
  std::array<bool, kExprStackDepth> stack;
  std::size_t top = 0;
  for (const PlanStep& s : steps) {
    switch (s.kind) {
      case PlanStepKind::kRelation:
      case PlanStepKind::kLogical:
      case PlanStepKind::kConstant:
        stack[top++] = ValueOf(table, s, record);
        break;
      case PlanStepKind::kAnd:
        --top;
        stack[top - 1] = stack[top - 1] && stack[top];
        break;
      case PlanStepKind::kOr:
        --top;
        stack[top - 1] = stack[top - 1] || stack[top];
        break;
      case PlanStepKind::kNot:
        stack[top - 1] = !stack[top - 1];
        break;
    }
  }
  return stack[0];
}

}  // namespace virno
