// Memo files: the companion's name, the block number in a memo field, the
// three layouts read memo by memo, every kind of damage, the 16 MB cap, and
// that a memo read touches no more of the file than the memo.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dbf/dbf.h"
#include "dbf/dbf_test_util.h"
#include "testdata/memo_writer.h"

namespace virno {
namespace {

using testdata::Memo;
using testdata::MemoEntry;
using testdata::MemoFileSpec;
using testdata::MemoFormat;

TEST(MemoNames, CompanionByTheTablesOwnExtension) {
  struct Case {
    const char* table;
    const char* dbt;
    const char* fpt;
  } cases[] = {
      {"PEOPLE.DBF", "PEOPLE.DBT", "PEOPLE.FPT"},
      {"../data/people.dbf", "../data/people.dbt", "../data/people.fpt"},
      {"./v1.2/people.dbf", "./v1.2/people.dbt", "./v1.2/people.fpt"},
      {"C:\\DATA.OLD\\PEOPLE.DBF", "C:\\DATA.OLD\\PEOPLE.DBT",
       "C:\\DATA.OLD\\PEOPLE.FPT"},
      {"archive.tar.dbf", "archive.tar.dbt", "archive.tar.fpt"},
      {"odd.DbF", "odd.DbT", "odd.FpT"},
      // Another extension: its third character becomes T for both.
      {"x.dbff", "x.dbtf", "x.dbtf"},
      {"x.db", "x.dbt", "x.dbt"},
      {"x.", "x.T", "x.T"},
      {"../data/people", "../data/people.DBT", "../data/people.FPT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(DbtNameFor(c.table), c.dbt);
    EXPECT_EQ(FptNameFor(c.table), c.fpt);
  }
  // FoxPro version bytes look for the FoxPro name first.
  using Names = std::vector<std::string>;
  EXPECT_EQ(MemoCompanionNames("a.dbf", 0x83), (Names{"a.dbt", "a.fpt"}));
  EXPECT_EQ(MemoCompanionNames("a.dbf", 0x8B), (Names{"a.dbt", "a.fpt"}));
  EXPECT_EQ(MemoCompanionNames("a.dbf", 0xF5), (Names{"a.fpt", "a.dbt"}));
  EXPECT_EQ(MemoCompanionNames("a.dbf", 0x30), (Names{"a.fpt", "a.dbt"}));
  EXPECT_EQ(MemoCompanionNames("a.dbx", 0x30), (Names{"a.dbt"}));
}

TEST(MemoBlockOf, DigitsOrFourBinaryBytes) {
  struct Case {
    std::string stored;
    bool ok;
    std::uint64_t block;
  } cases[] = {
      {"         1", true, 1},
      {"0000000012", true, 12},
      {"12        ", true, 12},
      {"          ", true, 0},
      {std::string(10, '\0'), true, 0},
      {"0000000000", true, 0},
      {"4294967296", true, 4294967296ull},  // beyond 32 bits: past every end
      {"9999999999", true, 9999999999ull},
      {std::string(30, '9'), true, 10000000000ull},  // stops growing
      {"   12 3   ", false, 0},
      {"  -1      ", false, 0},
      {"  1A      ", false, 0},
      {std::string("\x08\x00\x00\x00", 4), true, 8},  // Visual FoxPro
      {std::string("\x00\x01\x00\x80", 4), true, 0x80000100u},
      {std::string("\x00\x00\x00\x00", 4), true, 0},
      {"   7", true, 0x37202020u},  // a 4-byte field is always binary
  };
  for (const Case& c : cases) {
    std::uint64_t block = 99;
    EXPECT_EQ(MemoBlockOf(c.stored, &block), c.ok) << c.stored;
    EXPECT_EQ(block, c.block) << c.stored;
  }
}

TEST(MemoTypes, WhichFieldsAndTablesHaveMemos) {
  EXPECT_TRUE(IsMemoType('M', 0x03));
  EXPECT_TRUE(IsMemoType('G', 0x30));
  EXPECT_TRUE(IsMemoType('P', 0xF5));
  EXPECT_TRUE(IsMemoType('W', 0x32));
  EXPECT_TRUE(IsMemoType('B', 0x8C));   // dBASE: a binary memo
  EXPECT_FALSE(IsMemoType('B', 0x30));  // Visual FoxPro: a double
  EXPECT_FALSE(IsMemoType('C', 0x83));

  std::array<std::uint8_t, 32> header{};
  const std::vector<DBFField> plain = {{"A", 'C', 10, 0}};
  const std::vector<DBFField> memo = {{"A", 'C', 10, 0}, {"N", 'M', 10, 0}};
  struct Case {
    std::uint8_t version;
    std::uint8_t flags;
    bool with_memo_field;
    bool has_memo;
  } cases[] = {
      {0x03, 0, false, false},    {0x03, 0, true, true},
      {0x83, 0, false, true},     {0x8B, 0, false, true},
      {0x8C, 0, false, true},     {0xF5, 0, false, true},
      {0x30, 0, false, false},    {0x30, 0x02, false, true},
      {0x30, 0x01, false, false}, {0x03, 0x02, false, false},
  };
  for (const Case& c : cases) {
    header[0] = c.version;
    header[28] = c.flags;
    EXPECT_EQ(TableHasMemo(header, c.with_memo_field ? memo : plain),
              c.has_memo)
        << std::hex << int{c.version} << " " << int{c.flags};
  }
}

class MemoTest : public TempDirTest {
 protected:
  // Writes spec as name and opens it (version byte of the table: version).
  std::unique_ptr<MemoFile> Open(const std::string& name,
                                 const MemoFileSpec& spec,
                                 std::vector<std::uint32_t>* blocks = nullptr,
                                 std::uint8_t version = 0x03) {
    WriteFile(name, testdata::BuildMemoFile(spec, blocks));
    std::unique_ptr<MemoFile> memo;
    EXPECT_EQ(MemoOpen(Path(name), version, &memo), kOk) << name;
    return memo;
  }

  // Reads block with MemoRead and MemoStat; both must say the same.
  static MemoInfo Read(const MemoFile& memo, std::uint64_t block,
                       std::string* data, char type = 'M',
                       std::uint8_t flags = 0) {
    MemoInfo info;
    EXPECT_EQ(MemoRead(memo, block, type, flags, kMemoCap, data, &info), kOk);
    MemoInfo stat;
    EXPECT_EQ(MemoStat(memo, block, type, flags, &stat), kOk);
    EXPECT_EQ(stat.kind, info.kind) << block;
    EXPECT_EQ(stat.size, info.size) << block;
    EXPECT_EQ(stat.cut, info.cut) << block;
    EXPECT_EQ(stat.damage, info.damage) << block;
    return info;
  }
};

// The same memos in each layout read back byte for byte, with their kinds.
TEST_F(MemoTest, EachLayoutReadsItsMemos) {
  const std::string long_text = [] {
    std::string t;
    for (int i = 0; i < 40; ++i) t += "line " + std::to_string(i) + "\r\n";
    return t + std::string(600, 'x');  // runs over several blocks
  }();
  const std::vector<MemoEntry> memos = {
      Memo("Short memo."),
      Memo(long_text),
      Memo(""),
      Memo(std::string("bin\0ary", 7)),  // a NUL: not text
      Memo("\xC7\x80 code page bytes \x8D\x0A soft return"),
  };
  const struct {
    const char* name;
    MemoFormat format;
    std::uint32_t block_size;
    MemoLayout layout;
  } layouts[] = {
      {"d3.dbt", MemoFormat::kDbt3, 512, MemoLayout::kDbt3},
      {"d4.dbt", MemoFormat::kDbt4, 512, MemoLayout::kDbt4},
      {"d4k.dbt", MemoFormat::kDbt4, 1024, MemoLayout::kDbt4},
      {"d4s.dbt", MemoFormat::kDbt4, 64, MemoLayout::kDbt4},
      {"f64.fpt", MemoFormat::kFpt, 64, MemoLayout::kFpt},
      {"f512.FPT", MemoFormat::kFpt, 512, MemoLayout::kFpt},
      {"f1.fpt", MemoFormat::kFpt, 1, MemoLayout::kFpt},
  };
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.name);
    MemoFileSpec spec;
    spec.format = l.format;
    spec.block_size = l.block_size;
    spec.memos = memos;
    std::vector<std::uint32_t> blocks;
    auto memo = Open(l.name, spec, &blocks);
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->layout, l.layout);
    EXPECT_EQ(memo->block_size, l.block_size);
    EXPECT_EQ(memo->damage, nullptr);
    std::string data = "left over";
    for (std::size_t i = 0; i < memos.size(); ++i) {
      SCOPED_TRACE(i);
      const MemoInfo info = Read(*memo, blocks[i], &data);
      EXPECT_EQ(data, memos[i].data);
      EXPECT_EQ(info.size, memos[i].data.size());
      EXPECT_EQ(info.damage, nullptr);
      EXPECT_FALSE(info.cut);
      const MemoKind kind = i == 2   ? MemoKind::kEmpty
                            : i == 3 ? MemoKind::kBinary
                                     : MemoKind::kText;
      EXPECT_EQ(info.kind, kind);
    }
    // Block 0 is no memo in every layout.
    const MemoInfo none = Read(*memo, 0, &data);
    EXPECT_EQ(none.kind, MemoKind::kEmpty);
    EXPECT_EQ(none.damage, nullptr);
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(MemoClose(&memo), kOk);
    EXPECT_EQ(MemoClose(&memo), kErrDbtNotOpen);
  }
}

