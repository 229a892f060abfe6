// Adapter detection, modes, direct output with clipping, frames, window
// writes, screen save and restore, the cursor.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/platform.h"
#include "screen/screen.h"
#include "util/unicode.h"

namespace virno {
namespace {

class Video : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformResetForTests();
    CrtInit();
    ScreenReset();
    VideoInit();
  }
  // Characters of screen row (1-based) from column col (1-based), n cells
  // of them (a wide character stands for its two cells).
  static std::string Chars(int col, int row, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      const Cell& cell = *VideoCell(row - 1, col - 1 + i);
      if (!(cell.flags & kCellPadding)) {
        AppendUtf8(cell.ch, &s);
      }
    }
    return s;
  }
  static void Fill(char c) {
    for (Cell& cell : g_machine.cells) {
      cell = Cell{.ch = static_cast<char32_t>(c)};
    }
  }
  // The screen is still the 80 x 25 grid it was (nothing was written
  // outside it: a write outside would have changed its size or crashed
  // under the sanitizer).
  static bool GridUnchangedInSize() {
    return g_machine.cells.size() == 2000u && VideoCols() == 80 &&
           VideoRows() == 25;
  }
  static std::vector<Cell> Line(const std::string& text) {
    std::vector<Cell> cells;
    for (const char c : text) {
      cells.push_back(Cell{.ch = static_cast<char32_t>(c), .attr = 0x1E});
    }
    return cells;
  }
};

TEST_F(Video, DetectVideoFromTheEquipmentWord) {
  struct Case {
    std::uint16_t equipment;
    std::uint8_t ega_switches;
    std::uint8_t kind_before;
    std::uint16_t mode;
    std::uint8_t kind;
    bool snow;
    std::uint16_t cols;
    std::uint16_t offset;
  };
  const Case cases[] = {
      {0x30, 0x09, kAdapterEga, 7, kAdapterMono, false, 80, 0x0000},
      {0x20, 0x09, kAdapterMono, 3, kAdapterEga, false, 80, 0x8000},
      {0x20, 0x00, kAdapterMono, 3, kAdapterCga, true, 80, 0x8000},
      {0x20, 0xF0, kAdapterMono, 3, kAdapterCga, true, 80, 0x8000},  // low bits
      {0x10, 0x09, kAdapterEga, 0, kAdapterEga, false, 40, 0x8000},  // kept
      {0x00, 0x09, kAdapterMono, 0, kAdapterMono, false, 40, 0x8000},
      {0xFF23, 0x09, kAdapterMono, 3, kAdapterEga, false, 80,
       0x8000},  // other bits
  };
  for (const Case& c : cases) {
    ScreenReset();
    g_screen.AdapterKind = c.kind_before;
    SetBiosWord(kBiosEquipment, c.equipment);
    SetBiosByte(kBiosEgaSwitches, c.ega_switches);
    DetectVideo();
    EXPECT_EQ(g_screen.VideoMode, c.mode) << std::hex << c.equipment;
    EXPECT_EQ(g_screen.AdapterKind, c.kind) << std::hex << c.equipment;
    EXPECT_EQ(g_screen.SnowCheck, c.snow) << std::hex << c.equipment;
    EXPECT_EQ(g_screen.ScreenCols, c.cols) << std::hex << c.equipment;
    EXPECT_EQ(g_screen.VideoSeg, kSegMono);
    EXPECT_EQ(g_screen.VideoOff, c.offset) << std::hex << c.equipment;
    EXPECT_EQ(g_screen.VideoPage, 0);
  }
}

TEST_F(Video, SnowCheckIsNeverSetBack) {
  SetBiosByte(kBiosEgaSwitches, 0);
  DetectVideo();
  EXPECT_TRUE(g_screen.SnowCheck);
  SetBiosByte(kBiosEgaSwitches, 9);
  DetectVideo();
  EXPECT_EQ(g_screen.AdapterKind, kAdapterEga);
  EXPECT_TRUE(g_screen.SnowCheck);
}

