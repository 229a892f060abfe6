// The key names of scripts and the key-script parser.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/platform_int.h"

namespace virno {
namespace {

// Maps a keyboard word to one number: its character when nonzero, else the scan code plus 127
// below 129, else the scan code itself; Up (scan 0x48 = 72) gives 199.
int CodeOf(std::uint16_t word) {
  const int ch = word & 0xFF;
  const int scan = word >> 8;
  return ch != 0 ? ch : (scan < 129 ? scan + 127 : scan);
}

TEST(KeyNames, NamesGiveTheirKeyCodes) {
  struct Case {
    const char* name;
    int code;
  };
  const Case cases[] = {
      {"Esc", 27},     {"Enter", 13},  {"Tab", 9},      {"S-Tab", 142},
      {"Bksp", 8},     {"Ins", 209},   {"Del", 210},    {"Home", 198},
      {"End", 206},    {"PgUp", 200},  {"PgDn", 208},   {"Up", 199},
      {"Down", 207},   {"Left", 202},  {"Right", 204},  {"F1", 186},
      {"F10", 195},    {"F11", 133},   {"F12", 134},    {"S-F1", 211},
      {"S-F3", 213},   {"S-F10", 220}, {"C-F1", 221},   {"C-F10", 230},
      {"A-F1", 231},   {"A-F10", 240}, {"C-PgUp", 132}, {"C-PgDn", 245},
      {"C-Home", 246}, {"C-End", 244}, {"C-Left", 242}, {"C-Right", 243},
      {"C-A", 1},      {"C-D", 4},     {"C-Z", 26},     {"A-A", 157},
      {"A-D", 159},    {"A-T", 147},   {"A-Q", 143},    {"A-M", 177},
      {"enter", 13},   {"s-f3", 213},
  };
  // Lower-case names in the table check that names match without regard to case.
  for (const Case& c : cases) {
    EXPECT_EQ(CodeOf(KeyWordOfName(c.name)), c.code) << c.name;
  }
  // Snap is a script step, not a key, so like the unknown F13 and S-F11 it has no word and gives
  // 0.
  EXPECT_EQ(KeyWordOfName("Snap"), 0);
  EXPECT_EQ(KeyWordOfName("F13"), 0);
  EXPECT_EQ(KeyWordOfName("S-F11"), 0);
}

TEST(KeyNames, TableHasEveryNameOnceAndEveryWordIsAKey) {
  std::set<std::string> names;
  for (const KeyName& k : KeyNames()) {
    // Every name must be new to the set and give a nonzero word, so a duplicate or a keyless entry
    // fails.
    EXPECT_TRUE(names.insert(k.name).second) << k.name;
    EXPECT_NE(k.word, 0) << k.name;
  }
  // 15 single keys, F1-F12, 3 x 10 shifted F-keys, 6 Ctrl-navigation keys,
  // 26 Ctrl- and 26 Alt-letters.
  EXPECT_EQ(names.size(), 15u + 12u + 30u + 6u + 52u);
}

// Turns each parsed step into a list of numbers so that whole scripts compare as plain data; the
// markers come first, then the step's events.
std::vector<std::vector<int>> Codes(const std::vector<KeyStep>& steps) {
  std::vector<std::vector<int>> out;
  for (const KeyStep& s : steps) {
    std::vector<int> codes;
    if (s.kind == KeyStep::kSnap) {
      codes.push_back(-1);
    }
    if (s.kind == KeyStep::kGroup) {
      codes.push_back(-2);
    }
    if (s.kind == KeyStep::kResize) {
      codes.push_back(-3);
      codes.push_back(s.cols);
      codes.push_back(s.rows);
    }
    for (const KeyEvent& e : s.events) {
      // A typed character beyond ASCII: its Unicode character, negated.
      codes.push_back(e.word == kWordTyped ? -static_cast<int>(e.ch)
                                           : CodeOf(e.word));
      if (e.word == kWordClick) {
        // A click adds its 0-based cell after its code, so Click:12,3 becomes 196, 11, 2.
        codes.push_back(e.col);
        codes.push_back(e.row);
      }
    }
    out.push_back(codes);
  }
  return out;
}

TEST(KeyScript, Parses) {
  struct Case {
    const char* script;
    std::vector<std::vector<int>> steps;  // -1 Snap, -2 starts a group,
                                          // -3 a resize and its size
  };
  const Case cases[] = {
      {"", {}},
      {"  Esc\tEnter\n", {{27}, {13}}},
      {"\"ab\" Snap", {{'a'}, {'b'}, {-1}}},
      {"\"a b\"", {{'a'}, {' '}, {'b'}}},
      {"\"\"", {}},
      {"\"Ü1\"", {{-0xDC}, {'1'}}},
      {"\"5€漢\"", {{'5'}, {-0x20AC}, {-0x6F22}}},
      {"Resize:132x43 resize:80X24", {{-3, 132, 43}, {-3, 80, 24}}},
      {"Click:12,3 [ WheelUp WheelDown ]", {{196, 11, 2}, {-2, 201, 203}}},
      {"\"say \\\"hi\\\" \\\\\"",
       {{'s'}, {'a'}, {'y'}, {' '}, {'"'}, {'h'}, {'i'}, {'"'}, {' '}, {'\\'}}},
      {"[ Down Down ] Up", {{-2, 207, 207}, {199}}},
      {"[Down \"xy\"]Snap", {{-2, 207, 'x', 'y'}, {-1}}},
      {"[ ]", {{-2}}},
  };
  for (const Case& c : cases) {
    std::vector<KeyStep> steps;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(c.script, &steps, &error))
        << c.script << ": " << error;
    EXPECT_EQ(Codes(steps), c.steps) << c.script;
  }
}

TEST(KeyScript, Faults) {
  struct Case {
    const char* script;
    const char* error;
  };
  // Messages must match exactly; a Resize without rows, or a Click with a wrong separator, is an
  // unknown name, while column 0 is refused because positions are 1-based.
  const Case cases[] = {
      {"Esc Foo", "unknown key name \"Foo\""},
      {"[ Down", "\"[\" without \"]\""},
      {"Down ]", "\"]\" without \"[\""},
      {"[ [ Down ] ]", "a group inside a group"},
      {"\"abc", "text without its closing quote"},
      {"[ Snap ]", "Snap inside a group"},
      {"[ Resize:90x30 ]", "Resize:90x30 inside a group"},
      {"\"a\xFF\"", "text \"a\xFF\" is not UTF-8"},
      {"Resize:90", "unknown key name \"Resize:90\""},
      {"Resize:90x", "unknown key name \"Resize:90x\""},
      {"Click:0,5", "a click outside the screen: \"Click:0,5\""},
      {"Click:5;5", "unknown key name \"Click:5;5\""},
  };
  for (const Case& c : cases) {
    std::vector<KeyStep> steps;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(c.script, &steps, &error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
}

}  // namespace
}  // namespace virno
