// work_area.cpp - the work areas and the opening and closing of tables and
// indexes: TableInit, TableReset, CurrentWorkArea, the file-name rules,
// tb_Use, tb_UnUse, OpenNDX, OpenIndexList, CloseIndexes, SetOrder, and the
// key evaluation shared with positioning.cpp.
//
// A failure is handed to HandleError; when that returns (fatal errors
// switched off) the area is left consistent: a table that did not open
// leaves the slot empty, an index that did not open is not counted.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "table/table_int.h"
#include "util/util.h"

namespace virno {

TableState g_table;

namespace {

std::unique_ptr<WorkArea>& CurrentSlot() {
  return g_table.WorkAreas[static_cast<std::size_t>(g_table.CurrentArea - 1)];
}

bool AreaNames(std::string* alias, std::string* index_names) {
  const WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr && !g_table.opening_alias.empty()) {
    *alias = g_table.opening_alias;
    index_names->clear();
    return true;
  }
  if (wa == nullptr) return false;
  *alias = wa->alias;
  *index_names = wa->index_names;
  return true;
}

// The 8-byte key's value.
Real KeyValue(const std::uint8_t* key) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | key[i];
  return std::bit_cast<double>(bits);
}

// YYYYMMDD of a day number; 8 blanks for the empty date.
std::string StorageOfDay(Real day) {
  const DayParts p = SplitDay(day);
  if (p.year <= 0 || p.year > 9999) return std::string(8, ' ');
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", p.year, p.month, p.day);
  return text;
}

// Releases key code i and closes index i (0-based); the first failure of
// the close is returned.
ErrorCode DropIndex(WorkArea& wa, std::size_t i) {
  ex_FreeStack(&wa.key_codes[i], kExprSize);
  wa.key_types[i] = 0;
  wa.date_text_keys[i] = false;
  if (!wa.indexes[i]) return kOk;
  return NdxClose(&wa.indexes[i]);
}

// The type the key of index i takes, from its evaluation, checked against
// the header (KeyTypeFor).
ErrorCode TypeKey(WorkArea& wa, std::size_t i, char header_type) {
  std::uint16_t type = 0;
  bool date_text = false;
  const ErrorCode rc =
      KeyTypeFor(wa, wa.key_codes[i].get(), header_type, &type, &date_text);
  if (rc != kOk) return rc;
  wa.key_types[i] = type;
  wa.date_text_keys[i] = date_text;
  return kOk;
}

// Opens the memo file of a table that should have one. Whatever is found,
// the table stays open: a missing, unreadable or damaged memo file is kept
// as the area's memo state, and the memos show marks instead of text.
void OpenMemoFile(WorkArea& wa) {
  wa.memo_state = MemoFileState::kNone;
  if (!TableHasMemo(wa.table->header, wa.fields)) return;
  const ErrorCode rc =
      MemoOpenCompanion(wa.file_name, wa.table->header[0], &wa.memo);
  if (rc == kOk) {
    wa.memo_state = wa.memo->damage != nullptr ? MemoFileState::kDamaged
                                               : MemoFileState::kOpen;
    wa.table->memo = wa.memo.get();  // memo values in expressions
  } else if (rc == kErrFileNotFound || rc == kErrPathNotFound) {
    wa.memo_state = MemoFileState::kMissing;
  } else {
    wa.memo_state = MemoFileState::kUnreadable;
    wa.memo_error = rc;
  }
  g_error.LastError = kOk;
}

// The file name of an index as opened, without its folder
// ("data/people" gives PEOPLE.NDX when that is how it was named).
std::string IndexFileName(std::string_view name) {
  return UpperCase(NamePart(FileNameWithDefault(name, ".NDX")));
}

}  // namespace

void TableInit() {
  TableReset();
  g_error.area_names = AreaNames;
}

void TableReset() {
  for (auto& slot : g_table.WorkAreas) slot.reset();
  g_table.CurrentArea = 1;
  g_table.FoundFlag = false;
  g_table.expression_fault.clear();
  g_table.progress = nullptr;
  g_table.progress_interval = kProgressInterval;
  g_table.cancelled = false;
  g_table.chosen_code_page.reset();
}