TEST_F(Video, FortyColumnStartIsForcedToMode3) {
  SetBiosWord(kBiosEquipment, 0x0011);
  ScreenReset();
  Fill('x');
  VideoInit();
  EXPECT_EQ(BiosWord(kBiosEquipment), 0x0021);
  EXPECT_EQ(g_screen.VideoMode, 3);
  EXPECT_EQ(g_screen.ScreenCols, 80);
  EXPECT_EQ(g_machine.mode, 3);
  EXPECT_EQ(Chars(1, 1, 1), " ");  // a Mono start clears the screen
}

TEST_F(Video, ModeSwitchesAndClearing) {
  // EGA without clear keeps video memory (bit 7 of the mode).
  Fill('x');
  SetVideoMode(3, false);
  EXPECT_EQ(Chars(1, 1, 1), "x");
  SetVideoMode(3, true);
  EXPECT_EQ(Chars(1, 1, 1), " ");
  // A CGA always clears.
  Fill('x');
  SetBiosByte(kBiosEgaSwitches, 0);
  DetectVideo();
  SetVideoMode(3, false);
  EXPECT_EQ(Chars(1, 1, 1), " ");
  // Mode 7: equipment bits 3, video memory at B000h:0000h.
  SetVideoMode(7, true);
  EXPECT_EQ((BiosWord(kBiosEquipment) >> 4) & 3, 3);
  EXPECT_EQ(g_machine.mode, 7);
  EXPECT_EQ(g_screen.VideoOff, 0);
  // An unknown mode sets again what the equipment word describes.
  SetVideoMode(8, true);
  EXPECT_EQ(g_machine.mode, 7);
  EXPECT_EQ(g_screen.VideoMode, 7);
  SetVideoMode(14, true);  // a graphics mode: colour equipment bits
  EXPECT_EQ((BiosWord(kBiosEquipment) >> 4) & 3, 2);
}

TEST_F(Video, WaitRetraceEndsAtTheStartOfARetrace) {
  WaitRetrace();
  EXPECT_NE(g_machine.status & 0x08, 0);
  WaitRetrace();
  EXPECT_NE(g_machine.status & 0x08, 0);
}

TEST_F(Video, WriteCellsIsClippedAtBothEnds) {
  Fill('.');
  const std::vector<Cell> line = Line("0123456789");
  const Cell* cells = line.data();
  WriteCells(-4, 1, 10, cells);  // cells -4..5: only 1..5 written
  EXPECT_EQ(Chars(1, 1, 7), "56789..");
  WriteCells(76, 25, 10, cells);  // past cell 2000: cut
  EXPECT_EQ(Chars(71, 25, 10), ".....01234");
  WriteCells(81, 25, 10, cells);  // starts beyond cell 2000
  WriteCells(1, 26, 10, cells);
  WriteCells(1, -30000, 10, cells);
  WriteCells(INT_MAX, INT_MAX, 10, cells);
  WriteCells(INT_MIN, INT_MIN, 10, cells);
  WriteCells(1, 2, 0, cells);
  WriteCells(1, 2, -5, cells);
  EXPECT_EQ(Chars(1, 2, 80), std::string(80, '.'));
  EXPECT_TRUE(GridUnchangedInSize());
  // Columns beyond 80 continue on the next row: cells are counted linearly.
  WriteCells(85, 1, 2, cells);
  EXPECT_EQ(Chars(5, 2, 2), "01");
  // A wide character the copy cuts in two leaves a blank.
  std::vector<Cell> wide = Line("ab");
  wide[0] = Cell{.ch = U'漢', .flags = kCellWide};
  wide[1] = Cell{.ch = 0, .flags = kCellPadding};
  WriteCells(80, 3, 2, wide.data());
  EXPECT_EQ(Chars(80, 3, 1), " ");
  EXPECT_EQ(Chars(1, 4, 1), " ");
}

