// The emulated machine: video memory and interrupt 10h, the keyboard ring,
// and the CRT unit.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace virno {
namespace {

class Machine : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformResetForTests();
    CrtInit();
  }
  // Characters of screen row (0-based) from column col, n of them.
  static std::string Chars(int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      s.push_back(static_cast<char>(ScreenMemory()[(row * 80 + col + i) * 2]));
    }
    return s;
  }
  static std::uint8_t Attr(int row, int col) {
    return ScreenMemory()[(row * 80 + col) * 2 + 1];
  }
  static void Fill(char c) {
    for (int i = 0; i < 2000; ++i) {
      ScreenMemory()[i * 2] = static_cast<std::uint8_t>(c);
    }
  }
  static void PutRowLabels() {
    for (int r = 0; r < 25; ++r) {
      ScreenMemory()[r * 160] = static_cast<std::uint8_t>('A' + r);
    }
  }
};

TEST_F(Machine, ModesUseTheirOwnVideoSegments) {
  EXPECT_EQ(ScreenMemory(), VideoAt(kSegColor, 0));
  EXPECT_EQ(VideoAt(kSegColor, 0), VideoAt(kSegMono, 0x8000));
  ScreenMemory()[0] = 'x';
  Int10SetMode(7);
  EXPECT_EQ(ScreenMemory(), VideoAt(kSegMono, 0));
  EXPECT_EQ(BiosByte(kBiosVideoMode), 7);
  EXPECT_EQ(ScreenMemory()[0], ' ');
  EXPECT_EQ(ScreenMemory()[1], 0x07);
  EXPECT_EQ(*VideoAt(kSegColor, 0), 'x');  // the colour screen kept
}

TEST_F(Machine, SetModeClearsUnlessBit7) {
  Fill('x');
  Int10SetMode(0x83);
  EXPECT_EQ(g_machine.mode, 3);
  EXPECT_EQ(Chars(24, 79, 1), "x");
  Int10SetMode(3);
  EXPECT_EQ(Chars(24, 75, 5), "     ");
}

TEST_F(Machine, StatusPortRetraceBitToggles) {
  const std::uint8_t a = PortIn(kStatusPort);
  const std::uint8_t b = PortIn(kStatusPort);
  EXPECT_NE(a & 0x08, b & 0x08);
}

TEST_F(Machine, ScrollUpDownAndBlank) {
  PutRowLabels();
  Int10Scroll(true, 2, 0x1E, 2, 0, 6, 0);  // rows C..G up by two
  EXPECT_EQ(Chars(0, 0, 1) + Chars(1, 0, 1) + Chars(2, 0, 1) + Chars(3, 0, 1) +
                Chars(4, 0, 1) + Chars(5, 0, 1) + Chars(6, 0, 1) +
                Chars(7, 0, 1),
            "ABEFG  H");
  EXPECT_EQ(Attr(6, 0), 0x1E);
  EXPECT_EQ(Attr(4, 0), 0x07);
  PutRowLabels();
  Int10Scroll(false, 1, 0x07, 0, 0, 24, 0);
  EXPECT_EQ(Chars(0, 0, 1) + Chars(1, 0, 1) + Chars(24, 0, 1), " AX");
  PutRowLabels();
  Int10Scroll(true, 0, 0x70, 1, 0, 1, 79);  // lines 0 blanks
  EXPECT_EQ(Chars(1, 0, 80), std::string(80, ' '));
  EXPECT_EQ(Attr(1, 79), 0x70);
  EXPECT_EQ(Chars(2, 0, 1), "C");
}

TEST_F(Machine, ScrollIsClippedToTheScreen) {
  Fill('x');
  g_machine.video[0x8000 + 4000] = 'z';  // the byte after the screen
  Int10Scroll(true, 0, 0x07, 20, 70, 255, 255);
  EXPECT_EQ(Chars(24, 70, 10), std::string(10, ' '));
  EXPECT_EQ(Chars(19, 70, 1), "x");
  EXPECT_EQ(g_machine.video[0x8000 + 4000], 'z');
  Int10Scroll(true, 0, 0x07, 30, 0, 40, 10);  // entirely below: nothing
  Int10Scroll(true, 0, 0x07, 5, 10, 4, 20);   // top below bottom: nothing
  EXPECT_EQ(Chars(5, 10, 1), "x");
}

TEST_F(Machine, KeyboardRingHoldsFifteenKeysInOrder) {
  for (int round = 0; round < 3; ++round) {  // wraps around the ring
    for (std::uint16_t k = 1; k <= 15; ++k) {
      EXPECT_TRUE(KbdRingPush(k)) << k;
    }
    EXPECT_FALSE(KbdRingPush(16));
    std::uint16_t w = 0;
    for (std::uint16_t k = 1; k <= 15; ++k) {
      ASSERT_TRUE(KbdRingPop(&w));
      EXPECT_EQ(w, k);
    }
    EXPECT_FALSE(KbdRingPop(&w));
    EXPECT_TRUE(KbdRingEmpty());
    KbdRingPush(99);  // shift the start
    KbdRingPop(&w);
  }
}

