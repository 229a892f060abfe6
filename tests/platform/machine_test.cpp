// The emulated machine: video memory and interrupt 10h, the keyboard ring,
// and the CRT unit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/platform.h"
#include "util/unicode.h"

namespace virno {
namespace {

class Machine : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformResetForTests();
    CrtInit();
  }
  // Characters of screen row (0-based) from column col, n cells of them (a
  // wide character stands for its two cells, "|" for a padding cell that
  // lost its character).
  static std::string Chars(int row, int col, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      const Cell& cell = *VideoCell(row, col + i);
      if (!(cell.flags & kCellPadding)) {
        AppendUtf8(cell.ch, &s);
      } else if (i == 0 || !(VideoCell(row, col + i - 1)->flags & kCellWide)) {
        s += '|';
      }
    }
    return s;
  }
  static std::uint8_t Attr(int row, int col) {
    return VideoCell(row, col)->attr;
  }
  static void Fill(char c) {
    for (Cell& cell : g_machine.cells) {
      cell = Cell{.ch = static_cast<char32_t>(c)};
    }
  }
  static void PutRowLabels() {
    for (int r = 0; r < 25; ++r) {
      VideoCell(r, 0)->ch = static_cast<char32_t>('A' + r);
    }
  }
  // Every row in order: no wide character without its padding cell, no
  // padding cell without its wide character, no control character.
  static bool CellsInOrder() {
    for (int r = 0; r < VideoRows(); ++r) {
      for (int c = 0; c < VideoCols(); ++c) {
        const Cell& cell = *VideoCell(r, c);
        const bool next_pad =
            c + 1 < VideoCols() && (VideoCell(r, c + 1)->flags & kCellPadding);
        if ((cell.flags & kCellWide) != 0 && !next_pad) {
          return false;
        }
        if ((cell.flags & kCellPadding) &&
            (c == 0 || !(VideoCell(r, c - 1)->flags & kCellWide))) {
          return false;
        }
        if (!(cell.flags & kCellPadding) && ShownChar(cell.ch) != cell.ch) {
          return false;
        }
      }
    }
    return true;
  }
};

