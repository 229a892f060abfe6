// The headless console through the in-process test harness, and the
// platform's start-up from the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/platform_int.h"

namespace virno {
namespace {

// Reads one key word the way a program waits for a key.
std::uint16_t NextWord() {
  // Polling is what draws keys from the script, so the loop spins until a poll finds one.
  while (!CrtKeyPressed()) {
  }
  const std::uint8_t ch = CrtReadKey();
  // An extended key reads as 0 and then its scan code; shifting the scan code by 8 rebuilds the
  // word, so Up comes back as 0x4800.
  return ch != 0 ? ch : static_cast<std::uint16_t>(CrtReadKey() << 8);
}

int RingCount() {
  const int head = BiosWord(kBiosKbdHead);
  const int tail = BiosWord(kBiosKbdTail);
  // Head and tail are byte offsets in a 32-byte ring of two-byte words; with tail 4 past head that
  // is 2 keys, and with tail 2 behind head (-2 + 32) % 32 / 2 = 15, the most the ring holds.
  return ((tail - head + 32) % 32) / 2;
}

TEST(Headless, KeysArriveOnlyWhenTheKeyboardIsPolledEmpty) {
  // Starting the harness only parses the script; nothing enters the ring until the first poll.
  ASSERT_TRUE(HeadlessStartForTests("\"ab\" Up"));
  EXPECT_EQ(RingCount(), 0);
  EXPECT_TRUE(CrtKeyPressed());
  // A poll adds a script key only when the ring is empty, so asking again adds nothing.
  EXPECT_EQ(RingCount(), 1);  // one key, however often it is asked
  EXPECT_TRUE(CrtKeyPressed());
  EXPECT_EQ(RingCount(), 1);
  EXPECT_EQ(NextWord(), 'a');
  EXPECT_EQ(NextWord(), 'b');
  EXPECT_EQ(NextWord(), 0x4800);
}

// A bracketed group enters the keyboard as one step: Down Down x y z give five keys on the first
// poll.
TEST(Headless, GroupsEnterTheKeyboardAtOnce) {
  ASSERT_TRUE(HeadlessStartForTests(
      "[ Down Down \"xyz\" ] Esc [ \"0123456789abcdefghij\" ]"));
  EXPECT_TRUE(CrtKeyPressed());
  EXPECT_EQ(RingCount(), 5);
  EXPECT_EQ(NextWord(), 0x5000);
  EXPECT_EQ(RingCount(), 4);
  for (int i = 0; i < 4; ++i) {
    NextWord();
  }
  EXPECT_EQ(NextWord(), 27);
  // Twenty keys: fifteen in the ring, the rest follow as keys are taken.
  EXPECT_TRUE(CrtKeyPressed());
  // A group longer than the ring fills it to 15; the other five wait outside the ring and are
  // passed on as keys are read.
  EXPECT_EQ(RingCount(), 15);
  std::string typed;
  for (int i = 0; i < 20; ++i) {
    typed.push_back(static_cast<char>(NextWord()));
  }
  EXPECT_EQ(typed, "0123456789abcdefghij");
}

// Snap is taken at the first wait after the keys before it have been read, so it captures both
// writes: the second NextWord polls after the last screen line has been written.
TEST(Headless, SnapRecordsTheScreenWhenTheProgramNextWaits) {
  ASSERT_TRUE(HeadlessStartForTests("Enter Snap Enter"));
  CrtWrite("first");
  EXPECT_EQ(NextWord(), 13);
  CrtGotoXY(1, 25);
  CrtWrite("╔═ü");
  EXPECT_EQ(NextWord(), 13);
  ASSERT_EQ(HeadlessSnaps().size(), 1u);
  const std::string& snap = HeadlessSnaps()[0];
  EXPECT_EQ(snap, ScreenText());
  EXPECT_EQ(snap.substr(0, 6), "first ");
  // Each screen line is padded to 80 columns, here 3 characters and 77 blanks, with the
  // CP437-drawn characters given back as UTF-8.
  EXPECT_EQ(ScreenLine(25), "╔═ü" + std::string(77, ' '));
}

// ScreenText is 25 lines, each ending with a newline, and nothing after the last one.
TEST(Headless, ScreenTextForm) {
  ASSERT_TRUE(HeadlessStartForTests(""));
  g_crt.TextAttr = 0x4E;
  CrtGotoXY(80, 1);
  CrtWrite("☺");
  const std::string text = ScreenText();
  int lines = 0;
  std::size_t start = 0;
  for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos;
       start = nl + 1) {
    ++lines;
  }
  EXPECT_EQ(lines, 25);
  EXPECT_EQ(start, text.size());
  EXPECT_EQ(ScreenLine(1), std::string(79, ' ') + "☺");
  EXPECT_EQ(ScreenAttrAt(80, 1), 0x4E);
  EXPECT_EQ(ScreenAttrAt(1, 1), 0x07);
  // A column past the screen gives attribute 0 and a row past it an empty line, not a failure.
  EXPECT_EQ(ScreenAttrAt(81, 1), 0);
  EXPECT_EQ(ScreenLine(26), "");
}

// Reads the next key event the way a program waits for a key.
KeyEvent NextEvent() {
  // Reads the word, keeps the full event behind it, then reads any pending scan code so the next
  // call starts on a fresh event.
  while (!CrtKeyPressed()) {
  }
  CrtReadKey();
  const KeyEvent event = g_crt.last_event;
  if (g_crt.scan_pending) {
    CrtReadKey();
  }
  return event;
}

TEST(Headless, TextsTypeUnicodeAndMouseAndResizeStepsArrive) {
  ASSERT_TRUE(HeadlessStartForTests(
      "\"ř漢\" Click:12,3 WheelUp WheelDown Resize:132x43 \"a\""));
  EXPECT_EQ(NextEvent(), (KeyEvent{.word = kWordTyped, .ch = U'ř'}));
  EXPECT_EQ(NextEvent(), (KeyEvent{.word = kWordTyped, .ch = U'漢'}));
  // Click positions in the script are 1-based and arrive 0-based: 12,3 becomes column 11, row 2.
  EXPECT_EQ(NextEvent(), (KeyEvent{.word = kWordClick, .col = 11, .row = 2}));
  EXPECT_EQ(NextEvent().word, kWordWheelUp);
  EXPECT_EQ(NextEvent().word, kWordWheelDown);
  EXPECT_EQ(NextEvent().word, kWordResize);
  // The resize event only announces the new size; the screen keeps 80 columns until
  // PlatformApplyResize takes it.
  EXPECT_EQ(VideoCols(), 80);  // the program takes the size with the event
  EXPECT_TRUE(PlatformApplyResize());
  EXPECT_EQ(VideoCols(), 132);
  // A plain ASCII letter arrives as its ordinary keyboard word with its character filled in.
  EXPECT_EQ(NextEvent(), (KeyEvent{.word = 0x1E61, .ch = U'a'}));
}

TEST(Headless, KeysWhileTheNoticeShowsAreDroppedAndSnapRecordsIt) {
  // 60x20 is below the smallest screen, so a notice shows; the typed text and the click sent while
  // it shows are dropped.
  ASSERT_TRUE(HeadlessStartForTests(
      "Resize:60x20 Snap \"lost\" Click:1,1 Resize:100x30 Snap \"k\""));
  // The first event is the resize to 100x30; the shrink itself produced none.
  EXPECT_EQ(NextEvent().word, kWordResize);  // only when it grows back
  ASSERT_EQ(HeadlessSnaps().size(), 1u);
  EXPECT_EQ(HeadlessSnaps()[0], NoticeText(60, 20));
  EXPECT_TRUE(PlatformApplyResize());
  EXPECT_EQ(NextEvent().ch, U'k');
  ASSERT_EQ(HeadlessSnaps().size(), 2u);
  // The second snap is taken at the new size, so it has 30 lines.
  EXPECT_EQ(
      std::count(HeadlessSnaps()[1].begin(), HeadlessSnaps()[1].end(), '\n'),
      30);
  // With the mouse off, mouse steps do not arrive.
  ASSERT_TRUE(HeadlessStartForTests("Click:1,1 WheelUp Esc"));
  // The mouse is switched off after the restart, so the click and wheel steps are skipped on the
  // way to Esc.
  g_platform.mouse = false;
  EXPECT_EQ(NextEvent().word, kWordEsc);
}

TEST(Headless, BadScriptIsRefused) {
  std::string error;
  EXPECT_FALSE(HeadlessStartForTests("Up Sideways", &error));
  EXPECT_EQ(error, "unknown key name \"Sideways\"");
}

// Runs in a child process: reading past the last scripted key writes the message to stderr and
// exits with status 3.
TEST(Headless, ScriptRunningOutEndsWithStatus3) {
  EXPECT_EXIT(
      {
        HeadlessStartForTests("Esc");
        NextWord();
        NextWord();
      },
      ::testing::ExitedWithCode(3), "^virno: key script ran out\n$");
}

TEST(Headless, PeekingNeverPullsFromTheScript) {
  ASSERT_TRUE(HeadlessStartForTests("Up"));
  EXPECT_TRUE(KbdRingEmpty());
  std::uint16_t w = 0;
  // Popping the ring never consults the console; only a poll with CrtKeyPressed would draw the
  // scripted Up.
  EXPECT_FALSE(KbdRingPop(&w));  // the ring alone does not ask the console
  EXPECT_EQ(NextWord(), 0x4800);
}

class PlatformInitFromEnvironment : public ::testing::Test {
 protected:
  // Resets even when a test fails, so environment settings and platform state do not leak into
  // later tests; VIRNO_SIZE and VIRNO_MOUSE are cleared by the test that sets them.
  void TearDown() override {
    unsetenv("VIRNO_CONSOLE");
    unsetenv("NO_COLOR");
    unsetenv("VIRNO_WINDOW");
    PlatformResetForTests();
  }
};

TEST_F(PlatformInitFromEnvironment, HeadlessColourAndWindow) {
  setenv("VIRNO_CONSOLE", "headless", 1);
  setenv("VIRNO_WINDOW", "10,5,45,20", 1);
  setenv("NO_COLOR", "", 1);  // set but empty: colour stays
  PlatformInit();
  EXPECT_EQ(g_platform.console, &kHeadlessConsole);
  // Initialising chooses the console but does not open it.
  EXPECT_FALSE(g_platform.console_open);
  // Bits 4-5 of the equipment word say 2 for a colour display; the four window numbers go into the
  // communication area byte by byte.
  EXPECT_EQ((BiosWord(kBiosEquipment) >> 4) & 3, 2);
  EXPECT_NE(BiosByte(kBiosEgaSwitches) & 0x0F, 0);
  EXPECT_EQ(g_machine.mode, 3);
  EXPECT_EQ(BiosByte(kBiosCommArea), 10);
  EXPECT_EQ(BiosByte(kBiosCommArea + 1), 5);
  EXPECT_EQ(BiosByte(kBiosCommArea + 2), 45);
  EXPECT_EQ(BiosByte(kBiosCommArea + 3), 20);
  // Head and tail both at the ring's start: the keyboard begins empty.
  EXPECT_EQ(BiosWord(kBiosKbdHead), kBiosKbdStart);
  EXPECT_EQ(BiosWord(kBiosKbdTail), kBiosKbdStart);
}

TEST_F(PlatformInitFromEnvironment, NoColorMeansMonochromeMode7) {
  setenv("VIRNO_CONSOLE", "headless", 1);
  // Only a non-empty NO_COLOR switches to monochrome: mode 7 and equipment bits 3.
  setenv("NO_COLOR", "1", 1);
  PlatformInit();
  EXPECT_TRUE(g_platform.monochrome);
  EXPECT_EQ((BiosWord(kBiosEquipment) >> 4) & 3, 3);
  EXPECT_EQ(g_machine.mode, 7);
}

TEST_F(PlatformInitFromEnvironment, HeadlessSizeAndMouse) {
  setenv("VIRNO_CONSOLE", "headless", 1);
  struct Case {
    const char* size;
    int cols, rows;
    bool notice;
  };
  // The separator may be x or X; sizes below the smallest give 80x24 plus the notice, larger ones
  // are cut to 255, and any malformed text, trailing space included, gives the 80x25 default.
  const Case cases[] = {
      {"132x43", 132, 43, false},   {"80x24", 80, 24, false},
      {"240X67", 240, 67, false},   {"60x20", 80, 24, true},  // the smallest
      {"300x300", 255, 255, false},                           // the largest
      {"132", 80, 25, false},       {"x43", 80, 25, false},   // malformed
      {"132x43 ", 80, 25, false},   {"", 80, 25, false},
  };
  for (const Case& c : cases) {
    // VIRNO_SIZE stays set through the whole loop, and each PlatformInit reads it again.
    setenv("VIRNO_SIZE", c.size, 1);
    PlatformInit();
    EXPECT_EQ(VideoCols(), c.cols) << c.size;
    EXPECT_EQ(VideoRows(), c.rows) << c.size;
    EXPECT_EQ(g_platform.too_small, c.notice) << c.size;
    EXPECT_TRUE(KbdRingEmpty()) << c.size;  // no resize event at the start
  }
  unsetenv("VIRNO_SIZE");
  // The mouse is on by default, and VIRNO_MOUSE set to 0 turns it off.
  EXPECT_TRUE(g_platform.mouse);
  setenv("VIRNO_MOUSE", "0", 1);
  PlatformInit();
  EXPECT_FALSE(g_platform.mouse);
  unsetenv("VIRNO_MOUSE");
}

TEST_F(PlatformInitFromEnvironment, MalformedWindowGivesZeros) {
  setenv("VIRNO_CONSOLE", "headless", 1);
  // Too few or too many numbers, a value over 255, letters or trailing text all leave the window
  // bytes at zero.
  for (const char* w :
       {"1,2,3", "1,2,3,4,5", "1,2,3,256", "a,b,c,d", "1,2,3,4x", ""}) {
    setenv("VIRNO_WINDOW", w, 1);
    PlatformInit();
    EXPECT_EQ(BiosWord(kBiosCommArea), 0) << w;
    EXPECT_EQ(BiosWord(kBiosCommArea + 2), 0) << w;
  }
}

TEST_F(PlatformInitFromEnvironment, TerminalWithoutColoursIsMonochrome) {
  unsetenv("VIRNO_CONSOLE");
  const char* old = std::getenv("TERM");
  // TERM is saved first so it can be restored, or unset again, at the end.
  const std::string saved = old ? old : "";
  setenv("TERM", "dumb", 1);
  PlatformInit();
  EXPECT_EQ(g_platform.console, &kTerminalConsole);
  EXPECT_TRUE(g_platform.monochrome);
  EXPECT_EQ(g_machine.mode, 7);
  setenv("TERM", "xterm-256color", 1);
  PlatformInit();
  EXPECT_FALSE(g_platform.monochrome);
  if (old) {
    setenv("TERM", saved.c_str(), 1);
  } else {
    unsetenv("TERM");
  }
}

}  // namespace
}  // namespace virno
