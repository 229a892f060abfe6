// Tests of the find: a text in the shown fields of the view's records, in
// the index's order, forward and backward, from a field of the current
// record on; case folded in the table's code page; numbers and text as
// stored, dates and binary numbers as shown, text memos by their text,
// NULLs never; the filter's records only; the view left where it was when
// nothing is found or the search is stopped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "table/table.h"

namespace virno {
namespace {

constexpr const char* kPeople = "tests/data/generated/people.dbf";
constexpr const char* kPeopleName = "tests/data/generated/people_name.ndx";
constexpr const char* kVfpNulls = "tests/data/variants/generated/vfp_nulls.dbf";

class FindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorReset();
    g_error.HaltOnError = false;
    g_error.ShowErrors = false;
    TableInit();
  }
  void TearDown() override {
    tb_UnUse();
    TableReset();
    ErrorReset();
  }
  // Every shown field of the table, in order.
  static std::vector<int> AllFields() {
    std::vector<int> fields;
    const WorkArea* wa = CurrentWorkArea();
    for (std::size_t i = 0; i < wa->fields.size(); ++i) {
      if (FieldShown(wa->fields[i])) fields.push_back(static_cast<int>(i + 1));
    }
    return fields;
  }
  // Finds typed (UTF-8) with the table's text read in page, from the
  // current record and field from.
  static FindResult Find(std::string_view typed, CodePage page, bool forward,
                         int from) {
    SetTableCodePage(page);
    FindRequest request;
    char32_t unmapped = 0;
    EXPECT_TRUE(EngineText(typed, &request.text, &unmapped));
    request.fields = AllFields();
    request.forward = forward;
    request.from = from;
    FindResult result;
    EXPECT_EQ(FindInView(request, &result), kOk);
    return result;
  }
  static std::int32_t Record() { return CurrentWorkArea()->record_number; }
};

// people_name.ndx orders the records 8 11 5 2 4 1 12 9 10 3 7 6. The
// fields: NAME FIRST BIRTH AMOUNT QTY RATE ACTIVE NOTES (0..7).
TEST_F(FindTest, FindsInIndexOrderForwardAndBackward) {
  tb_Use(kPeople, nullptr, kPeopleName);
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  const CodePage cp437{kCp437};
  struct Case {
    std::int32_t start;  // current record
    const char* text;
    bool forward;
    int from;
    std::int32_t record;  // where it is found; 0 = not found
    int index;
  };
  const Case cases[] = {
      {8, "smith", true, 0, 1, 0},    // SMITH, case folded
      {1, "smith", true, 1, 12, 0},   // the next: Smith
      {12, "smith", true, 1, 0, -1},  // none after it
      {8, "JÜRGEN", true, 0, 2, 1},   // ü folded in code page 437
      {8, "jürgen", true, 0, 2, 1},
      {8, "03/04/1961", true, 0, 1, 2},     // a date as shown
      {8, "45.1", true, 0, 2, 3},         // a number as stored: -45.10
      {8, "quote \"", true, 0, 10, 7},    // in a memo's text
      {8, "deleted one", true, 0, 5, 0},  // deleted records are in the view
      {6, "alpha", false, 7, 10, 0},      // backward: alpha before ALPHA
      {10, "alpha", false, -1, 11, 0},    // the previous one
      {11, "alpha", false, -1, 0, -1},
      {1, "short memo", true, 7, 1, 7},    // from the current field on
      {1, "short memo", false, 6, 0, -1},  // before it: not found
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " from record " +
                 std::to_string(c.start));
    tb_Go(c.start);
    const FindResult r = Find(c.text, cp437, c.forward, c.from);
    EXPECT_EQ(r.found, c.record != 0);
    EXPECT_EQ(Record(), c.record != 0 ? c.record : c.start);
    EXPECT_EQ(r.index, c.index);
  }
}

TEST_F(FindTest, OnlyTheFiltersRecordsAndTheViewStaysWhenNothingIsFound) {
  tb_Use(kPeople, nullptr, kPeopleName);
  SetFilter("ACTIVE");  // records 1 4 6 8 10 12
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  tb_Go(8);
  EXPECT_FALSE(Find("müller", CodePage{kCp437}, true, 0).found);
  EXPECT_EQ(Record(), 8);
  tb_Skip(1);  // the index goes on from where the view stood
  EXPECT_EQ(Record(), 4);
  EXPECT_TRUE(Find("pat", CodePage{kCp437}, true, 0).found);
  EXPECT_EQ(Record(), 4);
  EXPECT_TRUE(Find("SMITH", CodePage{kCp437}, true, 1).found);
  EXPECT_EQ(Record(), 1);
  tb_Skip(1);
  EXPECT_EQ(Record(), 12);
}

