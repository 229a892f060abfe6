// Colour sets and their stack, attributes, boxes and text at a position.
#include <gtest/gtest.h>

#include <string>

#include "entry/entry.h"
#include "error/error.h"
#include "platform/platform.h"
#include "read_harness.h"

namespace virno {
namespace {

using entry_test::StartSession;

// Takes a 1-based column and row, in that order, and reads the 0-based row-then-column cell of
// VideoCell; CharAt(11, 6) reads VideoCell(5, 10).
char32_t CharAt(int col, int row) {
  return VideoCell(row - 1, col - 1)->ch;
}

// The first argument goes in the low nibble and the second in the high one: MakeAttr(15, 2) is
// 0x2F.
TEST(MakeAttr, BackgroundHighNibbleForegroundLow) {
  EXPECT_EQ(MakeAttr(12, 0), 0x0C);
  EXPECT_EQ(MakeAttr(15, 2), 0x2F);
  EXPECT_EQ(MakeAttr(4, 3), 0x34);
  EXPECT_EQ(MakeAttr(14, 1), 0x1E);
  // 0x1F is cut to 0xF, and 9 shifted up gives 0x90, so the result is 0x9F.
  EXPECT_EQ(MakeAttr(0x1F, 9), 0x9F);  // fore is masked, back is not
  // 0x11 shifted up is 0x110, cut to eight bits it is 0x10, and with fore 1 it is 0x11.
  EXPECT_EQ(MakeAttr(1, 0x11), 0x11);  // kept to eight bits
}

TEST(ColorStack, TenPushesThenTheEleventhIsRefused) {
  StartSession("");
  // Each push saves a different Standard, so the pops below show which entry came back.
  for (int i = 0; i < kColorStackDepth; ++i) {
    SetColors(static_cast<std::uint8_t>(0x10 + i), 0x70);
    tb_PushColors();
  }
  // Cleared so that the check below shows that the refused push named itself.
  g_error.ErrorWhere.clear();
  SetColors(0x55, 0x66);
  tb_PushColors();  // LastError is 0: HandleError does nothing
  EXPECT_EQ(g_error.ErrorWhere, "tb_PushColors");
  EXPECT_EQ(g_entry.color_depth, kColorStackDepth);
  for (int i = kColorStackDepth - 1; i >= 0; --i) {
    tb_PopColors();
    EXPECT_EQ(g_entry.Colors.Standard, 0x10 + i) << "pop " << i;
  }
  g_error.ErrorWhere.clear();
  // Colours set after the stack is empty; the checks show that a refused pop keeps them and the
  // depth stays 0.
  SetColors(0x42, 0x24);
  tb_PopColors();
  EXPECT_EQ(g_error.ErrorWhere, "tb_PopColors");
  EXPECT_EQ(g_entry.Colors.Standard, 0x42);
  EXPECT_EQ(g_entry.Colors.GetColor, 0x24);
  EXPECT_EQ(g_entry.color_depth, 0);
}

TEST(ColorStack, PopRestoresAllEightSlots) {
  StartSession("");
  // Eight different values, so a slot restored from the wrong place, or left as ColorSet{}, shows
  // up.
  const ColorSet saved{1, 2, 3, 4, 5, 6, 7, 8};
  g_entry.Colors = saved;
  tb_PushColors();
  g_entry.Colors = ColorSet{};
  tb_PopColors();
  const ColorSet& c = g_entry.Colors;
  EXPECT_EQ((std::array<int, 8>{c.BoxFill, c.Standard, c.GetColor, c.ActiveGet,
                                c.FrameColor, c.Custom1, c.Custom2, c.Custom3}),
            (std::array<int, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(Box, ClearsAndFramesAndLeavesTheWindow) {
  StartSession("");
  // Every cell starts as '.', so cleared cells and untouched cells can be told apart.
  for (int row = 1; row <= 25; ++row) {
    WriteAttrString(1, row, 0x07, std::string(80, '.'));
  }
  g_entry.Colors.BoxFill = 0x11;
  g_entry.Colors.FrameColor = 0x1F;
  CrtWindow(3, 4, 60, 20);
  CrtGotoXY(5, 6);
  // Box takes 0-based top, left, bottom and right: 5, 10, 9, 40 frames screen rows 6..10 and
  // columns 11..41.
  Box(5, 10, 9, 40, kDoubleFrame);
  EXPECT_EQ(CharAt(11, 6), U'╔');
  EXPECT_EQ(CharAt(41, 6), U'╗');
  EXPECT_EQ(CharAt(11, 10), U'╚');
  EXPECT_EQ(CharAt(41, 10), U'╝');
  EXPECT_EQ(CharAt(20, 6), U'═');
  EXPECT_EQ(CharAt(11, 8), U'║');
  EXPECT_EQ(ScreenAttrAt(11, 6), 0x1F);
  EXPECT_EQ(CharAt(20, 8), U' ');  // cleared inside
  EXPECT_EQ(ScreenAttrAt(20, 8), 0x11);
  EXPECT_EQ(CharAt(10, 6), U'.');  // untouched outside
  EXPECT_EQ(CharAt(42, 8), U'.');
  EXPECT_EQ(CharAt(20, 11), U'.');
  // The window and cursor set before Box are the same afterwards, while TextAttr is left at
  // FrameColor.
  EXPECT_EQ(WindowLeft(), 3);
  EXPECT_EQ(WindowTop(), 4);
  EXPECT_EQ(WindowRight(), 60);
  EXPECT_EQ(WindowBottom(), 20);
  EXPECT_EQ(CrtWhereX(), 5);
  EXPECT_EQ(CrtWhereY(), 6);
  EXPECT_EQ(g_crt.TextAttr, 0x1F);
}

TEST(Box, EmptyFramePaintsBlankBorderCellsWithoutClearing) {
  StartSession("");
  WriteAttrString(1, 2, 0x07, std::string(80, '.'));
  WriteAttrString(1, 3, 0x07, std::string(80, '.'));
  g_entry.ClearBoxes = false;
  g_entry.Colors.FrameColor = 0x4E;
  // Rows 1..3 and columns 1..6: with no frame characters the border becomes blanks in FrameColor,
  // and with ClearBoxes false the inside keeps its dots.
  Box(0, 0, 2, 5, "");
  EXPECT_EQ(CharAt(1, 2), U' ');
  EXPECT_EQ(ScreenAttrAt(1, 2), 0x4E);
  EXPECT_EQ(CharAt(6, 2), U' ');
  EXPECT_EQ(CharAt(3, 2), U'.');  // inside, not cleared
}

// A box reaching past the screen clears only its cells on the screen, not
// the whole window that CRT keeps when it refuses the request.
TEST(Box, PastTheScreenEdgeClearsOnlyItsOwnCells) {
  StartSession("");
  for (int row = 1; row <= 25; ++row) {
    WriteAttrString(1, row, 0x07, std::string(80, '.'));
  }
  g_entry.Colors.BoxFill = 0x30;
  // Screen rows 21..31 and columns 71..91 on a 25 by 80 screen; the corner at column 91 is off
  // screen, so column 80 of row 21 shows a border line.
  Box(20, 70, 30, 90, kDoubleFrame);
  EXPECT_EQ(CharAt(69, 22), U'.');
  EXPECT_EQ(CharAt(10, 10), U'.');
  EXPECT_EQ(CharAt(75, 23), U' ');
  EXPECT_EQ(ScreenAttrAt(75, 23), 0x30);
  EXPECT_EQ(CharAt(71, 21), U'╔');
  EXPECT_EQ(CharAt(80, 21), U'═');
}

TEST(SayAt, WrapsAtEditWidthAndDropsBelowTheScreen) {
  StartSession("");
  g_entry.Colors.Standard = 0x1E;
  // Starts at screen row 25, column 71: ten characters fill the row, and the other ten would need
  // a row below the screen.
  SayAt(24, 70, "0123456789abcdefghij");
  EXPECT_EQ(entry_test::Row(ScreenText(), 25).substr(70), "0123456789");
  EXPECT_EQ(ScreenAttrAt(71, 25), 0x1E);
  EXPECT_EQ(entry_test::Row(ScreenText(), 1), std::string(80, ' '));

  // With EditWidth 10, 25 characters wrap into lines of 10, 10 and 5.
  g_entry.EditWidth = 10;
  SayAt(3, 0, "abcdefghijklmnopqrstuvwxy");
  const std::string screen = ScreenText();
  EXPECT_EQ(entry_test::Row(screen, 4).substr(0, 11), "abcdefghij ");
  EXPECT_EQ(entry_test::Row(screen, 5).substr(0, 11), "klmnopqrst ");
  EXPECT_EQ(entry_test::Row(screen, 6).substr(0, 11), "uvwxy      ");
}

TEST(SayAt, TakesOneBasedPositionsWithoutAdjustCoordsAndKeepsTheCursor) {
  StartSession("");
  CrtGotoXY(30, 12);
  g_entry.AdjustCoords = false;
  // Without AdjustCoords, (2, 5) means screen row 2 and column 5 as given.
  SayAt(2, 5, "xy");
  EXPECT_EQ(CharAt(5, 2), U'x');
  EXPECT_EQ(CrtWhereX(), 30);
  EXPECT_EQ(CrtWhereY(), 12);
  // Off the screen nothing is written, rather than at the window's corner.
  SayAt(26, 1, "zz");
  SayAt(0, 1, "zz");
  // Neither off-screen call wrote at the top-left cell.
  EXPECT_EQ(CharAt(1, 1), U' ');
}

}  // namespace
}  // namespace virno