WorkArea* CurrentWorkArea() {
  if (g_table.CurrentArea < 1 || g_table.CurrentArea > kWorkAreas) {
    return nullptr;
  }
  return CurrentSlot().get();
}

std::string FileNameWithDefault(std::string_view name,
                                std::string_view default_ext) {
  const std::string_view base = NamePart(name);
  std::string file(name);
  if (base.find('.') == std::string_view::npos) file += default_ext;
  return file;
}

std::string BaseName(std::string_view name) {
  std::string_view base = NamePart(name);
  base = base.substr(0, base.find('.'));
  return UpperCase(base);
}

ErrorCode KeyTypeFor(const WorkArea& wa, ExprCode* code, char header_type,
                     std::uint16_t* type, bool* date_text) {
  const std::uint8_t* record = EvaluationRecord(wa);
  std::vector<std::uint8_t> blank;
  if (record == nullptr) {
    blank.assign(wa.table->record_length, ' ');
    BlankRecord(wa.fields, blank.data());
    record = blank.data();
  }
  return KeyTypeOf(wa.table.get(), code, header_type, record, type, date_text);
}

const std::uint8_t* EvaluationRecord(const WorkArea& wa) {
  if (wa.record != nullptr) return wa.record;
  return wa.saved.empty() ? nullptr : wa.saved.data();
}

ErrorCode KeyTypeOf(const DBFTable* table, ExprCode* code, char header_type,
                    const std::uint8_t* record, std::uint16_t* type,
                    bool* date_text) {
  std::array<std::uint8_t, kMaxText> key{};
  std::string text;
  std::uint16_t length = 0;
  *date_text = false;
  ErrorCode rc = ex_evaluate(table, record, key.data(), &text, &length, type,
                             code, kExprSize);
  if (rc != kOk) return rc;
  if (*type == kResultNumeric && ExprDateMark(*code)) *type = kKeyDate;
  if (header_type == 'N') {
    if (*type != kKeyNumeric && *type != kKeyDate) return kErrNotNdx;
  } else {
    if (*type == kKeyNumeric) return kErrNotNdx;
    *date_text = *type == kKeyDate;
  }
  return kOk;
}

ErrorCode KeyOf(const DBFTable* table, ExprCode* code, std::uint16_t key_type,
                bool date_text, const std::uint8_t* record, std::string* text,
                std::string* key) {
  std::array<std::uint8_t, kMaxText> bytes{};
  std::uint16_t length = 0;
  std::uint16_t type = 0;
  ErrorCode rc = ex_evaluate(table, record, bytes.data(), text, &length, &type,
                             code, kExprSize);
  if (rc != kOk) return rc;
  const char* chars = reinterpret_cast<const char*>(bytes.data());
  if (date_text) {
    *key = StorageOfDay(KeyValue(bytes.data()));
  } else if (key_type == kKeyNumeric || key_type == kKeyDate) {
    key->assign(chars, 8);
  } else {
    key->assign(chars, std::min<std::size_t>(length, kMaxText));
  }
  return kOk;
}

ErrorCode IndexKeyOf(WorkArea& wa, int i, const std::uint8_t* record,
                     std::string* key) {
  const auto slot = static_cast<std::size_t>(i);
  std::string text;
  return KeyOf(wa.table.get(), wa.key_codes[slot].get(), wa.key_types[slot],
               wa.date_text_keys[slot], record, &text, key);
}

