// read_harness.h - runs reads of the data-entry layer in the test process:
// a list of fields over variables the harness owns is built on a fresh
// screen, ReadFields reads them from a key script through the headless
// console, and the variables, the read's results and the screen (text and
// attributes) come back.
//
//   ReadResult r = RunRead({{.kind = 'S', .text = "AB", .width = 5}},
//                          "\"Z\" Enter");
//   EXPECT_EQ(r.values[0].text, "ZAB  ");
//
// While a read runs, the harness checks after every key the editor handles
// that the field's cells show exactly Text from Offset on in the field's
// active colour and that the hardware cursor stands on the cursor's cell; a
// difference is a test failure.
//
// The key script must end the read: when it runs out while the program waits
// for a key, the test process ends (status 3).
#ifndef VIRNO_TESTS_ENTRY_READ_HARNESS_H_
#define VIRNO_TESTS_ENTRY_READ_HARNESS_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entry/entry.h"
#include "platform/platform.h"

namespace virno::entry_test {

// One field of a read and the first value of its variable.
struct FieldSpec {
  char kind = kKindText;  // S, D, N or L
  int row = 0;            // 0-based, as the creating operations take them
  int col = 0;
  std::string label{};       // made with LabelXxxField when not empty
  std::string text{};        // S and D
  Real number = 0;           // N
  std::uint8_t logical = 0;  // L
  int width = 0;             // S: width; N: width
  int display_width = 0;     // S
  int decimals = 0;          // N
  std::string picture{};     // S, N
  bool read_only = false;
  bool line_editing = false;  // edits as a prompt's line
  bool more_mark = false;  // MoreMark: "→" after its cells while it goes on
  FieldValidator validator = nullptr;
};

// Settings made after the layer's reset, before the fields are created.
struct ReadSetup {
  bool browse_style = false;
  bool confirm = true;  // ConfirmDefault
  bool overwrite = false;
  bool clear_on_first_key = false;  // ClearOnFirstKeyDefault
  bool cursor_at_end = false;       // CursorAtEndDefault
  int start_field = 1;
  int cut_field = 0;  // CutFieldNumber
  std::uint8_t resume_column = 0;
  bool resume_in_edit = false;  // ResumeInEdit
  std::uint16_t edit_width = 80;
  KeyCode trap_key = 0;                // put in TrapKeys when not 0
  std::optional<DosDateTime> clock{};  // fixes the clock of DosNow
  int keep = 0;                        // ReadFields argument
};

struct FieldValue {
  std::string text{};
  Real number = 0;
  std::uint8_t logical = 0;
};

struct ReadResult {
  std::vector<FieldValue> values;  // the variables after the read
  KeyCode last_exit_key = 0;
  bool trap_fired = false;
  bool read_changed = false;
  int current_field_no = 0;
  int keys_checked = 0;  // editor states checked against the screen
  std::string screen;    // ScreenText() after the read
};

// Fresh platform with the key script, screen, error and entry state; the
// screen is cleared to blanks in attribute 07h.
void StartSession(std::string_view keys);
// Creates the fields of specs in the current list over variables in values
// (which must not move until the list is cleared).
void MakeFields(const std::vector<FieldSpec>& specs,
                std::vector<FieldValue>& values);
// StartSession, setup, MakeFields, ReadFields(setup.keep).
ReadResult RunRead(const std::vector<FieldSpec>& specs, std::string_view keys,
                   const ReadSetup& setup = {});

// Checks every editor state against the screen while installed (RunRead
// installs it); the count of states checked since Install.
void InstallScreenCheck();
int ScreenChecks();
// The check itself, for observers of tests that check more.
void CheckEditView(const EditView& view);

// Row row (1-based) of a ScreenText screen without its line end.
std::string Row(const std::string& screen, int row);
// The screen's text, then "--", then one character per cell naming its
// attribute, then the legend of those characters.
std::string ScreenWithAttributes();
// A screen in the form of ScreenWithAttributes() against
// tests/entry/golden/<name>.txt; VIRNO_UPDATE_GOLDEN=1 writes the file
// instead.
::testing::AssertionResult MatchesGolden(const std::string& screen,
                                         const std::string& name);

}  // namespace virno::entry_test

#endif  // VIRNO_TESTS_ENTRY_READ_HARNESS_H_
