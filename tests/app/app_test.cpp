// The application shell in the test program: NormaliseWindow, the window
// taken from and written back into the communication area, the usage text,
// the index names (SplitIndexNames, SelectIndexByName), SetGridFields, and
// the boxes kept on the screen.
#include "app/app.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "browse/browse_test_util.h"

namespace virno {
namespace {

using test::Cells;

const std::string kSample = std::string(VIRNO_SOURCE_DIR) + "/samples/";

void StartApp(std::string_view keys = "") {
  test::StartBrowse(keys);
  AppReset();
}

void OpenSample(std::string_view indexes) {
  g_error.HaltOnError = false;
  g_error.ShowErrors = false;
  std::string list;
  for (std::size_t at = 0; at < indexes.size();) {
    const std::size_t comma = std::min(indexes.find(',', at), indexes.size());
    if (!list.empty()) list += ',';
    list += kSample + std::string(indexes.substr(at, comma - at));
    at = comma + 1;
  }
  tb_Use(kSample + "CUSTOMER", nullptr, list);
  ASSERT_EQ(g_error.ErrorStatus, kOk);
}

TEST(NormaliseWindow, PutsAnyWindowInOrder) {
  struct Case {
    int in[4];  // left, top, right, bottom
    int out[4];
  };
  const Case cases[] = {
      {{10, 5, 45, 20}, {10, 5, 45, 20}},   // as given
      {{45, 20, 10, 5}, {10, 5, 45, 20}},   // corners swapped
      {{0, 0, 100, 30}, {0, 0, 79, 24}},    // cut to the screen
      {{70, 0, 100, 24}, {39, 0, 79, 24}},  // cut, then too narrow
      {{10, 0, 20, 24}, {10, 0, 30, 24}},   // widened to 21 columns
      {{0, 10, 79, 12}, {0, 10, 79, 14}},   // made five rows high
      {{0, 21, 79, 30}, {0, 20, 79, 24}},   // cut, then moved up
      {{0, 24, 79, 24}, {0, 20, 79, 24}},
  };
  for (const Case& c : cases) {
    int w[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    NormaliseWindow(w[0], w[1], w[2], w[3]);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(w[i], c.out[i]) << c.in[0] << "," << c.in[1] << "," << c.in[2]
                                << "," << c.in[3] << " [" << i << "]";
    }
  }
}

TEST(RunProgram, TakesTheWindowFromTheCommunicationAreaAndWritesItBack) {
  struct Case {
    int cols, rows;    // the terminal at the start
    const char* keys;  // may change its size
    std::uint8_t area[4];
    std::uint8_t after[4];
  };
  const Case cases[] = {
      {80, 25, "Esc", {0, 0, 0, 0}, {0, 0, 79, 24}},  // too small: the screen
      {80, 25, "Esc", {10, 5, 45, 20}, {10, 5, 45, 20}},    // used as it is
      {80, 25, "Esc", {70, 0, 100, 24}, {39, 0, 79, 24}},   // normalised
      {80, 25, "Esc", {10, 21, 45, 30}, {10, 20, 45, 24}},  // five rows
      {80, 25, "Esc", {10, 5, 35, 20}, {0, 0, 79, 24}},     // under 30 columns
      {132, 43, "Esc", {0, 0, 0, 0}, {0, 0, 131, 42}},
      {132, 43, "Esc", {100, 30, 250, 60}, {100, 30, 131, 42}},
      {132, 43, "Esc", {120, 40, 200, 90}, {91, 38, 131, 42}},
      {80, 24, "Esc", {10, 21, 45, 30}, {10, 19, 45, 23}},
      // The screen changes size: the whole screen stays the whole screen,
      // a window of its own is made to fit.
      {132, 43, "Resize:100x30 Esc", {0, 0, 0, 0}, {0, 0, 99, 29}},
      {132, 43, "Resize:100x30 Esc", {100, 30, 130, 42}, {59, 25, 99, 29}},
      {100, 30, "Resize:200x60 Esc", {10, 5, 45, 20}, {10, 5, 45, 20}},
  };
  const std::string table = kSample + "CUSTOMER";
  const char* const argv[] = {table.c_str(), "/u"};
  for (const Case& c : cases) {
    ASSERT_TRUE(HeadlessStartForTests(c.keys));
    PlatformTerminalSize(c.cols, c.rows, true);
    for (int i = 0; i < 4; ++i) {
      SetBiosByte(static_cast<std::uint16_t>(kBiosCommArea + i), c.area[i]);
    }
    EXPECT_EQ(RunProgram(2, argv), 0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(BiosByte(static_cast<std::uint16_t>(kBiosCommArea + i)),
                c.after[i])
          << c.cols << "x" << c.rows << " " << c.keys << " " << int{c.area[0]}
          << "," << int{c.area[1]} << " [" << i << "]";
    }
    EXPECT_EQ(CurrentWorkArea(), nullptr);  // closed
    EXPECT_TRUE(g_entry.BrowseStyle);
  }
}

TEST(RunProgram, WithoutArgumentsPrintsTheUsageOnly) {
  ASSERT_TRUE(HeadlessStartForTests(""));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunProgram(0, nullptr), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            " This program browses DBF files.\n"
            " SYNTAX: VIRNO filenameofDBF [filenameofNDX]\n");
  EXPECT_EQ(CurrentWorkArea(), nullptr);
}

TEST(IndexNames, SplitKeepsSevenNamesOfTwentyCharacters) {
  StartApp();
  g_table.WorkAreas[0] = std::make_unique<WorkArea>();
  g_table.WorkAreas[0]->index_names =
      "A,B,ABCDEFGHIJKLMNOPQRSTUVWXYZ,D,E,F,G,H";
  SplitIndexNames();
  EXPECT_EQ(g_app.index_count, 7);
  EXPECT_EQ(g_app.IndexNames[2], "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(g_app.IndexNames[6], "G");
  EXPECT_EQ(g_app.index_names, "A,B,ABCDEFGHIJKLMNOPQRST,D,E,F,G");
  g_table.WorkAreas[0]->index_names = "";
  SplitIndexNames();
  EXPECT_EQ(g_app.index_count, 0);
  EXPECT_EQ(g_app.index_names, "");
  TableReset();
}

TEST(IndexNames, SelectByNameReordersTheNamesAndTheTitle) {
  StartApp();
  OpenSample("CUSTNAME,CUSTCITY,CUSTDATE,CUSTAMT");
  g_app.alias = CurrentWorkArea()->alias;
  SplitIndexNames();
  EXPECT_TRUE(SelectIndexByName("CUSTDATE"));
  EXPECT_EQ(CurrentWorkArea()->order, 3);
  EXPECT_EQ(g_app.index_names, "CUSTDATE,CUSTNAME,CUSTCITY,CUSTAMT");
  EXPECT_EQ(g_app.form_title, " Database: CUSTOMER   Index: CUSTDATE ");
  // The comparison is exact; nothing changes for a name that is not open.
  EXPECT_FALSE(SelectIndexByName("custamt"));
  EXPECT_FALSE(SelectIndexByName("CUSTAM"));
  EXPECT_EQ(CurrentWorkArea()->order, 3);
  EXPECT_EQ(g_app.index_names, "CUSTDATE,CUSTNAME,CUSTCITY,CUSTAMT");
  TableReset();
}

TEST(SetGridFields, BlanksAroundCommasAreIgnoredAndTheFirstFailureStops) {
  StartApp();
  OpenSample("");
  struct Case {
    const char* list;
    ErrorCode status;
    std::size_t columns;
    const char* failed;  // the name that failed, or the last one tried
  };
  const Case cases[] = {
      {"NAME,CITY,since", kOk, 3, "since"},
      {"NAME, CITY , SINCE", kOk, 3, "SINCE"},
      {"  NAME ,CITY", kOk, 2, "CITY"},
      {"NAME,,CITY,", kOk, 2, "CITY"},  // empty names name nothing
      {"NAME, CITX , SINCE", kErrNotFound, 1, "CITX"},
      {"NAME C, CITY", kErrNotFound, 0, "NAME C"},  // inner blanks stay
      {"", kOk, 0, ""},                             // every field
      {" , ", kOk, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    AddGridField("CITY", false);  // a list from before
    AddGridField("", false);
    std::string failed = "before";
    SetGridFields(c.list, &failed);
    EXPECT_EQ(g_error.ErrorStatus, c.status);
    EXPECT_EQ(g_browse.GridColumns.size(), c.columns);
    EXPECT_EQ(failed, c.failed);
  }
  TableReset();
}

TEST(Boxes, StayOnTheScreenWithTheirWordsInsideTheFrame) {
  StartApp();
  // A message asked for below the screen and too far right.
  MessageBox(26, 70, "Invalid Filter Expression");
  EXPECT_EQ(Cells(23, 53, 27), "║Invalid Filter Expression║");
  EXPECT_EQ(Cells(24, 53, 1), "╚");
  // "Press Any Key" within the corners of a box narrower than it.
  ASSERT_TRUE(HeadlessStartForTests("Enter"));
  EXPECT_EQ(PressAnyKeyBox(5, 10, "Short"), kKeyEnter);
  EXPECT_EQ(Cells(6, 9, 7), "╚Press╝");
  // A prompt of 240 characters asked on row 23 moves up so that its five
  // rows and its frame fit; "ESC to Cancel" stays on its bottom line. End
  // types after the text offered.
  ASSERT_TRUE(HeadlessStartForTests("End \"abc\" Enter"));
  // The answer is the whole field, blank-padded.
  EXPECT_EQ(PromptBox(23, 10, 240, "Search Filter: ", "x"),
            "xabc" + std::string(236, ' '));
  EXPECT_EQ(Cells(19, 9, 20), "║Search Filter: xabc");
  EXPECT_EQ(Cells(18, 9, 1), "╔");
  EXPECT_EQ(Cells(24, 9, 1), "╚");
  EXPECT_EQ(Cells(24, 35, 15),
            "═"
            "ESC to Cancel"
            "═");
  // Esc gives an empty answer and no exit key, and says it was Esc.
  ASSERT_TRUE(HeadlessStartForTests("\"abc\" Esc"));
  EXPECT_EQ(PromptBox(3, 10, 10, "Record Number: ", ""), "");
  EXPECT_EQ(g_entry.LastExitKey, 0);
  EXPECT_TRUE(g_app.prompt_cancelled);
  ASSERT_TRUE(HeadlessStartForTests("Enter"));
  EXPECT_EQ(PromptBox(3, 10, 10, "Record Number: ", ""), std::string(10, ' '));
  EXPECT_FALSE(g_app.prompt_cancelled);
  EXPECT_EQ(g_entry.EditWidth, 80);
  EXPECT_FALSE(g_entry.CursorAtEndDefault);
  EXPECT_EQ(g_entry.color_depth, 0);
}

TEST(Boxes, APromptCanStartWithTheCursorInsideItsText) {
  StartApp();
  struct Case {
    int cursor;
    const char* answer;
  };
  // A cursor asked for puts the text up for editing there; without one the
  // text offered is selected, and typing replaces it.
  for (const Case& c : {Case{0, "Xabcd"}, Case{2, "abXcd"}, Case{4, "abcdX"},
                        Case{-1, "X"}, Case{99, "abcdX"}}) {
    ASSERT_TRUE(HeadlessStartForTests("\"X\" Enter"));
    EXPECT_EQ(
        TrimRightBlanks(PromptBox(10, 10, 20, "Filter: ", "abcd", c.cursor)),
        c.answer)
        << c.cursor;
    EXPECT_EQ(g_entry.StartCursor, -1);
  }
  // Only the prompt it was asked for starts there: the next one offers its
  // text selected again.
  ASSERT_TRUE(HeadlessStartForTests("\"X\" Enter"));
  EXPECT_EQ(TrimRightBlanks(PromptBox(10, 10, 20, "Filter: ", "abcd")), "X");
}

TEST(Boxes, TheCommandMenuFillsItsBox) {
  StartApp();
  ShowCommandMenu();
  EXPECT_EQ(Cells(7, 11, 59),
            "║ F1- Menu of Commands         SF1-                       ║");
  EXPECT_EQ(Cells(17, 11, 59),
            "║ ctrHOME- Go First Field      ctrEND- Go Last Field      ║");
  EXPECT_EQ(test::AttrAt(7, 12), 0x1E);
  EXPECT_EQ(test::AttrAt(7, 13), 0x1F);  // the key names
  EXPECT_EQ(test::AttrAt(14, 42), 0x1F);
  EXPECT_EQ(test::AttrAt(6, 33), 0x4E);  // " BROWSE Commands "
  EXPECT_EQ(g_entry.Colors.Standard, 0x4E);
  EXPECT_EQ(g_entry.Colors.FrameColor, 0x1F);
}

// The F5 list draws the entry the arrows reach in the highlight's colours,
// the others in the box's; a click on an entry chooses it, one outside
// the box cancels.
TEST(IndexPick, TheHighlightFollowsTheArrowsAndAClickChooses) {
  StartApp("Down Esc");
  OpenSample("CUSTNAME,CUSTCITY");
  g_app.alias = CurrentWorkArea()->alias;
  SplitIndexNames();
  ChooseIndex();
  // Rows 11 and 12: CUSTNAME (controlling) and CUSTCITY, chosen by Down.
  EXPECT_EQ(Cells(11, 19, 14), "▸ CUSTNAME  UP");
  EXPECT_EQ(Cells(12, 19, 14), "  CUSTCITY  CI");
  EXPECT_EQ(test::AttrAt(11, 20), 0x1E);
  EXPECT_EQ(test::AttrAt(12, 20), 0x70);
  EXPECT_EQ(CurrentWorkArea()->order, 1);   // Esc chose nothing
  EXPECT_TRUE(g_app.pick.entries.empty());  // the list is gone

  // Row 15 (1-based 16) holds CUSTDATE, a file beside the table.
  ASSERT_TRUE(HeadlessStartForTests("Click:30,16"));
  ChooseIndex();
  EXPECT_EQ(g_app.index_names, "CUSTDATE,CUSTNAME,CUSTCITY");
  ASSERT_TRUE(HeadlessStartForTests("Click:2,2"));
  ChooseIndex();
  EXPECT_EQ(g_app.index_names, "CUSTDATE,CUSTNAME,CUSTCITY");
  TableReset();
}

// What the grid's read stood on each time a read of a row began or went on.
struct GridRead {
  int width;  // the screen's
  std::int32_t record;
  int column;  // of the grid, 1-based
};
std::vector<GridRead> g_reads;

void RecordGridRead(const EditView& view) {
  if (g_entry.BrowseStyle && g_browse.grid.running) {
    g_reads.push_back({ScreenWidth(), CurrentRecordNumber(),
                       g_browse.grid.LeftCol + view.field->Ordinal - 1});
  }
}

// After every change of the screen's size the grid's read goes on on the
// record and the field it was on, the leftmost column moving only so far as
// the field needs to show.
TEST(LiveResize, TheGridKeepsItsRecordAndField) {
  std::string downs;
  for (int i = 0; i < 38; ++i) {
    downs += "Down ";
  }
  struct Case {
    std::string keys;  // before the resizes
    int column;
  };
  const Case cases[] = {
      {"Down Down Down Tab Tab", 3},
      {"C-PgDn Up Tab Tab Tab Tab Tab", 6},           // near the end
      {"PgDn PgDn Down Tab Tab Tab Tab Tab Tab", 7},  // scrolled right
      // Low in a tall window: at 80 x 24 the record moves up into view.
      {"Resize:132x43 C-PgUp PgDn Tab", 2},
      {"Resize:132x43 " + downs, 1},
  };
  for (const Case& c : cases) {
    g_reads.clear();
    StartApp(c.keys +
             " Resize:132x43 Resize:80x24 Resize:60x20 Down \"x\" "
             "Resize:100x30 Resize:80x25 Esc");
    OpenSample("CUSTNAME");
    g_entry.BrowseStyle = true;
    g_entry.edit_observer = RecordGridRead;
    BrowseLayout layout;
    EXPECT_TRUE(RunBrowseLoop(layout));
    g_entry.edit_observer = nullptr;
    TableReset();
    // Each first read at a new size goes on from the last one before.
    int changes = 0;
    for (std::size_t i = 1; i < g_reads.size(); ++i) {
      if (g_reads[i].width == g_reads[i - 1].width) {
        continue;
      }
      ++changes;
      EXPECT_EQ(g_reads[i].record, g_reads[i - 1].record)
          << c.keys << " at width " << g_reads[i].width;
      EXPECT_EQ(g_reads[i].column, g_reads[i - 1].column)
          << c.keys << " at width " << g_reads[i].width;
    }
    EXPECT_GE(changes, 4) << c.keys;  // 132, 80, 100, 80
    ASSERT_FALSE(g_reads.empty());
    EXPECT_EQ(g_reads.back().column, c.column) << c.keys;
  }
}

// A click on a cell of the grid makes its record and its field current; a
// click beside the cells keeps the field.
TEST(Mouse, AClickOnACellMakesItsRecordAndFieldCurrent) {
  struct Case {
    std::string keys;
    int row;     // 1-based, of the record clicked (the header is row 2)
    int column;  // of the grid, where the read goes on
  };
  const Case cases[] = {
      {"Click:31,4", 4, 2},             // CITY of the second record
      {"Click:53,8", 8, 3},             // STATE
      {"Tab Tab Tab Click:2,5", 5, 4},  // the deletion mark: the field stays
      {"Click:31,24", 24, 2},           // the last row
  };
  for (const Case& c : cases) {
    g_reads.clear();
    StartApp(c.keys + " Esc");
    OpenSample("CUSTNAME");
    g_entry.BrowseStyle = true;
    g_entry.edit_observer = RecordGridRead;
    BrowseLayout layout;
    std::int32_t clicked = 0;
    EXPECT_TRUE(RunBrowseLoop(layout));
    g_entry.edit_observer = nullptr;
    clicked = g_browse.grid.RowRecords[static_cast<std::size_t>(c.row - 2)];
    TableReset();
    ASSERT_FALSE(g_reads.empty()) << c.keys;
    EXPECT_EQ(g_reads.back().record, clicked) << c.keys;
    EXPECT_EQ(g_reads.back().column, c.column) << c.keys;
  }
}

// Random key sessions on the sample: every command, prompt, menu and view
// in any order (Esc left out, so that sessions run their length) must end
// normally once enough Escs follow, leaving the colour stack, key lists
// and work area as a session leaves them.
TEST(RandomSessions, EndCleanlyWhateverTheKeys) {
  static const char* const kKeys[] = {"Down",         "Up",
                                      "PgDn",         "PgUp",
                                      "C-PgDn",       "C-PgUp",
                                      "Tab",          "S-Tab",
                                      "Left",         "Right",
                                      "Home",         "End",
                                      "C-Home",       "C-End",
                                      "Enter",        "Bksp",
                                      "Del",          "Ins",
                                      "F1",           "F2",
                                      "F3",           "F4",
                                      "F5",           "F6",
                                      "F7",           "F8",
                                      "F9",           "F10",
                                      "S-F1",         "S-F3",
                                      "S-F6",         "C-D",
                                      "C-Y",          "\"5\"",
                                      "\"a\"",        "\"AMOUNT > 0\"",
                                      "\"CUSTCITY\"", "\"NAME,AMOUNT\"",
                                      "\"01/01/99\"", "[Down Down Down]",
                                      "[Up F7 Up]"};
  const std::string table = kSample + "CUSTOMER";
  const std::string indexes =
      kSample + "CUSTNAME," + kSample + "CUSTAMT," + kSample + "CUSTDATE";
  const char* const argv[] = {table.c_str(), indexes.c_str()};
  for (unsigned seed = 1; seed <= 100; ++seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kKeys) - 1);
    std::string keys;
    for (int i = 0; i < 400; ++i) {
      keys += std::string(kKeys[pick(rng)]) + " ";
    }
    keys += "Snap Esc Esc Esc Esc Esc Esc Esc Esc Esc Esc";
    ASSERT_TRUE(HeadlessStartForTests(keys)) << seed;
    EXPECT_EQ(RunProgram(2, argv), 0) << seed;
    EXPECT_EQ(HeadlessSnaps().size(), 1u) << seed;  // every key was read
    EXPECT_EQ(CurrentWorkArea(), nullptr) << seed;
    EXPECT_EQ(g_entry.color_depth, 0) << seed;
    EXPECT_TRUE(g_screen.TrapKeys.empty()) << seed;
    EXPECT_TRUE(InKeySet(g_entry.NextKeys, kKeyDown)) << seed;
    EXPECT_FALSE(InKeySet(g_entry.ExitKeys, kKeyCtrlPgUp)) << seed;
    EXPECT_EQ(g_error.ErrorStatus, kOk) << seed;
    EXPECT_TRUE(g_error.HaltOnError) << seed;
  }
}

// The movement keys of the pick lists (F5, F11): within the list whatever
// the step, other keys not movements.
TEST(ListMoveTest, MovementKeysStayWithinTheList) {
  struct Case {
    KeyCode key;
    int selected, count, page, expected;
  };
  const Case cases[] = {
      {kKeyUp, 3, 10, 4, 2},         {kKeyUp, 0, 10, 4, 0},
      {kKeyDown, 3, 10, 4, 4},       {kKeyDown, 9, 10, 4, 9},
      {kKeyPgUp, 6, 10, 4, 2},       {kKeyPgUp, 3, 10, 4, 0},
      {kKeyPgDn, 3, 10, 4, 7},       {kKeyPgDn, 7, 10, 4, 9},
      {kKeyHome, 5, 10, 4, 0},       {kKeyCtrlPgUp, 5, 10, 4, 0},
      {kKeyEnd, 5, 10, 4, 9},        {kKeyCtrlPgDn, 5, 10, 4, 9},
      {kKeyDown, 0, 1, 4, 0},        {kKeyEnter, 5, 10, 4, -1},
      {kKeyWheelDown, 5, 10, 4, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListMove(c.key, c.selected, c.count, c.page), c.expected)
        << "key " << int{c.key} << " from " << c.selected;
  }
}

}  // namespace
}  // namespace virno
