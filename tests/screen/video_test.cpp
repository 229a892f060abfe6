// Adapter detection, modes, direct output with clipping, frames, window
// writes, screen save and restore, the cursor.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/platform.h"
#include "screen/screen.h"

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
  // Characters of screen row (1-based) from column col (1-based), n of them.
  static std::string Chars(int col, int row, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      s.push_back(static_cast<char>(
          ScreenMemory()[((row - 1) * 80 + col - 1 + i) * 2]));
    }
    return s;
  }
  static void Fill(char c) {
    for (int i = 0; i < 2000; ++i) {
      ScreenMemory()[i * 2] = static_cast<std::uint8_t>(c);
    }
  }
  // Every byte of video memory outside the 4000 bytes of the screen.
  static bool OutsideUnchanged(
      const std::array<std::uint8_t, 0x10000>& before) {
    const std::size_t start =
        static_cast<std::size_t>(ScreenMemory() - g_machine.video.data());
    for (std::size_t i = 0; i < before.size(); ++i) {
      if ((i < start || i >= start + kScreenBytes) &&
          before[i] != g_machine.video[i]) {
        return false;
      }
    }
    return true;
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
  const auto before = g_machine.video;
  std::uint8_t cells[20];
  for (int i = 0; i < 10; ++i) {
    cells[2 * i] = static_cast<std::uint8_t>('0' + i);
    cells[2 * i + 1] = 0x1E;
  }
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
  EXPECT_TRUE(OutsideUnchanged(before));
  // Columns beyond 80 continue on the next row: cells are counted linearly.
  WriteCells(85, 1, 2, cells);
  EXPECT_EQ(Chars(5, 2, 2), "01");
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
}

TEST_F(Video, DrawFrame) {
  Fill('.');
  DrawFrame(2, 2, 6, 5, 0x34, kDoubleFrame);
  EXPECT_EQ(Chars(1, 2, 7), ".\xC9\xCD\xCD\xCD\xBB.");
  EXPECT_EQ(Chars(1, 3, 7), ".\xBA...\xBA.");
  EXPECT_EQ(Chars(1, 4, 7), ".\xBA...\xBA.");
  EXPECT_EQ(Chars(1, 5, 7), ".\xC8\xCD\xCD\xCD\xBC.");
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
  const auto before = g_machine.video;
  DrawFrame(-5, -5, 100, 30, 0x07, "12345678");  // every edge off the screen
  DrawFrame(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0x07, "12345678");
  DrawFrame(81, 1, 90, 10, 0x07, "12345678");  // wholly right of the screen
  DrawFrame(1, 26, 10, 40, 0x07, "12345678");  // wholly below
  EXPECT_EQ(ScreenText().find_first_not_of(".\n"), std::string::npos);
  EXPECT_TRUE(OutsideUnchanged(before));
  DrawFrame(75, 20, 85, 30, 0x07, "12345678");  // partly visible
  EXPECT_EQ(Chars(74, 20, 7), ".122222");
  EXPECT_EQ(Chars(74, 25, 7), ".4.....");
  EXPECT_EQ(Chars(1, 21, 1), ".");  // nothing wrapped onto the next row
  EXPECT_TRUE(OutsideUnchanged(before));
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
  EXPECT_EQ(image[0], 7);
  EXPECT_EQ(image[1], 3);
  EXPECT_EQ(image[2], 's');
  EXPECT_EQ(image[3], 0x1E);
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

TEST_F(Video, SaveScreenFollowsTheUnitsMode) {
  SetVideoMode(7, true);
  CrtInit();
  WriteAttrString(1, 1, 0x07, "mono");
  ScreenImage image;
  SaveScreen(image);
  EXPECT_EQ(image[2], 'm');
  EXPECT_EQ(VideoAt(kSegMono, 0)[0], 'm');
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
