// Scripted sessions of the browse on the sample table (CUSTOMER with its
// four indexes): the grid's movements and column scrolls, the command menu
// and every command of the grid. Each session's screens are compared with a
// golden file; the checks beside them state what the screens must show.
#include <gtest/gtest.h>

#include <string>

#include "e2e.h"
#include "tables.h"

namespace virno {
namespace {

using e2e::Has;
using e2e::Repeat;
using e2e::Result;
using e2e::RunOk;
using e2e::ScreenRow;
using e2e::Starts;

TEST(Grid, FirstScreen) {
  const Result r = RunOk(e2e::Sample("Snap Esc"));
  ASSERT_EQ(r.screens.size(), 2u);  // the snap and the final screen
  EXPECT_EQ(ScreenRow(r, 0, 1),
            "╔════════════════════ Database: CUSTOMER   Index: CUSTNAME ═════ "
            "REC  264/1000 ╗");
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 2),
                     "║  NAME--------------------- CITY---------------- STATE "
                     "AMOUNT---- SINCE-----  ║"));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 3), "║  Andre Adams    "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 25), "═ F1-Menu  ESC-End ═"));
  // Esc ends the program and puts back the screen it found: blank.
  EXPECT_EQ(ScreenRow(r, 1, 12), std::string(80, ' '));
  EXPECT_TRUE(e2e::MatchesGolden(r, "grid_first_screen"));
}

TEST(Grid, DownOnTheBottomRowScrollsByTheKeysTypedAhead) {
  // 21 Downs reach the bottom row; a group of three scrolls three rows in
  // one step; in [Down Up Down] the Up is dropped and two rows scroll.
  const Result r =
      RunOk(e2e::Sample(Repeat("Down", 21) + "Snap [Down Down Down] Snap "
                                             "[Down Up Down] Snap Esc"));
  ASSERT_EQ(r.screens.size(), 4u);
  for (int row = 3; row <= 21; ++row) {
    EXPECT_EQ(ScreenRow(r, 1, row), ScreenRow(r, 0, row + 3)) << row;
  }
  for (int row = 3; row <= 22; ++row) {
    EXPECT_EQ(ScreenRow(r, 2, row), ScreenRow(r, 1, row + 2)) << row;
  }
  EXPECT_TRUE(e2e::MatchesGolden(r, "grid_down_type_ahead"));
}

TEST(Grid, UpOnTheTopRowLeavesTheFirstRecordThere) {
  const Result r = RunOk(e2e::Sample("Snap Up Snap [Up Up F7] Snap Esc"));
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_EQ(r.screens[1], r.screens[0]);
  EXPECT_EQ(r.screens[2], r.screens[0]);
}

TEST(Grid, UpOnTheTopRowScrollsByTheKeysTypedAhead) {
  // From record 500 on the top row, [Up Up F7] scrolls three records back;
  // a Down in the group is dropped.
  const Result r = RunOk(e2e::SampleNoIndex(
      "F2 \"500\" Enter Snap [Up Up F7] Snap [Up Down] Snap Esc"));
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1), " REC  497/1000 ╗"));
  for (int row = 3; row <= 21; ++row) {
    EXPECT_EQ(ScreenRow(r, 1, row + 3), ScreenRow(r, 0, row)) << row;
  }
  EXPECT_TRUE(Has(ScreenRow(r, 2, 1), " REC  496/1000 ╗"));
}

// Ctrl-PgDn shows the last screenful, the last record on the bottom row and
// the highlight on it; Ctrl-PgUp the first record on the top row.
TEST(Grid, CtrlPgDnShowsTheLastScreenfulAndCtrlPgUpTheFirst) {
  const Result r = RunOk(e2e::SampleNoIndex(
      "Down Down C-PgDn Snap Down Snap Up Snap C-PgUp Snap Down Snap Esc"));
  ASSERT_EQ(r.screens.size(), 6u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 1), " REC 1000/1000 ╗"));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 24), "║  Hugo Zimmer   "));  // record 1000
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 3), "║  Chloe Fischer "));   // record 979
  // Down on the last record moves nothing; Up goes to the row above.
  EXPECT_EQ(r.screens[1], r.screens[0]);
  EXPECT_TRUE(Has(ScreenRow(r, 2, 1), " REC  999/1000 ╗"));
  EXPECT_EQ(ScreenRow(r, 2, 3), ScreenRow(r, 0, 3));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 1), " REC    1/1000 ╗"));
  EXPECT_TRUE(Starts(ScreenRow(r, 3, 3), "║  Carla O'Brien  "));
  EXPECT_TRUE(Has(ScreenRow(r, 4, 1), " REC    2/1000 ╗"));
  EXPECT_TRUE(e2e::MatchesGolden(r, "grid_ctrl_pgdn_pgup"));
}

