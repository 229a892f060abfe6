// Record positioning on the people table in natural and index order: ends
// and their flags, skips through a filter, tb_Go, and seeks.
#include <gtest/gtest.h>

#include "table/table.h"
#include "table/table_test_util.h"

namespace virno {
namespace {

using test::TableTest;

std::int32_t Rec() { return CurrentWorkArea()->record_number; }

// The records in name order, and those whose OK field is true / false.
const std::vector<std::int32_t> kNameOrder = {3, 8, 5, 2, 9, 10, 7, 1, 4, 6};
const std::vector<std::int32_t> kNatural = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

struct OrderCase {
  const char* name;
  bool indexed;
  std::vector<std::int32_t> order;     // every record
  std::vector<std::int32_t> accepted;  // with the filter OK
};

class PositioningTest : public TableTest,
                        public ::testing::WithParamInterface<OrderCase> {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    WriteIndex("NAME.NDX", test::NameIndex());
    tb_Use(File("PEOPLE"), nullptr, GetParam().indexed ? File("NAME") : "");
    ASSERT_EQ(g_error.ErrorStatus, kOk);
  }
};

TEST_P(PositioningTest, EndsSetTheirFlagAndStayOnTheRecord) {
  const std::vector<std::int32_t>& order = GetParam().order;
  EXPECT_EQ(WalkForward(), order);
  EXPECT_TRUE(IsEof());
  EXPECT_EQ(Rec(), order.back());
  EXPECT_EQ(CurrentWorkArea()->saved[1],
            test::kPeople[static_cast<std::size_t>(order.back() - 1)].name[0]);
  tb_Skip(1);
  EXPECT_TRUE(IsEof());
  EXPECT_EQ(Rec(), order.back());
  tb_Skip(0);  // does nothing, not even clear the flag
  EXPECT_TRUE(IsEof());
  tb_Skip(-1);
  EXPECT_FALSE(IsEof());
  EXPECT_EQ(Rec(), order[order.size() - 2]);

  tb_GoTop();
  EXPECT_FALSE(IsEof());
  EXPECT_FALSE(IsBof());
  EXPECT_EQ(Rec(), order.front());
  tb_Skip(-1);
  EXPECT_TRUE(IsBof());
  EXPECT_EQ(Rec(), order.front());
  tb_Skip(0.5);  // one step
  EXPECT_FALSE(IsBof());
  EXPECT_EQ(Rec(), order[1]);
  tb_Skip(-0.5);
  EXPECT_EQ(Rec(), order[0]);
  tb_Skip(4);
  EXPECT_EQ(Rec(), order[4]);
  tb_Skip(100);
  EXPECT_TRUE(IsEof());
  EXPECT_EQ(Rec(), order.back());

  tb_GoBottom();
  EXPECT_EQ(Rec(), order.back());
  EXPECT_FALSE(IsEof());
  tb_Skip(-100);
  EXPECT_TRUE(IsBof());
  EXPECT_EQ(Rec(), order.front());
}

TEST_P(PositioningTest, SkipsCountOnlyAcceptedRecords) {
  const std::vector<std::int32_t>& accepted = GetParam().accepted;
  SetFilter("OK");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  EXPECT_EQ(WalkForward(), accepted);
  tb_GoTop();
  tb_Skip(3);
  EXPECT_EQ(Rec(), accepted[3]);
  tb_Skip(-2);
  EXPECT_EQ(Rec(), accepted[1]);
  tb_GoBottom();
  EXPECT_EQ(Rec(), accepted.back());
  // tb_Go ignores the filter.
  tb_Go(2);
  EXPECT_EQ(Rec(), 2);
  EXPECT_FALSE(IsEof());
}

// After running to an end past rejected records, the next skip back starts
// from the record the user stands on, not from the index's last entry.
TEST_P(PositioningTest, SkipBackAfterAnEndStartsFromTheCurrentRecord) {
  SetFilter(".NOT. OK");  // rejects the last three in name order
  const std::vector<std::int32_t> want =
      GetParam().indexed ? std::vector<std::int32_t>{5, 2, 9, 7}
                         : std::vector<std::int32_t>{2, 5, 7, 9};
  EXPECT_EQ(WalkForward(), want);
  EXPECT_EQ(Rec(), want.back());
  tb_Skip(-1);
  EXPECT_FALSE(IsBof());
  EXPECT_EQ(Rec(), want[want.size() - 2]);
  tb_Skip(-10);
  EXPECT_TRUE(IsBof());
  EXPECT_EQ(Rec(), want.front());
  tb_Skip(1);
  EXPECT_EQ(Rec(), want[1]);
}

TEST_P(PositioningTest, FilterRejectingEverythingLeavesNoRecord) {
  SetFilter("NAME = 'NOBODY'");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  for (void (*move)() : {tb_GoTop, tb_GoBottom}) {
    move();
    EXPECT_TRUE(IsEof());
    EXPECT_TRUE(IsBof());
    EXPECT_EQ(Rec(), 0);
    EXPECT_EQ(CurrentWorkArea()->record, nullptr);
    // The values buffer holds the blank record.
    EXPECT_EQ(CurrentWorkArea()->saved[1], ' ');
  }
}

TEST_P(PositioningTest, GoByNumber) {
  const std::vector<std::int32_t>& order = GetParam().order;
  tb_Go(1);
  EXPECT_TRUE(IsBof());
  EXPECT_FALSE(IsEof());
  EXPECT_TRUE(g_table.FoundFlag);
  tb_Go(0);
  EXPECT_TRUE(IsEof());
  EXPECT_EQ(Rec(), 0);
  EXPECT_EQ(CurrentWorkArea()->record, nullptr);
  tb_Go(11);
  EXPECT_TRUE(IsEof());
  EXPECT_EQ(Rec(), 11);
  EXPECT_EQ(CurrentWorkArea()->record, nullptr);
  // The next skip goes on in the current order from the record gone to.
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    tb_Go(order[i]);
    tb_Skip(1);
    EXPECT_EQ(Rec(), order[i + 1]) << "after record " << order[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, PositioningTest,
    ::testing::Values(OrderCase{"natural", false, kNatural, {1, 3, 4, 6, 8, 10}},
                      OrderCase{"name", true, kNameOrder, {3, 8, 10, 1, 4, 6}}),
    [](const ::testing::TestParamInfo<OrderCase>& p) { return p.param.name; });

class SeekTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    WriteIndex("NAME.NDX", test::NameIndex());
    WriteIndex("AMOUNT.NDX", test::AmountIndex());
    WriteIndex("BORN.NDX", test::BornIndex());
    tb_Use(File("PEOPLE"), nullptr,
           File("NAME") + "," + File("AMOUNT") + "," + File("BORN"));
    ASSERT_EQ(g_error.ErrorStatus, kOk);
    ASSERT_EQ(CurrentWorkArea()->index_count, 3);
  }
};

