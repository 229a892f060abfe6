// Key codes, the key read and look-ahead, key stuffing, key sets and trap
// keys.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "screen/screen.h"

namespace virno {
namespace {

// Each test starts from a reset platform, CRT and screen, so stuffed keys, trap keys and screen
// size from earlier tests are gone.
class Keys : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformResetForTests();
    CrtInit();
    ScreenReset();
  }
};

// A nonzero character byte gives that character. Otherwise the scan code is shifted: 0x4800 has
// scan 0x48 = 72, and 72 + 127 = 199 (Up). Scans of 129 and above stay as they are, so 0x8400
// gives 132, and an empty word gives 0 + 127 = 127.
TEST(KeyCodes, FromKeyWords) {
  struct Case {
    std::uint16_t word;
    KeyCode code;
  };
  const Case cases[] = {
      {0x4800, 199},  // Up
      {0x0F00, 142},  // Shift-Tab
      {0x8400, 132},  // Ctrl-PgUp: scan 132 is not shifted
      {0x8100, 129},  // Alt-0
      {0x0300, 130},  // Ctrl-2
      {0x8200, 130},  // Alt-minus
      {0x8600, 134},  // F12
      {0x3B00, 186},  // F1
      {0x7600, 245},  // Ctrl-PgDn
      {0x1E61, 'a'}, {0x011B, 27}, {0x0084, 132},  // ä typed: its character
      {0x0000, 127},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyCodeFromWord(c.word), c.code) << std::hex << c.word;
  }
}

// A zero entry means the code has no key word, as with 29, 'D', 'Y', 127 and 133.
TEST(KeyCodes, KeyWordTableEntries) {
  struct Case {
    int code;
    std::uint16_t word;
  };
  const Case cases[] = {
      {0, 0},        {1, 0x1E01},   {4, 0x2004},   {8, 0x0E08},   {9, 0x0F09},
      {13, 0x320D},  {26, 0x2C1A},  {27, 0x011B},  {28, 0x2B1C},  {29, 0},
      {30, 0x071E},  {31, 0x0C1F},  {32, 0x3920},  {'*', 0x372A}, {'+', 0x4E2B},
      {'0', 0x0B30}, {'1', 0x0231}, {'A', 0x1E41}, {'D', 0},      {'Y', 0},
      {'Z', 0x2C5A}, {'a', 0x1E61}, {'~', 0x297E}, {127, 0},      {128, 0},
      {129, 0x8100}, {130, 0x0300}, {131, 0x8300}, {132, 0x8400}, {133, 0},
      {141, 0},      {142, 0x0F00}, {147, 0x1400}, {153, 0},      {159, 0x2000},
      {186, 0x3B00}, {196, 0},      {199, 0x4800}, {201, 0},      {241, 0},
      {245, 0x7600}, {255, 0x8000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyWordTable[static_cast<std::size_t>(c.code)], c.word) << c.code;
  }
}

// Whatever code has a key word, that word reads back as the code.
TEST(KeyCodes, EveryTableEntryTypesItsCode) {
  int entries = 0;
  for (int code = 0; code < 256; ++code) {
    const std::uint16_t word = KeyWordTable[static_cast<std::size_t>(code)];
    // Codes without a word are skipped. The rest must round-trip through KeyCodeFromWord.
    if (word != 0) {
      ++entries;
      EXPECT_EQ(KeyCodeFromWord(word), code) << code;
    }
  }
  // Requiring more than 180 entries keeps the round-trip check from passing on a nearly empty
  // table.
  EXPECT_GT(entries, 180);
}

TEST_F(Keys, GetKeyWithAnEmptyKeyboardReturnsAtOnce) {
  // code is preset so the test can show that a failed GetKey leaves it unchanged.
  KeyCode code = 77;
  EXPECT_FALSE(GetKey(code));
  EXPECT_EQ(code, 77);
  EXPECT_FALSE(PeekKey(code));
}

