// record_window.cpp - the record window of a DBF table: SetUpWindow,
// FillWindow and DbfReadRecord.
//
// Every record is read through one buffer of consecutive records filled with
// a single positioned read; a record is handed out as a pointer into that
// buffer, never copied. Refills are centred on the record asked for, so that
// moving up and down around a position stays inside the window. A walk that
// jumps across the file (index order) would read a whole window per record;
// the refill policy in dbf_int.h then reads smaller runs.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "dbf/dbf_int.h"

namespace virno {

namespace {

ErrorCode Done(ErrorCode code) {
  g_error.LastError = code;
  return code;
}

// Reads up to run records from start on (fewer at the end of the table); the
// window then holds start .. start + count - 1, the whole records the file
// had, and the cut last record with blanks for its missing bytes. 100 when
// the file ends before the records counted at open (it changed since), 161
// when the read fails; the detail names the table.
ErrorCode ReadRun(DBFTable* t, std::int32_t start, std::int32_t run) {
  RecordWindow& w = t->window;
  w.first = start;
  w.count = 0;
  std::int64_t remaining =
      static_cast<std::int64_t>(t->record_count) - start + 1;
  if (remaining <= 0) return kOk;
  auto want = static_cast<std::int32_t>(std::min<std::int64_t>(run, remaining));
  std::int64_t offset = t->header_length +
                        static_cast<std::int64_t>(start - 1) * t->record_length;
  std::size_t got = 0;
  const std::size_t bytes = static_cast<std::size_t>(want) * t->record_length;
  int dos = DosReadAtMost(t->file, offset, w.buffer.get(), bytes, &got);
  w.count = static_cast<std::int32_t>(got / t->record_length);
  const std::int32_t last = start + want - 1;
  if (dos == 0 && last == t->cut_record && w.count == want - 1 &&
      got % t->record_length != 0) {
    // The record the end of the file cuts: what is there, then blanks.
    std::memset(w.buffer.get() + got, ' ', bytes - got);
    w.count = want;
  }
  if (dos != 0) {
    std::string words = "reading records " + std::to_string(start) + " to " +
                        std::to_string(last) + " failed";
    const std::string device = DosReadErrorText();
    if (dos != kErrDiskRead && !device.empty()) words += ": " + device;
    return SetErrorDetail(static_cast<ErrorCode>(dos), t->name, words);
  }
  if (w.count < want) {
    return SetErrorDetail(kErrDiskRead, t->name,
                          "the file ends before record " +
                              std::to_string(start + w.count) +
                              " (it is shorter than when it was opened)");
  }
  return kOk;
}

std::int32_t MinRun(const DBFTable& t) {
  return std::max<std::int32_t>(1, kMinRunBytes / t.record_length);
}

// Decides how many records the refill for record n reads (see dbf_int.h).
void ChooseRun(DBFTable* t, std::int32_t n) {
  RecordWindow& w = t->window;
  std::int64_t end = static_cast<std::int64_t>(w.first) + w.count;
  bool adjacent = w.count > 0 && (n == end || n == w.first - 1);
  if (adjacent) {
    w.run = w.capacity;
    w.sparse_refills = 0;
  } else if (w.served > kSparseServed) {
    w.run = std::min(w.capacity, w.run * 2);
    w.sparse_refills = 0;
  } else if (++w.sparse_refills >= kSparseRefillsBeforeShrink) {
    w.run = std::max(MinRun(*t), w.run / kRunShrink);
  }
}

// Refills the window centred on record n with the chosen run.
ErrorCode Refill(DBFTable* t, std::int32_t n) {
  ChooseRun(t, n);
  RecordWindow& w = t->window;
  std::int64_t start = std::max<std::int64_t>(1, n - w.run / 2);
  std::int64_t end = start + w.run - 1;
  if (end > t->record_count) {
    end = t->record_count;
    start = std::max<std::int64_t>(1, end - w.run + 1);
  }
  w.served = 1;
  return ReadRun(t, static_cast<std::int32_t>(start), w.run);
}

bool InWindow(const RecordWindow& w, std::int32_t n) {
  return n >= w.first && n - w.first < w.count;
}

const std::uint8_t* RecordAt(const DBFTable& t, std::int32_t n) {
  return t.window.buffer.get() +
         static_cast<std::size_t>(n - t.window.first) * t.record_length;
}

}  // namespace

std::int32_t WindowCapacity(std::uint16_t record_length) {
  std::size_t l = std::max<std::size_t>(kRecordWindowSize, record_length);
  return static_cast<std::int32_t>(l / record_length);
}

ErrorCode SetUpWindow(DBFTable* table) {
  RecordWindow& w = table->window;
  w.capacity = WindowCapacity(table->record_length);
  w.size = static_cast<std::size_t>(w.capacity) * table->record_length;
  w.buffer.reset(new (std::nothrow) std::uint8_t[w.size]);
  if (!w.buffer) return kErrMemory;
  w.run = w.capacity;
  w.sparse_refills = 0;
  w.served = 0;
  const ErrorCode rc = ReadRun(table, 1, w.capacity);
  if (rc != kOk) w.buffer.reset();
  return rc;
}

ErrorCode FillWindow(DBFTable& table, std::int32_t start) {
  if (table.OpenMark != kOpenMark) return Done(kErrDbfNotOpen);
  if (start < 1) start = 1;
  return Done(ReadRun(&table, start, table.window.capacity));
}

ErrorCode DbfReadRecord(DBFTable& table, std::int32_t n,
                        const std::uint8_t** record) {
  if (table.OpenMark != kOpenMark) return Done(kErrDbfNotOpen);
  RecordWindow& w = table.window;
  if (n < 1 || n > table.record_count) {
    // An empty window past the last record; leaving the table also ends any
    // access pattern the refills were following.
    w.first = table.record_count < INT32_MAX ? table.record_count + 1
                                             : table.record_count;
    w.count = 0;
    w.run = w.capacity;
    w.sparse_refills = 0;
    w.served = 0;
    *record = nullptr;
    return Done(kErrEndOfFile);
  }
  bool fresh = n != table.last_record_read;
  table.last_record_read = n;
  if (InWindow(w, n)) {
    if (fresh) ++w.served;
    *record = RecordAt(table, n);
    return Done(kOk);
  }
  ErrorCode rc = Refill(&table, n);
  if (!InWindow(w, n)) {
    if (rc == kOk) {
      rc = SetErrorDetail(kErrDiskRead, table.name,
                          "record " + std::to_string(n) + " cannot be read");
    }
    g_error.LastError = rc;
    return rc;
  }
  *record = RecordAt(table, n);
  return Done(kOk);
}

ErrorCode DbfReadRun(DBFTable& table, std::int32_t n, bool forward,
                     const std::uint8_t** record, std::int32_t* run) {
  *run = 0;
  RecordWindow& w = table.window;
  if (table.OpenMark == kOpenMark && n >= 1 && n <= table.record_count &&
      !InWindow(w, n)) {
    // A walk's refill: the whole window ahead of the walk.
    w.run = w.capacity;
    w.sparse_refills = 0;
    w.served = 0;
    const std::int32_t start =
        forward ? n : std::max<std::int32_t>(1, n - w.capacity + 1);
    const ErrorCode rc = ReadRun(&table, start, w.capacity);
    if (!InWindow(w, n)) {
      g_error.LastError = rc != kOk
                              ? rc
                              : SetErrorDetail(kErrDiskRead, table.name,
                                               "record " + std::to_string(n) +
                                                   " cannot be read");
      return g_error.LastError;
    }
  }
  const ErrorCode rc = DbfReadRecord(table, n, record);
  if (rc == kOk) *run = forward ? w.first + w.count - n : n - w.first + 1;
  return rc;
}

}  // namespace virno
