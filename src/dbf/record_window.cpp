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

// Makes the map of the table (once); true when records can come from it.
bool UseMap(DBFTable* t) {
  RecordMap& m = t->map;
  if (!m.tried) {
    m.tried = true;
    const std::int64_t records =
        t->header_length +
        static_cast<std::int64_t>(t->record_count) * t->record_length;
    const auto size =
        static_cast<std::size_t>(std::min<std::int64_t>(t->file_size, records));
    auto map = std::unique_ptr<FileMap, void (*)(FileMap*)>(
        new (std::nothrow) FileMap, FreeFileMap);
    if (map && m.chunk_bytes > 0 && m.budget > 0 &&
        DosMapFile(t->file, size, map.get()) == 0 && map->base != nullptr) {
      m.resident.assign((size + m.chunk_bytes - 1) / m.chunk_bytes, 0);
      m.ring.assign(m.budget, 0);
      m.ring_first = 0;
      m.ring_count = 0;
      m.file = std::move(map);
    }
  }
  m.active = m.file != nullptr && m.file->base != nullptr;
  m.sequential = 0;
  m.last = 0;
  return m.active;
}

// Decides how many records the refill for record n reads (see dbf_int.h);
// true when the access jumps so that n is better handed out from the map.
bool ChooseRun(DBFTable* t, std::int32_t n) {
  RecordWindow& w = t->window;
  std::int64_t end = static_cast<std::int64_t>(w.first) + w.count;
  bool adjacent = w.count > 0 && (n == end || n == w.first - 1);
  if (adjacent) {
    w.run = w.capacity;
    w.sparse_refills = 0;
    w.wasteful_refills = 0;
    return false;
  }
  // A refill that served under 1 / kWasteFactor of the records it read
  // (a walk in index order visiting a few neighbours, then jumping) was
  // wasted; a run of them hands records out from the map.
  w.wasteful_refills =
      w.served * kWasteFactor < w.count ? w.wasteful_refills + 1 : 0;
  if (w.wasteful_refills >= kSparseRefillsBeforeShrink && UseMap(t)) {
    return true;
  }
  if (w.served > kSparseServed) {
    w.run = std::min(w.capacity, w.run * 2);
    w.sparse_refills = 0;
  } else if (++w.sparse_refills >= kSparseRefillsBeforeShrink) {
    if (UseMap(t)) return true;
    w.run = std::max(MinRun(*t), w.run / kRunShrink);
  }
  return false;
}

// Whether the map holds all of record n (the record the end of the file
// cuts is read through the window, which fills its missing bytes).
bool MapHolds(const DBFTable& t, std::int32_t n) {
  const FileMap* f = t.map.file.get();
  return f != nullptr && f->base != nullptr &&
         t.header_length + static_cast<std::uint64_t>(n) * t.record_length <=
             f->size &&
         !DosMapDamaged(*f);
}

// Counts chunk c as resident, giving back the oldest resident chunk when
// that makes more than the budget.
void Touch(RecordMap& m, std::size_t c) {
  if (m.resident[c] != 0) return;
  if (m.ring_count == m.ring.size()) {
    const std::size_t oldest = m.ring[m.ring_first];
    DosReleaseMapped(*m.file, oldest * m.chunk_bytes, m.chunk_bytes);
    m.resident[oldest] = 0;
    m.ring_first = (m.ring_first + 1) % m.ring.size();
    --m.ring_count;
  }
  m.ring[(m.ring_first + m.ring_count) % m.ring.size()] = c;
  ++m.ring_count;
  m.resident[c] = 1;
}

// Record n from the map. REQUIRES: MapHolds(t, n).
const std::uint8_t* MappedRecord(DBFTable* t, std::int32_t n) {
  RecordMap& m = t->map;
  const std::size_t offset =
      t->header_length + static_cast<std::size_t>(n - 1) * t->record_length;
  Touch(m, offset / m.chunk_bytes);
  Touch(m, (offset + t->record_length - 1) / m.chunk_bytes);
  m.sequential = n == m.last + 1 || n == m.last - 1 ? m.sequential + 1 : 0;
  m.last = n;
  return m.file->base + offset;
}

// Refills the window centred on record n with the chosen run; *mapped
// (and no refill) when n is to come from the map.
ErrorCode Refill(DBFTable* t, std::int32_t n, bool* mapped) {
  *mapped = ChooseRun(t, n) && MapHolds(*t, n);
  if (*mapped) return kOk;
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
    w.wasteful_refills = 0;
    w.served = 0;
    table.map.active = false;
    *record = nullptr;
    return Done(kErrEndOfFile);
  }
  bool fresh = n != table.last_record_read;
  table.last_record_read = n;
  RecordMap& m = table.map;
  if (InWindow(w, n)) {
    if (fresh) {
      ++w.served;
      m.sequential = 0;  // the walk from the map is not one run
    }
    *record = RecordAt(table, n);
    return Done(kOk);
  }
  if (m.active) {
    if (MapHolds(table, n)) {
      *record = MappedRecord(&table, n);
      if (m.sequential >= kMapSequentialRun) {
        // Sequential access again: the window reads ahead from the next
        // record on.
        m.active = false;
        w.sparse_refills = 0;
        w.wasteful_refills = 0;
        w.served = 0;
      }
      return Done(kOk);
    }
    m.active = false;
    w.sparse_refills = 0;
    w.wasteful_refills = 0;
    w.served = 0;
  }
  bool mapped = false;
  ErrorCode rc = Refill(&table, n, &mapped);
  if (mapped) {
    *record = MappedRecord(&table, n);
    return Done(kOk);
  }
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

void FreeFileMap(FileMap* map) {
  if (map == nullptr) return;
  DosUnmapFile(map);
  delete map;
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
    w.wasteful_refills = 0;
    w.served = 0;
    table.map.active = false;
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