// In index order and under a filter the last screenful is the last of the
// records the view shows; fewer of them than rows fill the grid from the top.
TEST(Grid, CtrlPgDnInIndexOrderAndUnderAFilter) {
  const Result r = RunOk(e2e::Sample(
      "C-PgDn Snap F9 \"STATE = 'NY' .AND. AMOUNT > 15000\" Enter C-PgDn Snap "
      "Esc"));
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 24), "║  Zoe Zimmer "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 23), "║  Zoe Weber "));
  const int last = [&] {
    int row = 3;
    while (row < 24 && ScreenRow(r, 1, row + 1) != e2e::kBlankGridRow) ++row;
    return row;
  }();
  EXPECT_LT(last, 24);  // fewer records than rows
  EXPECT_TRUE(Has(ScreenRow(r, 1, 3), " NY "));
  EXPECT_TRUE(Has(ScreenRow(r, 1, last), " NY "));
  for (int row = last + 1; row <= 24; ++row) {
    EXPECT_EQ(ScreenRow(r, 1, row), e2e::kBlankGridRow) << row;
  }
}

TEST(Grid, TabAndShiftTabScrollTheColumnsCtrlHomeAndCtrlEndJump) {
  // Six Tabs walk the six fields of the row and scroll one column; six
  // Shift-Tabs walk back and scroll back; Ctrl-End shows the last column
  // (the memo NOTES) leftmost, Ctrl-Home the first.
  const Result r =
      RunOk(e2e::Sample(Repeat("Tab", 6) + "Snap " + Repeat("S-Tab", 6) +
                        "Snap C-End Snap C-Home Snap Esc"));
  ASSERT_EQ(r.screens.size(), 5u);
  // The memo column, 24 cells wide, is cut at the window's edge.
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 2),
                     "║  CITY---------------- STATE AMOUNT---- SINCE----- "
                     "ACTIVE NOTES-------------→ ║"));
  // A memo cut there shows that its text goes on.
  EXPECT_TRUE(Has(ScreenRow(r, 0, 5), "T      Complained about a→ ║"));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 2), "║  NAME-----"));
  EXPECT_EQ(ScreenRow(r, 1, 2), ScreenRow(r, 3, 2));
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 2), "║  NOTES-------------------   "));
  EXPECT_TRUE(e2e::MatchesGolden(r, "grid_columns"));
}

TEST(Grid, CommandMenuClosesWithEscAndHandsOnF2) {
  const Result first = RunOk(e2e::Sample("Snap Esc"));
  const Result r = RunOk(e2e::Sample("F1 Snap Esc Snap F1 F2 Snap Esc Esc"));
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_TRUE(
      Has(ScreenRow(r, 0, 7), "╔════════════════════ BROWSE Commands ═══"));
  // The rows fill the inside of the box exactly.
  EXPECT_TRUE(
      Has(ScreenRow(r, 0, 8),
          "║ F1- Menu of Commands         SF1-                       ║"));
  EXPECT_TRUE(
      Has(ScreenRow(r, 0, 18),
          "║ ctrHOME- Go First Field      ctrEND- Go Last Field      ║"));
  EXPECT_TRUE(
      Has(ScreenRow(r, 0, 17),
          "║ F10- Show table structure    ctrPgDn- Go BOTTOM         ║"));
  EXPECT_TRUE(
      Has(ScreenRow(r, 0, 19),
          "║ F11- Choose Code Page        AltV- View memo or text    ║"));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 20), "═ Select Command ═"));
  EXPECT_EQ(r.screens[1], first.screens[0]);
  EXPECT_TRUE(Has(ScreenRow(r, 2, 4), "║Record Number: "));
  EXPECT_TRUE(e2e::MatchesGolden(r, "grid_menu"));
}

