// The form view's painting: the page PaintForm fits, FormPageBack, the rows
// a wide field takes, the double view's limit, the fields it marks
// read-only, the record line and status word, and DrawFormScreen.
#include <gtest/gtest.h>

#include <string>

#include "browse/browse_test_util.h"

namespace virno {
namespace {

using test::Cells;
using test::TableFolder;

// n one-row character fields F01.. of width 8.
testdata::TableSpec OneRowFields(int n) {
  std::vector<testdata::FieldSpec> fields;
  for (int i = 1; i <= n; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "F%02d", i);
    fields.push_back({name, 'C', 8, 0});
  }
  return test::Generated(fields, 3);
}

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override { test::StartBrowse(); }
  void TearDown() override { ClearFieldList(); }
  TableFolder tables_;
};

TEST_F(FormTest, ThirtyOneRowFieldsFillRowsTwoToTwentyThree) {
  tables_.Open("FORM.DBF", OneRowFields(30));
  g_browse.FirstFormField = 1;
  PaintForm();
  EXPECT_EQ(g_browse.FormNextField, 23);
  EXPECT_EQ(g_browse.FormNextRow, 24);
  EXPECT_EQ(CurrentList().fields.size(), 22u);
  EXPECT_EQ(Cells(2, 3, 19), "F01:       R1-F01  ");
  EXPECT_EQ(Cells(23, 3, 19), "F22:       R1-F22  ");
  EXPECT_EQ(Cells(0, 9, 7), "Active ");
  EXPECT_EQ(Cells(0, 67, 11), "   REC 1/3 ");
  for (const auto& field : CurrentList().fields) {
    EXPECT_TRUE(field->ReadOnly);
  }
  EXPECT_EQ(g_entry.EditWidth, 80);  // put back
  // A page back from field 24 counts 21 fields from row 3.
  ClearFieldList();
  g_browse.FirstFormField = 24;
  FormPageBack();
  EXPECT_EQ(g_browse.FirstFormField, 3);
  g_browse.FirstFormField = 1;
  FormPageBack();
  EXPECT_EQ(g_browse.FirstFormField, 1);
}

TEST_F(FormTest, AFieldOfAHundredCharactersTakesTwoRows) {
  testdata::TableSpec t = test::Generated(
      {{"LONG", 'C', 100, 0}, {"NEXT", 'N', 6, 1}, {"WHEN", 'D', 8, 0}}, 1);
  tables_.Open("LONG.DBF", t);
  PaintForm();
  EXPECT_EQ(g_browse.FormNextRow, 6);
  EXPECT_EQ(Cells(2, 3, 20), "LONG:      R1-LONG  ");
  EXPECT_EQ(Cells(4, 3, 11), "NEXT:      ");
  EXPECT_EQ(Cells(5, 3, 11), "WHEN:      ");
  EXPECT_TRUE(FitsOnForm(22, 100));
  EXPECT_FALSE(FitsOnForm(23, 100));
  EXPECT_TRUE(FitsOnForm(23, 62));
  EXPECT_FALSE(FitsOnForm(23, 63));
}

TEST_F(FormTest, TheDoubleViewKeepsTheFormAboveTheGrid) {
  tables_.Open("FORM.DBF", OneRowFields(30));
  g_browse.RedrawHook = [] {};
  SetBrowseWindow(0, 0, 24, 79, kDoubleFrame);  // moved to row 12 when drawn
  EXPECT_EQ(FormAreaBottom(), 11);
  SetBrowseWindow(15, 0, 24, 79, kDoubleFrame);
  EXPECT_EQ(FormAreaBottom(), 14);
  SetBrowseWindow(12, 0, 24, 79, kDoubleFrame);
  PaintForm();
  EXPECT_EQ(g_browse.FormNextField, 11);  // rows 2 to 11
  EXPECT_EQ(Cells(11, 3, 4), "F10:");
  EXPECT_EQ(Cells(12, 3, 4), "    ");
  g_browse.RedrawHook = nullptr;
  EXPECT_EQ(FormAreaBottom(), 23);
}

TEST_F(FormTest, OnlyTheFieldsItMakesAreMadeReadOnly) {
  // A hidden field (_NullFlags) makes no field; the field already in the
  // list stays as it was.
  testdata::TableSpec t = test::Generated({{"_NULLFLAGS", '0', 1, 0}}, 1);
  tables_.Open("ODD.DBF", t);
  std::string value = "x";
  NewTextField(20, 20, value, 5, 0, "");
  PaintForm();
  ASSERT_EQ(CurrentList().fields.size(), 1u);
  EXPECT_FALSE(CurrentList().fields[0]->ReadOnly);
  EXPECT_EQ(g_browse.FormNextField, 2);
  EXPECT_EQ(g_browse.FormNextRow, 2);
}

TEST_F(FormTest, StatusWordAndRecordLineFollowTheRecord) {
  testdata::TableSpec t = test::Generated({{"NAME", 'C', 8, 0}}, 20);
  tables_.Open("DEL.DBF", t);
  tb_Go(17);  // generated record 17 is marked deleted
  PaintForm();
  EXPECT_EQ(Cells(0, 9, 7), "Deleted");
  EXPECT_EQ(Cells(0, 67, 11), " REC 17/20 ");
  ClearFieldList();
  NoCurrentRecord();
  PaintForm();
  EXPECT_EQ(Cells(0, 9, 7), "Active ");
  EXPECT_EQ(Cells(0, 67, 11), " REC  0/20 ");
}

TEST_F(FormTest, DrawFormScreenFramesTheScreenUnlessTheDoubleViewIsOn) {
  tables_.Open("FORM.DBF", OneRowFields(3));
  const std::string title = " Database: FORM ";
  const std::string keys = " keys ";
  DrawFormScreen(title, keys);
  EXPECT_EQ(Cells(0, 0, 1), "╔");
  EXPECT_EQ(Cells(0, 32, 16), title);
  EXPECT_EQ(Cells(24, 37, 6), keys);
  EXPECT_EQ(test::AttrAt(0, 33), 0x1E);
  EXPECT_EQ(test::AttrAt(5, 5), 0x00);  // cleared in black on black
  EXPECT_EQ(g_entry.Colors.Standard, 0x0C);
  // A title too long for row 0 is cut and centred between the status word
  // and the record line (columns 16 to 66).
  WriteFormTitle(std::string(80, 'L'));
  EXPECT_EQ(Cells(0, 16, 51), std::string(51, 'L'));
  // While the double view is on nothing is drawn.
  Box(0, 0, 24, 79, "");
  g_browse.RedrawHook = [] {};
  DrawFormScreen(title, keys);
  EXPECT_EQ(Cells(0, 32, 16), std::string(16, ' '));
  g_browse.RedrawHook = nullptr;
}

}  // namespace
}  // namespace virno
