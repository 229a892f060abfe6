// positioning.cpp - moving the current record of the current work area:
// GetRecord, NoCurrentRecord, Accept, tb_Go, tb_GoTop, tb_GoBottom,
// tb_Skip, tb_Seek, SetFilter, IsEof, IsBof, RecordCountAsNumber; and
// whether a key typed for the controlling index is upper-cased first
// (ControllingKeyIsUpper; UpperTableText does it).
//
// Movement follows the controlling index when there is one and record
// numbers otherwise, and passes over records the filter rejects. An index
// entry naming a record beyond the table (an index not rebuilt after the
// table shrank) is passed over like a rejected record. Whenever a movement
// ends back on an earlier record, the controlling index is put back on that
// record's entry, so that the next step starts from where the user is.
#include <cmath>
#include <cstring>

#include "table/table_int.h"
#include "util/util.h"

namespace virno {

namespace {

// The current area, or null after reporting 506 for an empty one.
WorkArea* AreaOrFail() {
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr) Fail(kErrDbfNotOpen);
  return wa;
}

NDXIndex& Controlling(WorkArea& wa) {
  return *wa.indexes[wa.order - 1u];
}

// Hands a failure of the controlling index to HandleError, naming the index
// when the failure did not name a file itself.
void FailIndex(WorkArea& wa, ErrorCode rc) {
  if (ErrorFile().empty() && wa.order > 0) {
    (void)SetErrorDetail(
        rc, FileNameOf(Controlling(wa).file),
        rc == kErrNotNdx
            ? "a page of the tree is malformed or leads back up the tree"
            : "");
  }
  Fail(rc);
}

// Reads record n met in the index: like GetRecord, but a number outside the
// table only gives 502, without touching EOF or BOF.
ErrorCode ReadIndexed(WorkArea& wa, std::int32_t n) {
  if (n < 1 || n > wa.table->record_count) {
    wa.record = nullptr;
    g_error.LastError = kErrEndOfFile;
    return kErrEndOfFile;
  }
  return GetRecord(n);
}

// Whether the step landed on a record that counts: read and accepted.
bool Landed(ErrorCode c) {
  return c == kOk && Accept();
}

// A code of GetRecord other than 0 and 502, reported; true when there was one.
bool ReadFailed(ErrorCode c) {
  if (c == kOk || c == kErrEndOfFile) return false;
  Fail(c);
  return true;
}

// Goes back to record n after a movement ran to an end: re-read, and the
// controlling index on its entry.
void ReturnTo(WorkArea& wa, std::int32_t n) {
  wa.record_number = n;
  const ErrorCode c = GetRecord(n);
  if (c == kOk) {
    const ErrorCode rc = PositionIndexOn(wa, n, wa.record);
    if (rc != kOk) FailIndex(wa, rc);
  } else {
    (void)ReadFailed(c);
  }
}

// First (forward) or last accepted record in index order.
void IndexEnd(WorkArea& wa, bool forward) {
  NDXIndex& ndx = Controlling(wa);
  std::string key;
  std::int32_t n = 0;
  ErrorCode rc = forward ? NdxTop(ndx, &key, &n) : NdxBottom(ndx, &key, &n);
  for (;;) {
    if (rc == kErrIndexEnd || rc == kErrIndexTop) {
      NoCurrentRecord();
      return;
    }
    if (rc != kOk) {
      FailIndex(wa, rc);
      return;
    }
    wa.record_number = n;
    const ErrorCode c = ReadIndexed(wa, n);
    if (ReadFailed(c)) return;
    if (Landed(c)) return;
    rc = forward ? NdxNext(ndx, &key, &n) : NdxPrev(ndx, &key, &n);
  }
}

// First (forward) or last accepted record in record-number order.
void NaturalEnd(WorkArea& wa, bool forward) {
  const std::int32_t count = wa.table->record_count;
  // In 64 bits, so the step after record 2147483647 does not overflow.
  std::int64_t n = forward ? 1 : count;
  for (;;) {
    if (n < 1 || n > count) {
      NoCurrentRecord();
      return;
    }
    wa.record_number = static_cast<std::int32_t>(n);
    const ErrorCode c = GetRecord(wa.record_number);
    if (ReadFailed(c)) {
      NoCurrentRecord();
      return;
    }
    if (Landed(c)) return;
    n += forward ? 1 : -1;
  }
}

void GoEnd(const char* where, bool forward) {
  SetErrorWhere(where);
  WorkArea* wa = AreaOrFail();
  if (wa == nullptr) return;
  wa->eof = false;
  wa->bof = false;
  if (wa->order > 0) {
    IndexEnd(*wa, forward);
  } else {
    NaturalEnd(*wa, forward);
  }
}

// The search key of value for the controlling index, by its key type.
std::string SearchKeyOf(const WorkArea& wa, std::string_view value) {
  const std::size_t i = wa.order - 1u;
  const std::uint16_t type = wa.key_types[i];
  if (type == kKeyNumeric) {
    const NumKey k = NumKeyFromText(TrimRightBlanks(value));
    return std::string(reinterpret_cast<const char*>(k.data()), k.size());
  }
  if (type != kKeyDate) return std::string(value);
  const Real day = DayFromDateText(value);
  if (wa.date_text_keys[i]) return StorageFromDay(day);
  Real v = day;
  std::string key(8, '\0');
  std::memcpy(key.data(), &v, 8);
  return key;
}

// The seek proper, with the search key ready.
void Seek(WorkArea& wa, const std::string& search) {
  const std::size_t i = wa.order - 1u;
  NDXIndex& ndx = Controlling(wa);
  const std::int32_t saved = wa.record_number;
  std::string key;
  std::int32_t n = 0;
  ErrorCode rc = NdxSeek(ndx, search, &key, &n);
  if (rc != kOk && rc != kErrKeyNextFound && rc != kErrIndexEnd) {
    FailIndex(wa, rc);
    return;
  }
  if (rc == kErrIndexEnd && key.empty()) {  // an empty index
    NoCurrentRecord();
    return;
  }
  if (rc == kErrIndexEnd) wa.eof = true;
  for (;;) {
    wa.record_number = n;
    const ErrorCode c = ReadIndexed(wa, n);
    if (ReadFailed(c)) return;
    if (Landed(c)) break;
    rc = NdxNext(ndx, &key, &n);
    if (rc == kErrIndexEnd) {
      wa.eof = true;
      ReturnTo(wa, saved);
      return;
    }
    if (rc != kOk) {
      FailIndex(wa, rc);
      return;
    }
  }
  bool found = true;
  const std::uint16_t type = wa.key_types[i];
  if (type == kKeyCharacter || wa.date_text_keys[i]) {
    const std::string_view text = std::string_view(search).substr(
        0, std::min<std::size_t>(search.size(), ndx.key_length));
    found = key.compare(0, text.size(), text) == 0;
  } else if (type != kKeyLogical) {
    found = key == search;
  }
  g_table.FoundFlag = found;
}

}  // namespace

