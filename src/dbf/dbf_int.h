// dbf_int.h - internals of the DBF layer shared by its source files and its
// tests: the field-name hash and the record window's sizing and refill
// policy.
//
// Field-name hash (DBFTable::field_hash), 513 slots:
//   slot     meaning
//   0..254   a field number (1-based; 0 = empty), or a value >= 256: the
//            number of the first slot of a collision run
//   256..512 collision runs, filled from 512 downwards; a run is read
//            downwards until a slot holding 0
#ifndef VIRNO_DBF_DBF_INT_H_
#define VIRNO_DBF_DBF_INT_H_

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dbf/dbf.h"

namespace virno {

constexpr int kHashMethods = 8;
constexpr std::uint16_t kHashRunTop = 512;   // first slot of the run area
constexpr std::uint16_t kHashRunBase = 256;  // slot values from here on are
                                             // run pointers

// Hash of a name (at most its first 10 characters are used) by method 1..8,
// before the absolute value is taken: -254..254.
int FieldNameHash(int method, std::string_view name);

// Builds the slots of the field hash of fields by one method; returns the
// number of collisions.
int BuildFieldHash(const std::vector<DBFField>& fields, int method,
                   std::array<std::uint16_t, 513>* slots);

// Builds with every method and keeps the one with the fewest collisions (the
// lowest-numbered among equals) in table->field_hash and table->hash_method.
void ChooseFieldHash(DBFTable* table);

// Record window.
//
// A refill normally reads the full window centred on the requested record.
// When kSparseRefillsBeforeShrink refills in a row have each served at most
// kSparseServed distinct records (a walk in index order jumping across the
// file), the run read is cut by kRunShrink per refill down to about
// kMinRunBytes; a refill next to the window (sequential access) reads the full
// window again, and a small run that served more records doubles the next.
// A run of kSparseRefillsBeforeShrink refills that each served under
// 1 / kWasteFactor of the records they read hands records out from the map
// of the table instead (RecordMap in dbf.h), where there is one.
constexpr std::int32_t kWasteFactor = 8;
constexpr std::int32_t kSparseServed = 2;
constexpr std::int32_t kSparseRefillsBeforeShrink = 3;
constexpr std::int32_t kRunShrink = 8;
constexpr std::int32_t kMinRunBytes = 512;

// Records the full window holds for a record length: trunc(max(60000, L) / L),
// at least 1. REQUIRES: record_length > 0.
std::int32_t WindowCapacity(std::uint16_t record_length);

// Sets the window up (capacity, size, buffer) and fills it from record 1.
// A file that holds fewer records than its header says is not an error here;
// the records it lacks fail when read. 514 when the buffer cannot be had, or
// a DOS code.
ErrorCode SetUpWindow(DBFTable* table);

}  // namespace virno

#endif  // VIRNO_DBF_DBF_INT_H_