TEST_F(Video, WriteAttrString) {
  WriteAttrString(78, 3, 0x4F, "abcde");
  EXPECT_EQ(Chars(78, 3, 3), "abc");
  EXPECT_EQ(Chars(1, 4, 2), "de");
  EXPECT_EQ(ScreenAttrAt(2, 4), 0x4F);
  WriteAttrString(78, 25, 0x4F, "xyzw");  // cut at the end of row 25
  EXPECT_EQ(Chars(78, 25, 3), "xyz");
  WriteAttrString(5, 5, 0x4F, "");
  EXPECT_EQ(Chars(5, 5, 1), " ");
  // UTF-8: a wide character takes two cells and never straddles a row end.
  WriteAttrString(77, 6, 0x4F, "é漢字");
  EXPECT_EQ(Chars(77, 6, 4), "é漢 ");
  EXPECT_EQ(Chars(1, 7, 3), "字 ");
  WriteAttrString(-1, 1, 0x4F, "漢ab");  // the cells before cell 1 skipped
  EXPECT_EQ(Chars(1, 1, 3), "ab ");
}

TEST_F(Video, WriteClippedTextStaysInsideItsColumns) {
  Fill('.');
  struct Case {
    int col, right;
    const char* text;
    const char* shown;  // columns 1..10 of the row afterwards
    int end;            // the column after the text
  };
  const Case cases[] = {
      {2, 10, "abc", ".abc......", 5},
      {2, 4, "abcdef", ".abc......", 5},
      {2, 4, "ab漢", ".ab ......", 5},  // a wide character at the edge
      {2, 5, "ab漢x", ".ab漢.....", 6},
      {-1, 10, "a漢cd", " cd.......", 4},  // 漢 cut by the screen's edge
      {0, 10, "ab", "b.........", 2},
      {3, 2, "ab", "..........", 3},  // no columns
  };
  for (const Case& c : cases) {
    Fill('.');
    EXPECT_EQ(WriteClippedText(c.col, 5, c.right, 0x1E, c.text), c.end)
        << c.text << " " << c.col;
    EXPECT_EQ(Chars(1, 5, 10), c.shown) << c.text << " " << c.col;
  }
  EXPECT_EQ(WriteClippedText(70, 5, 200, 0x1E, std::string(20, 'z')), 81);
  EXPECT_EQ(Chars(1, 6, 1), ".");  // nothing on the next row
  EXPECT_EQ(WriteClippedText(1, 26, 80, 0x1E, "z"), 1);  // below the screen
  EXPECT_TRUE(GridUnchangedInSize());
}

TEST_F(Video, DrawFrame) {
  Fill('.');
  DrawFrame(2, 2, 6, 5, 0x34, kDoubleFrame);
  EXPECT_EQ(Chars(1, 2, 7), ".╔═══╗.");
  EXPECT_EQ(Chars(1, 3, 7), ".║...║.");
  EXPECT_EQ(Chars(1, 4, 7), ".║...║.");
  EXPECT_EQ(Chars(1, 5, 7), ".╚═══╝.");
  EXPECT_EQ(ScreenAttrAt(4, 5), 0x34);
  EXPECT_EQ(ScreenAttrAt(4, 4), 0x07);  // the inside is untouched
  // Position 4 is the left edge and 8 the right edge.
  DrawFrame(10, 10, 12, 12, 0x07, "12345678");
  EXPECT_EQ(Chars(10, 10, 3), "123");
  EXPECT_EQ(Chars(10, 11, 3), "4.8");
  EXPECT_EQ(Chars(10, 12, 3), "765");
  // Adjacent corners: only the four corners.
  Fill('.');
  DrawFrame(10, 10, 11, 11, 0x07, "12345678");
  EXPECT_EQ(Chars(9, 10, 4), ".13.");
  EXPECT_EQ(Chars(9, 11, 4), ".75.");
  EXPECT_EQ(Chars(9, 9, 4), "....");
  EXPECT_EQ(Chars(9, 12, 4), "....");
}