TEST_F(MemoTest, BinaryByFieldTypeBlockTypeOrContent) {
  MemoFileSpec spec;
  spec.format = MemoFormat::kFpt;
  spec.memos = {Memo("text"),
                Memo("picture", 0),
                Memo("ole", 2),
                Memo(std::string(kMemoSniffSize, 'a') + std::string(1, '\0')),
                Memo("line 1\r\n\tline 2\f"),
                Memo("\xFF\xD8\xFF\xE1JFIF\x1B")};
  std::vector<std::uint32_t> blocks;
  auto memo = Open("k.fpt", spec, &blocks);
  ASSERT_TRUE(memo);
  std::string data;
  struct Case {
    std::size_t memo;
    char type;
    std::uint8_t flags;
    MemoKind kind;
  } cases[] = {
      {0, 'M', 0, MemoKind::kText},
      {0, 'M', 0x02, MemoKind::kText},  // nullable, not binary
      // A binary-flagged M field holding text (a picture's file name) is
      // text; one holding controls other than TAB, LF, FF, CR is binary.
      {0, 'M', 0x04, MemoKind::kText},
      {4, 'M', 0x04, MemoKind::kText},
      {5, 'M', 0x04, MemoKind::kBinary},
      {5, 'M', 0, MemoKind::kText},  // unflagged: only a NUL says binary
      {3, 'M', 0x04, MemoKind::kText},
      {0, 'G', 0, MemoKind::kBinary},
      {0, 'P', 0, MemoKind::kBinary},
      {0, 'W', 0, MemoKind::kBinary},
      {0, 'B', 0, MemoKind::kBinary},
      {1, 'M', 0, MemoKind::kBinary},  // block type 0
      {2, 'M', 0, MemoKind::kBinary},  // block type 2
      // A NUL past the first kMemoSniffSize bytes is not looked for.
      {3, 'M', 0, MemoKind::kText},
  };
  for (const Case& c : cases) {
    const MemoInfo info = Read(*memo, blocks[c.memo], &data, c.type, c.flags);
    EXPECT_EQ(info.kind, c.kind) << c.memo << c.type << int{c.flags};
    EXPECT_EQ(data, spec.memos[c.memo].data);
  }
  EXPECT_EQ(Read(*memo, blocks[1], &data).block_type, 0u);
}

