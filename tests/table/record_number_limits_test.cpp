// Record numbers at the ends of their 32-bit range, where a header that lies
// about its record count takes them: a step from record count + 1 (where
// tb_Go leaves a count of 2147483646) or from the lowest number must end at
// once at EOF or BOF, without the arithmetic overflowing.
#include <gtest/gtest.h>

#include <climits>

#include "table/table.h"
#include "table/table_test_util.h"

namespace virno {
namespace {

using test::TableTest;

TEST_F(TableTest, SkipFromTheEndsOfTheRecordNumberRangeStops) {
  testdata::TableSpec spec = test::PeopleTable();
  spec.record_count = INT32_MAX - 1;  // the file holds ten
  std::string error;
  ASSERT_TRUE(testdata::WriteDbf(File("LIAR.DBF"), spec, &error)) << error;
  tb_Use(File("LIAR"), nullptr, "");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  WorkArea* wa = CurrentWorkArea();

  tb_Go(INT32_MAX);  // record count + 1
  EXPECT_TRUE(IsEof());
  tb_Skip(1);
  EXPECT_TRUE(IsEof());
  EXPECT_EQ(wa->record_number, INT32_MAX);
  EXPECT_EQ(wa->record, nullptr);

  tb_Go(INT32_MIN);
  EXPECT_TRUE(IsEof());
  tb_Skip(-1);
  EXPECT_TRUE(IsBof());
  EXPECT_EQ(wa->record_number, INT32_MIN);
  EXPECT_EQ(wa->record, nullptr);
}

}  // namespace
}  // namespace virno
