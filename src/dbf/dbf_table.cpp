// dbf_table.cpp - opening and closing a DBF table and reading its structure:
// DbfOpen, DbfClose, DbfReadFieldList, DbfFieldName, DbfLastUpdate.
//
// The header is cross-checked before any record is read: a record length of
// 0 or one too short for the fields, or a header length that would put
// record 1 inside the descriptors, makes the file unusable (508) rather than
// read as garbage.
#include <algorithm>
#include <new>

#include "dbf/dbf_int.h"
#include "util/util.h"

namespace virno {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr std::uint8_t kDescriptorEnd = 0x0D;
constexpr std::size_t kNameBytes = 11;
constexpr std::size_t kNameChars = 10;

ErrorCode Done(int code) {
  g_error.LastError = static_cast<ErrorCode>(code);
  return g_error.LastError;
}

DBFField FieldFromDescriptor(const std::uint8_t* d) {
  DBFField f;
  std::size_t n = 0;
  while (n < kNameBytes && d[n] != 0) ++n;
  f.name.assign(reinterpret_cast<const char*>(d), std::min(n, kNameChars));
  f.type = static_cast<char>(d[11]);
  f.width = d[16];
  f.decimals = f.type == 'N' ? d[17] : 0;
  f.flags = d[18];
  return f;
}

// Fields, offsets and the header cross-checks of a table whose header copy
// has been read and accepted.
ErrorCode ReadStructure(DBFTable* t) {
  DbfFieldListInfo info;
  ErrorCode rc = DbfReadFieldList(*t, &info, &t->fields);
  if (rc != kOk) return rc;
  t->field_count = static_cast<std::uint8_t>(t->fields.size());
  t->offsets.resize(t->fields.size());
  std::size_t offset = 1;
  for (std::size_t i = 0; i < t->fields.size(); ++i) {
    t->offsets[i] = static_cast<std::uint16_t>(offset);
    offset += t->fields[i].width;  // at most 1 + 255 * 255, fits 16 bits
  }
  std::size_t descriptors_end =
      kHeaderSize + kDescriptorSize * t->fields.size();
  if (t->record_length == 0 || t->record_length < offset ||
      t->header_length < descriptors_end || t->record_count < 0) {
    return kErrNotDbf;
  }
  ChooseFieldHash(t);
  return kOk;
}

}  // namespace

ErrorCode DbfOpen(std::string_view name, std::unique_ptr<DBFTable>* table) {
  table->reset();
  std::unique_ptr<DBFTable> t(new (std::nothrow) DBFTable);
  if (!t) return Done(kErrMemory);
  int dos = DosOpen(name, &t->file);
  if (dos != 0) return Done(dos);
  ErrorCode rc = static_cast<ErrorCode>(
      DosReadAt(t->file, 0, t->header.data(), t->header.size()));
  if (rc == kOk && (t->header[0] & 7) != 3) rc = kErrInvalidOperation;
  if (rc == kOk) {
    t->OpenMark = kOpenMark;
    t->record_count = GetLong(&t->header[4]);
    t->last_record_read = 0;
    t->header_length = GetWord(&t->header[8]);
    t->record_length = GetWord(&t->header[10]);
    rc = ReadStructure(t.get());
  }
  if (rc == kOk) rc = SetUpWindow(t.get());
  if (rc != kOk) {
    t->OpenMark = 0;
    (void)DosClose(&t->file);  // the failure that stopped the open is reported
    return Done(rc);
  }
  *table = std::move(t);
  return Done(kOk);
}

ErrorCode DbfClose(std::unique_ptr<DBFTable>* table) {
  if (!*table || (*table)->OpenMark != kOpenMark) return Done(kErrDbfNotOpen);
  int dos = DosClose(&(*table)->file);
  (*table)->OpenMark = 0;
  table->reset();
  return Done(dos);
}

ErrorCode DbfReadFieldList(DBFTable& table, DbfFieldListInfo* info,
                           std::vector<DBFField>* list) {
  list->clear();
  *info = DbfFieldListInfo{};
  if (table.OpenMark != kOpenMark) return Done(kErrDbfNotOpen);
  info->record_length = GetWord(&table.header[10]);
  info->day = table.header[3];
  info->month = table.header[2];
  info->year = table.header[1];
  // One read covers the longest list allowed plus the descriptor that would
  // make it too long. A file that ends inside the descriptors ends the list.
  std::vector<std::uint8_t> block((kMaxFields + 1) * kDescriptorSize);
  std::size_t got = 0;
  int dos =
      DosReadAtMost(table.file, kHeaderSize, block.data(), block.size(), &got);
  if (dos == kErrDiskRead) got = 0;
  if (dos != 0 && dos != kErrDiskRead) return Done(dos);
  for (std::size_t at = 0; at + kDescriptorSize <= got; at += kDescriptorSize) {
    if (block[at] == kDescriptorEnd) break;
    if (list->size() == kMaxFields) {
      list->clear();
      return Done(kErrFieldCount);
    }
    list->push_back(FieldFromDescriptor(&block[at]));
  }
  info->count = static_cast<int>(list->size());
  return Done(kOk);
}

ErrorCode DbfFieldName(const DBFTable& table, int n, std::string* name) {
  name->clear();
  if (table.OpenMark != kOpenMark) return kErrDbfNotOpen;
  if (n >= 1 && static_cast<std::size_t>(n) <= table.fields.size()) {
    *name = table.fields[static_cast<std::size_t>(n) - 1].name;
  }
  return kOk;
}

ErrorCode DbfLastUpdate(const DBFTable& table, std::string* text) {
  text->clear();
  if (table.OpenMark != kOpenMark) return kErrDbfNotOpen;
  // The year byte counts years since 1900 (124 is 2024); the text shows two
  // digits of it.
  *text =
      BuildDateText(table.header[2], table.header[3], table.header[1] % 100);
  return kOk;
}

}  // namespace virno
