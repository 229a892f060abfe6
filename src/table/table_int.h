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
inline void Fail(ErrorCode code) {
  (void)RaiseError(code);
}

// The image the current record's expressions are evaluated against: the
// record in the window, or the saved copy when there is none (the blank
// record after NoCurrentRecord).
const std::uint8_t* EvaluationRecord(const WorkArea& wa);

// The type of the key that code gives for record, checked against the
// header's key type header_type ('N' or 'C'): *type is kKeyCharacter,
// kKeyNumeric, kKeyLogical or kKeyDate; *date_text is true for a date in a
// character index (keyed as its YYYYMMDD text). A numeric header needs a
// number or a date, a character one a text, a logical or a date.
// Returns 0, 509 when the type disagrees with the header, or the code of
// the evaluation.
ErrorCode KeyTypeOf(const DBFTable* table, ExprCode* code, char header_type,
                    const std::uint8_t* record, std::uint16_t* type,
                    bool* date_text);
// The key code gives for record, in the form an index stores it (see
// IndexKeyOf), for a key of key_type as KeyTypeOf found it. *text is the
// evaluator's scratch text (its capacity is kept between calls).
// Returns the evaluator's code.
ErrorCode KeyOf(const DBFTable* table, ExprCode* code, std::uint16_t key_type,
                bool date_text, const std::uint8_t* record, std::string* text,
                std::string* key);
// KeyTypeOf for the area's current record (or its blank record).
ErrorCode KeyTypeFor(const WorkArea& wa, ExprCode* code, char header_type,
                     std::uint16_t* type, bool* date_text);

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

// Makes wa.filter_plan, the scan plan of wa.filter_code for the table as it
// is now (its code page included), or none when the filter has no plan.
void PlanFilter(WorkArea& wa);

// Chooses the code page of the area's newly opened table (see Code pages in
// table.h) and sets wa.code_page and wa.table->code_page. Reads the .cpg
// file and a sample of the table, never failing: what cannot be read is no
// evidence.
void ChooseAreaCodePage(WorkArea& wa);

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