// In record order the records after the current one are read where they
// lie; the filter still holds, and the one found becomes current.
TEST_F(FindTest, InRecordOrderWithAndWithoutAFilter) {
  tb_Use(kPeople, nullptr, "");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  const CodePage cp437{kCp437};
  struct Case {
    const char* filter;
    std::int32_t start;
    const char* text;
    bool forward;
    int from;
    std::int32_t record;  // 0 = not found
    int index;
  };
  const Case cases[] = {
      {"", 1, "smith", true, 0, 1, 0},
      {"", 1, "smith", true, 1, 12, 0},
      {"", 12, "smith", false, -1, 1, 0},
      {"", 12, "box drawing", false, 7, 6, 7},
      {"ACTIVE", 1, "alpha", true, 1, 10, 0},  // 11 (ALPHA, "?") is out
      {"ACTIVE", 12, "müller", false, -1, 0, -1},
      {"ACTIVE", 4, "nothing", true, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " from record " +
                 std::to_string(c.start) + " filter " + c.filter);
    SetFilter(c.filter);
    tb_Go(c.start);
    const FindResult r = Find(c.text, cp437, c.forward, c.from);
    EXPECT_EQ(r.found, c.record != 0);
    EXPECT_EQ(r.index, c.index);
    EXPECT_EQ(Record(), c.record != 0 ? c.record : c.start);
    const WorkArea* wa = CurrentWorkArea();
    EXPECT_FALSE(wa->eof);
    // The current record's values are its own.
    EXPECT_EQ(wa->saved[0], wa->record[0]);
    EXPECT_EQ(std::memcmp(wa->saved.data(), wa->record, wa->saved.size()), 0);
  }
  SetFilter("");
  tb_Go(1);
  ASSERT_TRUE(Find("lower", cp437, true, 0).found);
  tb_Skip(1);
  EXPECT_EQ(Record(), 11);
}

// vfp_nulls.dbf (cp1252): NAME AMT DBL BORN STAMP FLT CNT OK NOTE PIC NUM
// TAG; record 2 is NULL in every field but TAG.
TEST_F(FindTest, BinaryTypesAsShownMemosByTextNullsNever) {
  tb_Use(kVfpNulls, nullptr, "");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  const CodePage cp1252{kCp1252};
  struct Case {
    const char* text;
    std::int32_t record;
    int index;
  };
  const Case cases[] = {
      {"ångström", 1, 0},  // Å and ö folded in code page 1252
      {"13:45:30", 1, 4},  // a date-time as shown
      {"12.5000", 1, 1},   // currency as shown
      {"CAFÉ €5", 1, 8},   // the memo's text
      {"-7", 1, 6},        // an integer as shown
      {".NULL.", 0, -1},   // NULL is no text
      {"GIF", 0, -1},      // nor is a binary memo
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    tb_GoTop();
    const FindResult r = Find(c.text, cp1252, true, 0);
    EXPECT_EQ(r.found, c.record != 0);
    EXPECT_EQ(r.index, c.index);
    EXPECT_EQ(Record(), c.record != 0 ? c.record : 1);
  }
}

bool StopAtOnce(void* context, std::int64_t done, std::int64_t) {
  *static_cast<std::int64_t*>(context) = done;
  return true;
}

TEST_F(FindTest, AStoppedSearchLeavesTheViewWhereItWas) {
  tb_Use(kPeople, nullptr, kPeopleName);
  tb_Go(2);
  FindRequest request;
  request.text = "NOWHERE";
  request.fields = AllFields();
  std::int64_t done = 0;
  request.progress = StopAtOnce;
  request.progress_context = &done;
  request.progress_interval = 3;
  FindResult result;
  EXPECT_EQ(FindInView(request, &result), kOk);
  EXPECT_TRUE(result.cancelled);
  EXPECT_FALSE(result.found);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(Record(), 2);
  tb_Skip(1);
  EXPECT_EQ(Record(), 4);
  request.fields = {1, 99};
  EXPECT_EQ(FindInView(request, &result), kErrNotFound);
}

}  // namespace
}  // namespace virno
