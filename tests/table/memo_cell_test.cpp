// The memo file of a work area: found beside the table in any layout, or
// missing, unreadable or damaged without refusing the table; and what each
// memo field of the current record shows (MemoCellOf).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "table/table.h"
#include "table/table_test_util.h"
#include "testdata/bad_files.h"
#include "testdata/memo_writer.h"

namespace virno {
namespace {

using test::TableTest;
using testdata::MemoFileSpec;
using testdata::MemoFormat;

// Fixture for memo tests. Tables written by WriteMemoTable have fields NAME, NOTES and PIC, so
// MemoCellOf numbers them 1, 2 and 3: field 2 is the M field and field 3 the G field.
class MemoAreaTest : public TableTest {
 protected:
  // A table NAME, NOTES (M), PIC (G) with one record per row of refs.
  void WriteMemoTable(const std::string& name, std::uint8_t version,
                      const std::vector<std::array<std::string, 2>>& refs) {
    testdata::TableSpec spec;
    spec.version = version;
    // Each record stores the NAME text "X", then r[0] in NOTES and r[1] in PIC. An empty string
    // leaves that memo reference blank.
    spec.fields = {
        {"NAME", 'C', 6, 0}, {"NOTES", 'M', 10, 0}, {"PIC", 'G', 10, 0}};
    for (const auto& r : refs) spec.records.push_back({{"X", r[0], r[1]}});
    std::string error;
    ASSERT_TRUE(testdata::WriteDbf(File(name), spec, &error)) << error;
  }
  // Reference text for a block number, with a width of 10 to match the memo fields declared above.
  static std::string Ref(std::uint32_t block) {
    return testdata::MemoReference(block, 10);
  }
  // EXPECT rather than ASSERT: a failing call still returns the default cell, so the test goes on
  // and reports the mark as well.
  static MemoCell Cell(int n) {
    MemoCell cell;
    EXPECT_EQ(MemoCellOf(n, &cell), kOk);
    return cell;
  }
};

TEST_F(MemoAreaTest, MissingMemoFileNoLongerRefusesTheTable) {
  // A real fixture whose header asks for a memo file that is absent. The table opens on record 1
  // with no memo file attached.
  tb_Use("tests/data/real/infused-dbf/dbase_83_missing_memo", nullptr, "");
  EXPECT_EQ(g_error.ErrorStatus, kOk);
  WorkArea* wa = CurrentWorkArea();
  ASSERT_NE(wa, nullptr);
  EXPECT_EQ(wa->memo_state, MemoFileState::kMissing);
  EXPECT_EQ(wa->memo, nullptr);
  EXPECT_EQ(wa->record_number, 1);

  // Record 1 holds a NOTES reference to block 1 and a blank PIC. Record 2 holds two blank
  // references. There is no NODBT.DBT.
  WriteMemoTable("NODBT.DBF", 0x83, {{Ref(1), ""}, {"", ""}});
  tb_Use(File("NODBT"), nullptr, "");
  EXPECT_EQ(g_error.ErrorStatus, kOk);
  // The missing file does not even reach LastError; it lives only in memo_state.
  EXPECT_EQ(g_error.LastError, kOk);
  EXPECT_EQ(CurrentWorkArea()->memo_state, MemoFileState::kMissing);
  // A reference with no file to read it from shows kMissing, while the blank PIC beside it is
  // kEmpty.
  EXPECT_EQ(Cell(2).mark, MemoMark::kMissing);
  EXPECT_EQ(Cell(3).mark, MemoMark::kEmpty);  // a blank reference
  tb_Skip(1);
  // On record 2 the blank NOTES is kEmpty as well: a blank reference never needs the file.
  EXPECT_EQ(Cell(2).mark, MemoMark::kEmpty);
}

TEST_F(MemoAreaTest, WhenTheMemoFileIsLookedFor) {
  MemoFileSpec dbt;
  dbt.memos = {testdata::Memo("a memo")};
  // A memo file beside a table that names none is not opened.
  testdata::TableSpec plain = test::PeopleTable();
  std::string error;
  ASSERT_TRUE(testdata::WriteDbf(File("PLAIN.DBF"), plain, &error));
  ASSERT_TRUE(testdata::WriteMemoFile(File("PLAIN.DBT"), dbt, nullptr, &error));
  // The version byte alone asks for one.
  plain.version = 0x83;
  ASSERT_TRUE(testdata::WriteDbf(File("BYTE.DBF"), plain, &error));
  // A memo field in a 0x03 table asks for one too: here a FoxPro file.
  WriteMemoTable("FIELD.DBF", 0x03, {{Ref(8), ""}});
  MemoFileSpec fpt;
  fpt.format = MemoFormat::kFpt;
  fpt.memos = {testdata::Memo("fox memo")};
  ASSERT_TRUE(testdata::WriteMemoFile(File("field.fpt"), fpt, nullptr, &error));
  // A memo file that cannot be opened (here a folder of that name).
  WriteMemoTable("DIR.DBF", 0x83, {{Ref(1), ""}});
  // A directory named DIR.DBT exists but cannot be read as a file. The table still opens, with
  // state kUnreadable.
  ASSERT_EQ(::mkdir(File("DIR.DBT").c_str(), 0755), 0);
  struct Case {
    const char* table;
    MemoFileState state;
    bool open;
  } cases[] = {
      {"PLAIN", MemoFileState::kNone, false},
      {"BYTE", MemoFileState::kMissing, false},
      {"FIELD", MemoFileState::kOpen, true},
      {"DIR", MemoFileState::kUnreadable, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    tb_Use(File(c.table), nullptr, "");
    EXPECT_EQ(g_error.ErrorStatus, kOk);
    const WorkArea* wa = CurrentWorkArea();
    ASSERT_NE(wa, nullptr);
    EXPECT_EQ(wa->memo_state, c.state);
    EXPECT_EQ(wa->memo != nullptr, c.open);
  }
  // Read after the loop, so the value belongs to DIR, the last case. Moving DIR elsewhere in the
  // list would check another table's memo_error.
  EXPECT_EQ(CurrentWorkArea()->memo_error, kErrAccessDenied);
  // FIELD is reopened to read an FPT memo through the current record's NOTES reference.
  tb_Use(File("FIELD"), nullptr, "");
  EXPECT_EQ(CurrentWorkArea()->memo->layout, MemoLayout::kFpt);
  EXPECT_EQ(CurrentWorkArea()->memo->block_size, 64u);
  const MemoCell cell = Cell(2);
  EXPECT_EQ(cell.mark, MemoMark::kText);
  EXPECT_EQ(cell.text, "fox memo");
  tb_UnUse();
  EXPECT_EQ(g_error.ErrorStatus, kOk);
}

TEST_F(MemoAreaTest, ShortMemoFileOpensDamaged) {
  WriteMemoTable("SHORT.DBF", 0x83, {{Ref(1), ""}});
  MemoFileSpec dbt;
  // One byte short of the header the check expects. The table opens, but the file is marked
  // damaged and so is every cell that needs it.
  dbt.size = 511;
  std::string error;
  ASSERT_TRUE(testdata::WriteMemoFile(File("SHORT.DBT"), dbt, nullptr, &error));
  tb_Use(File("SHORT"), nullptr, "");
  EXPECT_EQ(g_error.ErrorStatus, kOk);
  ASSERT_NE(CurrentWorkArea(), nullptr);
  EXPECT_EQ(CurrentWorkArea()->memo_state, MemoFileState::kDamaged);
  const MemoCell cell = Cell(2);
  EXPECT_EQ(cell.mark, MemoMark::kDamaged);
  EXPECT_STREQ(cell.damage, "memo file shorter than its header");
}

// One row per mark: the memo, the field it is read through, and what the
// cell shows.
TEST_F(MemoAreaTest, CellsShowFirstLineBinaryDamagedOrEmpty) {
  // The text is longer than kMemoLineMax, so the cell keeps only that many bytes, while size still
  // reports all 400.
  const std::string long_line(400, 'w');
  MemoFileSpec dbt;
  dbt.memos = {testdata::Memo("First line\r\nsecond line"),
               testdata::Memo(std::string("\x01\x02\0\x03", 4)),
               testdata::Memo(long_line),
               testdata::Memo("\r\nafter an empty first line"),
               testdata::Memo("")};
  // WriteMemoFile fills b with the block each memo was written at, in order. The references below
  // use these blocks, not guessed numbers.
  std::vector<std::uint32_t> b;
  std::string error;
  ASSERT_TRUE(testdata::WriteMemoFile(File("CELLS.DBT"), dbt, &b, &error));
  // Row 1 names the same memo twice. Its size is 23, that is 10 + 2 + 11 bytes of "First line",
  // CRLF and "second line". It shows as text in the M field and as binary in the G field. Row 3's
  // PIC is not a number. Row 4's PIC, block 99, lies past the end of the file.
  WriteMemoTable("CELLS.DBF", 0x83,
                 {{Ref(b[0]), Ref(b[0])},
                  {Ref(b[1]), ""},
                  {Ref(b[2]), "  12x     "},
                  {Ref(b[3]), Ref(99)},
                  {Ref(b[4]), ""}});
  tb_Use(File("CELLS"), nullptr, "");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  ASSERT_EQ(CurrentWorkArea()->memo_state, MemoFileState::kOpen);
  struct Case {
    int field;
    MemoMark mark;
    std::string text;
    std::uint64_t size;
    const char* damage;
  } rows[][2] = {
      {{2, MemoMark::kText, "First line", 23, nullptr},
       {3, MemoMark::kBinary, "", 23, nullptr}},  // the same memo in a G field
      {{2, MemoMark::kBinary, "", 4, nullptr},
       {3, MemoMark::kEmpty, "", 0, nullptr}},
      {{2, MemoMark::kText, long_line.substr(0, kMemoLineMax), 400, nullptr},
       {3, MemoMark::kDamaged, "", 0, "memo reference is not a block number"}},
      {{2, MemoMark::kText, "", 27, nullptr},
       {3, MemoMark::kDamaged, "", 0,
        "memo reference past the end of the memo file"}},
      {{2, MemoMark::kEmpty, "", 0, nullptr},
       {3, MemoMark::kEmpty, "", 0, nullptr}},
  };
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    tb_Go(static_cast<std::int32_t>(r + 1));
    for (const Case& c : rows[r]) {
      SCOPED_TRACE(std::to_string(r + 1) + " " + std::to_string(c.field));
      const MemoCell cell = Cell(c.field);
      EXPECT_EQ(cell.mark, c.mark);
      EXPECT_EQ(cell.text, c.text);
      EXPECT_EQ(cell.size, c.size);
      if (c.damage == nullptr) {
        EXPECT_EQ(cell.damage, nullptr);
      } else {
        EXPECT_STREQ(cell.damage, c.damage);
      }
      EXPECT_FALSE(cell.cut);
    }
  }
  MemoCell cell;
  // Field 1 exists but is not a memo field. Fields 4 and 0 fall outside the three fields.
  EXPECT_EQ(MemoCellOf(1, &cell), kErrInvalidOperation);  // NAME is C
  EXPECT_EQ(MemoCellOf(4, &cell), kErrNotFound);
  EXPECT_EQ(MemoCellOf(0, &cell), kErrNotFound);
  // Record 6 follows the last of five records. With no current record, every memo cell reads as
  // kEmpty and the call returns kOk.
  tb_Go(6);  // past the end: no current record
  EXPECT_EQ(Cell(2).mark, MemoMark::kEmpty);
  tb_UnUse();
  // With no table in use, the call fails before any field lookup.
  EXPECT_EQ(MemoCellOf(2, &cell), kErrDbfNotOpen);
}

// What each mark shows: one consistent set, listed in the README.
TEST(MemoCellTextTest, EveryMarkHasItsText) {
  const auto cell = [](MemoMark mark, std::string text = "",
                       std::uint64_t size = 0, bool cut = false) {
    MemoCell c;
    c.mark = mark;
    c.text = std::move(text);
    c.size = size;
    c.cut = cut;
    // Only a damaged cell carries a damage message, matching what MemoCellOf gives.
    c.damage =
        mark == MemoMark::kDamaged ? "memo length past the end" : nullptr;
    return c;
  };
  const struct {
    MemoCell cell;
    std::string shown;
  } cases[] = {
      {cell(MemoMark::kEmpty), ""},
      {cell(MemoMark::kText, "tab\there \x01 M\x81ller"), "tab○here ☺ Müller"},
      {cell(MemoMark::kBinary, "", 7), "binary, 7 bytes"},
      {cell(MemoMark::kBinary, "", 1234), "binary, 1,234 bytes"},
      {cell(MemoMark::kBinary, "", 16777216), "binary, 16,777,216 bytes"},
      {cell(MemoMark::kBinary, "", 20000000, true), "binary, over 16 MB"},
      {cell(MemoMark::kDamaged), "damaged memo"},
      {cell(MemoMark::kMissing), "memo file missing"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MemoCellText(c.cell), c.shown);
  }
}

// The memo cases of the bad-file corpus, record by record: each table opens
// and each memo shows its mark.
TEST_F(MemoAreaTest, CorpusMemoCasesShowTheirMarks) {
  // The bad-file corpus is written into a fresh temporary directory, and each case's first
  // argument names its table there.
  const std::string dir = testdata::MakeTempDir("virno-badmemo-");
  ASSERT_FALSE(dir.empty());
  std::string error;
  ASSERT_TRUE(testdata::WriteBadFiles(dir, &error)) << error;
  const char* past_end = "memo reference past the end of the memo file";
  const char* in_header = "memo reference inside the memo file's header";
  const char* length = "memo length past the end of the memo file";
  struct Mark {
    MemoMark mark;
    const char* damage = nullptr;
  };
  const MemoMark text = MemoMark::kText;
  const MemoMark bad = MemoMark::kDamaged;
  const struct {
    const char* name;
    MemoFileState state;
    // One mark per record. A damage text is compared only where one is listed.
    std::vector<Mark> marks;  // NOTES of records 1, 2, ...
  } cases[] = {
      {"memo_references_damaged",
       MemoFileState::kOpen,
       {{text},
        {bad, past_end},
        {bad, past_end},
        {bad, "memo reference is not a block number"},
        {MemoMark::kEmpty}}},
      {"memo_fpt_loop",
       MemoFileState::kOpen,
       {{text},
        {bad, in_header},
        {bad, in_header},
        {bad, "unknown memo block type"}}},
      {"memo_fpt_lying_sizes",
       MemoFileState::kOpen,
       {{text}, {bad, length}, {bad, "unknown memo block type"}}},
      {"memo_fpt_block_size_65535", MemoFileState::kOpen, {{bad, past_end}}},
      {"memo_fpt_block_size_0",
       MemoFileState::kDamaged,
       {{bad, "memo block size 0"}}},
      {"memo_dbt4_lying_lengths",
       MemoFileState::kOpen,
       {{text},
        {bad, length},
        {bad, "memo length shorter than its block header"}}},
      // No dBASE IV block header at 3-byte blocks: the block is read as a
      // dBASE III text, whose header bytes hold NULs.
      {"memo_dbt4_block_size_3", MemoFileState::kOpen, {{MemoMark::kBinary}}},
      {"memo_dbt_empty", MemoFileState::kDamaged, {{bad, "empty memo file"}}},
      {"memo_dbt_text_unended", MemoFileState::kOpen, {{text}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testdata::BadFileCase* found = nullptr;
    // Cases are looked up by name, so the corpus may list them in any order. A name the corpus
    // lacks fails at the next line.
    for (const testdata::BadFileCase& b : testdata::BadFileCases()) {
      if (b.name == c.name) found = &b;
    }
    ASSERT_NE(found, nullptr);
    tb_Use(dir + "/" + found->args[0], nullptr, "");
    ASSERT_EQ(g_error.ErrorStatus, kOk);
    ASSERT_NE(CurrentWorkArea(), nullptr);
    EXPECT_EQ(CurrentWorkArea()->memo_state, c.state);
    // RecordCountAsNumber yields a Real, so the mark count is converted before the comparison.
    // This guards the loop below from reading past the table.
    ASSERT_EQ(RecordCountAsNumber(), static_cast<Real>(c.marks.size()));
    for (std::size_t r = 0; r < c.marks.size(); ++r) {
      tb_Go(static_cast<std::int32_t>(r + 1));
      const MemoCell cell = Cell(2);
      EXPECT_EQ(cell.mark, c.marks[r].mark) << r + 1;
      if (c.marks[r].damage != nullptr) {
        EXPECT_STREQ(cell.damage, c.marks[r].damage) << r + 1;
      }
    }
  }
  // Closes the table and its memo file before the directory holding them is removed.
  tb_UnUse();
  testdata::RemoveTree(dir);
}

}  // namespace
}  // namespace virno
