// The viewer's layout: how a text is word-wrapped into rows (wide
// characters in two cells), what a table text becomes in the viewer (line
// ends, tabs, controls) and the hex dump's rows; and the viewer itself in
// the headless console: scrolling keys stop at both ends, a resize lays the
// rows out again with the same text on top, Esc puts the screen back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/browse_test_util.h"
#include "testdata/memo_writer.h"

namespace virno {
namespace {

// Every row of text at width, as NextViewerRow lays them out.
std::vector<std::string> Rows(std::string_view text, int width) {
  std::vector<std::string> rows;
  std::size_t p = 0;
  for (int guard = 0; guard < 1000; ++guard) {
    std::size_t end = 0;
    std::size_t next = 0;
    NextViewerRow(text, p, width, &end, &next);
    EXPECT_GE(end, p);
    EXPECT_LE(end, next);
    EXPECT_LE(TextCells(text.substr(p, end - p)),
              std::max(width, 2));  // one wide character may fill width 1
    rows.emplace_back(text.substr(p, end - p));
    if (next >= text.size()) break;
    EXPECT_GT(next, p) << "no progress at " << p;
    p = next;
  }
  return rows;
}

using Lines = std::vector<std::string>;

TEST(ViewerLayout, WordWrapsAtBlanksAndBreaksLongWords) {
  const struct {
    const char* text;
    int width;
    Lines rows;
  } cases[] = {
      {"", 10, {""}},
      {"hello world", 20, {"hello world"}},
      {"hello world", 11, {"hello world"}},
      {"hello world", 10, {"hello", "world"}},
      {"hello world", 5, {"hello", "world"}},
      {"one  two   three", 6, {"one", "two", "three"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"a bcdefghij", 4, {"a", "bcde", "fghi", "j"}},
      // Line ends end rows; an empty line is an empty row.
      {"a\nb", 10, {"a", "b"}},
      {"a\n\nb", 10, {"a", "", "b"}},
      {"abcd\nef", 4, {"abcd", "ef"}},
      {"  indented", 20, {"  indented"}},
      // Wide characters take two cells; a row holds at least one.
      {"日本語テキスト", 5, {"日本", "語テ", "キス", "ト"}},
      {"日本", 1, {"日", "本"}},
      {"ab 日本語", 6, {"ab", "日本語"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Rows(c.text, c.width), c.rows) << c.text << " at " << c.width;
  }
}

TEST(ViewerLayout, TableTextSplitsLinesAndExpandsTabs) {
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"a\r\nb\rc\nd", "a\nb\nc\nd"},
      {"a\r\n", "a"},  // a last line end ends the text
      {"a\r\n\r\nb", "a\n\nb"},
      {"\tx", "        x"},
      {"ab\tc\td", "ab      c       d"},
      // Other controls show as visible marks; code page 437 above 127.
      {std::string("x\x01y\x0Cz", 5), "x☺y♀z"},
      {"M\x81ller", "Müller"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ViewerText(c.bytes), c.text) << c.bytes;
  }
}

TEST(ViewerLayout, HexDumpRows) {
  const std::string bytes(
      "JFIF\0\x01\xFF"
      "0123456789ABCDEFG",
      24);
  EXPECT_EQ(HexDumpRow(bytes, 0, 16),
            "00000000  4a 46 49 46 00 01 ff 30  31 32 33 34 35 36 37 38 "
            "JFIF...012345678");
  // The last row: missing bytes are blanks.
  EXPECT_EQ(HexDumpRow(bytes, 16, 16),
            "00000010  39 41 42 43 44 45 46 47                          "
            "9ABCDEFG");
  EXPECT_EQ(HexDumpRow(bytes, 8, 8),
            "00000008  31 32 33 34 35 36 37 38 12345678");
}

// The viewer in the headless console, 80 x 25: 23 rows of text.
class ViewerTest : public ::testing::Test {
 protected:
  static std::string Numbered(int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i) {
      if (i > 1) text += "\n";
      text += "line ";
      text += std::to_string(i);
    }
    return text;
  }
  static std::string Snap(std::size_t n) {
    const std::vector<std::string>& snaps = HeadlessSnaps();
    return n < snaps.size() ? snaps[n] : std::string();
  }
  static std::string RowOf(const std::string& screen, int row) {
    std::size_t at = 0;
    for (int r = 0; r < row && at != std::string::npos; ++r) {
      at = screen.find('\n', at);
      if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return {};
    return screen.substr(at, screen.find('\n', at) - at);
  }
};

TEST_F(ViewerTest, ScrollsWithinTheTextAndPutsTheScreenBack) {
  test::StartBrowse(
      "Snap Down Snap PgDn Snap End Snap Down Snap PgUp Snap Home Up Snap "
      "WheelDown Snap Esc");
  SayAt(5, 5, "under the viewer");
  const std::string before = ScreenText();
  RunViewer("TITLE", Numbered(60), false);
  EXPECT_EQ(ScreenText(), before);
  EXPECT_FALSE(g_browse.viewer.open);
  EXPECT_TRUE(g_browse.viewer.content.empty());
  const struct {
    int first;  // the number of the line on the first text row
    const char* position;
  } shown[] = {{1, " 1-23 of 60 "},   {2, " 2-24 of 60 "},
               {24, " 24-46 of 60 "}, {38, " 38-60 of 60 "},
               {38, " 38-60 of 60 "}, {16, " 16-38 of 60 "},
               {1, " 1-23 of 60 "},   {4, " 4-26 of 60 "}};
  for (std::size_t i = 0; i < std::size(shown); ++i) {
    SCOPED_TRACE(i);
    const std::string screen = Snap(i);
    EXPECT_NE(RowOf(screen, 0).find(" TITLE "), std::string::npos);
    EXPECT_NE(RowOf(screen, 0).find(shown[i].position), std::string::npos)
        << RowOf(screen, 0);
    EXPECT_TRUE(RowOf(screen, 1).starts_with(
        "║ line " + std::to_string(shown[i].first) + " "))
        << RowOf(screen, 1);
  }
}

TEST_F(ViewerTest, AResizeKeepsTheSameTextOnTop) {
  // Long lines wrap into other rows on a wider screen; the row on top is
  // the one that holds the text that was on top, and back at the first
  // width the same row is on top again.
  std::string text;
  for (int i = 1; i <= 600; ++i) {
    text += 'w';
    text += std::to_string(i);
    text += i % 150 == 0 ? '\n' : ' ';
  }
  test::StartBrowse(
      "Snap Down Down Snap Resize:100x30 Snap Resize:80x24 Snap Esc");
  RunViewer("WRAP", text, false);
  const std::string top = RowOf(Snap(1), 1);
  ASSERT_TRUE(top.starts_with("║ w")) << top;
  EXPECT_NE(top, RowOf(Snap(0), 1));
  const std::string word = top.substr(4, top.find(' ', 4) - 4);
  EXPECT_NE(RowOf(Snap(2), 1).find(" " + word + " "), std::string::npos)
      << word << " in " << RowOf(Snap(2), 1);
  EXPECT_EQ(RowOf(Snap(3), 1), top);
  // The frame follows the screen's size.
  EXPECT_EQ(TextCells(RowOf(Snap(2), 0)), 100);
  EXPECT_TRUE(RowOf(Snap(2), 29).starts_with("╚"));
  EXPECT_TRUE(RowOf(Snap(3), 23).starts_with("╚"));
}

TEST_F(ViewerTest, BinaryContentShowsAsAHexDump) {
  test::StartBrowse("Snap End Snap Esc");
  std::string bytes(100, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(i);
  }
  RunViewer("BLOB", bytes, true);
  EXPECT_EQ(RowOf(Snap(0), 1),
            "║ 00000000  00 01 02 03 04 05 06 07  08 09 0a 0b 0c 0d 0e 0f "
            "................  ║");
  EXPECT_NE(RowOf(Snap(0), 0).find(" 1-7 of 7 "), std::string::npos);
  EXPECT_EQ(RowOf(Snap(0), 7),
            "║ 00000060  60 61 62 63                                      "
            "`abc              ║");
  EXPECT_EQ(Snap(1), Snap(0));  // End: the whole dump shows already
}

TEST_F(ViewerTest, AMemoOver16MBShowsItsFirst16MBAndSaysItWasCut) {
  test::StartBrowse("Snap End Snap Esc");
  test::TableFolder tables;
  testdata::MemoFileSpec fpt;
  fpt.format = testdata::MemoFormat::kFpt;
  const std::uint32_t length = static_cast<std::uint32_t>(kMemoCap) + 1000;
  std::string head = "A long memo.\r\n";
  head += std::string(kMemoSniffSize, 'x');  // no NUL where kinds are told
  fpt.memos = {testdata::Memo(head, 1, length)};
  fpt.size = 512 + 8 + std::int64_t{length};  // the rest: NUL bytes
  std::vector<std::uint32_t> blocks;
  std::string error;
  ASSERT_TRUE(
      testdata::WriteMemoFile(tables.path + "/BIG.FPT", fpt, &blocks, &error))
      << error;
  testdata::TableSpec t;
  t.version = 0xF5;
  t.fields = {{"NOTES", 'M', 10, 0}};
  t.records = {{{testdata::MemoReference(blocks[0], 10)}, false}};
  tables.Open("BIG.DBF", t);
  ColumnDescription info;
  info.work_area = 1;
  info.field_number = 1;
  ASSERT_TRUE(ViewColumn(info));
  const std::string top = RowOf(Snap(0), 0);
  EXPECT_NE(top.find(" NOTES, record 1 - memo cut at 16 MB "),
            std::string::npos)
      << top;
  EXPECT_TRUE(RowOf(Snap(0), 1).starts_with("║ A long memo.  "));
  EXPECT_TRUE(RowOf(Snap(0), 2).starts_with("║ xxxxxxxxxx"));
  EXPECT_FALSE(g_browse.viewer.open);  // ended, its content freed
  EXPECT_TRUE(g_browse.viewer.content.empty());
}

}  // namespace
}  // namespace virno