// Every kind of damage: the memo reads as damaged with what is there, and
// the file stays usable for the memos that are sound.
TEST_F(MemoTest, DamagedMemosSayWhatIsWrong) {
  const char* past_end = "memo reference past the end of the memo file";
  const char* in_header = "memo reference inside the memo file's header";
  const char* length_past_end = "memo length past the end of the memo file";
  const char* short_length = "memo length shorter than its block header";
  const char* unknown_type = "unknown memo block type";
  struct Case {
    const char* name;
    MemoFileSpec spec;
    std::uint64_t block;  // 0: the first memo's block
    const char* damage;
    std::string data;  // what is read
  };
  auto spec = [](MemoFormat f, std::vector<MemoEntry> memos) {
    MemoFileSpec s;
    s.format = f;
    s.memos = std::move(memos);
    return s;
  };
  const std::string abc = "abc";
  std::vector<Case> cases = {
      {"d3_past_end.dbt", spec(MemoFormat::kDbt3, {Memo(abc)}), 2, past_end,
       ""},
      {"d3_far.dbt", spec(MemoFormat::kDbt3, {Memo(abc)}), 9999999999ull,
       past_end, ""},
      {"d4_past_end.dbt", spec(MemoFormat::kDbt4, {Memo(abc)}), 5, past_end,
       ""},
      {"fpt_past_end.fpt", spec(MemoFormat::kFpt, {Memo(abc)}), 9, past_end,
       ""},
      {"fpt_far.fpt", spec(MemoFormat::kFpt, {Memo(abc)}), 4294967295ull,
       past_end, ""},
      // Block 3 of 64 bytes lies inside the 512-byte header: a reference
      // that leads back into the file's own header.
      {"fpt_loop.fpt", spec(MemoFormat::kFpt, {Memo(abc)}), 3, in_header, ""},
      {"fpt_unknown_type.fpt", spec(MemoFormat::kFpt, {Memo(abc, 7)}), 0,
       unknown_type, ""},
      {"d4_short_length.dbt", spec(MemoFormat::kDbt4, {Memo(abc, 1, 7)}), 0,
       short_length, ""},
      // Lengths past the end: what is there is read, and is damaged.
      {"fpt_lie.fpt", spec(MemoFormat::kFpt, {Memo(abc, 1, 0xFFFFFFF0u)}), 0,
       length_past_end, abc + std::string(64 - 8 - 3, '\0')},
      {"d4_lie.dbt", spec(MemoFormat::kDbt4, {Memo(abc, 1, 100000)}), 0,
       length_past_end, abc + std::string(512 - 8 - 3, '\0')},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> blocks;
    auto memo = Open(c.name, c.spec, &blocks);
    ASSERT_TRUE(memo);
    std::string data = "x";
    const MemoInfo info =
        Read(*memo, c.block != 0 ? c.block : blocks[0], &data);
    ASSERT_NE(info.damage, nullptr);
    EXPECT_STREQ(info.damage, c.damage);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(info.size, c.data.size());
  }
}

