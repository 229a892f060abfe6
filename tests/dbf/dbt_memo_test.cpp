// The DBT memo file: its name beside the table, and that it must be there
// with a whole 512-byte header block.
#include "dbf/dbf.h"
#include "dbf/dbf_test_util.h"

namespace virno {
namespace {

using testdata::MemoSpec;
using testdata::TableSpec;

// Each case pairs a table path with the memo name expected back: the extension's third character
// becomes T, a shorter extension gets T appended, a path without an extension gets ".DBT", and
// dots in folder names are not taken as the extension.
TEST(DbtNameForTest, ThirdCharacterOfTheFileNamesExtension) {
  struct Case {
    const char* table;
    const char* memo;
  } cases[] = {
      {"PEOPLE.DBF", "PEOPLE.DBT"},
      {"../data/people.dbf", "../data/people.dbt"},
      {"./v1.2/people.dbf", "./v1.2/people.dbt"},
      {"C:\\DATA.OLD\\PEOPLE.DBF", "C:\\DATA.OLD\\PEOPLE.DBT"},
      {"archive.tar.dbf", "archive.tar.dbt"},
      {"odd.DbF", "odd.DbT"},
      {"x.dbff", "x.dbtf"},
      {"x.db", "x.dbt"},  // a short extension gets the T added
      {"x.", "x.T"},
      {"../data/people", "../data/people.DBT"},  // no extension at all
  };
  for (const Case& c : cases) EXPECT_EQ(DbtNameFor(c.table), c.memo);
}

class DbtMemoTest : public TempDirTest {};

TEST_F(DbtMemoTest, NeedsAWholeHeaderBlock) {
  MemoSpec memo;
  memo.texts = {"first memo", std::string(700, 'x')};
  // The builder puts the first text at block 1, after the header block, and the 700-byte text at
  // block 2.
  EXPECT_EQ(testdata::MemoBlocks(memo), (std::vector<std::int32_t>{1, 2}));
  // A size of -1 keeps the builder's own size; 512 is exactly one header block, while 511 and 0
  // fall short of it.
  struct Case {
    std::int64_t size;
    ErrorCode rc;
  } cases[] = {{-1, kOk}, {512, kOk}, {511, kErrDiskRead}, {0, kErrDiskRead}};
  for (const Case& c : cases) {
    // The -1 case must come first, since each later size stays in memo for the cases after it.
    if (c.size >= 0) memo.size = c.size;
    std::string path = WriteFile("m.dbt", testdata::BuildDbt(memo));
    std::unique_ptr<DBTMemo> m;
    EXPECT_EQ(DbtOpen(path, &m), c.rc) << c.size;
    EXPECT_EQ(g_error.LastError, c.rc);
    EXPECT_EQ(m != nullptr, c.rc == kOk);
    if (m) {
      EXPECT_EQ(m->OpenMark, kOpenMark);
      // A close resets the pointer to null, so a second close reports the memo as not open.
      EXPECT_EQ(DbtClose(&m), kOk);
      EXPECT_EQ(m, nullptr);
      EXPECT_EQ(DbtClose(&m), kErrDbtNotOpen);
    }
  }
  std::unique_ptr<DBTMemo> m;
  EXPECT_EQ(DbtOpen(Path("none.dbt"), &m), kErrFileNotFound);
  EXPECT_EQ(m, nullptr);
}

TEST_F(DbtMemoTest, MemoTableOpensWithItsMemoFileFoundInAnyCase) {
  TableSpec spec;
  spec.version = 0x83;
  spec.fields = {{"NAME", 'C', 8, 0}, {"NOTES", 'M', 10, 0}};
  spec.records = {{{"ANNA", "1"}, false}};
  std::string table = WriteTable("memo.dbf", spec);
  MemoSpec memo;
  memo.texts = {"Anna's memo"};
  WriteFile("MEMO.DBT", testdata::BuildDbt(memo));  // other case than the table

  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(table, &t), kOk);
  EXPECT_EQ(t->header[0], 0x83);
  std::unique_ptr<DBTMemo> m;
  // Only MEMO.DBT exists, while DbtNameFor gives memo.dbt, so the open must still find the file.
  ASSERT_EQ(DbtOpen(DbtNameFor(table), &m), kOk);
  EXPECT_EQ(DbtClose(&m), kOk);
  EXPECT_EQ(DbfClose(&t), kOk);
}

}  // namespace
}  // namespace virno
