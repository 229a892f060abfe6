// The field editor, one field at a time: typing under templates, insert and
// overwrite, numbers aligned at their point, dates, the movement and edit
// keys, the two modes of the grid, read-only fields, scrolling fields, and
// characters 128..255 typed from the keyboard. Every case runs through the
// read harness, which also checks the screen after every key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/entry.h"
#include "platform/platform.h"
#include "read_harness.h"

namespace virno {
namespace {

using entry_test::FieldSpec;
using entry_test::ReadResult;
using entry_test::ReadSetup;
using entry_test::Row;
using entry_test::RunRead;

// Fields at 0-based row 2, column 10 (screen row 3, columns 11 on).
FieldSpec Text(std::string value, int width, std::string picture = "",
               int display_width = 0) {
  return FieldSpec{.kind = kKindText,
                   .row = 2,
                   .col = 10,
                   .text = std::move(value),
                   .width = width,
                   .display_width = display_width,
                   .picture = std::move(picture)};
}

FieldSpec Number(Real value, int width, int decimals, std::string picture) {
  return FieldSpec{.kind = kKindNumber,
                   .row = 2,
                   .col = 10,
                   .number = value,
                   .width = width,
                   .decimals = decimals,
                   .picture = std::move(picture)};
}

FieldSpec Date(std::string value) {
  return FieldSpec{
      .kind = kKindDate, .row = 2, .col = 10, .text = std::move(value)};
}

FieldSpec Logical(std::uint8_t value) {
  return FieldSpec{.kind = kKindLogical, .row = 2, .col = 10, .logical = value};
}

FieldSpec ReadOnly(FieldSpec spec) {
  spec.read_only = true;
  return spec;
}

ReadSetup Grid() {
  return ReadSetup{.browse_style = true, .confirm = false};
}

struct EditCase {
  const char* name;
  FieldSpec field;
  ReadSetup setup;
  const char* keys;
  std::string text;  // the variable afterwards (kinds S, D)
  KeyCode exit_key;
  std::string snap = "";  // the field's cells at the first Snap, if any
};

void RunCase(const EditCase& c) {
  SCOPED_TRACE(c.name);
  const ReadResult r = RunRead({c.field}, c.keys, c.setup);
  EXPECT_EQ(r.values[0].text, c.text);
  EXPECT_EQ(r.last_exit_key, c.exit_key);
  EXPECT_GT(r.keys_checked, 0);
  if (!c.snap.empty()) {
    ASSERT_FALSE(HeadlessSnaps().empty());
    EXPECT_EQ(Row(HeadlessSnaps()[0], 3).substr(10, c.snap.size()), c.snap);
  }
}

TEST(EditField, TextFields) {
  // clang-format off
  const EditCase cases[] = {
      {"insert types before the cursor", Text("AB", 5), {}, "\"Z\" Enter",
       "ZAB  ", kKeyEnter},
      {"overwrite replaces", Text("AB", 5), {.overwrite = true},
       "\"Z\" Enter", "ZB   ", kKeyEnter},
      {"Ins toggles overwrite", Text("AB", 5), {}, "Ins \"Z\" Enter",
       "ZB   ", kKeyEnter},
      // With Confirm the cursor stays on the last cell; insert there pushes
      // the last character out.
      {"typing past the end with Confirm", Text("", 3), {},
       "\"abcd\" Enter", "abd", kKeyEnter},
      {"running off the end without Confirm", Text("", 3),
       {.confirm = false}, "\"abc\"", "abc", kKeyEnter},
      {"clear on first key", Text("hello", 8), {.clear_on_first_key = true},
       "\"ab\" Enter", "ab      ", kKeyEnter},
      {"@K clears on the first key", Text("hello", 8, "@K XXXXXXXX"), {},
       "\"ab\" Enter", "ab      ", kKeyEnter},
      {"a movement first cancels clearing", Text("hello", 8),
       {.clear_on_first_key = true}, "Right \"Z\" Enter", "hZello  ",
       kKeyEnter},
      {"@E starts after the content", Text("abc", 6, "@E XXXXXX"), {},
       "\"Z\" Enter", "abcZ  ", kKeyEnter},
      {"! upper-cases", Text("", 4, "@!"), {}, "\"ab1\" Enter", "AB1 ",
       kKeyEnter},
      {"9 refuses letters", Text("", 4, "9999"), {}, "\"a1b2\" Enter",
       "12  ", kKeyEnter},
      {"the literal of ###-## stays put", Text("12345", 6, "###-##"), {},
       "Del Enter", "23 -5 ", kKeyEnter},
      {"Home twice goes to the second word", Text("one two three", 20), {},
       "Right Home Home \"Z\" Enter", "one Ztwo three      ", kKeyEnter},
      {"word right", Text("one two three", 15), {}, "C-Right \"Z\" Enter",
       "one Ztwo three ", kKeyEnter},
      {"word left", Text("one two three", 15), {},
       "C-Right C-Right C-Left \"Z\" Enter", "one Ztwo three ", kKeyEnter},
      {"Backspace at the end of a full field", Text("abc", 3), {},
       "Right End Bksp Enter", "ab ", kKeyEnter},
      {"Backspace in the middle", Text("abc", 5), {},
       "Right Right Bksp Enter", "ac   ", kKeyEnter},
      {"Ctrl-Y clears to the end", Text("hello world", 15), {},
       "Right Right C-Y Enter", "he             ", kKeyEnter},
      {"Ctrl-T deletes a word", Text("one two three", 15), {},
       "C-T Enter", "two three      ", kKeyEnter},
      {"Ctrl-U takes the edit back", Text("abc", 5), {},
       "\"xy\" C-U Enter", "abc  ", kKeyEnter},
      {"Left at the first position without Confirm", Text("abc", 5),
       {.confirm = false}, "Right Left Left", "abc  ", kKeyShiftTab},
      {"Left at the first position with Confirm", Text("abc", 5), {},
       "Right Left Left Enter", "abc  ", kKeyEnter},
      {"Left in navigation mode leaves at once", Text("abc", 5), {}, "Left",
       "abc  ", kKeyShiftTab},
      // Home leaves the field for the first field: here the same one.
      {"Home in navigation mode re-enters the field", Text("abc", 5), {},
       "\"x\" Home \"Z\" Enter", "Zxabc", kKeyEnter},
  };
  // clang-format on
  for (const EditCase& c : cases) {
    RunCase(c);
  }
}

TEST(EditField, DatesUnderTheirTemplate) {
  // clang-format off
  const EditCase cases[] = {
      {"eight digits step over the literals and leave",
       Date(""), {.confirm = false}, "\"12311923\"", "12/31/1923", kKeyEnter},
      {"in the grid the field is left with Tab", Date(""), Grid(),
       "\"12311999\"", "12/31/1999", kKeyTab},
      {"with Confirm the field waits", Date(""), {},
       "\"12311999\" Snap Enter", "12/31/1999", kKeyEnter, "12/31/1999"},
      {"overwrite mode", Date("01/01/1980"),
       {.confirm = false, .overwrite = true}, "\"0704\" Enter", "07/04/1980",
       kKeyEnter},
      {"letters are refused", Date(""), {}, "\"1a2\" Enter", "12/  /    ",
       kKeyEnter},
  };
  // clang-format on
  for (const EditCase& c : cases) {
    RunCase(c);
  }
}

// The template follows the date format: its literals stand where the
// format puts them, and a year of two digits fills the classic one.
TEST(EditField, DateTemplatesOfTheOtherFormats) {
  SetDateFormat(DateFormat::kYearMonthDay);
  RunCase({"year first",
           Date(""),
           {.confirm = false},
           "\"19230417\"",
           "1923-04-17",
           kKeyEnter});
  SetDateFormat(DateFormat::kClassic);
  RunCase({"six digits",
           Date(""),
           {.confirm = false},
           "\"123199\"",
           "12/31/99",
           kKeyEnter});
  UtilReset();
}

TEST(EditField, GridModes) {
  // clang-format off
  const EditCase cases[] = {
      {"Right in navigation mode goes to the next field", Text("ABC", 5),
       Grid(), "Right", "ABC  ", kKeyTab},
      {"Enter starts edit mode, Right moves inside", Text("ABC", 5), Grid(),
       "Enter Right \"Z\" Snap Tab", "AZBC ", kKeyTab, "AZBC "},
      {"Esc takes the edit back and stays", Text("ABC", 5), Grid(),
       "Enter Right \"Z\" Esc Snap Esc", "ABC  ", kKeyEsc, "ABC  "},
      {"Enter in edit mode goes to the next field", Text("ABC", 5), Grid(),
       "Enter Enter", "ABC  ", kKeyTab},
      {"a read-only field: Enter is Tab", ReadOnly(Text("ABC", 5)), Grid(),
       "Enter", "ABC", kKeyTab},
      {"a read-only field: Left is Shift-Tab", ReadOnly(Text("ABC", 5)),
       Grid(), "Left", "ABC", kKeyShiftTab},
  };
  // clang-format on
  for (const EditCase& c : cases) {
    RunCase(c);
  }
}

TEST(EditField, ReadOnlyFieldsIgnoreEditing) {
  const ReadResult r = RunRead({ReadOnly(Text("abc", 5))},
                               "\"xyz\" Del C-T C-Y Right Bksp C-U Tab");
  EXPECT_EQ(r.values[0].text, "abc");  // not even stored back
  EXPECT_EQ(r.last_exit_key, kKeyTab);
  EXPECT_FALSE(r.read_changed);
  EXPECT_EQ(Row(r.screen, 3).substr(10, 6), "abc   ");
}

// A field wider than its cells scrolls; the cells show Text from Offset on.
TEST(EditField, ScrollingFieldFollowsTheCursor) {
  // clang-format off
  const EditCase cases[] = {
      {"Right past the last cell scrolls, typing scrolls on",
       Text("abcdefghij", 20, "", 5), {},
       "Right Right Right Right Right Right \"Z\" Snap Enter",
       "abcdefZghij         ", kKeyEnter, "defZg"},
      {"End shows the end of the content",
       Text("abcdefghij", 20, "", 5), {}, "Right End Snap Enter",
       "abcdefghij          ", kKeyEnter, "fghij"},
      {"Home goes back to the start",
       Text("abcdefghij", 20, "", 5), {}, "Right End Home \"Z\" Snap Enter",
       "Zabcdefghij         ", kKeyEnter, "Zabcd"},
      {"Left at the first cell scrolls back",
       Text("abcdefghij", 20, "", 5), {},
       "Right End Left Left Left Left Left Snap Enter",
       "abcdefghij          ", kKeyEnter, "efghi"},
      {"no run-off: a scrolling field never leaves by typing",
       Text("", 8, "", 3), {.confirm = false}, "\"abcdefghijk\" Snap Enter",
       "abcdefgk", kKeyEnter, "fgk"},
      // Esc in edit mode of a read-only column that scrolls goes back to
      // navigation mode instead of ending the browse.
      {"Esc in a read-only scrolling column",
       ReadOnly(Text("abcdefghij", 20, "", 5)), Grid(),
       "Enter Right Right Right Right Right Esc Snap Tab", "abcdefghij",
       kKeyTab, "abcde"},
  };
  // clang-format on
  for (const EditCase& c : cases) {
    RunCase(c);
  }
}

// A read-only field that scrolls, in edit mode, is only looked at: Right
// and Left move its text by a character, Ctrl-Right and Ctrl-Left by a word
// (the word starting in the first cell), End shows its end and Home its
// start; nothing moves past the end of the text.
TEST(EditField, AReadOnlyScrollingFieldScrollsItsText) {
  const FieldSpec text = ReadOnly(Text("one two three four five", 23, "", 8));
  // clang-format off
  const EditCase cases[] = {
      {"one Enter, then Right scrolls by a character", text, Grid(),
       "Enter Right Right Snap Esc Tab", "one two three four five", kKeyTab,
       "e two th"},
      {"Ctrl-Right: the next word in the first cell", text, Grid(),
       "C-Right Snap Esc Tab", "one two three four five", kKeyTab,
       "two thre"},
      {"twice", text, Grid(), "C-Right C-Right Snap Esc Tab",
       "one two three four five", kKeyTab, "three fo"},
      {"not past the end", text, Grid(),
       "C-Right C-Right C-Right C-Right C-Right C-Right Snap Esc Tab",
       "one two three four five", kKeyTab, "our five"},
      {"Right stops at the end too", text, Grid(),
       "Enter End Right Right Snap Esc Tab", "one two three four five", kKeyTab,
       "our five"},
      {"Ctrl-Left from inside a word: its start", text, Grid(),
       "C-Right C-Right Right Right C-Left Snap Esc Tab",
       "one two three four five", kKeyTab, "three fo"},
      {"Ctrl-Left back to the start", text, Grid(),
       "C-Right C-Left C-Left Snap Esc Tab", "one two three four five",
       kKeyTab, "one two "},
      {"Home from the end", text, Grid(), "Enter End Home Snap Esc Tab",
       "one two three four five", kKeyTab, "one two "},
  };
  // clang-format on
  for (const EditCase& c : cases) {
    RunCase(c);
  }
}

// A field with MoreMark shows "→" in the cell after its cells while its
// text goes on past them, and a blank once its end shows.
TEST(EditField, TheMarkAfterAFieldSaysItsTextGoesOn) {
  FieldSpec field = ReadOnly(Text("one two three four five", 23, "", 8));
  field.more_mark = true;
  entry_test::RunRead({field}, "Enter Snap End Snap Home Snap Esc Tab",
                      {.browse_style = true, .confirm = false});
  ASSERT_EQ(HeadlessSnaps().size(), 3u);
  EXPECT_EQ(Row(HeadlessSnaps()[0], 3).substr(10, 11), "one two →");
  EXPECT_EQ(Row(HeadlessSnaps()[1], 3).substr(10, 9), "our five ");
  EXPECT_EQ(Row(HeadlessSnaps()[2], 3).substr(10, 11), "one two →");
  // A text that fits shows no mark.
  field.text = "short";
  entry_test::RunRead({field}, "Enter Snap Esc Tab",
                      {.browse_style = true, .confirm = false});
  EXPECT_EQ(Row(HeadlessSnaps()[0], 3).substr(10, 9), "short    ");
}

struct NumberCase {
  const char* name;
  FieldSpec field;
  ReadSetup setup;
  const char* keys;
  Real value;
  KeyCode exit_key;
  std::string snap = "";
};

TEST(EditField, NumbersAlignAtTheirPoint) {
  // clang-format off
  const NumberCase cases[] = {
      {"1 2 . 5 into ###.##", Number(0, 6, 2, "###.##"), {},
       "\"12.5\" Snap Enter", 12.5, kKeyEnter, " 12.5 "},
      {"the field starts as the edit text", Number(0, 6, 2, "###.##"), {},
       "Snap Enter", 0, kKeyEnter, "  0.00"},
      {"a point without one in the template leaves",
       Number(7, 3, 0, "###"), {}, "\".\"", 7, kKeyEnter},
      {"a sign and digits", Number(7, 3, 0, "###"), {}, "\"-4\" Enter", -4,
       kKeyEnter},
      {"@Z starts blank", Number(0, 3, 0, "@Z###"), {}, "Snap \"5\" Enter",
       5, kKeyEnter, "   "},
      {"a typed point steps over the template's point",
       Number(0, 5, 0, "99.99"), {.overwrite = true}, "\"12.34\" Enter",
       12.34, kKeyEnter},
      {"9 takes no sign", Number(0, 3, 0, "999"), {}, "\"-12\" Enter", 12,
       kKeyEnter},
      // Overwrite keeps what is not typed over.
      {"overwrite leaves the old digits", Number(0, 3, 0, "999"),
       {.overwrite = true}, "\"12\" Enter", 120, kKeyEnter},
      {"a separator keeps the digits in place", Number(0, 5, 0, "9,999"),
       {.overwrite = true}, "\"1234\" Snap Enter", 1234, kKeyEnter, "1,234"},
      {"a separator in insert mode", Number(0, 5, 0, "9,999"), {},
       "\"1234\" Snap Enter", 1234, kKeyEnter, "1,234"},
      {"a trailing point counts as .0", Number(0, 6, 2, "###.##"), {},
       "\"3.\" Enter", 3, kKeyEnter},
      // Insert pushes the old text right and cuts it at the field's end.
      {"Esc leaves; the typed value is stored", Number(1, 3, 0, "###"), {},
       "\"9\" Esc", 9, kKeyEsc},
  };
  // clang-format on
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult r = RunRead({c.field}, c.keys, c.setup);
    EXPECT_EQ(r.values[0].number, c.value);
    EXPECT_EQ(r.last_exit_key, c.exit_key);
    if (!c.snap.empty()) {
      ASSERT_FALSE(HeadlessSnaps().empty());
      EXPECT_EQ(Row(HeadlessSnaps()[0], 3).substr(10, c.snap.size()), c.snap);
    }
  }
}

TEST(EditField, LogicalFields) {
  struct Case {
    std::uint8_t value;
    const char* keys;
    std::uint8_t stored;
  };
  const Case cases[] = {
      {0, "\"t\" Enter", 1},
      {1, "\"f\" Enter", 0},
      {0, "\"y\" Enter", 0},  // the template L takes T and F only
      {1, "Enter", 1},
  };
  for (const Case& c : cases) {
    const ReadResult r = RunRead({Logical(c.value)}, c.keys);
    EXPECT_EQ(r.values[0].logical, c.stored) << c.keys;
  }
}

// Characters typed beyond ASCII are characters: they go into fields whose
// template takes them (the variable holds UTF-8) and are never taken for the
// extended key whose code their code page 437 byte would have.
TEST(EditField, CharactersAbove127AreTyped) {
  // clang-format off
  const EditCase cases[] = {
      {"MÜLLER into a text field", Text("", 8), {}, "\"MÜLLER\" Enter",
       "MÜLLER  ", kKeyEnter},
      {"MÜLLER under A", Text("", 8, "@A"), {}, "\"MÜLLER\" Enter",
       "MÜLLER  ", kKeyEnter},
      {"! leaves ü as it is", Text("", 8, "@!"), {}, "\"müller\" Enter",
       "MüLLER  ", kKeyEnter},
      {"9 refuses them", Text("", 3, "999"), {}, "\"Ü1\" Enter", "1  ",
       kKeyEnter},
      {"ô is no Alt-T", Text("", 3), {}, "\"ô\" Enter", "ô  ",
       kKeyEnter},
      {"ä is no Ctrl-PgUp trap key", Text("", 3),
       {.trap_key = kKeyCtrlPgUp}, "\"ä\" Enter", "ä  ", kKeyEnter},
      {"ř, beyond code page 437", Text("", 3), {}, "\"ř\" Enter", "ř  ",
       kKeyEnter},
      {"wide characters count one position each", Text("", 4), {},
       "\"漢字\" Enter", "漢字  ", kKeyEnter},
  };
  // clang-format on
  for (const EditCase& c : cases) {
    RunCase(c);
  }
}

// A prompt's line: the editing keys edit from the first key, only Enter
// confirms (Esc cancels), and the text offered is selected at first: a
// typed character replaces it, Ctrl-Y clears it, any other editing key
// keeps it. Prompts start with the cursor after the text offered and, once
// the grid ran, without Confirm; neither makes the line run off.
TEST(EditField, PromptLinesEditLikeALineEditor) {
  const auto line = [](std::string value, int width = 12) {
    FieldSpec f = Text(std::move(value), width);
    f.line_editing = true;
    return f;
  };
  const ReadSetup prompt{.confirm = false, .cursor_at_end = true};
  // The variable holds the line padded with blanks to the field's width.
  const auto padded = [](std::string text, int characters, int width = 12) {
    return text +
           std::string(static_cast<std::size_t>(width - characters), ' ');
  };
  // clang-format off
  const EditCase cases[] = {
      {"Left edits, Enter confirms", line(""), prompt,
       "\"123\" Left \"9\" Enter", padded("1293", 4), kKeyEnter},
      {"Left alone does not confirm", line(""), prompt,
       "\"123\" Left Left Left Left Enter", padded("123", 3), kKeyEnter},
      {"Home moves the cursor", line(""), prompt,
       "\"12\" Home \"9\" Enter", padded("912", 3), kKeyEnter},
      {"a typed character replaces the text offered", line("smith"), prompt,
       "\"MARIA\" Enter", padded("MARIA", 5), kKeyEnter},
      {"End types after it", line("smith"), prompt, "End \"MARIA\" Enter",
       padded("smithMARIA", 10), kKeyEnter},
      {"Ctrl-Y clears the text offered", line("smith"), prompt,
       "C-Y \"x\" Enter", padded("x", 1), kKeyEnter},
      {"Ctrl-Y clears to the end", line("smith"), prompt,
       "Left Left C-Y Enter", padded("smi", 3), kKeyEnter},
      {"Home and Ctrl-Y clear it all", line("smith"), prompt,
       "Home C-Y Enter", padded("", 0), kKeyEnter},
      {"Backspace keeps the text offered", line("smith"), prompt,
       "Bksp Enter", padded("smit", 4), kKeyEnter},
      {"Del at the start", line("smith"), prompt, "Home Del Enter", padded("mith", 4),
       kKeyEnter},
      {"Ctrl-Left to a word's start", line("hello world"), prompt,
       "C-Left \"x\" Enter", padded("hello xworld", 12), kKeyEnter},
      {"Ctrl-Right from the start", line("hello world"), prompt,
       "Home C-Right \"x\" Enter", padded("hello xworld", 12), kKeyEnter},
      {"keys that leave a field do nothing", line("ab"), prompt,
       "Tab S-Tab Down Up PgDn PgUp F12 C-W Right \"!\" Enter", padded("ab!", 3),
       kKeyEnter},
      {"a full line takes no more and does not skip on", line("", 3), prompt,
       "\"abcd\" Enter", padded("abc", 3, 3), kKeyEnter},
      {"Ctrl-U brings the text offered back, selected", line("ab"), prompt,
       "\"zz\" C-U \"q\" Enter", padded("q", 1), kKeyEnter},
      {"Esc cancels", line("ab"), prompt, "\"zz\" Esc", padded("zz", 2), kKeyEsc},
      {"wide characters in a line", line("漢字"), prompt,
       "Left \"x\" Home Del Enter", padded("x字", 2), kKeyEnter},
  };
  // clang-format on
  for (const EditCase& c : cases) {
    RunCase(c);
  }
}

TEST(EditField, TrapKeyEndsTheEditKeepingTheText) {
  ReadResult r = RunRead({Text("", 5)}, "\"ab\" F2", {.trap_key = kKeyF2});
  EXPECT_EQ(r.values[0].text, "ab   ");
  EXPECT_TRUE(r.trap_fired);
  EXPECT_EQ(r.last_exit_key, kKeyF2);
  // Also a read-only field gets its text back on a trap key.
  r = RunRead({ReadOnly(Text("abc", 5))}, "F2", {.trap_key = kKeyF2});
  EXPECT_EQ(r.values[0].text, "abc  ");
  EXPECT_TRUE(r.trap_fired);
}

TEST(EditField, AFieldWithoutEditablePositionReturnsAtOnce) {
  entry_test::StartSession("");  // no keys: a key read would end the test
  std::string var = "x";
  NewTextField(0, 0, var, 3, 0, "-/-");
  bool start_at_end = false;
  EXPECT_EQ(EditField(*CurrentLastField(), false, start_at_end), kKeyTab);
  EXPECT_EQ(var, "x");
}

}  // namespace
}  // namespace virno