ErrorCode PositionIndexOn(WorkArea& wa, std::int32_t n,
                          const std::uint8_t* record) {
  if (wa.order == 0 || record == nullptr) return kOk;
  const std::size_t i = wa.order - 1u;
  NDXIndex& ndx = *wa.indexes[i];
  std::string key;
  const bool keyed = IndexKeyOf(wa, static_cast<int>(i), record, &key) == kOk;
  ErrorCode rc = keyed ? NdxFindRecord(ndx, key, n) : kErrKeyNotFound;
  if (rc != kErrKeyNotFound) return rc;
  // The index does not file the record under the key it gives now: an index
  // of another table, or one not rebuilt after the record changed. Its own
  // entry, if it has one, is found by its record number, so that the next
  // skip goes on from there. Without one the position stays where the
  // search for the key left it.
  std::string entry_key;
  std::int32_t entry = 0;
  for (rc = NdxTop(ndx, &entry_key, &entry); rc == kOk && entry != n;) {
    rc = NdxNext(ndx, &entry_key, &entry);
  }
  if (rc == kOk) return kOk;
  if (rc != kErrIndexEnd) return rc;
  if (keyed) (void)NdxFindRecord(ndx, key, n);
  return kOk;
}

void tb_Use(std::string_view name, ValuesBuffer* values,
            std::string_view index_list) {
  const std::string_view trimmed = TrimRightBlanks(name);
  if (trimmed.empty()) {
    tb_UnUse();
    return;
  }
  SetErrorWhere("tb_Use");
  if (CurrentWorkArea() != nullptr) {
    tb_UnUse();
    SetErrorWhere("tb_Use");
  }
  if (g_table.CurrentArea < 1 || g_table.CurrentArea > kWorkAreas) {
    Fail(kErrDbfNotOpen);
    return;
  }
  std::unique_ptr<WorkArea> area(new (std::nothrow) WorkArea);
  if (!area) {
    Fail(kErrMemory);
    return;
  }
  WorkArea& wa = *area;
  wa.file_name = FileNameWithDefault(trimmed, ".DBF");
  wa.alias = BaseName(trimmed).substr(0, 10);
  g_table.opening_alias = wa.alias;
  ErrorCode rc = DbfOpen(wa.file_name, &wa.table);
  if (rc != kOk) {
    Fail(rc);
    g_table.opening_alias.clear();
    return;
  }
  DbfFieldListInfo info;
  rc = DbfReadFieldList(*wa.table, &info, &wa.fields);
  if (rc == kOk) {
    try {
      wa.saved.assign(wa.table->record_length, ' ');
      wa.values = values != nullptr ? values : &wa.own_values;
      wa.values->assign(ValuesBufferSize(wa.fields), 0);
      wa.values_size = values != nullptr ? 0 : wa.own_values.size();
    } catch (const std::bad_alloc&) {
      rc = kErrMemory;
    }
  }
  if (rc != kOk) {
    const std::string words(ErrorWords());
    (void)DbfClose(&wa.table);
    (void)SetErrorDetail(rc, wa.file_name, words);
    Fail(rc);
    g_table.opening_alias.clear();
    return;
  }
  g_table.opening_alias.clear();
  wa.field_count = static_cast<std::uint16_t>(wa.fields.size());
  OpenMemoFile(wa);
  ChooseAreaCodePage(wa);
  CurrentSlot() = std::move(area);
  tb_GoTop();
  OpenIndexList(index_list);
}

void tb_UnUse() {
  SetErrorWhere("tb_UnUse");
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr) return;
  wa->eof = false;
  wa->bof = false;
  if (!wa->filter_text.empty() || wa->filter_code) {
    ex_FreeStack(&wa->filter_code, kExprSize);
    wa->filter_plan.reset();
    wa->filter_text.clear();
  }
  CloseIndexes();
  SetErrorWhere("tb_UnUse");
  ErrorCode memo_rc = kOk;
  if (wa->table) wa->table->memo = nullptr;
  if (wa->memo) memo_rc = MemoClose(&wa->memo);
  const ErrorCode table_rc = DbfClose(&wa->table);
  CurrentSlot().reset();
  if (memo_rc != kOk) Fail(memo_rc);
  if (table_rc != kOk) Fail(table_rc);
}