TEST_F(MemoTest, DbaseIIITextWithoutEndMarkerEndsAtTheFileEnd) {
  MemoFileSpec spec;
  spec.memos = {Memo("first"),
                Memo("last, never ended", 1, std::nullopt, false)};
  spec.size = 512 * 2 + 17;  // the last text fills the file to its end
  std::vector<std::uint32_t> blocks;
  auto memo = Open("open.dbt", spec, &blocks);
  ASSERT_TRUE(memo);
  std::string data;
  MemoInfo info = Read(*memo, blocks[0], &data);
  EXPECT_EQ(data, "first");
  info = Read(*memo, blocks[1], &data);
  EXPECT_EQ(data, "last, never ended");
  EXPECT_EQ(info.damage, nullptr);
  EXPECT_EQ(info.kind, MemoKind::kText);
}

// Files whose header cannot place memos open, and say so; their memos are
// damaged. A dBASE IV block size of 0 means 512.
TEST_F(MemoTest, HeadersThatCannotPlaceMemos) {
  MemoFileSpec text;
  text.memos = {Memo("abc")};
  struct Case {
    const char* name;
    MemoFormat format;
    std::optional<std::uint16_t> stored_block_size;
    std::optional<std::int64_t> size;
    const char* file_damage;
  } cases[] = {
      {"empty.dbt", MemoFormat::kDbt3, {}, 0, "empty memo file"},
      {"empty.fpt", MemoFormat::kFpt, {}, 0, "empty memo file"},
      {"short.dbt",
       MemoFormat::kDbt3,
       {},
       511,
       "memo file shorter than its header"},
      {"short4.dbt",
       MemoFormat::kDbt4,
       {},
       100,
       "memo file shorter than its header"},
      {"short.fpt",
       MemoFormat::kFpt,
       {},
       7,
       "memo file shorter than its header"},
      {"bs0.fpt", MemoFormat::kFpt, 0, {}, "memo block size 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoFileSpec spec = text;
    spec.format = c.format;
    spec.stored_block_size = c.stored_block_size;
    spec.size = c.size;
    auto memo = Open(c.name, spec);
    ASSERT_TRUE(memo);
    EXPECT_STREQ(memo->damage, c.file_damage);
    std::string data;
    const MemoInfo info = Read(*memo, 1, &data);
    EXPECT_STREQ(info.damage, c.file_damage);
    EXPECT_EQ(Read(*memo, 0, &data).damage, nullptr);  // no memo: no damage
  }
  // dBASE IV: 0 in the header means 512-byte blocks.
  MemoFileSpec zero;
  zero.format = MemoFormat::kDbt4;
  zero.stored_block_size = 0;
  zero.memos = {Memo("abc"), Memo("def")};
  std::vector<std::uint32_t> blocks;
  auto memo = Open("bs0.dbt", zero, &blocks);
  ASSERT_TRUE(memo);
  EXPECT_EQ(memo->damage, nullptr);
  EXPECT_EQ(memo->block_size, 512u);
  std::string data;
  EXPECT_EQ(Read(*memo, blocks[1], &data).damage, nullptr);
  EXPECT_EQ(data, "def");
}

// Absurd block sizes never read outside the file: an FPT's 65535-byte
// blocks lie past the end; a dBASE IV header's 3-byte blocks find no block
// header, so the memo is read as a dBASE III text at block x 512.
TEST_F(MemoTest, AbsurdBlockSizes) {
  MemoFileSpec fpt;
  fpt.format = MemoFormat::kFpt;
  fpt.stored_block_size = 65535;
  fpt.memos = {Memo("abc")};
  std::vector<std::uint32_t> blocks;
  auto memo = Open("huge.fpt", fpt, &blocks);
  ASSERT_TRUE(memo);
  EXPECT_EQ(memo->block_size, 65535u);
  std::string data;
  EXPECT_STREQ(Read(*memo, blocks[0], &data).damage,
               "memo reference past the end of the memo file");

  MemoFileSpec dbt;
  dbt.format = MemoFormat::kDbt4;
  dbt.stored_block_size = 3;
  dbt.memos = {Memo("abc")};
  memo = Open("tiny.dbt", dbt, &blocks, 0x8B);
  ASSERT_TRUE(memo);
  const MemoInfo info = Read(*memo, blocks[0], &data);
  EXPECT_EQ(info.damage, nullptr);
  EXPECT_EQ(data.substr(0, 4), std::string("\xFF\xFF\x08\x00", 4));
  EXPECT_EQ(info.kind, MemoKind::kBinary);  // the NUL of the block header
}

// The layout of the file: the extension; for a .dbt the first memo block,
// or the version byte when the file holds no memo; for a .dbt holding
// dBASE III texts every memo is read as a dBASE III text whatever the
// header's bytes 20-21 say.
TEST_F(MemoTest, LayoutFromExtensionAndFirstBlock) {
  MemoFileSpec d3;
  d3.memos = {Memo("three")};
  MemoFileSpec d4 = d3;
  d4.format = MemoFormat::kDbt4;
  MemoFileSpec none4;
  none4.format = MemoFormat::kDbt4;
  none4.block_size = 1024;
  MemoFileSpec fpt = d3;
  fpt.format = MemoFormat::kFpt;
  d3.patches = {{20, 0x00}, {21, 0x03}};  // 768, as some writers leave it
  struct Case {
    const char* name;
    const MemoFileSpec* spec;
    std::uint8_t version;
    MemoLayout layout;
    std::uint32_t block_size;
  } cases[] = {
      {"a.dbt", &d3, 0x83, MemoLayout::kDbt3, 512},
      {"b.dbt", &d3, 0x8B, MemoLayout::kDbt3, 512},  // the file decides
      {"c.dbt", &d4, 0x83, MemoLayout::kDbt4, 512},
      {"d.DBT", &none4, 0x8B, MemoLayout::kDbt4, 1024},
      {"e.dbt", &none4, 0x83, MemoLayout::kDbt3, 512},
      {"f.FPT", &fpt, 0x83, MemoLayout::kFpt, 64},  // the extension decides
      {"g.dct", &fpt, 0x30, MemoLayout::kFpt, 64},
      {"h.xyt", &d4, 0x8B, MemoLayout::kDbt4, 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto memo = Open(c.name, *c.spec, nullptr, c.version);
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->layout, c.layout);
    EXPECT_EQ(memo->block_size, c.block_size);
  }
  auto memo = Open("a.dbt", d3);
  std::string data;
  (void)Read(*memo, 1, &data);
  EXPECT_EQ(data, "three");

  std::unique_ptr<MemoFile> none;
  EXPECT_EQ(MemoOpen(Path("none.dbt"), 0x83, &none), kErrFileNotFound);
  EXPECT_EQ(none, nullptr);
}

TEST_F(MemoTest, CompanionFoundInAnyCase) {
  MemoFileSpec fpt;
  fpt.format = MemoFormat::kFpt;
  fpt.memos = {Memo("fox")};
  WriteFile("FOX.FPT", testdata::BuildMemoFile(fpt, nullptr));
  MemoFileSpec d3;
  d3.memos = {Memo("dbase")};
  WriteFile("Both.dbt", testdata::BuildMemoFile(d3, nullptr));
  WriteFile("both.fpt", testdata::BuildMemoFile(fpt, nullptr));
  struct Case {
    const char* table;
    std::uint8_t version;
    ErrorCode rc;
    MemoLayout layout;
  } cases[] = {
      {"fox.dbf", 0x03, kOk, MemoLayout::kFpt},  // dBASE byte, FoxPro file
      {"FOX.DBF", 0xF5, kOk, MemoLayout::kFpt},
      {"both.dbf", 0x83, kOk, MemoLayout::kDbt3},
      {"BOTH.DBF", 0xF5, kOk, MemoLayout::kFpt},
      {"other.dbf", 0x83, kErrFileNotFound, MemoLayout::kDbt3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    std::unique_ptr<MemoFile> memo;
    EXPECT_EQ(MemoOpenCompanion(Path(c.table), c.version, &memo), c.rc);
    EXPECT_EQ(memo != nullptr, c.rc == kOk);
    if (memo) {
      EXPECT_EQ(memo->layout, c.layout);
    }
  }
}

// A memo longer than 16 MB is cut there and says so; the limit asks for
// fewer bytes without changing what the memo is.
TEST_F(MemoTest, CapAndLimit) {
  const std::string big(kMemoCap + 100, 'm');
  MemoFileSpec fpt;
  fpt.format = MemoFormat::kFpt;
  fpt.memos = {Memo(big)};
  MemoFileSpec d3;
  d3.memos = {Memo(big, 1, std::nullopt, false), Memo("after")};
  MemoFileSpec d3_exact;
  d3_exact.memos = {Memo(std::string(kMemoCap, 'e'))};
  const struct {
    const char* name;
    const MemoFileSpec* spec;
    std::uint64_t size;
    bool cut;
  } cases[] = {
      {"big.fpt", &fpt, kMemoCap + 100, true},
      // A dBASE III text is scanned no further than the cap.
      {"big.dbt", &d3, kMemoCap, true},
      {"exact.dbt", &d3_exact, kMemoCap, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint32_t> blocks;
    auto memo = Open(c.name, *c.spec, &blocks);
    ASSERT_TRUE(memo);
    std::string data;
    MemoInfo info = Read(*memo, blocks[0], &data);
    EXPECT_EQ(info.size, c.size);
    EXPECT_EQ(info.cut, c.cut);
    EXPECT_EQ(info.damage, nullptr);
    EXPECT_EQ(data.size(), kMemoCap);
    EXPECT_EQ(data.find_first_not_of(data[0]), std::string::npos);
    ASSERT_EQ(MemoRead(*memo, blocks[0], 'M', 0, 10, &data, &info), kOk);
    EXPECT_EQ(data, std::string(10, c.spec->memos[0].data[0]));
    EXPECT_EQ(info.size, c.size);
    EXPECT_EQ(info.kind, MemoKind::kText);
  }
}

// Bytes this process has read through read system calls so far.
std::uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

// In a 2 GB memo file (sparse: written as a short file made longer), a
// memo read reads the memo, not the file; a lying length or a text without
// its end stops at the cap.
TEST_F(MemoTest, ReadsOnlyWhatTheMemoNeeds) {
  if (BytesRead() == 0) GTEST_SKIP() << "no /proc/self/io here";
  constexpr std::uint64_t kTwoGb = 2ull << 30;
  struct Case {
    const char* name;
    MemoFormat format;
    std::optional<std::uint32_t> stored_length;
    bool end_marker;
    std::uint64_t most;  // bytes a read may take from the file
  } cases[] = {
      {"small.dbt", MemoFormat::kDbt3, {}, true, 4096},
      {"small4.dbt", MemoFormat::kDbt4, {}, true, 4096},
      {"small.fpt", MemoFormat::kFpt, {}, true, kMemoSniffSize + 4096},
      {"lie.fpt", MemoFormat::kFpt, 0xFFFFFFF0u, true, kMemoCap + 65536},
      {"open.dbt", MemoFormat::kDbt3, {}, false, 2 * kMemoCap + 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoFileSpec spec;
    spec.format = c.format;
    spec.memos = {Memo("a short memo", 1, c.stored_length, c.end_marker)};
    std::vector<std::uint32_t> blocks;
    WriteFile(c.name, testdata::BuildMemoFile(spec, &blocks));
    std::filesystem::resize_file(Path(c.name), kTwoGb);
    std::unique_ptr<MemoFile> memo;
    ASSERT_EQ(MemoOpen(Path(c.name), 0x03, &memo), kOk);
    std::string data;
    MemoInfo info;
    const std::uint64_t before = BytesRead();
    ASSERT_EQ(MemoRead(*memo, blocks[0], 'M', 0, kMemoCap, &data, &info), kOk);
    ASSERT_EQ(MemoStat(*memo, blocks[0], 'M', 0, &info), kOk);
    const std::uint64_t read = BytesRead() - before;
    EXPECT_LE(read, c.most);
    EXPECT_LE(data.size(), kMemoCap);
    EXPECT_EQ(data.substr(0, 12), "a short memo");
  }
}

}  // namespace
}  // namespace virno