TEST_F(Video, DrawFrameOffTheScreenWritesOnlyVisibleCells) {
  Fill('.');
  DrawFrame(-5, -5, 100, 30, 0x07, "12345678");  // every edge off the screen
  DrawFrame(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0x07, "12345678");
  DrawFrame(81, 1, 90, 10, 0x07, "12345678");  // wholly right of the screen
  DrawFrame(1, 26, 10, 40, 0x07, "12345678");  // wholly below
  EXPECT_EQ(ScreenText().find_first_not_of(".\n"), std::string::npos);
  DrawFrame(75, 20, 85, 30, 0x07, "12345678");  // partly visible
  EXPECT_EQ(Chars(74, 20, 7), ".122222");
  EXPECT_EQ(Chars(74, 25, 7), ".4.....");
  EXPECT_EQ(Chars(1, 21, 1), ".");  // nothing wrapped onto the next row
  EXPECT_TRUE(GridUnchangedInSize());
  // A frame character wider than a cell is drawn as a blank.
  Fill('.');
  DrawFrame(2, 2, 4, 4, 0x07, "漢=+|+=+|");
  EXPECT_EQ(Chars(1, 2, 5), ". =+.");
}

TEST_F(Video, DrawFrameWithRetraceWaitsOnCga) {
  SetBiosByte(kBiosEgaSwitches, 0);
  DetectVideo();
  ASSERT_TRUE(g_screen.SnowCheck);
  DrawFrame(1, 1, 80, 25, 0x07, kDoubleFrame);
  EXPECT_EQ(
      ScreenLine(25), "╚" + [] {
        std::string s;
        for (int i = 0; i < 78; ++i) s += "═";
        return s;
      }() + "╝");
}

TEST_F(Video, ScrollRect) {
  for (int row = 1; row <= 25; ++row) {
    WriteAttrString(1, row, 0x07,
                    std::string(80, static_cast<char>('A' + row - 1)));
  }
  Rect r;
  MakeRect(r, 3, 2, 5, 4);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 5);
  EXPECT_EQ(r.bottom, 4);
  ScrollRect(r, -1, 0x1F);  // up one
  EXPECT_EQ(Chars(1, 2, 6), "BBCCCB");
  EXPECT_EQ(Chars(1, 4, 6), "DD   D");
  EXPECT_EQ(ScreenAttrAt(3, 4), 0x1F);
  ScrollRect(r, 1, 0x1F);  // down one
  EXPECT_EQ(Chars(1, 2, 6), "BB   B");
  EXPECT_EQ(Chars(1, 3, 6), "CCCCCC");
  ScrollRect(r, 0, 0x2F);  // blank
  EXPECT_EQ(Chars(1, 3, 6), "CC   C");
  EXPECT_EQ(ScreenAttrAt(5, 2), 0x2F);
  MakeRect(r, 0, 0, 200, 200);  // clipped to the screen
  ScrollRect(r, -30000, 0x07);
  EXPECT_EQ(ScreenText().find_first_not_of(" \n"), std::string::npos);
}

TEST_F(Video, WindowCornersAreOneBased) {
  CrtWindow(11, 6, 46, 21);
  EXPECT_EQ(WindowLeft(), 11);
  EXPECT_EQ(WindowTop(), 6);
  EXPECT_EQ(WindowRight(), 46);
  EXPECT_EQ(WindowBottom(), 21);
}

TEST_F(Video, WriteInWindowWrapsAndDrops) {
  Fill('.');
  CrtWindow(11, 6, 15, 8);  // five columns, three rows
  WriteInWindow(3, 1, 0x70, "abcdefghijklmnop");
  EXPECT_EQ(Chars(10, 6, 7), "...abc.");
  EXPECT_EQ(Chars(10, 7, 7), ".defgh.");
  EXPECT_EQ(Chars(10, 8, 7), ".ijklm.");
  EXPECT_EQ(Chars(10, 9, 7), ".......");  // below the window: dropped
  EXPECT_EQ(ScreenAttrAt(11, 7), 0x70);
  Fill('.');
  WriteInWindow(6, 1, 0x70, "abc");  // beyond the right edge: nothing
  WriteInWindow(1, 4, 0x70, "abc");  // below the bottom row: nothing
  WriteInWindow(INT_MAX, 1, 0x70, "abc");
  EXPECT_EQ(ScreenText().find_first_not_of(".\n"), std::string::npos);
  WriteInWindow(1, INT_MIN, 0x70, std::string(200, 'z'));  // far above
  EXPECT_EQ(ScreenText().find_first_not_of(".\n"), std::string::npos);
  WriteInWindow(1, 3, 0x70, "xyz");
  EXPECT_EQ(Chars(11, 8, 3), "xyz");
}