struct SeekCase {
  int order;
  const char* value;
  std::int32_t record;
  bool found;
  bool eof;
};

TEST_F(SeekTest, SoftSeeksByKeyType) {
  const SeekCase cases[] = {
      {1, "SM", 1, true, false},       // prefix of SMITH
      {1, "SMITH", 1, true, false},
      {1, "SMZ", 6, false, false},     // next greater key: ZORN
      {1, "ADAMS", 3, true, false},    // first of equal keys
      {1, "A", 3, true, false},
      {1, "0", 3, false, false},       // before every key
      {1, "ZZ", 6, false, true},       // beyond: the last entry, EOF
      {2, "9.99", 7, true, false},
      {2, "9.990", 7, true, false},
      {2, "8", 7, false, false},
      {2, "-5", 10, false, false},
      {2, "0", 10, true, false},
      {2, "1000", 9, false, true},
      {3, "09/09/97", 1, true, false},  // records 1 and 7
      {3, "9/9/97", 1, true, false},
      {3, "12/31/49", 9, true, false},  // a year below 50 is 20YY
      {3, "01/01/76", 2, false, false},
      {3, "  /  /  ", 10, true, false},  // the empty date
      {3, "12/31/50", 8, false, false},  // 19YY from 50 on
      // Four-digit years and ISO dates reach any century.
      {3, "09/09/1997", 1, true, false},
      {3, "1997-09-09", 1, true, false},
      {3, "12/31/2049", 9, true, false},
      {3, "01/01/1900", 6, false, false},  // before every date: 1 June 1950
      {3, "2049-12-31", 9, true, false},
      {3, "13/13/1997", 10, true, false},  // no date: the empty date
  };
  for (const SeekCase& c : cases) {
    SCOPED_TRACE(std::string("order ") + std::to_string(c.order) + " seek " +
                 c.value);
    SetOrder(c.order);
    tb_Go(5);
    tb_Seek(c.value);
    EXPECT_EQ(Rec(), c.record);
    EXPECT_EQ(g_table.FoundFlag, c.found);
    EXPECT_EQ(IsEof(), c.eof);
    EXPECT_FALSE(IsBof());
  }
}

