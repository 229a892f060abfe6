// Tables of each family as the test-data builder writes them: the layout
// of their headers and descriptors, every field type read back, NULLs and
// short V and Q values through _NullFlags, long C fields, names of 11 and
// more characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf/dbf.h"
#include "dbf/dbf_test_util.h"
#include "util/util.h"

namespace virno {
namespace {

using testdata::FieldSpec;
using testdata::kNull;
using testdata::kNullableFlag;
using testdata::TableSpec;

class FamiliesTest : public TempDirTest {
 protected:
  // Opens spec as written by the builder; null (and a failure) when it
  // does not open.
  std::unique_ptr<DBFTable> Open(const TableSpec& spec) {
    std::unique_ptr<DBFTable> t;
    EXPECT_EQ(DbfOpen(WriteTable("family.dbf", spec), &t), kOk) << ErrorWords();
    return t;
  }

  // Field i of record n as its type reads it.
  static FieldValue Read(DBFTable& t, std::int32_t n, std::size_t i) {
    const std::uint8_t* record = nullptr;
    EXPECT_EQ(DbfReadRecord(t, n, &record), kOk);
    FieldValue v;
    if (record != nullptr) {
      ReadField(t.fields[i], record + t.offsets[i],
                NullFlagsOf(t.fields, record), &v);
    }
    return v;
  }

  static std::string Shown(DBFTable& t, std::int32_t n, std::size_t i) {
    return FormatField(t.fields[i], Read(t, n, i));
  }
};

TEST_F(FamiliesTest, VisualFoxProTypesNullsAndVarchar) {
  TableSpec spec;
  spec.version = 0x32;
  spec.fields = {
      {"ID", 'I', 4, 0, 0},
      {"NAME", 'V', 10, 0, kNullableFlag},
      {"PRICE", 'Y', 8, 4, kNullableFlag},
      {"RATE", 'B', 8, 2, 0},
      {"STAMP", 'T', 8, 0, kNullableFlag},
      {"CODE", 'Q', 6, 0, 0},
      {"NOTE", 'M', 4, 0, 0},
      {"OK", 'L', 1, 0, kNullableFlag},
      {"_NullFlags", '0', 1, 0, 0x05},
  };
  spec.records = {
      {{"1", "Zo\xEB", "12.5", "3.25", "20240315134530", "ab", "8", "T"}},
      {{"-7", kNull, kNull, "-1e10", kNull, "", "0", kNull}},
      {{"2147483647", "full width", "-0.75", "0", "", "abcdef", "9", "F"}},
  };
  std::unique_ptr<DBFTable> t = Open(spec);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->family, DbfFamily::kVisualFoxPro);
  EXPECT_EQ(t->header_length, 32 + 9 * 32 + 1 + 263);
  EXPECT_EQ(t->null_flags_field, 8);
  EXPECT_EQ(t->fields[1].length_bit, 0);
  EXPECT_EQ(t->fields[1].null_bit, 1);
  EXPECT_EQ(t->fields[2].null_bit, 2);
  EXPECT_EQ(t->fields[4].null_bit, 3);
  EXPECT_EQ(t->fields[5].length_bit, 4);
  EXPECT_EQ(t->fields[7].null_bit, 5);
  EXPECT_FALSE(FieldShown(t->fields[8]));
  std::vector<DbfFinding> findings;
  DbfCheckStructure(*t, &findings);
  EXPECT_TRUE(findings.empty()) << findings[0].words;

  EXPECT_EQ(Read(*t, 1, 0).number, 1);
  EXPECT_EQ(std::string(Read(*t, 1, 1).bytes), "Zo\xEB");
  EXPECT_EQ(Read(*t, 1, 2).number, 12.5);
  EXPECT_EQ(Read(*t, 1, 3).number, 3.25);
  EXPECT_EQ(Shown(*t, 1, 4), "03/15/2024 13:45:30");
  EXPECT_EQ(std::string(Read(*t, 1, 5).bytes), "ab");
  EXPECT_EQ(Read(*t, 1, 6).block, 8u);
  EXPECT_TRUE(Read(*t, 1, 7).logical);

  EXPECT_EQ(Read(*t, 2, 0).number, -7);
  for (std::size_t i : {1u, 2u, 4u, 7u}) {
    EXPECT_TRUE(Read(*t, 2, i).null) << i;
    EXPECT_EQ(TrimRight(Shown(*t, 2, i)), ".NULL.") << i;
  }
  EXPECT_EQ(Read(*t, 2, 3).number, -1e10);
  EXPECT_EQ(std::string(Read(*t, 2, 5).bytes), "");
  EXPECT_TRUE(Read(*t, 2, 6).empty);

