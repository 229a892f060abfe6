// Prompts edit as a line editor does: the editing keys edit from the first
// key, only Enter confirms, and the text a prompt offers is selected at
// first (a typed character replaces it, End types after it, Ctrl-Y clears
// it). The grid and the form keep their keys. The sample's name index holds
// upper-case keys.
#include <gtest/gtest.h>

#include <string>

#include "e2e.h"
#include "tables.h"

namespace virno {
namespace {

using e2e::Has;
using e2e::Result;
using e2e::RunOk;
using e2e::ScreenRow;

struct PromptCase {
  const char* what;
  const char* keys;  // on the sample in name order; each ends with a Snap
  int row;           // 1-based row of the last Snap that must show
  const char* shown;
};

TEST(Prompts, EditLikeALineEditorAndOnlyEnterConfirms) {
  const PromptCase cases[] = {
      {"Left after typing edits: the prompt stays", "F2 \"123\" Left Snap", 4,
       "║Record Number: 123       ║"},
      {"and Enter then goes there", "F2 \"123\" Left Enter Snap", 1,
       " REC  123/1000 "},
      {"Home moves the cursor", "F2 \"12\" Home \"9\" Enter Snap", 1,
       " REC  912/1000 "},
      {"Left does not apply a filter", "F9 \"AMOUNT > 18000\" Left Snap", 4,
       "║Search Filter: AMOUNT > 18000"},
      {"Tab and Down do not confirm", "F2 \"5\" Tab Down Snap", 4,
       "║Record Number: 5         ║"},
      {"the answer offered is replaced by what is typed",
       "F3 \"RITA\" Enter F3 \"SIMON\" Enter Snap", 3, "║  Simon Adams "},
      {"End types after it", "F3 \"RITA\" Enter F3 End \" N\" Enter Snap", 3,
       "║  Rita Nielsen "},
      {"Ctrl-Y clears it", "F9 \"AMOUNT > 18000\" Enter F9 C-Y Enter F9 Snap",
       4, "║Search Filter:                       "},
      {"Left and Ctrl-Y clear to its end",
       "F3 \"RITA NIELSEN\" Enter F3 Left Left Left Left Left Left Left C-Y "
       "Enter Snap",
       3, "║  Rita Brown "},
  };
  for (const PromptCase& c : cases) {
    const Result r = e2e::Run(e2e::Sample(std::string(c.keys) + " Esc Esc"));
    ASSERT_FALSE(r.screens.empty()) << c.what;
    EXPECT_TRUE(Has(ScreenRow(r, 0, c.row), c.shown)) << c.what;
  }
}

// A prompt asked again keeps its answer for editing: after a wrong record
// number the number is offered again, selected.
TEST(Prompts, AWrongAnswerIsOfferedAgainSelected) {
  const Result r = RunOk(e2e::Sample(
      "F2 \"99999\" Enter Snap \"7\" Enter Snap F2 \"0\" Enter Snap Esc "
      "Esc"));
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 4), "║Record Number: 99999     ║"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1), " REC    7/1000 "));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 4), "║Record Number: 0         ║"));
}

}  // namespace
}  // namespace virno