TEST_F(SeekTest, NumericSeekOfANumber) {
  SetOrder(2);
  tb_Seek(9.99);
  EXPECT_EQ(Rec(), 7);
  EXPECT_TRUE(g_table.FoundFlag);
  tb_Seek(Real{11});
  EXPECT_EQ(Rec(), 5);
  EXPECT_FALSE(g_table.FoundFlag);
  // The seek leaves the index on the record found: the next skip follows.
  tb_Skip(1);
  EXPECT_EQ(Rec(), 9);
}

TEST_F(SeekTest, SeekThroughAFilter) {
  SetFilter(".NOT. OK");
  tb_Go(2);
  tb_Seek("SM");  // SMITH, SMYTHE and ZORN are rejected: back to record 2
  EXPECT_EQ(Rec(), 2);
  EXPECT_TRUE(IsEof());
  EXPECT_FALSE(g_table.FoundFlag);
  tb_Skip(1);  // from JONES in name order
  EXPECT_EQ(Rec(), 9);
  tb_Seek("AD");  // both ADAMS rejected: BROWN, a greater key
  EXPECT_EQ(Rec(), 5);
  EXPECT_FALSE(g_table.FoundFlag);
}

TEST_F(SeekTest, SeekWithoutAnIndexChangesOnlyTheFlags) {
  SetOrder(0);
  tb_Go(11);
  ASSERT_TRUE(IsEof());
  tb_Seek("SMITH");
  EXPECT_EQ(Rec(), 11);
  EXPECT_FALSE(IsEof());
  EXPECT_FALSE(g_table.FoundFlag);
}

TEST_F(TableTest, EmptyIndexLeavesNoCurrentRecord) {
  testdata::NdxSpec empty;
  empty.expression = "NAME";
  empty.key_length = 10;
  WriteIndex("EMPTY.NDX", empty);
  tb_Use(File("PEOPLE"), nullptr, File("EMPTY"));
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  EXPECT_EQ(Rec(), 0);
  EXPECT_TRUE(IsEof());
  EXPECT_TRUE(IsBof());
  tb_Go(4);
  tb_Seek("SMITH");
  EXPECT_EQ(Rec(), 0);
  EXPECT_TRUE(IsEof());
  EXPECT_TRUE(IsBof());
  EXPECT_FALSE(g_table.FoundFlag);
  tb_Go(4);
  tb_Skip(1);
  EXPECT_TRUE(IsEof());
  EXPECT_EQ(Rec(), 4);
}

TEST_F(TableTest, EmptyTable) {
  testdata::TableSpec spec = test::PeopleTable();
  spec.records.clear();
  std::string error;
  ASSERT_TRUE(testdata::WriteDbf(File("NONE.DBF"), spec, &error));
  testdata::NdxSpec empty;
  empty.expression = "NAME";
  empty.key_length = 10;
  WriteIndex("NONE.NDX", empty);
  for (const char* list : {"", "NONE"}) {
    SCOPED_TRACE(list);
    tb_Use(File("NONE"), nullptr, *list ? File(list) : "");
    ASSERT_EQ(g_error.ErrorStatus, kOk);
    EXPECT_EQ(Rec(), 0);
    EXPECT_TRUE(IsEof());
    EXPECT_TRUE(IsBof());
    tb_Skip(1);
    EXPECT_TRUE(IsEof());
    EXPECT_EQ(Rec(), 0);
    tb_GoBottom();
    EXPECT_TRUE(IsBof());
    EXPECT_EQ(RecordCountAsNumber(), 0);
  }
}