// Every mode shows the one grid of cells; mode 7 differs only in how the
// console shows attributes.
TEST_F(Machine, ModesShareTheGridOfCellsAndSetModeClearsIt) {
  VideoCell(0, 0)->ch = U'x';
  Int10SetMode(7);
  EXPECT_EQ(BiosByte(kBiosVideoMode), 7);
  EXPECT_EQ(Chars(0, 0, 1), " ");
  EXPECT_EQ(Attr(0, 0), 0x07);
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
  Int10Scroll(true, 0, 0x07, 20, 70, 255, 255);
  EXPECT_EQ(Chars(24, 70, 10), std::string(10, ' '));
  EXPECT_EQ(Chars(19, 70, 1), "x");
  EXPECT_EQ(g_machine.cells.size(), 2000u);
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
  Fill('.');
  Int10SetCursorPos(200, 200);
  CrtWrite("abc");
  CrtClrEol();
  // "a" falls off the screen; the cursor then goes on at the window's next
  // line, which scrolls into view.
  EXPECT_EQ(ScreenText().find('a'), std::string::npos);
  EXPECT_EQ(Chars(24, 0, 3), "bc ");
  EXPECT_EQ(g_machine.cells.size(), 2000u);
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

// The cell writer: each case writes one text as a run into a row of dots
// and shows the row's first cells afterwards.
TEST_F(Machine, CellRunsTakeWideCharactersWholeAndNeverPassTheirEdge) {
  struct Case {
    const char* what;
    int col, right;  // 0-based run columns
    bool wrap;
    std::string text;
    std::string row0;  // columns 0..9 of row 0 afterwards
    std::string row1;  // columns 0..9 of row 1
  };
  const Case cases[] = {
      {"ascii", 0, 9, false, "abc", "abc.......", ".........."},
      {"wide", 0, 9, false, "a漢b", "a漢b......", ".........."},
      {"wide at the edge shows a blank", 0, 2, false, "ab漢", "ab .......",
       ".........."},
      {"wide at the edge of a one-cell run", 5, 5, false, "漢", "..... ....",
       ".........."},
      {"wide wraps to the next row", 0, 3, true, "abc漢d", "abc ......",
       "漢d......."},
      {"a mark joins its character", 0, 9, false, "e\u0301x",
       "e\u0301x........", ".........."},
      {"a mark at the start is dropped", 0, 9, false, "\u0301x", "x.........",
       ".........."},
      {"controls show as marks", 0, 9, false, "\x1B[2J\x7F", "␛[2J␡.....",
       ".........."},
      {"C1 and bidi controls show U+FFFD", 0, 9, false,
       "a\xC2\x9B\u202E"
       "b",
       "a��b......", ".........."},
      {"bytes that are not UTF-8", 0, 9, false,
       "a\xFF\xC3"
       "b",
       "a��b......", ".........."},
      {"emoji", 0, 9, false, "😀x", "😀x.......", ".........."},
      {"nothing past the screen's edge", 78, 200, false, "abc", "..........",
       ".........."},
  };
  for (const Case& c : cases) {
    Fill('.');
    CellRun run{.row = 0,
                .col = c.col,
                .left = 0,
                .right = c.right,
                .bottom = 1,
                .wrap = c.wrap,
                .attr = 0x1E};
    RunText(run, c.text);
    std::string row0;
    std::string row1;
    for (int col = 0; col < 10; ++col) {
      const Cell& a = *VideoCell(0, col);
      const Cell& b = *VideoCell(1, col);
      if (!(a.flags & kCellPadding)) {
        AppendUtf8(a.ch, &row0);
        if (a.mark != 0) AppendUtf8(a.mark, &row0);
      }
      if (!(b.flags & kCellPadding)) {
        AppendUtf8(b.ch, &row1);
        if (b.mark != 0) AppendUtf8(b.mark, &row1);
      }
    }
    EXPECT_EQ(row0, c.row0) << c.what;
    EXPECT_EQ(row1, c.row1) << c.what;
    EXPECT_EQ(Chars(0, 78, 2), c.col == 78 ? "ab" : "..") << c.what;
    EXPECT_TRUE(CellsInOrder()) << c.what;
  }
}

TEST_F(Machine, WritingOverHalfOfAWideCharacterBlanksTheOtherHalf) {
  Fill('.');
  CellRun run{.row = 0, .col = 0, .left = 0, .right = 9, .attr = 0x07};
  RunText(run, "漢字");
  run = CellRun{.row = 0, .col = 1, .left = 1, .right = 1, .attr = 0x07};
  RunText(run, "x");  // over the padding of 漢
  EXPECT_EQ(Chars(0, 0, 5), " x字.");
  run = CellRun{.row = 0, .col = 2, .left = 2, .right = 2, .attr = 0x07};
  RunText(run, "y");  // over the first half of 字
  EXPECT_EQ(Chars(0, 0, 5), " xy .");
  EXPECT_TRUE(CellsInOrder());
  // A scroll that moves half of a wide character leaves no half behind.
  run = CellRun{.row = 3, .col = 4, .left = 0, .right = 20, .attr = 0x07};
  RunText(run, "漢");
  Int10Scroll(true, 1, 0x07, 2, 5, 3, 10);
  EXPECT_TRUE(CellsInOrder());
  EXPECT_EQ(Chars(3, 4, 1), " ");
}

TEST_F(Machine, CrtWriteTakesUtf8AndMovesWideCharactersToTheNextLine) {
  Fill('.');
  CrtWindow(1, 1, 5, 3);
  CrtWrite("abcd漢é");
  EXPECT_EQ(Chars(0, 0, 6), "abcd .");
  EXPECT_EQ(Chars(1, 0, 6), "漢é...");
  EXPECT_EQ(CrtWhereX(), 4);
  EXPECT_TRUE(CellsInOrder());
}

TEST_F(Machine, SetVideoSizeKeepsWhatBothSizesShare) {
  Fill('x');
  CrtWindow(1, 1, 80, 25);
  SetVideoSize(132, 43);
  EXPECT_EQ(VideoCols(), 132);
  EXPECT_EQ(VideoRows(), 43);
  EXPECT_EQ(Chars(24, 78, 3), "xx ");
  EXPECT_EQ(Chars(25, 0, 1), " ");
  EXPECT_EQ(g_crt.win_right, 131);  // the whole screen stays the whole screen
  EXPECT_EQ(g_crt.win_bottom, 42);
  CrtWindow(10, 5, 130, 40);
  Int10SetCursorPos(41, 131);
  SetVideoSize(60, 10);  // below the smallest: the smallest
  EXPECT_EQ(VideoCols(), kMinCols);
  EXPECT_EQ(VideoRows(), kMinRows);
  EXPECT_EQ(g_crt.win_right, kMinCols - 1);  // a window of its own is cut
  EXPECT_EQ(g_crt.win_left, 9);
  EXPECT_EQ(g_machine.cursor_row, kMinRows - 1);
  EXPECT_EQ(g_machine.cursor_col, kMinCols - 1);
  SetVideoSize(1000, 1000);
  EXPECT_EQ(VideoCols(), kMaxCols);
  EXPECT_EQ(VideoRows(), kMaxRows);
  EXPECT_EQ(g_machine.cells.size(),
            static_cast<std::size_t>(kMaxCols * kMaxRows));
}

TEST_F(Machine, KeyEventsKeepTheirCharacterAndCellThroughRingAndQueue) {
  const KeyEvent typed{.word = kWordTyped, .ch = U'ř'};
  const KeyEvent click{.word = kWordClick, .col = 4, .row = 9};
  for (int i = 0; i < 14; ++i) {
    KbdEnqueue(0x1E61);
  }
  KbdEnqueueEvent(typed);  // the ring's last slot
  KbdEnqueueEvent(click);  // waits in the queue
  KeyEvent e;
  for (int i = 0; i < 14; ++i) {
    ASSERT_TRUE(KbdRingPopEvent(&e));
  }
  ASSERT_TRUE(KbdRingPeekEvent(&e));
  EXPECT_EQ(e, typed);
  ASSERT_TRUE(KbdRingPopEvent(&e));
  EXPECT_EQ(e, typed);
  ASSERT_TRUE(KbdRingPopEvent(&e));
  EXPECT_EQ(e, click);
  // A word changed behind the ring's back counts alone.
  KbdRingPushEvent(typed);
  SetBiosWord(BiosWord(kBiosKbdHead), 0x4800);
  ASSERT_TRUE(KbdRingPopEvent(&e));
  EXPECT_EQ(e, KeyEvent{.word = 0x4800});
}

TEST_F(Machine, TerminalSizeQueuesOneResizeAndTheNoticeDropsKeys) {
  PlatformTerminalSize(132, 43);
  PlatformTerminalSize(100, 30);  // the queued resize brings the newest size
  EXPECT_EQ(VideoCols(), 80);     // not before the program takes the event
  std::uint16_t w = 0;
  ASSERT_TRUE(KbdRingPop(&w));
  EXPECT_EQ(w, kWordResize);
  EXPECT_TRUE(KbdRingEmpty());
  EXPECT_TRUE(PlatformApplyResize());
  EXPECT_EQ(VideoCols(), 100);
  EXPECT_EQ(VideoRows(), 30);
  EXPECT_FALSE(PlatformApplyResize());  // nothing new

  KbdEnqueue(0x1E61);  // typed before the terminal shrank: kept
  PlatformTerminalSize(60, 20);
  EXPECT_TRUE(g_platform.too_small);
  KbdEnqueue(0x1E62);  // typed while the notice shows: dropped
  EXPECT_EQ(ScreenText(), NoticeText(60, 20));
  EXPECT_EQ(ScreenLine(1).substr(0, 20), "                    ");
  const std::string notice = NoticeText(60, 20);
  const std::string words = "VIRNO needs 80 x 24; this terminal is 60 x 20.";
  EXPECT_EQ(notice.substr(0, notice.find('\n')),
            words + std::string(60 - words.size(), ' '));
  EXPECT_EQ(std::count(notice.begin(), notice.end(), '\n'), 20);
  PlatformTerminalSize(100, 30);  // back to the screen's size: no event
  EXPECT_FALSE(g_platform.too_small);
  ASSERT_TRUE(KbdRingPop(&w));
  EXPECT_EQ(w, 0x1E61);
  EXPECT_TRUE(KbdRingEmpty());
  PlatformTerminalSize(80, 24);
  ASSERT_TRUE(KbdRingPop(&w));
  EXPECT_EQ(w, kWordResize);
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