TEST(Commands, GoToRecordAsksAgainUntilANumberOfARecord) {
  // 0, -5, a letter and 2000 (beyond the 1000 records) are asked again with
  // the text as default; 500 goes there; Esc on a prompt moves nothing.
  const Result r = RunOk(e2e::SampleNoIndex(
      "F2 \"0\" Enter Snap Bksp \"-5\" Enter Snap Bksp Bksp \"x\" Enter Snap "
      "Bksp \"2000\" Enter Snap Bksp Bksp Bksp Bksp \"500\" Enter Snap "
      "F2 Esc Snap Esc"));
  ASSERT_EQ(r.screens.size(), 7u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 4), "║Record Number: 0         ║"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 4), "║Record Number: -5        ║"));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 4), "║Record Number: x         ║"));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 4), "║Record Number: 2000      ║"));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 5), "══════ESC to Cancel══════"));
  EXPECT_TRUE(Has(ScreenRow(r, 4, 1), " REC  500/1000 ╗"));
  EXPECT_EQ(r.screens[5], r.screens[4]);
  EXPECT_TRUE(e2e::MatchesGolden(r, "command_go_to_record"));
}

TEST(Commands, SeekOnCharacterNumericAndDateIndexes) {
  // A prefix on UPPER(NAME); then CUSTAMT (numeric) chosen with F5 and 5000
  // sought: the first amount not below it; then CUSTDATE and a date. Each
  // F3 offers the key asked for before.
  const Result r = RunOk(e2e::Sample(
      "F3 \"MARIA\" Snap Enter Snap "
      "F5 C-Y Home C-Y \"custamt\" Enter F3 Snap C-Y Home C-Y \"5000\" Enter "
      "Esc Snap F5 C-Y Home C-Y \"CUSTDATE\" Enter F3 C-Y Home C-Y "
      "\"01/01/00\" Enter Esc Snap F3 Esc Snap Esc"));
  ASSERT_EQ(r.screens.size(), 7u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 4), "║Search Key: MARIA    "));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 3), "║  Maria Baker "));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 4), "║Search Key: MARIA    "));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 1), "Index: CUSTAMT "));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 3), "       5015.30 02/22/1997"));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 4), "       5037.22 10/25/2009"));
  EXPECT_TRUE(Has(ScreenRow(r, 4, 1), "Index: CUSTDATE "));
  EXPECT_TRUE(Has(ScreenRow(r, 4, 3), " 01/08/2000 "));
  // F3 and Esc seek nothing: the grid stays as it was.
  EXPECT_EQ(r.screens[5], r.screens[4]);
  EXPECT_TRUE(e2e::MatchesGolden(r, "command_seek"));
}

TEST(Commands, SeekADateWithAFourDigitYearOrInIso) {
  // On CUSTDATE: 1990-01-01 and 01/01/1990 land where 01/01/90 does; a date
  // of 2023 is reached with its four digits.
  const Result r = RunOk(e2e::Sample(
      "F5 C-Y Home C-Y \"custdate\" Enter F3 \"1990-01-01\" Enter Esc Snap "
      "F3 C-Y Home C-Y \"01/01/1990\" Enter Esc Snap "
      "F3 C-Y Home C-Y \"01/01/90\" Enter Esc Snap "
      "F3 C-Y Home C-Y \"04/18/2023\" Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 5u);
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 3),
                     "║  Marta Fischer             Savannah             GA  "
                     "     6912.71 01/11/1990"));
  EXPECT_EQ(r.screens[1], r.screens[0]);
  EXPECT_EQ(r.screens[2], r.screens[0]);
  EXPECT_TRUE(Starts(ScreenRow(r, 3, 3),
                     "║  Tanja Kowalski            Tulsa                OK  "
                     "     7914.42 04/18/2023"));
  EXPECT_TRUE(e2e::MatchesGolden(r, "command_seek_dates"));
}