// Entries naming records beyond the table (an index not rebuilt after the
// table shrank) are passed over and never end a walk.
TEST_F(TableTest, EntriesBeyondTheRecordCountArePassedOver) {
  testdata::NdxSpec spec = test::NameIndex();
  spec.entries.push_back({"AAA", 99});
  spec.entries.push_back({"MMM", 50});
  spec.entries.push_back({"ZZZ", 11});
  WriteIndex("STALE.NDX", spec);
  tb_Use(File("PEOPLE"), nullptr, File("STALE"));
  EXPECT_EQ(WalkForward(), kNameOrder);
  tb_GoBottom();
  EXPECT_EQ(Rec(), 6);
  tb_Seek("MM");
  EXPECT_EQ(Rec(), 1);  // MMM's record is missing: SMITH
  EXPECT_FALSE(g_table.FoundFlag);
}

TEST_F(TableTest, MovementsOnAnEmptyAreaFail) {
  tb_GoTop();
  EXPECT_EQ(g_error.ErrorStatus, kErrDbfNotOpen);
  g_error.ErrorStatus = kOk;
  tb_Seek("X");
  EXPECT_EQ(g_error.ErrorStatus, kErrDbfNotOpen);
  EXPECT_FALSE(IsEof());
  EXPECT_EQ(RecordCountAsNumber(), 0);
  SetFilter("OK");
  EXPECT_EQ(g_error.ErrorStatus, kErrExpression);
}

TEST_F(TableTest, BadFiltersAreRefusedAndTheFilterInForceStays) {
  struct Case {
    const char* filter;
    ErrorCode rc;
    const char* message;
    std::size_t position;
  };
  const Case cases[] = {
      {"NAME", kErrExpression, "the filter gives a text, not a logical value",
       4},
      {"AMOUNT + 1", kErrExpression,
       "the filter gives a number, not a logical value", 10},
      {"(OK", kErrExpression, "missing closing parenthesis", 0},
      {"NOSUCHFIELD", kErrNotFound, "unknown field NOSUCHFIELD", 0},
      {"OK .AND. AMOUNT", kErrExpression,
       ".AND. needs a logical value on its right", 9},
      {"SP1(NAME)", kErrExpression, "the filter does not give a logical value",
       9},
  };
  tb_Use(File("PEOPLE"), nullptr, "");
  for (const char* before : {"", "AMOUNT > 9"}) {
    SetFilter(before);
    const std::vector<std::int32_t> walk = WalkForward();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(before) + " then " + c.filter);
      g_error.ErrorStatus = kOk;
      ExprCheck check;
      SetFilter(c.filter, &check);
      EXPECT_EQ(g_error.ErrorStatus, c.rc);
      EXPECT_EQ(check.code, c.rc);
      EXPECT_EQ(check.message, c.message);
      EXPECT_EQ(g_table.expression_fault, c.message);
      EXPECT_EQ(check.position, c.position);
      EXPECT_EQ(CurrentWorkArea()->filter_text, before);
      EXPECT_EQ(static_cast<bool>(CurrentWorkArea()->filter_code),
                *before != '\0');
      EXPECT_EQ(WalkForward(), walk);
    }
  }
  EXPECT_EQ(WalkForward(), (std::vector<std::int32_t>{1, 5, 7, 9}));
  ExprCheck check;
  SetFilter("'BOS' $ NAME .OR. OK", &check);
  EXPECT_EQ(check.code, kOk);
  EXPECT_EQ(g_table.expression_fault, "");
  SetFilter("");
  EXPECT_EQ(WalkForward(), kNatural);
}

}  // namespace
}  // namespace virno
