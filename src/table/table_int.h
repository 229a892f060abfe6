// table_int.h - internals of the table engine shared by its source files:
// key evaluation for an index and the positioning of an index on a record.
#ifndef VIRNO_TABLE_TABLE_INT_H_
#define VIRNO_TABLE_TABLE_INT_H_

#include <cstdint>
#include <string>

#include "table/table.h"

namespace virno {

// Hands a failure to HandleError (through RaiseError); the caller goes on
// only when that returns.
inline void Fail(ErrorCode code) { (void)RaiseError(code); }

// The image the current record's expressions are evaluated against: the
// record in the window, or the saved copy when there is none (the blank
// record after NoCurrentRecord).
const std::uint8_t* EvaluationRecord(const WorkArea& wa);

// The key of index i (0-based) for record image record, in the form the
// index stores: the character key text, the 8-byte numeric key, or the
// YYYYMMDD text of a date keyed as text. Returns the evaluator's code.
ErrorCode IndexKeyOf(WorkArea& wa, int i, const std::uint8_t* record,
                     std::string* key);

// Puts the controlling index on the entry of record n, whose image is
// record: found by its key, or, when the index does not file the record
// under that key (an index of another table or a stale one), by its record
// number. The outcome is not an error: a record the index leaves out keeps
// the position NdxFindRecord gives. A DOS code or 509 of the index is
// returned.
ErrorCode PositionIndexOn(WorkArea& wa, std::int32_t n,
                          const std::uint8_t* record);

// Where the current area stands (its record, flags and FoundFlag), to go
// back there after a walk over the view (an export, a find).
struct AreaPlace {
  std::int32_t record = 0;  // 0 = no current record
  bool eof = false;
  bool bof = false;
  bool found = false;
};
AreaPlace SaveAreaPlace(const WorkArea& wa);
// Goes back: the record re-read (whatever the filter) and the controlling
// index on its entry, the flags as they were. Never ends the program.
void RestoreAreaPlace(WorkArea& wa, const AreaPlace& place);

}  // namespace virno

#endif  // VIRNO_TABLE_TABLE_INT_H_