void OpenNDX(std::string_view name) {
  SetErrorWhere("OpenNDX");
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr) {
    Fail(kErrDbfNotOpen);
    return;
  }
  wa->eof = false;
  wa->bof = false;
  if (wa->index_count >= kMaxIndexes) {
    Fail(kErrMaxIndexes);
    return;
  }
  const std::size_t i = wa->index_count;
  const std::string file = FileNameWithDefault(name, ".NDX");
  ErrorCode rc = ex_GetStack(&wa->key_codes[i], kExprSize);
  if (rc == kOk) rc = NdxOpen(file, &wa->indexes[i]);
  NdxHeaderInfo info;
  if (rc == kOk) rc = NdxInfo(*wa->indexes[i], &info);
  std::string words;
  g_table.expression_fault.clear();
  if (rc == kOk) {
    ExprCheck check;
    rc = ex_Compile(info.expression, wa->table.get(), wa->key_codes[i].get(),
                    kExprSize, &check);
    if (rc != kOk) {
      g_table.expression_fault =
          check.message + " in the key of " + IndexFileName(name);
      words = "its key expression " + info.expression + ": " + check.message;
    }
  }
  if (rc == kOk) {
    rc = TypeKey(*wa, i, info.type);
    if (rc == kErrExpression || rc == kErrNotFound) {
      g_table.expression_fault =
          "the key of " + IndexFileName(name) + " cannot be evaluated";
    }
    if (rc == kErrNotFound) {
      words = "its key expression " + info.expression +
              " names a field the table does not have";
    } else if (rc == kErrNotNdx) {
      words = "its key expression " + info.expression + " gives " +
              (info.type == 'N' ? "no number" : "a number") +
              ", the index holds " +
              (info.type == 'N' ? "numeric" : "character") + " keys";
    } else if (rc != kOk) {
      words = "its key expression " + info.expression + " cannot be evaluated";
    }
  }
  if (rc != kOk) {
    // The index's own words when it said what is wrong with it.
    if (words.empty()) words = std::string(ErrorWords());
    (void)DropIndex(*wa, i);
    (void)SetErrorDetail(rc, file, words);
    Fail(rc);
    return;
  }
  wa->index_count = static_cast<std::uint16_t>(i + 1);
  wa->order = wa->index_count;
  if (wa->index_count == 1) tb_GoTop();
}

void OpenIndexList(std::string_view list) {
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr) return;
  wa->index_names.clear();
  list = TrimRight(list);
  if (list.empty()) {
    wa->order = 0;
    return;
  }
  for (int opened = 0; opened < kMaxIndexes && !list.empty();) {
    const std::size_t comma = list.find(',');
    // Blanks around a name are no part of it ("NAME , CITY"); a name of
    // blanks only (",," or a comma at the end) names nothing.
    const std::string_view name = TrimBlanks(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view()
                                           : list.substr(comma + 1);
    if (name.empty()) continue;
    ++opened;
    if (!AddIndex(name)) {
      break;  // failed, fatal errors off
    }
  }
  wa->order = wa->index_count > 0 ? 1 : 0;
}

bool AddIndex(std::string_view name) {
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr) {
    SetErrorWhere("OpenNDX");
    Fail(kErrDbfNotOpen);
    return false;
  }
  // The name is among the area's names while it opens, so that the fatal
  // box names it.
  const std::size_t names_before = wa->index_names.size();
  if (!wa->index_names.empty()) wa->index_names += ',';
  wa->index_names = CutText(wa->index_names + BaseName(name));
  const std::uint16_t count_before = wa->index_count;
  OpenNDX(name);
  if (wa->index_count == count_before) {
    wa->index_names.resize(names_before);
    return false;
  }
  return true;
}

void CloseIndexes() {
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr) return;
  wa->index_names.clear();
  ErrorCode first = kOk;
  for (std::size_t i = wa->index_count; i-- > 0;) {
    const ErrorCode rc = DropIndex(*wa, i);
    if (first == kOk) first = rc;
  }
  wa->index_count = 0;
  wa->order = 0;
  if (first != kOk) Fail(first);
}

void SetOrder(int n) {
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || n < 0 || n > wa->index_count) {
    Fail(kErrNdxNotOpen);
    return;
  }
  wa->order = static_cast<std::uint16_t>(n);
  if (n == 0 || wa->record_number == 0) return;
  const ErrorCode rc =
      PositionIndexOn(*wa, wa->record_number, wa->saved.data());
  if (rc != kOk) Fail(rc);
}

}  // namespace virno