TEST(Commands, KeyExpressionWithAndWithoutAnIndex) {
  const Result with = RunOk(e2e::Sample("F4 Snap Esc Esc"));
  ASSERT_EQ(with.screens.size(), 2u);
  EXPECT_TRUE(
      Has(ScreenRow(with, 0, 11), "║KeyExpr for CUSTNAME: UPPER(NAME)  "));
  EXPECT_TRUE(e2e::MatchesGolden(with, "command_key_expression"));

  const Result without = RunOk(e2e::SampleNoIndex("F4 Snap Enter Esc"));
  ASSERT_EQ(without.screens.size(), 2u);
  EXPECT_TRUE(Has(ScreenRow(without, 0, 11), "║No Index Active║"));
  EXPECT_TRUE(Has(ScreenRow(without, 0, 12), "╚═Press Any Key═╝"));
  EXPECT_TRUE(e2e::MatchesGolden(without, "command_no_index_active"));
}

TEST(Commands, ChooseIndexByNameInLowerCaseOrNotAtAll) {
  const Result r = RunOk(
      e2e::Sample("F5 Snap C-Y Home C-Y \"custcity\" Enter Snap "
                  "F5 C-Y Home C-Y \"nosuch\" Enter Snap Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 5u);
  // The four indexes open, the controlling one marked.
  EXPECT_TRUE(Has(ScreenRow(r, 0, 9), "═ Choose an Index ═"));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 12), "║ ▸ CUSTNAME  UPPER(NAME) "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 13), "║   CUSTCITY  CITY+NAME "));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1), "Index: CUSTCITY "));
  EXPECT_TRUE(
      Starts(ScreenRow(r, 1, 3), "║  Andre Adams               Austin "));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 14), "║Invalid Index║"));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 15), "╚Press Any Key╝"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 4), " Austin "));
  // The order stays as it was.
  EXPECT_EQ(ScreenRow(r, 3, 1), ScreenRow(r, 1, 1));
  EXPECT_TRUE(e2e::MatchesGolden(r, "command_choose_index"));
}

TEST(Commands, AFilterFaultIsNamedAndEscKeepsTheFilterInForce) {
  // A valid filter; then one that does not compile is named in words and
  // asked again as typed; Esc leaves the first in force; an empty answer
  // removes it.
  const Result r = RunOk(e2e::SampleNoIndex(
      "F9 \"AMOUNT > 18000\" Enter Snap F9 End \" .AND.\" Enter Snap "
      "Esc Snap F9 C-Y Home C-Y Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 5u);
  // Record 1 is rejected: the grid starts on the first accepted record.
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 3),
                     "║  Walter Weber              Tucson               AZ  "
                     "    18463.86"));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 1), " REC    6/1000 ╗"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 11), "║Missing value after .AND.║"));
  EXPECT_TRUE(
      Has(ScreenRow(r, 1, 4), "║Search Filter: AMOUNT > 18000 .AND.  "));
  // Esc: the filter in force stays.
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 3), "║  Walter Weber "));
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 4), "║  Peter Dalton "));
  EXPECT_EQ(ScreenRow(r, 2, 4), ScreenRow(r, 0, 4));
  // Removed: the grid goes on from the current record.
  EXPECT_TRUE(Starts(ScreenRow(r, 3, 3), "║  Walter Weber "));
  EXPECT_TRUE(Starts(ScreenRow(r, 3, 4), "║  Susan Novak "));
  EXPECT_TRUE(e2e::MatchesGolden(r, "command_filter"));
}

TEST(Commands, AFilterFaultIsMendedWhereTheCursorStands) {
  // The prompt comes back with the cursor on the fault: deleting and typing
  // there mends the text.
  const Result r = RunOk(e2e::SampleNoIndex(
      "F9 \"STATX = 'NY' .AND. AMOUNT > 18000\" Enter Snap "
      "Del Del Del Del Del \"STATE\" Enter Snap "
      "F9 C-Y Home C-Y \"AMOUNT > 18000 .AND. STATE > 5\" Enter Snap "
      "Del \"'T'\" Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 5u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 11), "║Unknown field STATX║"));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 4),
                  "║Search Filter: STATX = 'NY' .AND. AMOUNT > 18000  "));
  // STATE = 'NY' .AND. AMOUNT > 18000: two records.
  EXPECT_TRUE(
      Starts(ScreenRow(r, 1, 3), "║  Elena Nielsen             Albany"));
  EXPECT_TRUE(
      Starts(ScreenRow(r, 1, 4), "║  Nils Olsen                Albany"));
  EXPECT_EQ(ScreenRow(r, 1, 5), e2e::kBlankGridRow);
  EXPECT_TRUE(Has(ScreenRow(r, 2, 11), "║Type mismatch: STATE > 5║"));
  // ... STATE > 'T', a new filter: the view starts at its first record in
  // record order, not at the current one.
  EXPECT_TRUE(Starts(ScreenRow(r, 3, 3),
                     "║  Laura Weber               Austin               TX  "
                     "    18159.75"));
  EXPECT_TRUE(Starts(ScreenRow(r, 3, 4),
                     "║  Andre Adams               Austin               TX  "
                     "    18078.83"));
  EXPECT_TRUE(e2e::MatchesGolden(r, "command_filter_mended"));
}