ErrorCode GetRecord(std::int32_t n) {
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr) return RaiseError(kErrDbfNotOpen);
  if (n < 1) {
    wa->bof = true;
    wa->record = nullptr;
    return g_error.LastError = kErrEndOfFile;
  }
  if (n > wa->table->record_count) {
    wa->eof = true;
    wa->record = nullptr;
    return g_error.LastError = kErrEndOfFile;
  }
  SetErrorWhere("GetRecord");
  const ErrorCode rc = DbfReadRecord(*wa->table, n, &wa->record);
  g_error.LastError = rc;
  if (rc != kOk) {
    wa->record = nullptr;
    return rc;
  }
  RecordToValues(wa->fields, wa->record, wa->values->data());
  std::memcpy(wa->saved.data(), wa->record, wa->saved.size());
  return kOk;
}

void NoCurrentRecord() {
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr) return;
  wa->eof = true;
  wa->bof = true;
  wa->record_number = 0;
  wa->record = nullptr;
  BlankRecord(wa->fields, wa->saved.data());
  RecordToValues(wa->fields, wa->saved.data(), wa->values->data());
}

bool Accept() {
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || wa->record == nullptr) return false;
  if (wa->filter_text.empty()) return true;
  std::array<std::uint8_t, kMaxText> key{};
  std::string text;
  std::uint16_t length = 0;
  std::uint16_t type = 0;
  const ErrorCode rc =
      ex_evaluate(wa->table.get(), wa->record, key.data(), &text, &length,
                  &type, wa->filter_code.get(), kExprSize);
  if (rc != kOk) {
    Fail(rc);
    return false;
  }
  return text != ".F.";
}

void tb_Go(std::int32_t n) {
  SetErrorWhere("tb_Go");
  g_error.LastError = kOk;
  WorkArea* wa = AreaOrFail();
  if (wa == nullptr) return;
  const ErrorCode c = GetRecord(n);
  if (ReadFailed(c)) return;
  wa->eof = c == kErrEndOfFile;
  wa->bof = n == 1;
  wa->record_number = n;
  if (c == kOk) (void)PositionIndexOn(*wa, n, wa->record);
  g_table.FoundFlag = true;
}

void tb_GoTop() {
  GoEnd("tb_GoTop", true);
}

void tb_GoBottom() {
  GoEnd("tb_GoBottom", false);
}