  EXPECT_EQ(Shown(*t, 3, 0), " 2147483647");
  EXPECT_EQ(std::string(Read(*t, 3, 1).bytes), "full width");
  EXPECT_EQ(TrimRight(Shown(*t, 3, 2)), std::string(14, ' ') + "-0.7500");
  EXPECT_TRUE(Read(*t, 3, 4).empty);
  EXPECT_EQ(std::string(Read(*t, 3, 5).bytes), "abcdef");
  EXPECT_FALSE(Read(*t, 3, 7).logical);
  EXPECT_EQ(DbfClose(&t), kOk);
}

TEST_F(FamiliesTest, Dbase7LayoutAndTypes) {
  TableSpec spec;
  spec.version = 0x04;
  spec.language_name = "DBWINUS0";
  spec.fields = {{"ID", '+', 4, 0},
                 {"A_LONG_DBASE7_FIELD_NAME", 'I', 4, 0},
                 {"PRICE", 'O', 8, 0},
                 {"STAMP", '@', 8, 0},
                 {"AMOUNT", 'N', 10, 2}};
  spec.records = {{{"1", "-1", "43.65", "19000101", "12.5"}},
                  {{"2", "2147483647", "-199.99", "19991231235959.500", ""}}};
  std::unique_ptr<DBFTable> t = Open(spec);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->family, DbfFamily::kDbase7);
  EXPECT_EQ(t->header_length, 68 + 5 * 48 + 1);
  EXPECT_EQ(t->language_driver, "DBWINUS0");
  EXPECT_EQ(t->fields[1].name, "A_LONG_DBASE7_FIELD_NAME");
  FieldRef ref;
  EXPECT_EQ(DbfFindField(*t, "A_LONG_DBASE7_FIELD_NAME", &ref), kOk);
  EXPECT_EQ(ref.number, 2);
  EXPECT_EQ(Read(*t, 1, 0).number, 1);
  EXPECT_EQ(Read(*t, 1, 1).number, -1);
  EXPECT_EQ(Read(*t, 1, 2).number, 43.65);
  EXPECT_EQ(Read(*t, 1, 3).number, DayFromParts(1900, 1, 1));
  EXPECT_EQ(Read(*t, 1, 4).number, 12.5);
  EXPECT_EQ(Read(*t, 2, 1).number, 2147483647);
  EXPECT_EQ(Read(*t, 2, 2).number, -199.99);
  EXPECT_EQ(Read(*t, 2, 3).millis, 86399500);
  EXPECT_EQ(Shown(*t, 2, 3), "12/31/1999 23:59:59");
  EXPECT_TRUE(Read(*t, 2, 4).empty);
  EXPECT_EQ(DbfClose(&t), kOk);
}

// A C field wider than 255 keeps its high byte in the decimals byte; it is
// taken so when the record length adds up that way.
TEST_F(FamiliesTest, LongCharacterFields) {
  for (int version : {0x03, 0x30}) {
    TableSpec spec;
    spec.version = static_cast<std::uint8_t>(version);
    spec.fields = {{"LONG", 'C', 300, 0}, {"N", 'N', 3, 0}};
    spec.records = {{{std::string(299, 'x') + "y", "7"}}};
    std::unique_ptr<DBFTable> t = Open(spec);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->fields[0].width, 300);
    EXPECT_EQ(t->fields[0].decimals, 0);
    EXPECT_EQ(t->offsets[1], 301);
    EXPECT_EQ(Read(*t, 1, 0).bytes.back(), 'y');
    EXPECT_EQ(Read(*t, 1, 1).number, 7);
    EXPECT_EQ(DbfClose(&t), kOk);
  }
  // A C field with a decimals byte the record length does not count.
  TableSpec spec;
  spec.fields = {{"C", 'C', 5, 1}};
  spec.records = {{{"abcde"}}};
  std::unique_ptr<DBFTable> t = Open(spec);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->fields[0].width, 5);
  EXPECT_EQ(DbfClose(&t), kOk);
}

// Damage to the bits: a V length past its field shows the whole field; a
// _NullFlags column shorter than its fields' bits leaves the rest clear.
TEST_F(FamiliesTest, DamagedVarcharAndShortNullFlags) {
  TableSpec spec;
  spec.version = 0x32;
  spec.fields = {
      {"NAME", 'V', 6, 0, 0},          {"A", 'I', 4, 0, kNullableFlag},
      {"B", 'C', 2, 0, kNullableFlag}, {"C", 'C', 2, 0, kNullableFlag},
      {"D", 'C', 2, 0, kNullableFlag}, {"E", 'C', 2, 0, kNullableFlag},
      {"F", 'C', 2, 0, kNullableFlag}, {"G", 'C', 2, 0, kNullableFlag},
      {"H", 'C', 2, 0, kNullableFlag}, {"_NullFlags", '0', 1, 0, 0x05}};
  spec.records = {{{"ab", kNull, "b", "c", "d", "e", "f", "g", kNull}}};
  const std::size_t name_at = 32 + 10 * 32 + 1 + 263 + 1;
  spec.patches = {{static_cast<std::int64_t>(name_at + 5), 'P'}};
  std::unique_ptr<DBFTable> t = Open(spec);
  ASSERT_NE(t, nullptr);
  const FieldValue name = Read(*t, 1, 0);
  EXPECT_TRUE(name.malformed);
  EXPECT_EQ(std::string(name.bytes), "ab   P");
  EXPECT_TRUE(Read(*t, 1, 1).null);
  EXPECT_FALSE(Read(*t, 1, 8).null);  // its bit lies beyond the column
  std::vector<DbfFinding> findings;
  DbfCheckStructure(*t, &findings);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].kind, DbfFindingKind::kNullFlags);
  EXPECT_EQ(findings[0].words, "_NullFlags has 8 bits, its fields need 9");
  EXPECT_EQ(DbfClose(&t), kOk);
}

// The other families with the dBASE III layout, and a type's width it cannot
// read, which shows as stored and is a finding.
TEST_F(FamiliesTest, OddWidthsShowAsStored) {
  TableSpec spec;
  spec.version = 0x30;
  spec.fields = {{"I3", 'I', 3, 0}, {"T4", 'T', 4, 0}};
  spec.records = {{{"abc", "wxyz"}}};
  std::unique_ptr<DBFTable> t = Open(spec);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->fields[0].kind, StoredAs::kUnknown);
  EXPECT_EQ(Shown(*t, 1, 0), "abc");
  EXPECT_EQ(Shown(*t, 1, 1), "wxyz");
  std::vector<DbfFinding> findings;
  DbfCheckStructure(*t, &findings);
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0].words,
            "field I3 (I) has width 3, which its type cannot read");
  EXPECT_EQ(DbfClose(&t), kOk);
}

}  // namespace
}  // namespace virno
