// The headless console through the in-process test harness, and the
// platform's start-up from the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace virno {
namespace {

// Reads one key word the way a program waits for a key.
std::uint16_t NextWord() {
  while (!CrtKeyPressed()) {
  }
  const std::uint8_t ch = CrtReadKey();
  return ch != 0 ? ch : static_cast<std::uint16_t>(CrtReadKey() << 8);
}

int RingCount() {
  const int head = BiosWord(kBiosKbdHead);
  const int tail = BiosWord(kBiosKbdTail);
  return ((tail - head + 32) % 32) / 2;
}

TEST(Headless, KeysArriveOnlyWhenTheKeyboardIsPolledEmpty) {
  ASSERT_TRUE(HeadlessStartForTests("\"ab\" Up"));
  EXPECT_EQ(RingCount(), 0);
  EXPECT_TRUE(CrtKeyPressed());
  EXPECT_EQ(RingCount(), 1);  // one key, however often it is asked
  EXPECT_TRUE(CrtKeyPressed());
  EXPECT_EQ(RingCount(), 1);
  EXPECT_EQ(NextWord(), 'a');
  EXPECT_EQ(NextWord(), 'b');
  EXPECT_EQ(NextWord(), 0x4800);
}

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
  EXPECT_EQ(RingCount(), 15);
  std::string typed;
  for (int i = 0; i < 20; ++i) {
    typed.push_back(static_cast<char>(NextWord()));
  }
  EXPECT_EQ(typed, "0123456789abcdefghij");
}

TEST(Headless, SnapRecordsTheScreenWhenTheProgramNextWaits) {
  ASSERT_TRUE(HeadlessStartForTests("Enter Snap Enter"));
  CrtWrite("first");
  EXPECT_EQ(NextWord(), 13);
  CrtGotoXY(1, 25);
  CrtWrite("\xC9\xCD\x81");
  EXPECT_EQ(NextWord(), 13);
  ASSERT_EQ(HeadlessSnaps().size(), 1u);
  const std::string& snap = HeadlessSnaps()[0];
  EXPECT_EQ(snap, ScreenText());
  EXPECT_EQ(snap.substr(0, 6), "first ");
  EXPECT_EQ(ScreenLine(25), "╔═ü" + std::string(77, ' '));
}

TEST(Headless, ScreenTextForm) {
  ASSERT_TRUE(HeadlessStartForTests(""));
  g_crt.TextAttr = 0x4E;
  CrtGotoXY(80, 1);
  CrtWrite("\x01");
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
  EXPECT_EQ(ScreenAttrAt(81, 1), 0);
  EXPECT_EQ(ScreenLine(26), "");
}

TEST(Headless, BadScriptIsRefused) {
  std::string error;
  EXPECT_FALSE(HeadlessStartForTests("Up Sideways", &error));
  EXPECT_EQ(error, "unknown key name \"Sideways\"");
}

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
  EXPECT_FALSE(KbdRingPop(&w));  // the ring alone does not ask the console
  EXPECT_EQ(NextWord(), 0x4800);
}

class PlatformInitFromEnvironment : public ::testing::Test {
 protected:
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
  EXPECT_FALSE(g_platform.console_open);
  EXPECT_EQ((BiosWord(kBiosEquipment) >> 4) & 3, 2);
  EXPECT_NE(BiosByte(kBiosEgaSwitches) & 0x0F, 0);
  EXPECT_EQ(g_machine.mode, 3);
  EXPECT_EQ(BiosByte(kBiosCommArea), 10);
  EXPECT_EQ(BiosByte(kBiosCommArea + 1), 5);
  EXPECT_EQ(BiosByte(kBiosCommArea + 2), 45);
  EXPECT_EQ(BiosByte(kBiosCommArea + 3), 20);
  EXPECT_EQ(BiosWord(kBiosKbdHead), kBiosKbdStart);
  EXPECT_EQ(BiosWord(kBiosKbdTail), kBiosKbdStart);
}

TEST_F(PlatformInitFromEnvironment, NoColorMeansMonochromeMode7) {
  setenv("VIRNO_CONSOLE", "headless", 1);
  setenv("NO_COLOR", "1", 1);
  PlatformInit();
  EXPECT_TRUE(g_platform.monochrome);
  EXPECT_EQ((BiosWord(kBiosEquipment) >> 4) & 3, 3);
  EXPECT_EQ(g_machine.mode, 7);
  EXPECT_EQ(ScreenMemory(), VideoAt(kSegMono, 0));
}

TEST_F(PlatformInitFromEnvironment, MalformedWindowGivesZeros) {
  setenv("VIRNO_CONSOLE", "headless", 1);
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
