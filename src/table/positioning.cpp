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
//
// The walks over records that the filter rejects read each record only as
// far as the filter needs (Peek: a pointer into the record window, tested
// through the filter's scan plan when it has one); the record a movement
// ends on is then converted into the values buffer and the saved copy once
// (Settle). Walks report their progress and may be stopped (table.h); a
// stopped movement puts the area back where it was.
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

// A movement's walk: its progress, where the area stood before it (to go
// back there when the walk is stopped), and whether ErrorWhere names the
// reads yet.
struct Walk {
  ProgressMeter meter;
  TablePosition start;
  bool reading = false;
};

// Starts a walk of at most total records by a movement that began at start.
void BeginWalk(Walk* walk, const TablePosition& start, std::int64_t total) {
  walk->start = start;
  ProgressBegin(&walk->meter, total);
}

// Records are read as GetRecord reads them, under its name.
void StartReading(Walk* walk) {
  if (!walk->reading) {
    SetErrorWhere("GetRecord");
    walk->reading = true;
  }
}

// Reads record n for a test by the filter: the record reference only. The
// values buffer and the saved copy keep the record they hold until Settle.
// A number outside the table gives 502 without touching EOF or BOF (an
// index entry naming a record beyond the table is passed over).
ErrorCode Peek(WorkArea& wa, Walk* walk, std::int32_t n) {
  StartReading(walk);
  if (n < 1 || n > wa.table->record_count) {
    wa.record = nullptr;
    return g_error.LastError = kErrEndOfFile;
  }
  const ErrorCode rc = DbfReadRecord(*wa.table, n, &wa.record);
  g_error.LastError = rc;
  if (rc != kOk) wa.record = nullptr;
  return rc;
}

// Makes the record Peek read the current one: the values buffer and the
// saved copy take it.
void Settle(WorkArea& wa) {
  RecordToValues(wa.fields, wa.record, wa.values->data());
  std::memcpy(wa.saved.data(), wa.record, wa.saved.size());
}

// Whether the record Peek read passes the filter (Accept without the area
// lookup).
bool Passes(WorkArea& wa) {
  if (wa.record == nullptr) return false;
  if (wa.filter_text.empty()) return true;
  if (wa.filter_plan) return ex_Test(*wa.filter_plan, wa.record);
  std::array<std::uint8_t, kMaxText> key{};
  std::string text;
  std::uint16_t length = 0;
  std::uint16_t type = 0;
  const ErrorCode rc =
      ex_evaluate(wa.table.get(), wa.record, key.data(), &text, &length, &type,
                  wa.filter_code.get(), kExprSize);
  if (rc != kOk) {
    Fail(rc);
    return false;
  }
  return text != ".F.";
}

// Whether a Peek landed on a record that counts: read and accepted.
bool Landed(WorkArea& wa, ErrorCode c) {
  return c == kOk && Passes(wa);
}

// A code of a read other than 0 and 502, reported; true when there was one.
bool ReadFailed(ErrorCode c) {
  if (c == kOk || c == kErrEndOfFile) return false;
  Fail(c);
  return true;
}