TEST_F(Video, SaveAndRestoreScreen) {
  WriteAttrString(1, 1, 0x1E, "saved");
  CrtWindow(5, 5, 40, 20);
  CrtGotoXY(7, 3);
  ScreenImage image;
  SaveScreen(image);
  EXPECT_EQ(image.cursor_x, 7);
  EXPECT_EQ(image.cursor_y, 3);
  EXPECT_EQ(image.cells[0].ch, U's');
  EXPECT_EQ(image.cells[0].attr, 0x1E);
  CrtClrScr();
  WriteAttrString(1, 1, 0x07, "other");
  CrtGotoXY(1, 1);
  RestoreScreen(image);
  EXPECT_EQ(Chars(1, 1, 5), "saved");
  EXPECT_EQ(ScreenAttrAt(1, 1), 0x1E);
  EXPECT_EQ(CrtWhereX(), 7);
  EXPECT_EQ(CrtWhereY(), 3);
  // The cursor goes to the saved place in the window in force now.
  CrtWindow(1, 1, 80, 25);
  RestoreScreen(image);
  EXPECT_EQ(g_machine.cursor_col, 6);
  EXPECT_EQ(g_machine.cursor_row, 2);
}

// Painters, in order, record into this.
std::string g_painted;

void PaintA(const Painter& self) {
  g_painted += "A" + self.text;
  WriteAttrString(self.col, self.row, 0x1E, self.text);
}

void PaintView() {
  g_painted += "V";
  WriteAttrString(1, ScreenHeight(), 0x07, "view");
}

// A saved screen closes what was opened after it; one saved at another
// size is painted again from the view and the painters.
TEST_F(Video, RestoreScreenClosesPaintersAndRepaintsAfterAResize) {
  g_painted.clear();
  g_screen.view_painter = PaintView;
  ScreenImage image;
  SaveScreen(image);
  PushPainter(Painter{.paint = PaintA, .row = 2, .col = 3, .text = "1"});
  ScreenImage inner;
  SaveScreen(inner);
  PushPainter(Painter{.paint = PaintA, .row = 4, .col = 3, .text = "2"});
  RepaintScreen();
  EXPECT_EQ(g_painted, "VA1A2");
  EXPECT_EQ(Chars(1, 25, 4), "view");
  EXPECT_EQ(Chars(3, 4, 1), "2");
  RestoreScreen(inner);
  EXPECT_EQ(g_screen.painters.size(), 1u);
  EXPECT_EQ(Chars(3, 4, 1), " ");  // the cells as saved
  SetVideoSize(132, 43);
  ++g_screen.resizes;
  g_painted.clear();
  RestoreScreen(image);  // saved at 80 x 25: painted again
  EXPECT_EQ(g_painted, "V");
  EXPECT_TRUE(g_screen.painters.empty());
  EXPECT_EQ(Chars(1, 43, 4), "view");
  g_screen.view_painter = nullptr;
}

TEST_F(Video, CursorShapeAndPosition) {
  Int10SetCursorPos(4, 9);
  CursorOff();
  CursorInfo info = GetCursorInfo();
  EXPECT_EQ(info.col, 10);
  EXPECT_EQ(info.row, 5);
  EXPECT_EQ(info.start, 6 | 0x20);
  EXPECT_EQ(info.end, 7);
  CursorOn();
  info = GetCursorInfo();
  EXPECT_EQ(info.start, 6);
  CursorOn();
  EXPECT_EQ(GetCursorInfo().start, 6);
}

}  // namespace
}  // namespace virno
