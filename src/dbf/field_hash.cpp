// field_hash.cpp - the field-name hash of a DBFTable and the lookups through
// it: DbfFindField and DbfFieldText.
//
// Eight hash methods are tried when a table is opened; the one that gives the
// fewest collisions over the table's own names is kept. Each method reads the
// name as at most 10 characters c1..cn, or padded with NULs to 10 bytes
// b1..b10, and takes the remainder of a signed division by 255:
//   1  16-bit sum of the words (b1,b2) (b3,b4) (b5,b6) (b7,b8) (b9,b10)
//   2  16-bit sum of (11 - i) * (ci - 47)
//   3  32-bit sum of the longs (b1..b4) (b5..b8) and the word (b9,b10)
//   4  32-bit sum of the longs (b1..b4) (b7..b10) and the word (b5,b6)
//   5  16-bit sum of (ci - 47) * P[i]
//   6  16-bit sum of (ci - 47) * P[11 - i]
//   7  16-bit sum of ci + P[i]
//   8  16-bit sum of ci * P[i]
// with P = 47 43 37 23 19 17 13 11 7 5, words and longs little-endian and
// signed, every sum wrapping around.
#include <cstdlib>

#include "dbf/dbf_int.h"
#include "util/util.h"

namespace virno {

namespace {

constexpr std::size_t kNameChars = 10;
constexpr std::array<int, 10> kPrimes = {47, 43, 37, 23, 19, 17, 13, 11, 7, 5};

std::int32_t Long(const std::array<std::uint8_t, kNameChars>& b,
                  std::size_t at) {
  std::uint32_t v = static_cast<std::uint32_t>(b[at]) |
                    static_cast<std::uint32_t>(b[at + 1]) << 8 |
                    static_cast<std::uint32_t>(b[at + 2]) << 16 |
                    static_cast<std::uint32_t>(b[at + 3]) << 24;
  return static_cast<std::int32_t>(v);
}

std::int16_t Word(const std::array<std::uint8_t, kNameChars>& b,
                  std::size_t at) {
  return static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
}

// The 16-bit wrap-around sum of term(i, ci) over the characters, i from 1.
template <typename Term>
int CharSum(std::string_view name, Term term) {
  int sum = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    int c = static_cast<std::uint8_t>(name[i]);
    sum += term(static_cast<int>(i) + 1, c);
  }
  return static_cast<std::int16_t>(sum);
}

// Whether field number's stored name, upper-cased, is key (already
// upper-cased). Names are compared without regard to ASCII case because other
// programs store mixed-case names ("Point_ID"), which a user types in any case.
// Whether field number's stored name, cut to 10 characters, is key.
bool NameAt(const DBFTable& table, std::uint16_t number, std::string_view key) {
  if (number < 1 || number > table.fields.size()) return false;
  const std::string_view stored =
      std::string_view(table.fields[number - 1].name).substr(0, kNameChars);
  if (stored.size() != key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    char c = stored[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != key[i]) return false;
  }
  return true;
}

}  // namespace

int FieldNameHash(int method, std::string_view name) {
  name = name.substr(0, kNameChars);
  std::array<std::uint8_t, kNameChars> b{};
  for (std::size_t i = 0; i < name.size(); ++i) {
    b[i] = static_cast<std::uint8_t>(name[i]);
  }
  auto prime = [](int i) { return kPrimes[static_cast<std::size_t>(i - 1)]; };
  switch (method) {
    case 1: {
      int sum = 0;
      for (std::size_t at = 0; at < kNameChars; at += 2) sum += Word(b, at);
      return static_cast<std::int16_t>(sum) % 255;
    }
    case 2:
      return CharSum(name, [](int i, int c) { return (11 - i) * (c - 47); }) %
             255;
    case 3: {
      std::uint32_t sum = static_cast<std::uint32_t>(Long(b, 0)) +
                          static_cast<std::uint32_t>(Long(b, 4)) +
                          static_cast<std::uint32_t>(Word(b, 8));
      return static_cast<std::int32_t>(sum) % 255;
    }
    case 4: {
      std::uint32_t sum = static_cast<std::uint32_t>(Long(b, 0)) +
                          static_cast<std::uint32_t>(Long(b, 6)) +
                          static_cast<std::uint32_t>(Word(b, 4));
      return static_cast<std::int32_t>(sum) % 255;
    }
    case 5:
      return CharSum(name, [&](int i, int c) { return (c - 47) * prime(i); }) %
             255;
    case 6:
      return CharSum(name,
                     [&](int i, int c) { return (c - 47) * prime(11 - i); }) %
             255;
    case 7:
      return CharSum(name, [&](int i, int c) { return c + prime(i); }) % 255;
    case 8:
      return CharSum(name, [&](int i, int c) { return c * prime(i); }) % 255;
    default:
      return 0;
  }
}

