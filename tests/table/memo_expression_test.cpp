// Memo fields in filters: a memo's value is its memo, "$" with the memo on
// its right searches the whole of it, LEN gives its whole length, and a
// filter that names no memo field reads nothing of the memo file.
#include <gtest/gtest.h>

#include "table/table.h"
#include "table/table_test_util.h"
#include "testdata/memo_writer.h"

namespace virno {
namespace {

using test::TableTest;

class MemoExpressionTest : public TableTest {
 protected:
  // NAME C, NOTES M, PIC G over a dBASE III memo file:
  //   1  a two-line memo that mentions a delivery; PIC the same memo
  //   2  a memo of 20,000 "y" and then "delivery"
  //   3  an empty memo
  //   4  a blank reference
  //   5  a reference past the end of the memo file
  void SetUp() override {
    TableTest::SetUp();
    testdata::MemoFileSpec dbt;
    dbt.memos = {testdata::Memo(kFirst), testdata::Memo(Long()),
                 testdata::Memo("")};
    std::vector<std::uint32_t> b;
    std::string error;
    ASSERT_TRUE(testdata::WriteMemoFile(File("NOTES.DBT"), dbt, &b, &error))
        << error;
    testdata::TableSpec spec;
    spec.version = 0x83;
    spec.fields = {
        {"NAME", 'C', 6, 0}, {"NOTES", 'M', 10, 0}, {"PIC", 'G', 10, 0}};
    const auto ref = [](std::uint32_t n) {
      return testdata::MemoReference(n, 10);
    };
    spec.records = {{{"ONE", ref(b[0]), ref(b[0])}},
                    {{"TWO", ref(b[1]), ""}},
                    {{"THREE", ref(b[2]), ""}},
                    {{"FOUR", "", ""}},
                    {{"FIVE", ref(9999), ""}}};
    ASSERT_TRUE(testdata::WriteDbf(File("NOTES.DBF"), spec, &error)) << error;
  }
  static std::string Long() { return std::string(20000, 'y') + "delivery"; }

  // The records the filter accepts.
  static std::vector<std::int32_t> Accepted(std::string_view filter) {
    SetFilter(filter);
    EXPECT_EQ(g_error.ErrorStatus, kOk) << filter;
    return WalkForward();
  }

  static constexpr const char* kFirst = "First line\r\nand a delivery note";
};

using Records = std::vector<std::int32_t>;

TEST_F(MemoExpressionTest, FiltersSeeTheMemoText) {
  tb_Use(File("NOTES"), nullptr, "");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  ASSERT_EQ(CurrentWorkArea()->memo_state, MemoFileState::kOpen);
  const struct {
    const char* filter;
    Records records;
  } cases[] = {
      // "$" searches the whole memo: past its first 255 characters, past
      // its first blocks.
      {"'delivery' $ NOTES", {1, 2}},
      {".NOT. 'delivery' $ NOTES", {3, 4, 5}},
      {"'Delivery' $ NOTES", {}},
      {"'delivery' $ NOTES .AND. NAME = 'TWO'", {2}},
      // LEN is the whole length; empty, blank and damaged memos are 0.
      {"LEN(NOTES) > 0", {1, 2}},
      {"LEN(NOTES) = 20008", {2}},
      {"LEN(NOTES) = 0", {3, 4, 5}},
      // Everywhere else a memo is its first 255 characters.
      {"NOTES = 'First line'", {1}},
      {"UPPER(NOTES) = 'FIRST'", {1}},
      {"'delivery' $ SUBSTR(NOTES, 1, 255)", {1}},
      {"LEN(NOTES + '') = 255", {2}},
      {"'delivery' $ (NOTES)", {1, 2}},
      // A binary memo is its bytes.
      {"'delivery' $ PIC", {1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Accepted(c.filter), c.records) << c.filter;
  }
}

TEST_F(MemoExpressionTest, AFilterWithoutMemoFieldsReadsNoMemo) {
  tb_Use(File("NOTES"), nullptr, "");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  const MemoFile& memo = *CurrentWorkArea()->memo;
  const std::uint64_t before = memo.lookups;
  EXPECT_EQ(Accepted("NAME = 'T' .AND. LEN(NAME) = 6"), (Records{2, 3}));
  EXPECT_EQ(memo.lookups, before);
  EXPECT_EQ(Accepted("LEN(NOTES) = 0 .AND. NAME = 'F'"), (Records{4, 5}));
  EXPECT_GT(memo.lookups, before);
}

TEST_F(MemoExpressionTest, MissingMemoFileGivesEmptyMemos) {
  std::remove(File("NOTES.DBT").c_str());
  tb_Use(File("NOTES"), nullptr, "");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  ASSERT_EQ(CurrentWorkArea()->memo_state, MemoFileState::kMissing);
  EXPECT_EQ(Accepted("LEN(NOTES) = 0 .AND. NOTES = ''"),
            (Records{1, 2, 3, 4, 5}));
  EXPECT_EQ(Accepted("'y' $ NOTES"), Records{});
  EXPECT_EQ(g_error.ErrorStatus, kOk);
}

}  // namespace
}  // namespace virno
