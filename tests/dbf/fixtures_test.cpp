// Agreement with an independent reader: every table of the fixtures in
// tests/data reads record for record and field for field as its oracle output
// says.
#include "fixtures.h"

#include <gtest/gtest.h>

#include "dbf/dbf.h"
#include "dbf/dbf_test_util.h"
#include "dbf/oracle_dbf.h"
#include "util/util.h"

namespace virno {
namespace {

class FixtureTableTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FixtureTableTest, ReadsAsTheOracleSays) {
  const std::string relative = GetParam();
  OracleTable oracle = ReadOracle(relative);
  ASSERT_TRUE(oracle.loaded) << oracle.error;
  std::string path = std::string(kFixtures) + relative;

  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(path, &t), kOk) << path;
  EXPECT_EQ(t->header[0],
            std::stoi(HeaderValue(oracle, "version"), nullptr, 16));
  EXPECT_EQ(t->header_record_count, std::stoi(HeaderValue(oracle, "records")));
  EXPECT_EQ(t->header_length, std::stoi(HeaderValue(oracle, "header_length")));
  EXPECT_EQ(t->record_length, std::stoi(HeaderValue(oracle, "record_length")));

  // "2024-03-15<TAB>(bytes 7c 03 0f; ...)": the header's date bytes, and
  // the date our text shows, the year of four digits included.
  const std::string& update = oracle.header["last_update"];
  std::size_t bytes = update.find("(bytes ");
  ASSERT_NE(bytes, std::string::npos);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(
        t->header[static_cast<std::size_t>(1 + i)],
        std::stoi(update.substr(bytes + 7 + 3 * static_cast<std::size_t>(i), 2),
                  nullptr, 16));
  }
  std::string text;
  ASSERT_EQ(DbfLastUpdate(*t, &text), kOk);
  EXPECT_EQ(text, update.substr(5, 2) + "/" + update.substr(8, 2) + "/" +
                      update.substr(0, 4));

  ASSERT_EQ(t->field_count, oracle.fields.size());
  for (std::size_t i = 0; i < oracle.fields.size(); ++i) {
    const OracleField& want = oracle.fields[i];
    SCOPED_TRACE(want.name);
    // The oracle shows names upper-cased; ours keep the stored case and are
    // found by name in any case.
    const std::string& stored = t->fields[i].name;
    EXPECT_EQ(UpperCase(stored), want.name);
    EXPECT_EQ(t->fields[i].type, want.type);
    EXPECT_EQ(t->fields[i].width, want.width);
    if (want.type == 'N') {
      EXPECT_EQ(t->fields[i].decimals, want.decimals);
    }
    EXPECT_EQ(t->offsets[i], want.offset);
    FieldRef ref;
    ASSERT_EQ(DbfFindField(*t, stored, &ref), kOk);
    EXPECT_EQ(
        UpperCase(t->fields[static_cast<std::size_t>(ref.number - 1)].name),
        want.name);
  }

  // Memo fields show the stored block number; the oracle shows it only when
  // it had no memo file to read the text from.
  bool memo_text = HeaderValue(oracle, "memo_file") != "none";
  ASSERT_EQ(oracle.rows.size(),
            static_cast<std::size_t>(t->header_record_count));
  for (const OracleRow& row : oracle.rows) {
    SCOPED_TRACE(std::string("record ").append(std::to_string(row.recno)));
    const std::uint8_t* record = nullptr;
    ErrorCode rc = DbfReadRecord(*t, row.recno, &record);
    if (row.unreadable) {
      // Beyond the file: no record; the one the end of the file cuts reads
      // with blanks for its missing bytes.
      if (row.recno == t->cut_record) {
        EXPECT_EQ(rc, kOk);
        EXPECT_EQ(record[t->record_length - 1], ' ');
      } else {
        EXPECT_EQ(rc, kErrEndOfFile);
        EXPECT_GT(row.recno, t->record_count);
      }
      continue;
    }
    ASSERT_EQ(rc, kOk);
    EXPECT_EQ(static_cast<char>(record[0]), row.flag);
    ASSERT_EQ(row.values.size(), oracle.fields.size());
    for (std::size_t i = 0; i < oracle.fields.size(); ++i) {
      if (oracle.fields[i].type == 'M' && memo_text) continue;
      EXPECT_EQ(AsText(record + t->offsets[i], t->fields[i].width),
                row.values[i])
          << oracle.fields[i].name;
    }
  }
  const std::uint8_t* record = nullptr;
  EXPECT_EQ(DbfReadRecord(*t, t->record_count + 1, &record), kErrEndOfFile);

  // A table with memo fields needs its memo file: there for all but one.
  if (t->header[0] == 0x83) {
    std::unique_ptr<MemoFile> memo;
    ErrorCode memo_rc = MemoOpenCompanion(path, t->header[0], &memo);
    if (memo_text) {
      EXPECT_EQ(memo_rc, kOk);
      if (memo) {
        EXPECT_EQ(MemoClose(&memo), kOk);
      }
    } else {
      EXPECT_EQ(memo_rc, kErrFileNotFound);
      EXPECT_EQ(memo, nullptr);
    }
  }
  EXPECT_EQ(DbfClose(&t), kOk);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureTableTest,
    ::testing::Values(
        "generated/charset437.dbf", "generated/corrupt_trunc.dbf",
        "generated/empty.dbf", "generated/logical.dbf", "generated/people.dbf",
        "generated/wide150.dbf", "real/dbd-xbase/ndx-char.dbf",
        "real/dbd-xbase/ndx-date.dbf", "real/dbd-xbase/ndx-num.dbf",
        "real/dbd-xbase/test.dbf", "real/infused-dbf/dbase_03.dbf",
        "real/infused-dbf/dbase_83.dbf",
        "real/infused-dbf/dbase_83_missing_memo.dbf",
        "real/ndbfreaderex/BDE_TEST_3_512.dbf", "real/ndbfreaderex/TEST4D.DBF",
        "real/ndbfreaderex/test_ix.DBF", "real/xbasej/class.dbf",
        "real/xbasej/testupdidx.dbf"),
    [](const ::testing::TestParamInfo<const char*>& param) {
      return test::FixtureTestName(param.param);
    });

}  // namespace
}  // namespace virno
