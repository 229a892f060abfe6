// stand_in_layers.cpp - a minimal stand-in for the parts of the dbf layer
// the expression tests need, used only by the test binary until that layer
// is built. Deleted once it is.
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "dbf/dbf.h"
#include "error/error.h"
#include "platform/platform.h"
#include "util/util.h"

namespace virno {

// Loads a whole dBASE-style table file into memory and answers field and record queries from that
// copy. DbfOpen reads the 32-byte header and the 32-byte field descriptors, gives each field a
// byte offset within a record, and copies every record into one buffer. DbfFindField resolves a
// name to that offset and width. DbfFieldText and DbfReadRecord then return views into the buffer,
// so they are valid only while the table lives. DbfFieldName and DbfLastUpdate refuse a table
// whose OpenMark DbfOpen did not set.
ErrorCode DbfFindField(const DBFTable& table, std::string_view name,
                       FieldRef* field) {
  *field = FieldRef{};
  // The lookup name is cut to 10 characters and both sides are upper-cased, so 'name' matches a
  // field stored as 'NAME'.
  std::string upper(name.substr(0, 10));
  UpperCaseInPlace(upper.data(), upper.size());
  for (std::size_t k = 0; k < table.fields.size(); ++k) {
    std::string f = table.fields[k].name;
    UpperCaseInPlace(f.data(), f.size());
    if (f == upper) {
      // Field numbers are 1-based: the k-th entry of fields is field k + 1.
      field->number = static_cast<int>(k + 1);
      field->type = table.fields[k].type;
      field->width = table.fields[k].width;
      field->offset = table.offsets[k];
      field->decimals = table.fields[k].decimals;
      return kOk;
    }
  }
  return kErrNotFound;
}

ErrorCode DbfFieldText(const DBFTable& table, std::string_view name,
                       const std::uint8_t* record, char* type,
                       std::string_view* text) {
  FieldRef f;
  ErrorCode rc = DbfFindField(table, name, &f);
  // On a failed lookup, type is left untouched and text is emptied.
  if (rc != kOk) {
    *text = {};
    return rc;
  }
  *type = f.type;
  *text = {reinterpret_cast<const char*>(record) + f.offset, f.width};
  return kOk;
}

ErrorCode DbfFieldName(const DBFTable& table, int n, std::string* name) {
  name->clear();
  if (table.OpenMark != kOpenMark) {
    return kErrDbfNotOpen;
  }
  // An out-of-range n still returns kOk, with an empty name.
  if (n >= 1 && n <= static_cast<int>(table.fields.size())) {
    *name = table.fields[static_cast<std::size_t>(n - 1)].name;
  }
  return kOk;
}

ErrorCode DbfLastUpdate(const DBFTable& table, std::string* text) {
  if (table.OpenMark != kOpenMark) {
    return kErrDbfNotOpen;
  }
  char buf[16];
  // Header bytes 1 to 3 hold year, month and day, printed as MM/DD/YY; bytes 123, 5, 7 give
  // "05/07/23".
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", table.header[2] % 100,
                table.header[3] % 100, table.header[1] % 100);
  *text = buf;
  return kOk;
}

ErrorCode DbfOpen(std::string_view name, std::unique_ptr<DBFTable>* table) {
  table->reset();
  std::ifstream in(std::string(name), std::ios::binary);
  if (!in) {
    return kErrFileNotFound;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (bytes.size() < 32) {
    return kErrNotDbf;
  }
  auto t = std::make_unique<DBFTable>();
  std::memcpy(t->header.data(), bytes.data(), 32);
  // Counts and lengths are stored little-endian.
  t->record_count = static_cast<std::int32_t>(bytes[4] | bytes[5] << 8 |
                                              bytes[6] << 16 | bytes[7] << 24);
  t->header_length = static_cast<std::uint16_t>(bytes[8] | bytes[9] << 8);
  t->record_length = static_cast<std::uint16_t>(bytes[10] | bytes[11] << 8);
  // Offsets start at 1, leaving byte 0 of each record. Widths 10 and 8 give offsets 1 and 11.
  std::uint16_t offset = 1;
  // Descriptors end at a 0x0D byte, or where fewer than 32 bytes remain.
  for (std::size_t p = 32; p + 32 <= bytes.size() && bytes[p] != 0x0D;
       p += 32) {
    DBFField f;
    f.name.assign(reinterpret_cast<const char*>(&bytes[p]),
                  strnlen(reinterpret_cast<const char*>(&bytes[p]), 11));
    f.type = static_cast<char>(bytes[p + 11]);
    f.width = bytes[p + 16];
    f.decimals = bytes[p + 17];
    t->fields.push_back(f);
    t->offsets.push_back(offset);
    offset = static_cast<std::uint16_t>(offset + f.width);
  }
  t->field_count = static_cast<std::uint8_t>(t->fields.size());
  std::size_t data = t->header_length;
  std::size_t need =
      static_cast<std::size_t>(t->record_count) * t->record_length;
  // A file too short to hold every record it declares is refused, so later record reads stay
  // inside the buffer.
  if (data + need > bytes.size()) {
    return kErrNotDbf;
  }
  t->window.buffer = std::make_unique<std::uint8_t[]>(need + 1);
  std::memcpy(t->window.buffer.get(), bytes.data() + data, need);
  t->window.count = t->record_count;
  t->window.capacity = t->record_count;
  t->file.name = std::string(name);
  t->OpenMark = kOpenMark;
  *table = std::move(t);
  return kOk;
}

ErrorCode DbfClose(std::unique_ptr<DBFTable>* table) {
  table->reset();
  return kOk;
}

ErrorCode DbfReadRecord(DBFTable& table, std::int32_t n,
                        const std::uint8_t** record) {
  // Out-of-range numbers yield a null record, which callers can use to stop.
  if (n < 1 || n > table.record_count) {
    *record = nullptr;
    return kErrEndOfFile;
  }
  table.last_record_read = n;
  *record = table.window.buffer.get() +
            static_cast<std::size_t>(n - 1) * table.record_length;
  return kOk;
}

}  // namespace virno