// Counts one record walked; true (the area put back where it stood) when
// the walk must stop.
bool Stopped(Walk* walk) {
  if (!ProgressStep(&walk->meter)) return false;
  RestorePosition(walk->start);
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

// How a walk to the next accepted record ended.
enum class WalkEnd : std::uint8_t {
  kFound,    // a record passes the filter: read, not settled
  kEnd,      // the end of the table or index came first
  kFailed,   // a read or the index failed (reported)
  kStopped,  // the hook said stop; the area is back where it stood
};

// Tests records in record-number order from record from on (in the
// direction) until one passes: *found receives its number (and on kFailed
// the number that could not be read). Each window of records is read once
// and walked by pointer.
WalkEnd NaturalWalk(WorkArea& wa, Walk* walk, std::int64_t from, bool forward,
                    std::int32_t* found) {
  DBFTable& t = *wa.table;
  const int step = forward ? 1 : -1;
  const std::ptrdiff_t stride =
      forward ? t.record_length : -static_cast<std::ptrdiff_t>(t.record_length);
  // In 64 bits, so the step after record 2147483647 does not overflow.
  std::int64_t n = from;
  while (n >= 1 && n <= t.record_count) {
    StartReading(walk);
    const std::uint8_t* p = nullptr;
    std::int32_t run = 0;
    const ErrorCode rc =
        DbfReadRun(t, static_cast<std::int32_t>(n), forward, &p, &run);
    if (rc != kOk) {
      wa.record = nullptr;
      *found = static_cast<std::int32_t>(n);
      Fail(rc);
      return WalkEnd::kFailed;
    }
    for (std::int32_t i = 0; i < run; ++i, n += step) {
      // The next record is stride bytes on; the pointer is formed only for
      // records of the run.
      wa.record = p + i * stride;
      t.last_record_read = static_cast<std::int32_t>(n);  // RECNO() reads it
      if (Passes(wa)) {
        *found = static_cast<std::int32_t>(n);
        // The window's bookkeeping learns which record is current.
        (void)DbfReadRecord(t, *found, &wa.record);
        return WalkEnd::kFound;
      }
      if (Stopped(walk)) return WalkEnd::kStopped;
    }
  }
  return WalkEnd::kEnd;
}

// What IndexWalk's visits of the entries learn.
struct EntryVisits {
  WorkArea* wa = nullptr;
  Walk* walk = nullptr;
  WalkEnd end = WalkEnd::kEnd;
  std::int32_t found = 0;
  std::int32_t read = 0;  // the record of the last entry read, 0 none
};

// Tests the record of one entry; true when the walk ends there.
bool VisitEntry(void* context, std::int32_t n) {
  EntryVisits& v = *static_cast<EntryVisits*>(context);
  const ErrorCode c = Peek(*v.wa, v.walk, n);
  if (ReadFailed(c)) {
    v.end = WalkEnd::kFailed;
    v.found = n;
    return true;
  }
  if (c == kOk) v.read = n;
  if (Landed(*v.wa, c)) {
    v.end = WalkEnd::kFound;
    v.found = n;
    return true;
  }
  if (ProgressStep(&v.walk->meter)) {
    v.end = WalkEnd::kStopped;
    return true;
  }
  return false;
}

// Tests records in index order, from the entry an index operation reached
// (rc, record n) on, until one passes: *found receives its number (and on
// kFailed the number that could not be read; when the index failed, the
// record of the last entry read, made current, or 0 when none was). The
// index is then on the entry found. Entries naming records beyond the table
// are passed over.
WalkEnd IndexWalk(WorkArea& wa, Walk* walk, bool forward, ErrorCode rc,
                  std::int32_t n, std::int32_t* found) {
  if (rc == kErrIndexEnd || rc == kErrIndexTop) return WalkEnd::kEnd;
  if (rc != kOk) {
    FailIndex(wa, rc);
    return WalkEnd::kFailed;
  }
  EntryVisits visits{&wa, walk, WalkEnd::kEnd, 0, 0};
  if (!VisitEntry(&visits, n)) {
    rc = NdxScan(Controlling(wa), forward, VisitEntry, &visits);
    if (rc == kErrIndexEnd || rc == kErrIndexTop) return WalkEnd::kEnd;
    if (rc != kOk) {
      // The walk stands on the last record it read, as a walk that reads
      // entry by entry would: that record is the current one.
      if (visits.read != 0 && Peek(wa, walk, visits.read) == kOk) {
        *found = visits.read;
        Settle(wa);
      } else {
        wa.record = nullptr;
        *found = 0;
      }
      FailIndex(wa, rc);
      return WalkEnd::kFailed;
    }
  }
  if (visits.end == WalkEnd::kStopped) RestorePosition(walk->start);
  *found = visits.found;
  return visits.end;
}

// First (forward) or last accepted record in index order.
void IndexEnd(WorkArea& wa, bool forward, Walk* walk) {
  NDXIndex& ndx = Controlling(wa);
  std::string key;
  std::int32_t n = 0;
  const ErrorCode rc =
      forward ? NdxTop(ndx, &key, &n) : NdxBottom(ndx, &key, &n);
  std::int32_t found = 0;
  switch (IndexWalk(wa, walk, forward, rc, n, &found)) {
    case WalkEnd::kFound:
      wa.record_number = found;
      Settle(wa);
      break;
    case WalkEnd::kEnd:
      NoCurrentRecord();
      break;
    case WalkEnd::kFailed:
      if (found != 0) wa.record_number = found;
      break;
    case WalkEnd::kStopped:
      break;
  }
}

// First (forward) or last accepted record in record-number order.
void NaturalEnd(WorkArea& wa, bool forward, Walk* walk) {
  std::int32_t found = 0;
  switch (NaturalWalk(wa, walk, forward ? 1 : wa.table->record_count, forward,
                      &found)) {
    case WalkEnd::kFound:
      wa.record_number = found;
      Settle(wa);
      break;
    case WalkEnd::kEnd:
    case WalkEnd::kFailed:
      NoCurrentRecord();
      break;
    case WalkEnd::kStopped:
      break;
  }
}

void GoEnd(const char* where, bool forward) {
  SetErrorWhere(where);
  WorkArea* wa = AreaOrFail();
  if (wa == nullptr) return;
  Walk walk;
  BeginWalk(&walk, SavePosition(), wa->table->record_count);
  wa->eof = false;
  wa->bof = false;
  if (wa->order > 0) {
    IndexEnd(*wa, forward, &walk);
  } else {
    NaturalEnd(*wa, forward, &walk);
  }
  ProgressEnd(&walk.meter);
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

// The seek proper, with the search key ready, by a seek that began at
// start.
void Seek(WorkArea& wa, const std::string& search, const TablePosition& start) {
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
  Walk walk;
  BeginWalk(&walk, start, wa.table->record_count);
  std::int32_t landed = 0;
  const WalkEnd end = IndexWalk(wa, &walk, true, kOk, n, &landed);
  ProgressEnd(&walk.meter);
  switch (end) {
    case WalkEnd::kFound: {
      wa.record_number = landed;
      Settle(wa);
      std::int32_t entry = 0;
      rc = NdxCurrent(ndx, &key, &entry);
      if (rc != kOk) {
        FailIndex(wa, rc);
        return;
      }
      break;
    }
    case WalkEnd::kEnd:
      wa.eof = true;
      ReturnTo(wa, saved);
      return;
    case WalkEnd::kFailed:
      if (landed != 0) wa.record_number = landed;
      return;
    case WalkEnd::kStopped:
      return;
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
  Settle(*wa);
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
  return wa != nullptr && Passes(*wa);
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
  const TablePosition start = SavePosition();
  wa->eof = false;
  wa->bof = false;
  const bool forward = count > 0;
  const Real wanted = std::trunc(std::fabs(count));
  std::int32_t last = wa->record_number;
  Real accepted = 0;
  Walk walk;
  const std::int64_t ahead = wa->order > 0 ? wa->table->record_count
                             : forward
                                 ? std::int64_t{wa->table->record_count} - last
                                 : std::int64_t{last} - 1;
  BeginWalk(&walk, start, ahead);
  for (;;) {
    std::int32_t found = 0;
    WalkEnd end = WalkEnd::kEnd;
    if (wa->order > 0) {
      std::int32_t n = 0;
      std::string& key = wa->index_key;
      const ErrorCode rc = forward ? NdxNext(Controlling(*wa), &key, &n)
                                   : NdxPrev(Controlling(*wa), &key, &n);
      end = IndexWalk(*wa, &walk, forward, rc, n, &found);
    } else {
      // tb_Go leaves any 32-bit number, the last one included.
      end = NaturalWalk(*wa, &walk,
                        std::int64_t{wa->record_number} + (forward ? 1 : -1),
                        forward, &found);
    }
    if (end == WalkEnd::kEnd) {
      (forward ? wa->eof : wa->bof) = true;
      ReturnTo(*wa, last);
      break;
    }
    if (end == WalkEnd::kFailed && found != 0) wa->record_number = found;
    if (end != WalkEnd::kFound) break;
    wa->record_number = found;
    last = found;
    accepted += 1;
    if (accepted >= wanted) {
      Settle(*wa);
      break;
    }
  }
  ProgressEnd(&walk.meter);
}

namespace {

// The start of both seeks: the current area with FoundFlag and the end flags
// cleared, or null (nothing to seek) when no area is open or no index
// controls the order. *start receives where the area stood.
WorkArea* SeekArea(TablePosition* start) {
  SetErrorWhere("tb_Seek");
  WorkArea* wa = AreaOrFail();
  if (wa == nullptr) return nullptr;
  *start = SavePosition();
  g_table.FoundFlag = false;
  wa->eof = false;
  wa->bof = false;
  return wa->order == 0 ? nullptr : wa;
}

}  // namespace

void tb_Seek(std::string_view value) {
  TablePosition start;
  WorkArea* wa = SeekArea(&start);
  if (wa == nullptr) return;
  Seek(*wa, SearchKeyOf(*wa, value), start);
}

void tb_Seek(Real value) {
  TablePosition start;
  WorkArea* wa = SeekArea(&start);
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
  Seek(*wa, search, start);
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
    wa->filter_plan.reset();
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
  PlanFilter(*wa);
}

void PlanFilter(WorkArea& wa) {
  wa.filter_plan.reset();
  if (!wa.filter_code || !wa.table) return;
  auto plan = std::make_unique<ExprPlan>();
  if (ex_Plan(*wa.filter_code, *wa.table, plan.get())) {
    wa.filter_plan = std::move(plan);
  }
}

TablePosition SavePosition() {
  TablePosition p;
  const WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr) return p;
  p.valid = true;
  p.record_number = wa->record_number;
  p.eof = wa->eof;
  p.bof = wa->bof;
  p.found = g_table.FoundFlag;
  p.order = wa->order;
  if (wa->order > 0) {
    const NDXIndex& ndx = *wa->indexes[wa->order - 1u];
    p.path = ndx.PagePath;
    p.level = ndx.current_level;
  }
  return p;
}

void RestorePosition(const TablePosition& position) {
  WorkArea* wa = CurrentWorkArea();
  if (!position.valid || wa == nullptr || wa->order != position.order) return;
  const std::int32_t n = position.record_number;
  wa->record_number = n;
  if (n >= 1 && n <= wa->table->record_count) {
    (void)GetRecord(n);
  } else if (n == 0) {
    NoCurrentRecord();
  } else {
    wa->record = nullptr;
  }
  wa->eof = position.eof;
  wa->bof = position.bof;
  g_table.FoundFlag = position.found;
  if (wa->order > 0) {
    NDXIndex& ndx = Controlling(*wa);
    ndx.PagePath = position.path;
    ndx.current_level = position.level;
  }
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