TEST_F(Machine, KeysBeyondTheRingWaitInTheQueue) {
  for (std::uint16_t k = 1; k <= 20; ++k) {
    KbdEnqueue(k);
  }
  EXPECT_EQ(g_platform.key_queue.size(), 5u);
  EXPECT_FALSE(KbdRingPush(100));  // the ring is full
  std::uint16_t w = 0;
  for (std::uint16_t k = 1; k <= 20; ++k) {
    ASSERT_TRUE(KbdRingPop(&w));
    EXPECT_EQ(w, k);
  }
  EXPECT_TRUE(KbdRingEmpty());
}

TEST_F(Machine, BrokenRingPointersAreReset) {
  SetBiosWord(kBiosKbdHead, 0x00);
  SetBiosWord(kBiosKbdTail, 0xFF);
  std::uint16_t w = 0;
  EXPECT_FALSE(KbdRingPop(&w));
  EXPECT_TRUE(KbdRingPush(7));
  EXPECT_EQ(BiosWord(kBiosKbdStart), 7);
}

TEST_F(Machine, CrtWindowAndCursor) {
  CrtWindow(11, 6, 30, 10);
  EXPECT_EQ(g_crt.win_left, 10);
  EXPECT_EQ(g_crt.win_bottom, 9);
  EXPECT_EQ(CrtWhereX(), 1);
  EXPECT_EQ(CrtWhereY(), 1);
  EXPECT_EQ(g_machine.cursor_col, 10);
  CrtGotoXY(20, 5);
  EXPECT_EQ(g_machine.cursor_col, 29);
  EXPECT_EQ(g_machine.cursor_row, 9);
  CrtGotoXY(21, 1);  // outside: ignored
  CrtGotoXY(0, 1);
  EXPECT_EQ(CrtWhereX(), 20);
  // Impossible windows are ignored.
  CrtWindow(0, 1, 10, 10);
  CrtWindow(5, 5, 81, 10);
  CrtWindow(10, 5, 9, 10);
  CrtWindow(1, 1, 80, 26);
  EXPECT_EQ(g_crt.win_left, 10);
  EXPECT_EQ(g_crt.win_right, 29);
}

TEST_F(Machine, CrtWriteWrapsAndScrollsInsideTheWindow) {
  Fill('.');
  CrtWindow(1, 1, 5, 2);
  g_crt.TextAttr = 0x1F;
  CrtWrite("abcdefgh");
  EXPECT_EQ(Chars(0, 0, 6), "abcde.");
  EXPECT_EQ(Chars(1, 0, 6), "fgh...");
  EXPECT_EQ(Attr(1, 2), 0x1F);
  CrtWrite("ij");  // fills the bottom-right cell: the window scrolls
  EXPECT_EQ(Chars(0, 0, 6), "fghij.");
  EXPECT_EQ(Chars(1, 0, 6), "     .");
  EXPECT_EQ(CrtWhereX(), 1);
  EXPECT_EQ(CrtWhereY(), 2);
  CrtWrite("xy\bZ\rQ");
  EXPECT_EQ(Chars(1, 0, 5), "QZ   ");
  CrtWriteLn();
  EXPECT_EQ(Chars(0, 0, 5), "QZ   ");
  EXPECT_EQ(Chars(2, 0, 5), ".....");  // below the window: untouched
}

TEST_F(Machine, CrtClearScreenAndLine) {
  Fill('.');
  CrtWindow(3, 2, 6, 3);
  g_crt.TextAttr = 0x30;
  CrtClrScr();
  EXPECT_EQ(Chars(0, 0, 8), "........");
  EXPECT_EQ(Chars(1, 0, 8), "..    ..");
  EXPECT_EQ(Chars(2, 0, 8), "..    ..");
  EXPECT_EQ(Attr(2, 5), 0x30);
  CrtWindow(1, 1, 80, 25);
  CrtGotoXY(75, 25);
  CrtClrEol();
  EXPECT_EQ(Chars(24, 70, 10), "....      ");
}

TEST_F(Machine, CrtWritesNothingOffTheScreenWhereverTheCursorIs) {
  const auto before = g_machine.video;
  Int10SetCursorPos(200, 200);
  CrtWrite("abc");
  CrtClrEol();
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i < 0x8000 || i >= 0x8000 + kScreenBytes) {
      ASSERT_EQ(before[i], g_machine.video[i]) << "offset " << i;
    }
  }
  EXPECT_LE(g_machine.cursor_row, g_crt.win_bottom);
}

TEST_F(Machine, CrtReadKeyGivesExtendedKeysInTwoReads) {
  KbdRingPush(0x4800);  // Up
  KbdRingPush(0x1E61);  // a
  KbdRingPush(0x0000);  // a word with neither character nor scan code
  EXPECT_TRUE(CrtKeyPressed());
  EXPECT_EQ(CrtReadKey(), 0);
  EXPECT_TRUE(CrtKeyPressed());  // the scan code waits
  EXPECT_EQ(CrtReadKey(), 0x48);
  EXPECT_EQ(CrtReadKey(), 'a');
  EXPECT_EQ(CrtReadKey(), 0);
  EXPECT_FALSE(CrtKeyPressed());
  EXPECT_EQ(CrtReadKey(), 0);  // no console: an empty keyboard reads 0
}

TEST_F(Machine, SoundAndDelayWithoutConsole) {
  CrtSound(440);
  EXPECT_EQ(g_machine.tone_hz, 440u);
  CrtDelay(100000);  // no console: no wait
  CrtNoSound();
  EXPECT_EQ(g_machine.tone_hz, 0u);
}

}  // namespace
}  // namespace virno
