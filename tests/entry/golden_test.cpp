// Golden screens, text and attributes, of a prompt read and of a read over
// the fields of a form, taken while a field is edited and after the read.
#include <gtest/gtest.h>

#include <string>

#include "entry/entry.h"
#include "platform/platform.h"
#include "read_harness.h"
#include "util/unicode.h"

namespace virno {
namespace {

using entry_test::MatchesGolden;
using entry_test::ScreenWithAttributes;

struct Capture {
  int ordinal = 0;       // capture while this field shows
  std::string text{};    // this text
  std::string screen{};  // ScreenWithAttributes() then
};

Capture g_capture;

void CheckAndCapture(const EditView& v) {
  entry_test::CheckEditView(v);
  if (v.field->Ordinal == g_capture.ordinal &&
      EncodeUtf8Text(v.text) == g_capture.text) {
    g_capture.screen = ScreenWithAttributes();
  }
}

void StartCapture(int ordinal, std::string text) {
  entry_test::InstallScreenCheck();
  g_capture = Capture{.ordinal = ordinal, .text = std::move(text)};
  g_entry.edit_observer = CheckAndCapture;
}

// A seek prompt as the browser shows one: a box, a title, a labelled text
// field that starts with its cursor after the default.
TEST(Golden, PromptRead) {
  entry_test::StartSession("\"ITH\" Enter");
  g_entry.Colors.BoxFill = 0x11;
  g_entry.Colors.FrameColor = 0x1F;
  g_entry.Colors.Standard = 0x1E;
  g_entry.Colors.GetColor = 0x30;
  g_entry.Colors.ActiveGet = 0x4F;
  Box(9, 10, 13, 69, kDoubleFrame);
  SayAt(10, 12, "Seek key for index NAME:");
  g_entry.CursorAtEndDefault = true;
  g_entry.EditWidth = 55;
  std::string key = "SM";
  LabelTextField(11, 12, "Key: ", key, 40, 0, std::string(40, 'X'));
  StartCapture(1, "SMITH");
  ReadFields(0);
  EXPECT_EQ(key, "SMITH" + std::string(35, ' '));
  EXPECT_EQ(g_entry.LastExitKey, kKeyEnter);
  EXPECT_TRUE(MatchesGolden(g_capture.screen, "prompt_typing"));
  EXPECT_TRUE(MatchesGolden(ScreenWithAttributes(), "prompt_done"));
}

// A form of five labelled fields of every kind, read from the first to the
// last; each field is cleared by its first typed key.
TEST(Golden, FormRead) {
  entry_test::StartSession(
      "\"jones\" Enter Enter \"99.5\" Enter \"f\" Enter \"5551234567\" Enter");
  g_entry.Colors.Standard = 0x07;
  g_entry.Colors.GetColor = 0x70;
  g_entry.Colors.ActiveGet = 0x1F;
  g_entry.ClearOnFirstKeyDefault = true;
  std::string name = "Smith";
  std::string born = "07/04/1976";
  Real balance = 1234.5;
  std::uint8_t active = 1;
  std::string phone;
  SayAt(1, 2, "Customer record");
  LabelTextField(3, 2, "Name    ", name, 20, 0, "@!");
  LabelDateField(4, 2, "Born    ", born);
  LabelNumberField(5, 2, "Balance ", balance, 9, 2, "");
  LabelLogicalField(6, 2, "Active  ", active);
  LabelTextField(7, 2, "Phone   ", phone, 13, 0, "(999)999-9999");
  StartCapture(3, "    99.5");
  ReadFields(0);
  EXPECT_EQ(name, "JONES" + std::string(15, ' '));
  EXPECT_EQ(born, "07/04/1976");
  EXPECT_EQ(balance, 99.5);
  EXPECT_EQ(active, 0);
  EXPECT_EQ(phone, "(555)123-4567");
  EXPECT_TRUE(g_entry.ReadChanged);
  EXPECT_TRUE(MatchesGolden(g_capture.screen, "form_typing"));
  EXPECT_TRUE(MatchesGolden(ScreenWithAttributes(), "form_done"));
}

}  // namespace
}  // namespace virno
