// Sessions on tables of the newer families: every Visual FoxPro type in the
// grid and the form (integers in 11 cells, currency, doubles, date-times,
// varchars, binary marks, the NULL mark), a dBASE 7 table, and numbers
// written the way other programs write them. The grid and the form show
// each value alike.
#include <gtest/gtest.h>

#include <string>

#include "e2e.h"
#include "tables.h"

namespace virno {
namespace {

using e2e::Has;
using e2e::Result;
using e2e::RunOk;
using e2e::ScreenRow;
using testdata::kNull;
using testdata::kNullableFlag;
using testdata::TableSpec;

// ID I, NAME V(10) nullable, PRICE Y, RATE B(8,2), STAMP T nullable, QTY
// N(6,2) nullable, OK L nullable, BLOB Q(6), PIC G, _NullFlags.
TableSpec EveryType() {
  TableSpec t;
  t.version = 0x32;
  t.fields = {{"ID", 'I', 4, 0, 0},
              {"NAME", 'V', 10, 0, kNullableFlag},
              {"PRICE", 'Y', 8, 4, 0},
              {"RATE", 'B', 8, 2, 0},
              {"STAMP", 'T', 8, 0, kNullableFlag},
              {"QTY", 'N', 6, 2, kNullableFlag},
              {"OK", 'L', 1, 0, kNullableFlag},
              {"BLOB", 'Q', 6, 0, 0},
              {"PIC", 'G', 4, 0, 0},
              {"_NullFlags", '0', 2, 0, 0x05}};
  t.records = {
      {{"1", "Ann", "12.5", "3.25", "20240315134530", "1.5", "T", "ab", "8"}},
      {{"-2147483648", kNull, "-0.75", "-1e10", kNull, kNull, kNull, "", "0"}},
      {{"2147483647", "full width", "922337203685477", "0", "", "-0.01", "F",
        "abcdef", "9"}},
  };
  return t;
}

TEST(Types, EveryVisualFoxProTypeInTheGridAndTheForm) {
  e2e::TableDir dir;
  dir.Table("TYPES.DBF", EveryType());
  const Result r = RunOk(
      dir.Run({"TYPES"}, "Snap Down Snap C-End Snap F6 Snap F8 Snap Esc Esc"));
  ASSERT_EQ(r.screens.size(), 6u);
  // Integers in 11 cells, varchars by their length, currency with four
  // decimals; the NULL mark wherever a value is NULL.
  EXPECT_TRUE(Has(ScreenRow(r, 0, 2), "║  ID--------- NAME------ PRICE----"));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 3), "║            1 Ann       "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 3), " 12.5000 "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 4), "║  -2147483648 .NULL.    "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 5), "║   2147483647 full width"));
  // The current row shows as the others do.
  EXPECT_EQ(ScreenRow(r, 1, 4), ScreenRow(r, 0, 4));
  // The form of record 2, then of record 3.
  EXPECT_TRUE(Has(ScreenRow(r, 3, 3), "║  ID:        -2147483648 "));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 4), "║  NAME:      .NULL.  "));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 7), "║  STAMP:     .NULL.  "));
  EXPECT_TRUE(Has(ScreenRow(r, 4, 7), "║  STAMP:                   "));
  EXPECT_TRUE(Has(ScreenRow(r, 4, 10), "║  BLOB:      binary, 6 bytes "));
  EXPECT_TRUE(e2e::MatchesGolden(r, "types_visual_foxpro"));
}

TEST(Types, Dbase7Table) {
  e2e::TableDir dir;
  TableSpec t;
  t.version = 0x04;
  t.fields = {{"ID", '+', 4, 0},
              {"A_LONG_FIELD_NAME", 'I', 4, 0},
              {"PRICE", 'O', 8, 0},
              {"STAMP", '@', 8, 0}};
  t.records = {{{"1", "-1", "43.65", "19000101"}},
               {{"2", "7", "-199.99", "20240315120000.500"}}};
  dir.Table("D7.DBF", t);
  const Result r = RunOk(dir.Run({"D7"}, "Snap F6 Snap Esc Esc"));
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 2), "ID--------- A_LONG_FIELD_NAME "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 4), "03/15/2024 12:00:00"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 4), "A_LONG_FIE"));
  EXPECT_TRUE(e2e::MatchesGolden(r, "types_dbase7"));
}

// Numbers as other programs write them: left-aligned with trailing blanks,
// a comma for the point, an overflow mark. Each shows the same in the
// current row, the other rows and the form.
TEST(Types, NumbersAsWritten) {
  e2e::TableDir dir;
  TableSpec t;
  // Written as text, then the field's type made N(8,2).
  t.fields = {{"AMOUNT", 'C', 8, 0}, {"TAG", 'C', 4, 0}};
  t.records = {
      {{"1.55", "left"}}, {{"   1,5", "comma"}}, {{"********", "over"}}};
  t.patches = {{32 + 11, 'N'}, {32 + 17, 2}};
  dir.Table("NUMS.DBF", t);
  const Result r = RunOk(dir.Run(
      {"NUMS"}, "Snap Down Snap Down Snap F6 Snap F7 Snap F7 Snap Esc Esc"));
  ASSERT_EQ(r.screens.size(), 7u);
  for (std::size_t s = 0; s < 3; ++s) {
    EXPECT_TRUE(Has(ScreenRow(r, s, 3), "║      1.55 left")) << s;
    EXPECT_TRUE(Has(ScreenRow(r, s, 4), "║      1.50 comm")) << s;
    EXPECT_TRUE(Has(ScreenRow(r, s, 5), "║  ******** over")) << s;
  }
  EXPECT_TRUE(Has(ScreenRow(r, 3, 3), "║  AMOUNT:    ********"));
  EXPECT_TRUE(Has(ScreenRow(r, 4, 3), "║  AMOUNT:        1.50"));
  EXPECT_TRUE(Has(ScreenRow(r, 5, 3), "║  AMOUNT:        1.55"));
  EXPECT_TRUE(e2e::MatchesGolden(r, "types_numbers_as_written"));
}

}  // namespace
}  // namespace virno