TEST(Commands, LongFiltersAndContainsAndAFilterNoRecordPasses) {
  // Five comparisons joined by .OR.; "$"; a filter no record passes is not
  // kept, and the one in force before stays.
  const Result r = RunOk(e2e::SampleNoIndex(
      "F9 \"STATE='NY' .OR. STATE='OR' .OR. STATE='TX' .OR. STATE='AZ' "
      ".OR. STATE='GA'\" Enter Snap "
      "F9 C-Y Home C-Y \"'Spring' $ CITY\" Enter Snap "
      "F9 C-Y Home C-Y \"AMOUNT > 99999\" Enter Snap Esc Snap Esc"));
  ASSERT_EQ(r.screens.size(), 5u);
  for (int row = 3; row <= 24; ++row) {
    const std::string line = ScreenRow(r, 0, row);
    EXPECT_TRUE(Has(line, " NY  ") || Has(line, " OR  ") ||
                Has(line, " TX  ") || Has(line, " AZ  ") || Has(line, " GA  "))
        << line;
    EXPECT_TRUE(Has(ScreenRow(r, 1, row), " Springfield "))
        << ScreenRow(r, 1, row);
  }
  EXPECT_TRUE(Has(ScreenRow(r, 2, 11), "║No Record Matches Filter║"));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 4), "║Search Filter: AMOUNT > 99999  "));
  EXPECT_EQ(ScreenRow(r, 3, 3), ScreenRow(r, 1, 3));
  EXPECT_TRUE(e2e::MatchesGolden(r, "command_filter_long"));
}

TEST(Commands, GridFieldsFromAListAWrongNameAndEsc) {
  const Result r = RunOk(e2e::Sample(
      "S-F3 \"amount,name,xyz\" Enter Snap Bksp Bksp Bksp \"since\" Enter "
      "Snap S-F3 Snap Esc Snap Esc"));
  ASSERT_EQ(r.screens.size(), 5u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 4), "║Fields: AMOUNT,NAME,XYZ    "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 7), "║Invalid field XYZ║"));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 2),
                     "║  AMOUNT---- NAME--------------------- SINCE-----    "));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 4), "║Fields: AMOUNT,NAME,SINCE   "));
  EXPECT_TRUE(Starts(ScreenRow(r, 3, 2), "║  NAME-----"));
  EXPECT_TRUE(e2e::MatchesGolden(r, "command_fields"));
}

TEST(Commands, DoubleViewOnAndOffAgain) {
  const Result first = RunOk(e2e::Sample("Snap Esc"));
  const Result r = RunOk(e2e::Sample("S-F6 Snap Down Snap S-F6 Snap Esc"));
  ASSERT_EQ(r.screens.size(), 4u);
  // The form above, the grid in rows 12 to 24 below it.
  EXPECT_TRUE(Has(ScreenRow(r, 0, 3), "║  NAME:      Andre Adams     "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 13), "╔═══"));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 15), "║  Andre Adams "));
  // The form follows the current row.
  EXPECT_TRUE(Has(ScreenRow(r, 1, 3), "║  NAME:      Andre Clark     "));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1), " REC  155/1000 ═╗"));
  // Off again: the grid on the whole screen, from the current record.
  EXPECT_TRUE(
      Starts(ScreenRow(r, 2, 3), "║  Andre Clark               Portland"));
  EXPECT_EQ(ScreenRow(r, 2, 1),
            ScreenRow(first, 0, 1)
                .replace(ScreenRow(first, 0, 1).find("264"), 3, "155"));
  EXPECT_TRUE(e2e::MatchesGolden(r, "command_double_view"));
}

}  // namespace
}  // namespace virno