int BuildFieldHash(const std::vector<DBFField>& fields, int method,
                   std::array<std::uint16_t, 513>* slots) {
  slots->fill(0);
  std::uint16_t next_run = kHashRunTop;
  int collisions = 0;
  // At most 255 fields use at most 255 run slots (512 down to 258), so a run
  // never reaches the direct slots and slot 257 always ends the last run.
  for (std::size_t j = 1; j <= fields.size() && j <= kMaxFields; ++j) {
    auto h = static_cast<std::size_t>(
        std::abs(FieldNameHash(method, UpperCase(fields[j - 1].name))));
    auto number = static_cast<std::uint16_t>(j);
    std::uint16_t& slot = (*slots)[h];
    if (slot == 0) {
      slot = number;
      continue;
    }
    ++collisions;
    if (slot < kHashRunBase) {
      (*slots)[next_run] = slot;
      slot = next_run;
      --next_run;
    }
    (*slots)[next_run] = number;
    --next_run;
  }
  return collisions;
}

void ChooseFieldHash(DBFTable* table) {
  std::array<std::uint16_t, 513> slots{};
  int best_method = 1;
  int best_collisions = 256;
  for (int method = 1; method <= kHashMethods; ++method) {
    int collisions = BuildFieldHash(table->fields, method, &slots);
    if (collisions < best_collisions) {
      best_collisions = collisions;
      best_method = method;
    }
  }
  BuildFieldHash(table->fields, best_method, &table->field_hash);
  table->hash_method = static_cast<std::uint8_t>(best_method);
}

ErrorCode DbfFindField(const DBFTable& table, std::string_view name,
                       FieldRef* field) {
  *field = FieldRef{};
  if (table.OpenMark != kOpenMark) return kErrDbfNotOpen;
  std::string key = UpperCase(name.substr(0, kNameChars));
  auto h =
      static_cast<std::size_t>(std::abs(FieldNameHash(table.hash_method, key)));
  std::uint16_t slot = table.field_hash[h];
  std::uint16_t number = 0;
  if (slot < kHashRunBase) {
    if (NameAt(table, slot, key)) number = slot;
  } else {
    for (std::size_t s = slot; s >= kHashRunBase && table.field_hash[s] != 0;
         --s) {
      if (NameAt(table, table.field_hash[s], key)) {
        number = table.field_hash[s];
        break;
      }
    }
  }
  if (number == 0) return kErrNotFound;
  const DBFField& f = table.fields[number - 1];
  field->number = number;
  field->type = f.type;
  field->width = f.width;
  field->offset = table.offsets[number - 1];
  field->decimals = f.decimals;
  return kOk;
}

ErrorCode DbfFieldText(const DBFTable& table, std::string_view name,
                       const std::uint8_t* record, char* type,
                       std::string_view* text) {
  *type = 0;
  *text = {};
  FieldRef field;
  ErrorCode rc = DbfFindField(table, name, &field);
  if (rc != kOk) return rc;
  *type = field.type;
  if (record == nullptr) return kOk;  // no current record: empty text
  *text = std::string_view(reinterpret_cast<const char*>(record) + field.offset,
                           field.width);
  return kOk;
}

}  // namespace virno