TEST_F(Keys, StuffPeekAndGet) {
  KeyCode code = 0;
  bool is_char = true;
  // 199 is an extended key, so it is reported with is_char false; 27 below is reported as a
  // character.
  EXPECT_TRUE(StuffKey(199));
  EXPECT_TRUE(PeekKey(code, &is_char));
  EXPECT_EQ(code, 199);
  EXPECT_FALSE(is_char);
  // PeekKey does not remove the key; the GetKey that follows still receives it.
  EXPECT_TRUE(PeekKey(code));  // still there
  EXPECT_TRUE(GetKey(code, &is_char));
  EXPECT_EQ(code, 199);
  EXPECT_FALSE(is_char);
  EXPECT_FALSE(g_screen.last_key_char);
  EXPECT_TRUE(StuffKey(27));
  EXPECT_TRUE(GetKey(code, &is_char));
  EXPECT_EQ(code, 27);
  EXPECT_TRUE(is_char);
  EXPECT_FALSE(GetKey(code));
}

TEST_F(Keys, StuffKeyOnAFullRingFails) {
  // The ring takes 15 keys. The sixteenth is refused, and the 15 come back first in, first out.
  for (int i = 0; i < 15; ++i) {
    EXPECT_TRUE(StuffKey(static_cast<KeyCode>('a' + i)));
  }
  EXPECT_FALSE(StuffKey('z'));
  KeyCode code = 0;
  for (int i = 0; i < 15; ++i) {
    ASSERT_TRUE(GetKey(code));
    EXPECT_EQ(code, 'a' + i);
  }
  EXPECT_FALSE(GetKey(code));
}