void tb_Skip(Real count) {
  if (count == 0 || std::isnan(count)) return;
  SetErrorWhere("tb_Skip");
  WorkArea* wa = AreaOrFail();
  if (wa == nullptr) return;
  wa->eof = false;
  wa->bof = false;
  const bool forward = count > 0;
  const Real wanted = std::trunc(std::fabs(count));
  std::int32_t last = wa->record_number;
  Real accepted = 0;
  do {
    std::int32_t n = 0;
    bool at_end = false;
    if (wa->order > 0) {
      std::string key;
      const ErrorCode rc = forward ? NdxNext(Controlling(*wa), &key, &n)
                                   : NdxPrev(Controlling(*wa), &key, &n);
      at_end = rc == kErrIndexEnd || rc == kErrIndexTop;
      if (!at_end && rc != kOk) {
        FailIndex(*wa, rc);
        return;
      }
    } else {
      // In 64 bits: tb_Go leaves any 32-bit number, the last one included.
      const std::int64_t next =
          std::int64_t{wa->record_number} + (forward ? 1 : -1);
      at_end = forward ? next > wa->table->record_count : next < 1;
      if (!at_end) n = static_cast<std::int32_t>(next);
    }
    if (at_end) {
      (forward ? wa->eof : wa->bof) = true;
      ReturnTo(*wa, last);
      return;
    }
    wa->record_number = n;
    const ErrorCode c = wa->order > 0 ? ReadIndexed(*wa, n) : GetRecord(n);
    if (ReadFailed(c)) return;
    if (Landed(c)) {
      accepted += 1;
      last = n;
    }
  } while (accepted < wanted);
}

namespace {

// The start of both seeks: the current area with FoundFlag and the end flags
// cleared, or null (nothing to seek) when no area is open or no index
// controls the order.
WorkArea* SeekArea() {
  SetErrorWhere("tb_Seek");
  WorkArea* wa = AreaOrFail();
  if (wa == nullptr) return nullptr;
  g_table.FoundFlag = false;
  wa->eof = false;
  wa->bof = false;
  return wa->order == 0 ? nullptr : wa;
}

}  // namespace

void tb_Seek(std::string_view value) {
  WorkArea* wa = SeekArea();
  if (wa == nullptr) return;
  Seek(*wa, SearchKeyOf(*wa, value));
}

void tb_Seek(Real value) {
  WorkArea* wa = SeekArea();
  if (wa == nullptr) return;
  const std::size_t i = wa->order - 1u;
  std::string search(8, '\0');
  if (wa->key_types[i] == kKeyNumeric ||
      (wa->key_types[i] == kKeyDate && !wa->date_text_keys[i])) {
    std::memcpy(search.data(), &value, 8);
  } else {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    search = text;
  }
  Seek(*wa, search);
}

bool ControllingKeyIsUpper() {
  const WorkArea* wa = CurrentWorkArea();
  NdxHeaderInfo info;
  return wa != nullptr && wa->order > 0 && wa->indexes[wa->order - 1u] &&
         NdxInfo(*wa->indexes[wa->order - 1u], &info) == kOk &&
         ExprGivesUpperCase(info.expression);
}

void SetFilter(std::string_view text, ExprCheck* check) {
  ExprCheck own;
  ExprCheck& c = check != nullptr ? *check : own;
  c = ExprCheck{};
  g_table.expression_fault.clear();
  ClearErrorDetail();  // its failures concern no file
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr) {
    c.code = kErrExpression;
    c.message = "no table is open";
    Fail(c.code);
    return;
  }
  if (text.empty()) {
    ex_FreeStack(&wa->filter_code, kExprSize);
    wa->filter_text.clear();
    return;
  }
  std::unique_ptr<ExprCode> code;
  ErrorCode rc = ex_GetStack(&code, kExprSize);
  if (rc != kOk) {
    c.code = rc;
    c.message = "out of memory";
    Fail(rc);
    return;
  }
  rc = ex_Compile(text, wa->table.get(), code.get(), kExprSize, &c);
  if (rc == kOk && c.kind != ExprKind::kLogical && c.kind != ExprKind::kAny) {
    c.code = kErrExpression;
    c.message = "the filter gives " + std::string(ExprKindWords(c.kind)) +
                ", not a logical value";
    c.position = text.size();
  } else if (rc == kOk) {
    // What the compile cannot tell, one evaluation on the current record
    // does.
    std::array<std::uint8_t, kMaxText> key{};
    std::string result;
    std::uint16_t length = 0;
    std::uint16_t type = 0;
    rc = ex_evaluate(wa->table.get(), EvaluationRecord(*wa), key.data(),
                     &result, &length, &type, code.get(), kExprSize);
    if (rc != kOk || type != kResultLogical) {
      c.code = rc != kOk ? rc : kErrExpression;
      c.message = rc != kOk ? "the filter cannot be evaluated"
                            : "the filter does not give a logical value";
      c.position = text.size();
    }
  }
  if (c.code != kOk) {
    g_table.expression_fault = c.message;
    Fail(c.code);
    return;
  }
  wa->filter_code = std::move(code);
  wa->filter_text = CutText(text);
}

bool IsEof() {
  const WorkArea* wa = AreaOrFail();
  return wa != nullptr && wa->eof;
}

bool IsBof() {
  const WorkArea* wa = AreaOrFail();
  return wa != nullptr && wa->bof;
}

Real RecordCountAsNumber() {
  const WorkArea* wa = CurrentWorkArea();
  return wa == nullptr ? 0 : wa->table->record_count;
}

}  // namespace virno
