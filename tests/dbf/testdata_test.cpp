// The test-data builder's description text and its command-line front end,
// checked by reading what they write.
#include <cstdlib>

#include "dbf/dbf.h"
#include "dbf/dbf_test_util.h"

namespace virno {
namespace {

using testdata::MemoSpec;
using testdata::TableSpec;

// Two records, one of them deleted, then three generated records give five in all; in the deleted
// line the escaped pipe, \x8E and doubled backslash each become one byte of the NAME value.
const char kDescription[] =
    "# a small table\n"
    "version 83\n"
    "date 124 3 15\n"
    "field NAME C 8\n"
    "field AMOUNT N 7 2\n"
    "field BORN D\n"
    "field OK L\n"
    "field NOTES M\n"
    "record Anna|12.5|19990909|T|1\n"
    "deleted B\\|x\\x8E\\\\|-3|||\n"
    "generate 3\n"
    "memo first\\r\\nmemo\n";

// Parsed and hand-built specs are compared through BuildDbf, so any difference anywhere in the
// written file image fails the test.
TEST(TestDataDescriptionTest, DescribesTheSameTableAsCode) {
  TableSpec parsed;
  MemoSpec memo;
  std::string error;
  ASSERT_TRUE(testdata::ParseDescription(kDescription, &parsed, &memo, &error))
      << error;
  TableSpec coded;
  coded.version = 0x83;
  coded.fields = {{"NAME", 'C', 8, 0},
                  {"AMOUNT", 'N', 7, 2},
                  {"BORN", 'D', 0, 0},
                  {"OK", 'L', 0, 0},
                  {"NOTES", 'M', 0, 0}};
  coded.records = {{{"Anna", "12.5", "19990909", "T", "1"}, false},
                   {{"B|x\x8E\\", "-3", "", "", ""}, true}};
  coded.generated = 3;
  EXPECT_EQ(testdata::BuildDbf(parsed), testdata::BuildDbf(coded));
  EXPECT_EQ(memo.texts, std::vector<std::string>{"first\r\nmemo"});

  for (const char* bad : {"field X", "version zz", "size", "bogus 1",
                          "field NAME CC 3", "patch 3", "count 1 2"}) {
    TableSpec spec;
    EXPECT_FALSE(testdata::ParseDescription(bad, &spec, &memo, &error)) << bad;
    EXPECT_NE(error.find("line 1"), std::string::npos);
  }
}

// A Visual FoxPro table in a description: field flags in hex, \N for NULL.
TEST(TestDataDescriptionTest, VisualFoxProFlagsAndNulls) {
  TableSpec parsed;
  MemoSpec memo;
  std::string error;
  ASSERT_TRUE(
      testdata::ParseDescription("version 30\n"
                                 "field ID I\n"
                                 "field NAME V 6 0 2\n"
                                 "field _NullFlags 0 1 0 5\n"
                                 "record 7|\\N\n"
                                 "record -1|ab\n",
                                 &parsed, &memo, &error))
      << error;
  TableSpec coded;
  coded.version = 0x30;
  coded.fields = {{"ID", 'I', 0, 0, 0},
                  {"NAME", 'V', 6, 0, testdata::kNullableFlag},
                  {"_NullFlags", '0', 1, 0, 0x05}};
  coded.records = {{{"7", testdata::kNull}}, {{"-1", "ab"}}};
  const std::vector<std::uint8_t> bytes = testdata::BuildDbf(coded);
  EXPECT_EQ(testdata::BuildDbf(parsed), bytes);
  // Record 1: ID 7, NAME blank with its length 0 in its last byte, the length
  // and the NULL bit set; record 2: NAME "ab" short, only the length bit.
  const std::size_t first = 32 + 3 * 32 + 1 + 263;
  // Deletion flag, ID of 4 bytes, NAME of 6 and _NullFlags of 1 make 12 bytes per record.
  const std::size_t length = 1 + 4 + 6 + 1;
  // ID 7 is stored little-endian as 07 00 00 00; the blank NAME ends in its length byte 0; the
  // flags byte 0x03 has the length bit and the NULL bit.
  EXPECT_EQ(std::string(bytes.begin() + first, bytes.begin() + first + length),
            std::string(" \x07\0\0\0     \0\x03", 12));
  // The last byte of record 2 is its _NullFlags byte: only the length bit, since "ab" is shorter
  // than 6 and not NULL.
  EXPECT_EQ(bytes[first + length + length - 1], 0x01);
}

class MkdataToolTest : public TempDirTest {};

TEST_F(MkdataToolTest, WritesATableAndItsMemoFile) {
  std::string tool = std::string(VIRNO_BINARY_DIR) + "/tools/virno-mkdata";
  std::string description = Path("people.txt");
  std::string error;
  // The trailing NUL of the array is left out, so the file holds exactly the description text.
  ASSERT_TRUE(testdata::WriteBytes(
      description,
      std::vector<std::uint8_t>(kDescription,
                                kDescription + sizeof kDescription - 1),
      &error));
  std::string table = Path("people.dbf");
  std::string command = tool + " " + description + " " + table;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(table, &t), kOk);
  // The two listed records plus the three generated ones.
  EXPECT_EQ(t->record_count, 5);
  EXPECT_EQ(t->field_count, 5);
  const std::uint8_t* record = nullptr;
  ASSERT_EQ(DbfReadRecord(*t, 2, &record), kOk);
  // The 5 bytes of NAME are padded with 3 spaces to width 8, and -3 is right-aligned in width 7.
  std::string name = "B|x\x8E\\   ";
  std::string amount = "     -3";
  std::string blanks(8 + 1 + 10, ' ');  // date, logical, memo
  // The leading asterisk is the deletion flag of record 2.
  EXPECT_EQ(AsText(record, t->record_length), "*" + name + amount + blanks);
  ASSERT_EQ(DbfReadRecord(*t, 5, &record), kOk);
  EXPECT_EQ(AsText(record + 1, 8), "R5-NAME ");
  std::unique_ptr<MemoFile> memo;
  EXPECT_EQ(MemoOpen(DbtNameFor(table), t->header[0], &memo), kOk);
  // With one memo text the .dbt file comes to 1024 bytes.
  EXPECT_EQ(ReadWholeFile(Path("people.dbt")).size(), 1024u);
  EXPECT_EQ(MemoClose(&memo), kOk);
  EXPECT_EQ(DbfClose(&t), kOk);

  command = tool + " " + Path("missing.txt") + " " + table + " 2>/dev/null";
  // With no description file the tool must exit non-zero; its message is discarded.
  EXPECT_NE(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace virno
