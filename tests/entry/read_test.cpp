// The field lists and the read over them: creating fields, moving between
// fields by the key that ended each edit, StartField, validators, trap keys,
// Alt-D and Alt-T, the cut field of a grid row, and reads without a field
// to edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/entry.h"
#include "error/error.h"
#include "platform/platform.h"
#include "read_harness.h"

namespace virno {
namespace {

using entry_test::FieldSpec;
using entry_test::ReadResult;
using entry_test::ReadSetup;
using entry_test::Row;
using entry_test::RunRead;
using entry_test::StartSession;

// Text fields of five characters on consecutive rows from row 1.
std::vector<FieldSpec> Fields(std::vector<std::string> values) {
  std::vector<FieldSpec> specs;
  for (std::size_t i = 0; i < values.size(); ++i) {
    specs.push_back(FieldSpec{.kind = kKindText,
                              .row = static_cast<int>(i) + 1,
                              .col = 4,
                              .text = std::move(values[i]),
                              .width = 5});
  }
  return specs;
}

std::vector<std::string> Texts(const ReadResult& r) {
  std::vector<std::string> texts;
  for (const auto& v : r.values) {
    texts.push_back(v.text);
  }
  return texts;
}

TEST(FieldLists, CreationNumbersAndSetsUpFields) {
  StartSession("");
  g_entry.Colors.GetColor = 0x1E;
  g_entry.Colors.ActiveGet = 0x4F;
  g_entry.EditWidth = 40;
  g_entry.ConfirmDefault = false;
  std::string a = "x";
  std::string d = "12/31/1999";
  Real n = 0;
  std::uint8_t b = 1;
  NewTextField(3, 7, a, 10, 4, "@E!!!!!!!!!!");
  NewDateField(4, 7, d);
  NewNumberField(5, 7, n, 6, 2, "@Z");
  LabelLogicalField(6, 2, "Flag: ", b);
  const FieldList& list = CurrentList();
  ASSERT_EQ(list.fields.size(), 4u);
  const EntryField& t = *list.fields[0];
  EXPECT_EQ(t.Ordinal, 1);
  EXPECT_EQ(t.Row, 4);  // AdjustCoords: 1-based
  EXPECT_EQ(t.Col, 8);
  EXPECT_EQ(t.Picture, "!!!!!!!!!");  // @E and the character after it go
  EXPECT_TRUE(t.CursorAtEnd);
  EXPECT_FALSE(g_entry.CursorAtEndDefault);  // the default is left alone
  EXPECT_EQ(t.Width, 10);
  EXPECT_EQ(t.DisplayWidth, 4);
  EXPECT_FALSE(t.Confirm);
  EXPECT_EQ(t.GetColor, 0x1E);
  EXPECT_EQ(t.ActiveColor, 0x4F);
  EXPECT_EQ(t.EditWidth, 40);
  EXPECT_EQ(list.fields[1]->Picture, "##/##/####");
  EXPECT_EQ(list.fields[1]->Width, 10);
  EXPECT_EQ(list.fields[2]->Picture, "###.##");
  EXPECT_TRUE(list.fields[2]->BlankZero);
  EXPECT_EQ(list.fields[3]->Col, 9);  // after the label
  EXPECT_EQ(list.fields[3]->Ordinal, 4);
  // Shown at once in GetColor: the text cut to its four cells, the zero
  // blank under @Z; the label in Standard.
  const std::string screen = ScreenText();
  EXPECT_EQ(Row(screen, 4).substr(7, 5), "X    ");
  EXPECT_EQ(ScreenAttrAt(8, 4), 0x1E);
  EXPECT_EQ(Row(screen, 5).substr(7, 10), "12/31/1999");
  EXPECT_EQ(Row(screen, 6).substr(7, 7), "       ");
  EXPECT_EQ(ScreenAttrAt(8, 6), 0x1E);
  EXPECT_EQ(Row(screen, 7).substr(2, 7), "Flag: T");
  EXPECT_EQ(ScreenAttrAt(3, 7), 0x07);
  SetReadOnly();
  EXPECT_TRUE(list.fields[3]->ReadOnly);
  EXPECT_FALSE(list.fields[2]->ReadOnly);
}

// A point only fits when 0 < decimals < width; otherwise the number has
// no decimals.
TEST(FieldLists, NumberTemplatesGetAPointOnlyWhereItFits) {
  struct Case {
    int width;
    int decimals;
    std::string templ;
    int kept_decimals;
  };
  const Case cases[] = {
      {6, 2, "###.##", 2}, {3, 2, ".##", 2},  {2, 2, "##", 0},
      {3, 5, "###", 0},    {4, 0, "####", 0},
  };
  for (const Case& c : cases) {
    StartSession("");
    Real n = 0.5;
    NewNumberField(0, 0, n, static_cast<std::uint8_t>(c.width),
                   static_cast<std::uint8_t>(c.decimals), "");
    const EntryField& f = *CurrentLastField();
    EXPECT_EQ(f.Picture, c.templ) << c.width << "," << c.decimals;
    EXPECT_EQ(f.Decimals, c.kept_decimals);
    EXPECT_EQ(f.Width, c.templ.size());
  }
}

TEST(FieldLists, DestroyAndClear) {
  StartSession("");
  std::string a;
  std::string b;
  EXPECT_EQ(DestroyLastField(CurrentList()), -1);
  EXPECT_EQ(CurrentLastField(), nullptr);
  SetReadOnly();  // no field: nothing happens
  NewTextField(0, 0, a, 3, 0, "");
  NewTextField(1, 0, b, 3, 0, "");
  EXPECT_EQ(CurrentLastField()->Variable.text, &b);
  EXPECT_EQ(DestroyLastField(CurrentList()), 0);
  EXPECT_EQ(CurrentLastField()->Variable.text, &a);
  NewTextField(1, 0, b, 3, 0, "");
  EXPECT_EQ(CurrentLastField()->Ordinal, 2);
  ClearFieldList();
  EXPECT_EQ(g_error.LastError, -1);
  EXPECT_TRUE(CurrentList().fields.empty());
}

TEST(FieldLists, ListsAreSeparate) {
  StartSession("");
  std::string a;
  std::string b;
  NewTextField(0, 0, a, 3, 0, "");
  SelectFieldList(7);
  EXPECT_EQ(g_entry.CurrentFieldList, 7);
  EXPECT_EQ(CurrentLastField(), nullptr);
  NewTextField(1, 0, b, 3, 0, "");
  EXPECT_EQ(CurrentLastField()->Ordinal, 1);
  SelectFieldList(0);  // no such list
  EXPECT_EQ(g_entry.CurrentFieldList, 7);
  SelectFieldList(1);
  EXPECT_EQ(CurrentLastField()->Variable.text, &a);
}

struct MoveCase {
  const char* name;
  std::vector<std::string> values;
  ReadSetup setup;
  const char* keys;
  std::vector<std::string> after;
  KeyCode exit_key;
  int field_no;  // CurrentFieldNo when the read ended
};

TEST(ReadFields, MovesBetweenFieldsByTheEndingKey) {
  const ReadSetup grid{.browse_style = true, .confirm = false};
  // clang-format off
  const MoveCase cases[] = {
      {"Enter moves on; Enter on the last field ends", {"", "", ""}, {},
       "\"a\" Enter \"b\" Enter \"c\" Enter", {"a    ", "b    ", "c    "},
       kKeyEnter, 3},
      {"Up on the first field ends", {"", ""}, {}, "Up", {"     ", ""},
       kKeyUp, 1},
      {"Down and Shift-Tab", {"", ""}, {},
       "Down \"b\" S-Tab \"a\" Tab Tab", {"a    ", "b    "}, kKeyTab, 2},
      {"Ctrl-W ends anywhere", {"", "", ""}, {}, "\"a\" C-W",
       {"a    ", "", ""}, kKeyCtrlW, 1},
      {"StartField beyond the list starts on the last", {"", "", ""},
       {.start_field = 5}, "\"z\" Enter", {"", "", "z    "}, kKeyEnter, 3},
      {"Left at the first position enters the previous field at its end",
       {"abc", "de"}, {.confirm = false, .start_field = 2},
       "Right Left Left \"Z\" Enter Enter", {"abcZ ", "de   "}, kKeyEnter,
       2},
      {"Left in navigation mode: the previous field from its start",
       {"abc", "de"}, {.browse_style = true, .confirm = false,
                       .start_field = 2},
       "Left \"Z\" Tab Tab", {"Zabc ", "de   "}, kKeyTab, 2},
      {"Home and End in navigation mode go to the first and last field",
       {"", "", ""}, {.browse_style = true, .confirm = false,
                      .start_field = 2},
       "End \"z\" Home \"a\" Up", {"a    ", "     ", "z    "}, kKeyUp, 1},
      {"Right in the grid goes from field to field", {"1", "2", "3"}, grid,
       "Right Right Right", {"1    ", "2    ", "3    "}, kKeyTab, 3},
      {"overwrite mode is kept from field to field", {"AB", "CD"}, {},
       "Ins \"x\" Enter \"y\" Enter", {"xB   ", "yD   "}, kKeyEnter, 2},
  };
  // clang-format on
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult r = RunRead(Fields(c.values), c.keys, c.setup);
    EXPECT_EQ(Texts(r), c.after);
    EXPECT_EQ(r.last_exit_key, c.exit_key);
    EXPECT_EQ(r.current_field_no, c.field_no);
    EXPECT_EQ(g_entry.StartField, 1);
  }
}

void RefuseEmpty() {
  const EntryField& f =
      *CurrentList()
           .fields[static_cast<std::size_t>(g_entry.CurrentFieldNo) - 1];
  g_entry.FieldValid = !TrimRight(*f.Variable.text).empty();
}

void RefuseAll() {
  g_entry.FieldValid = false;
}

TEST(ReadFields, ARefusingValidatorKeepsTheReadOnTheField) {
  std::vector<FieldSpec> specs = Fields({"", ""});
  specs[0].validator = RefuseEmpty;
  ReadResult r = RunRead(specs, "Enter Down \"x\" Enter Enter");
  EXPECT_EQ(Texts(r), (std::vector<std::string>{"x    ", "     "}));
  EXPECT_EQ(r.last_exit_key, kKeyEnter);
  // Esc ends the read without asking the validator.
  r = RunRead(specs, "Esc");
  EXPECT_EQ(r.last_exit_key, kKeyEsc);
  EXPECT_EQ(r.current_field_no, 1);
}

TEST(ReadFields, TrapKeyEndsTheReadWithoutValidation) {
  std::vector<FieldSpec> specs = Fields({"", ""});
  specs[0].validator = RefuseAll;
  const ReadResult r = RunRead(specs, "\"q\" F5", {.trap_key = kKeyF5});
  EXPECT_TRUE(r.trap_fired);
  EXPECT_EQ(r.last_exit_key, kKeyF5);
  EXPECT_EQ(r.values[0].text, "q    ");
  EXPECT_TRUE(r.read_changed);
}

TEST(ReadFields, ReadChangedTellsWhetherAnyFieldChanged) {
  EXPECT_FALSE(RunRead(Fields({"a", "b"}), "Enter Enter").read_changed);
  EXPECT_TRUE(RunRead(Fields({"a", "b"}), "Enter \"x\" Enter").read_changed);
  // Ctrl-U takes the change back.
  EXPECT_FALSE(RunRead(Fields({"a"}), "\"x\" C-U Enter").read_changed);
}

TEST(ReadFields, KeepDecidesWhetherTheListIsCleared) {
  ReadResult r = RunRead(Fields({"a", "b"}), "Esc", {.keep = 0});
  EXPECT_TRUE(CurrentList().fields.empty());
  EXPECT_EQ(g_error.LastError, -1);
  r = RunRead(Fields({"a", "b"}), "Esc", {.keep = 1});
  EXPECT_EQ(CurrentList().fields.size(), 2u);
  EXPECT_EQ(g_error.LastError, 0);
  EXPECT_EQ(g_crt.TextAttr, g_entry.Colors.Standard);
  EXPECT_EQ(g_entry.EditWidth, 80);
}

TEST(ReadFields, EditWidthOfEachFieldIsUsedAndPutBack) {
  StartSession("\"abcdefgh\" Snap Enter");
  g_entry.EditWidth = 4;
  std::string v;
  NewTextField(2, 10, v, 8, 0, "");
  g_entry.EditWidth = 60;
  entry_test::InstallScreenCheck();
  ReadFields(0);
  EXPECT_EQ(v, "abcdefgh");
  EXPECT_EQ(g_entry.EditWidth, 60);
  const std::string& snap = HeadlessSnaps().at(0);
  EXPECT_EQ(Row(snap, 3).substr(10, 5), "abcd ");  // wraps at four columns
  EXPECT_EQ(Row(snap, 4).substr(10, 5), "efgh ");
}

// A read with no field to edit reads one key and returns it, so that a grid
// row without fields does not loop without reading the keyboard.
TEST(ReadFields, WithoutAFieldToEditReadsOneKey) {
  ReadResult r = RunRead({}, "PgDn");
  EXPECT_EQ(r.last_exit_key, kKeyPgDn);
  EXPECT_FALSE(r.trap_fired);
  EXPECT_EQ(g_error.LastError, -1);
  r = RunRead({}, "F2", {.trap_key = kKeyF2});
  EXPECT_TRUE(r.trap_fired);
  // A typed character 128..255 is no key to end on.
  r = RunRead({}, "\"ä\" PgUp", {.trap_key = kKeyCtrlPgUp});
  EXPECT_EQ(r.last_exit_key, kKeyPgUp);
  EXPECT_FALSE(r.trap_fired);
  // Fields that cannot be edited count as none.
  std::vector<FieldSpec> specs = Fields({"", ""});
  specs[0].picture = "--";
  specs[1].picture = "()";
  r = RunRead(specs, "Down");
  EXPECT_EQ(r.last_exit_key, kKeyDown);
  EXPECT_EQ(Texts(r), (std::vector<std::string>{"", ""}));
}

TEST(ReadFields, FieldsWithoutAnEditablePositionArePassedOver) {
  std::vector<FieldSpec> specs = Fields({"", "b", ""});
  specs[1].picture = "-/-";
  ReadResult r = RunRead(specs, "Enter \"z\" S-Tab \"y\" Enter Enter");
  EXPECT_EQ(Texts(r), (std::vector<std::string>{"y    ", "b", "z    "}));
  EXPECT_EQ(r.current_field_no, 3);
  // Shown, though: the literals in GetColor.
  EXPECT_EQ(Row(r.screen, 3).substr(4, 3), "-/-");
  // A start on such a field goes on to the next one.
  r = RunRead(specs, "\"q\" Enter", {.start_field = 2});
  EXPECT_EQ(r.values[2].text, "q    ");
  // At the end of the list it goes back to the previous one.
  specs[2].picture = "...";
  r = RunRead(specs, "\"q\" Enter Enter", {.start_field = 3});
  EXPECT_EQ(r.values[0].text, "q    ");
}

TEST(ReadFields, AltDAndAltTPutTodayAndTheTimeIntoTheField) {
  const DosDateTime clock{
      .year = 2001, .month = 1, .day = 3, .hour = 9, .minute = 5, .second = 7};
  std::vector<FieldSpec> specs = {
      FieldSpec{.kind = kKindDate, .row = 1, .col = 4, .text = "12/31/1999"},
      FieldSpec{.kind = kKindText, .row = 2, .col = 4, .width = 10},
      FieldSpec{.kind = kKindDate, .row = 3, .col = 4}};
  ReadResult r = RunRead(specs, "A-D A-T A-T Enter", {.clock = clock});
  EXPECT_EQ(r.values[0].text, "01/03/2001");
  EXPECT_EQ(r.values[1].text, "09:05:07  ");
  EXPECT_EQ(r.values[2].text, "  /  /    ");  // Alt-T puts no time in a date
  EXPECT_TRUE(r.read_changed);
  EXPECT_EQ(r.last_exit_key, kKeyEnter);
  // A read-only date field keeps its value.
  specs[0].read_only = true;
  r = RunRead(specs, "A-D Esc", {.clock = clock});
  EXPECT_EQ(r.values[0].text, "12/31/1999");
}

// The cut last field of a grid row runs off at its last visible cell and
// leaves the cell for the next edit, which starts one cell further.
TEST(ReadFields, CutFieldRunsOffAndResumes) {
  std::vector<FieldSpec> specs = {
      FieldSpec{.kind = kKindText, .row = 1, .col = 0, .width = 3},
      FieldSpec{.kind = kKindText,
                .row = 1,
                .col = 4,
                .text = "abcdefghij",
                .width = 10,
                .display_width = 4}};
  ReadResult r = RunRead(specs, "Enter Right Right Right Right",
                         {.browse_style = true,
                          .confirm = false,
                          .start_field = 2,
                          .cut_field = 2});
  EXPECT_EQ(r.last_exit_key, kKeyTab);
  EXPECT_EQ(g_entry.ResumeColumn, 3);

  specs[1].display_width = 10;
  r = RunRead({specs[1]}, "\"Z\" Tab",
              {.browse_style = true, .confirm = false, .resume_column = 3});
  EXPECT_EQ(r.values[0].text, "abcdZefghi");
  EXPECT_EQ(g_entry.ResumeColumn, 0);

  // Read-only, the cut field is left at once by Enter or a word key, and
  // the next field read starts in edit mode: once the columns have moved,
  // the same field scrolls at the first key.
  for (const char* key : {"Enter", "C-Right", "C-Left"}) {
    SCOPED_TRACE(key);
    std::vector<FieldSpec> grid = specs;
    grid[1].read_only = true;
    r = RunRead(grid, key,
                {.browse_style = true,
                 .confirm = false,
                 .start_field = 2,
                 .cut_field = 2});
    EXPECT_EQ(r.last_exit_key, kKeyTab);
    EXPECT_TRUE(g_entry.ResumeInEdit);
    grid[1].display_width = 4;
    r = RunRead(
        {grid[1]}, "Right Snap Esc Tab",
        {.browse_style = true, .confirm = false, .resume_in_edit = true});
    EXPECT_FALSE(g_entry.ResumeInEdit);
    // In edit mode Right scrolled; Esc went back to navigation mode and
    // Tab left.
    EXPECT_EQ(Row(HeadlessSnaps().at(0), 2).substr(4, 4), "bcde");
    EXPECT_EQ(r.last_exit_key, kKeyTab);
  }
  // Without it, Right in navigation mode goes on to the next field.
  r = RunRead({specs[1]}, "Right", {.browse_style = true, .confirm = false});
  EXPECT_EQ(r.last_exit_key, kKeyTab);

  // A list of one field has no cut field: the field scrolls instead.
  specs[1].display_width = 4;
  r = RunRead({specs[1]}, "Enter Right Right Right Right Snap Tab",
              {.browse_style = true, .confirm = false, .cut_field = 1});
  EXPECT_EQ(g_entry.ResumeColumn, 0);
  EXPECT_EQ(Row(HeadlessSnaps().at(0), 2).substr(4, 4), "bcde");
}

}  // namespace
}  // namespace virno