TEST_F(Keys, CodeWithoutKeyWordStuffsAnEmptyWord) {
  // Code 29 has a zero table entry, so the stuffed word is empty and GetKey reads it back as code
  // 0 rather than 29.
  EXPECT_TRUE(StuffKey(29));
  KeyCode code = 99;
  EXPECT_TRUE(GetKey(code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(GetKey(code));
}

// A character typed beyond ASCII comes with code 0 and its Unicode
// character, so that ä is never Ctrl-PgUp (132) nor Ü Alt-F (154); the
// events come with their codes and cells.
TEST_F(Keys, TypedCharactersAreNotExtendedKeys) {
  // In the script, quoted text is typed characters, names are keys, and Click:3,4 gives a click at
  // column 3, row 4.
  ASSERT_TRUE(HeadlessStartForTests(
      "[ \"ä\" C-PgUp \"Ü\" Del \"x\" \"漢\" Click:3,4 WheelDown ]"));
  ScreenReset();
  KeyCode code = 0;
  bool is_char = false;
  char32_t typed = 0;
  struct Expect {
    KeyCode code;
    bool is_char;
    char32_t typed;
  };
  // Typed ä and Ü come as code 0 with their character, while C-PgUp is 132 and Del is 210 with no
  // character; ASCII x keeps its own code.
  const Expect expected[] = {{0, true, U'ä'},       {132, false, 0},
                             {0, true, U'Ü'},       {210, false, 0},
                             {'x', true, U'x'},     {0, true, U'漢'},
                             {kKeyClick, false, 0}, {kKeyWheelDown, false, 0}};
  ASSERT_TRUE(CrtKeyPressed());
  for (const Expect& e : expected) {
    ASSERT_TRUE(PeekKey(code, &is_char));
    EXPECT_EQ(code, e.code);
    EXPECT_EQ(is_char, e.is_char);
    EXPECT_EQ(g_screen.peek_key_char, e.is_char);
    ASSERT_TRUE(GetKey(code, &is_char, &typed));
    EXPECT_EQ(code, e.code);
    EXPECT_EQ(is_char, e.is_char);
    EXPECT_EQ(typed, e.typed);
    EXPECT_EQ(g_screen.last_key_char, e.is_char);
    EXPECT_EQ(g_screen.last_typed, e.typed);
    // A click also sets mouse_col and mouse_row from the script's 3,4.
    if (code == kKeyClick) {
      EXPECT_EQ(g_screen.mouse_col, 3);
      EXPECT_EQ(g_screen.mouse_row, 4);
    }
  }
}

// A resize event gives the screen its size as it is handed out; one that
// brings no new size is passed over.
TEST_F(Keys, ResizeEventsResizeTheScreenWhenRead) {
  // The second resize brings the same 132x43 size, so it is passed over: resizes stays 1 and the
  // next key read is Esc.
  ASSERT_TRUE(HeadlessStartForTests("Resize:132x43 Resize:132x43 Esc"));
  ScreenReset();
  KeyCode code = 0;
  while (!GetKey(code)) {
  }
  EXPECT_EQ(code, kKeyResize);
  EXPECT_EQ(ScreenWidth(), 132);
  EXPECT_EQ(ScreenHeight(), 43);
  EXPECT_EQ(g_screen.resizes, 1u);
  EXPECT_EQ(g_screen.ScreenCols, 132);
  while (!GetKey(code)) {
  }
  EXPECT_EQ(code, kKeyEsc);
  EXPECT_EQ(g_screen.resizes, 1u);
  EXPECT_EQ(ShiftX(), 26);
  EXPECT_EQ(ShiftY(), 9);
}

TEST_F(Keys, ScriptedKeysThroughGetKey) {
  ASSERT_TRUE(HeadlessStartForTests("Up S-Tab C-PgDn F12 A-T \"x\" Esc"));
  ScreenReset();
  // A-T reads as 147, the same code the terminal decoder gives for Alt-T.
  const KeyCode expected[] = {199, 142, 245, 134, 147, 'x', 27};
  for (const KeyCode e : expected) {
    KeyCode code = 0;
    while (!GetKey(code)) {
    }
    EXPECT_EQ(code, e);
  }
}

TEST(KeySets, MembershipAndSetOperations) {
  const KeySet a = MakeKeySet({9, 13, 199, 255, -1, 256});
  EXPECT_EQ(a.bits[1], 0x22);  // codes 9 and 13: byte 1, bits 1 and 5
  EXPECT_TRUE(InKeySet(a, 9));
  EXPECT_TRUE(InKeySet(a, 255));
  EXPECT_FALSE(InKeySet(a, 0));
  EXPECT_FALSE(InKeySet(a, 8));
  KeySet target = MakeKeySet({1, 9});
  // AddKeys merges the first set into target. RemoveKeys takes the first set's codes out of
  // target; 200 was never in target, so removing it changes nothing.
  AddKeys(a, target);
  EXPECT_TRUE(InKeySet(target, 1));
  EXPECT_TRUE(InKeySet(target, 199));
  RemoveKeys(MakeKeySet({9, 199, 200}), target);
  EXPECT_TRUE(InKeySet(target, 1));
  EXPECT_TRUE(InKeySet(target, 13));
  EXPECT_FALSE(InKeySet(target, 9));
  EXPECT_FALSE(InKeySet(target, 199));
  EXPECT_FALSE(InKeySet(target, 200));
}

TEST_F(Keys, TrapKeyList) {
  // The list keeps duplicates and insertion order, as 186 appearing twice shows.
  AddTrapKey(186);
  AddTrapKey(4);
  AddTrapKey(186);
  EXPECT_EQ(g_screen.TrapKeys, (std::vector<std::uint8_t>{186, 4, 186}));
  EXPECT_TRUE(IsTrapKey(4));
  EXPECT_FALSE(IsTrapKey(5));
  AddTrapKey(0);  // 0 clears the list
  EXPECT_TRUE(g_screen.TrapKeys.empty());
  AddTrapKey(27);
  // ClearTrapKeys empties the list just as AddTrapKey(0) does.
  ClearTrapKeys();
  EXPECT_FALSE(IsTrapKey(27));
}

}  // namespace
}  // namespace virno
