// Scripted sessions of F5, the index chosen from a list: the open indexes
// and the files beside the table that can serve it, each with its key
// expression; arrows, Enter, typed names; the warning for an index that does
// not fit its table, once; at most seven open.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e.h"
#include "tables.h"

namespace virno {
namespace {

using e2e::Has;
using e2e::Result;
using e2e::RunOk;
using e2e::ScreenRow;
using e2e::Starts;
using testdata::NdxSpec;
using testdata::TableSpec;

const char* const kNames[] = {"Evans", "Clark", "Adams",
                              "Baker", "Dunn",  "Frost"};
const char* const kCities[] = {"ROME", "OSLO", "BERN", "LIMA", "KIEV", "RIGA"};

// PEOPLE.DBF (six records) with NAME.NDX and CITY.NDX; beside them an index
// of another table keyed on NAME (OTHER.NDX), one keyed on a field PEOPLE
// lacks (TITLE.NDX) and a file that is no index (BROKEN.NDX).
void PeopleFolder(const e2e::TableDir& dir) {
  TableSpec t;
  t.fields = {{"NAME", 'C', 10}, {"CITY", 'C', 10}};
  for (int r = 0; r < 6; ++r) {
    t.records.push_back({{kNames[r], kCities[r]}});
  }
  dir.Table("PEOPLE.DBF", t);
  NdxSpec name;
  name.expression = "NAME";
  name.key_length = 10;
  NdxSpec city = name;
  city.expression = "CITY";
  for (int r = 0; r < 6; ++r) {
    name.entries.push_back({kNames[r], r + 1});
    city.entries.push_back({kCities[r], r + 1});
  }
  dir.Index("NAME.NDX", name);
  dir.Index("CITY.NDX", city);
  NdxSpec other = name;
  other.entries.clear();
  for (int r = 1; r <= 40; ++r) {
    std::string key = "P";
    other.entries.push_back({key.append(std::to_string(100 + r)), r});
  }
  dir.Index("OTHER.NDX", other);
  NdxSpec title = name;
  title.expression = "TITLE";
  dir.Index("TITLE.NDX", title);
  std::ofstream(dir.path + "/BROKEN.NDX") << "not an index";
}

TEST(IndexPick, ListsOpenIndexesAndTheFilesThatCanServeTheTable) {
  e2e::TableDir dir;
  PeopleFolder(dir);
  // NAME open; F5 lists it, then CITY and OTHER beside the table (TITLE
  // and BROKEN cannot serve it). Down Down Enter opens CITY; F5 again
  // shows it open and controlling; Esc leaves all as it is.
  const Result r = RunOk(dir.Run(
      {"PEOPLE", "NAME"}, "F5 Snap Down Snap Enter Snap F5 Snap Esc Snap Esc"));
  ASSERT_EQ(r.screens.size(), 6u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 9), "═ Choose an Index ═"));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 10), "║ Index: "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 12), "║ ▸ NAME      NAME "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 13), "─ beside the table, not open ─"));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 14), "║   CITY      CITY "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 15), "║   OTHER     NAME "));
  EXPECT_TRUE(Has(ScreenRow(r, 0, 16), "═ ↑↓ Enter: choose  ESC to Cancel ═"));
  for (const std::string& screen : r.screens) {
    EXPECT_EQ(screen.find("TITLE"), std::string::npos);
    EXPECT_EQ(screen.find("BROKEN"), std::string::npos);
  }
  // Opened, CITY controls the order.
  EXPECT_TRUE(Has(ScreenRow(r, 2, 1), "Index: CITY "));
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 3), "║  Adams      BERN "));
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 8), "║  Evans      ROME "));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 12), "║   NAME      NAME "));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 13), "║ ▸ CITY      CITY "));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 14), "─ beside the table, not open ─"));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 15), "║   OTHER     NAME "));
  EXPECT_EQ(r.screens[4], r.screens[2]);
  EXPECT_TRUE(e2e::MatchesGolden(r, "index_pick"));
}

TEST(IndexPick, TypedNamesMoveToTheirIndexOrOpenTheirFile) {
  e2e::TableDir dir;
  PeopleFolder(dir);
  std::filesystem::create_directories(dir.path + "/more");
  std::filesystem::copy_file(dir.path + "/CITY.NDX",
                             dir.path + "/more/TOWN.NDX");
  // In NAME order Baker is second, in CITY (or TOWN) order Dunn of KIEV.
  struct Case {
    const char* keys;
    const char* title;  // in the title after the choice
    const char* row4;   // the second record row
  };
  const Case cases[] = {
      {"F5 \"ci\" Enter Snap", "Index: CITY ", "║  Dunn       KIEV "},
      {"F5 Down \"NA\" Enter Snap", "Index: NAME ", "║  Baker      LIMA "},
      {"F5 \"more/town\" Enter Snap", "Index: TOWN ", "║  Dunn       KIEV "},
      {"F5 \"name.ndx\" Enter Snap", "Index: NAME ", "║  Baker      LIMA "},
      {"F5 Down Down Up Enter Snap", "Index: CITY ", "║  Dunn       KIEV "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const Result r =
        RunOk(dir.Run({"PEOPLE", "NAME"}, std::string(c.keys) + " Esc"));
    ASSERT_EQ(r.screens.size(), 2u);
    EXPECT_TRUE(Has(ScreenRow(r, 0, 1), c.title));
    EXPECT_TRUE(Starts(ScreenRow(r, 0, 4), c.row4));
  }
  // A name that is no index: the box says so and the order stays.
  const Result r = RunOk(
      dir.Run({"PEOPLE", "NAME"}, "F5 \"nosuch\" Enter Snap Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 14), "║Invalid Index║"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1), "Index: NAME "));
}

TEST(IndexPick, AnIndexOfAnotherTableIsSaidOnceWhenItOpens) {
  e2e::TableDir dir;
  PeopleFolder(dir);
  // Chosen from the list: the notice over the view it leads to, once.
  const Result r = RunOk(dir.Run({"PEOPLE", "NAME"},
                                 "F5 End Enter Snap Enter Snap F5 Snap Esc "
                                 "Down Snap Esc"));
  ASSERT_EQ(r.screens.size(), 5u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 12),
                  "║ OTHER.NDX holds 40 entries for 6 records, and the keys "));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1), "Index: OTHER "));
  EXPECT_EQ(r.screens[3].find("OTHER.NDX holds"), std::string::npos);
  // Named on the command line: said over the first view.
  const Result start =
      RunOk(dir.Run({"PEOPLE", "NAME,OTHER"}, "Snap Enter Snap Esc"));
  ASSERT_EQ(start.screens.size(), 3u);
  EXPECT_TRUE(Has(start.screens[0], "OTHER.NDX holds 40 entries"));
  EXPECT_EQ(start.screens[1].find("holds"), std::string::npos);
  EXPECT_TRUE(Has(ScreenRow(start, 1, 1), "Index: NAME "));
}

// A list longer than the box scrolls so that the entry the keys reach
// shows; the line before the files shows with the first of them.
TEST(IndexPick, ALongListScrollsToTheChosenEntry) {
  e2e::TableDir dir;
  PeopleFolder(dir);
  for (int i = 10; i < 40; ++i) {
    std::filesystem::copy_file(dir.path + "/CITY.NDX",
                               dir.path + "/C" + std::to_string(i) + ".NDX");
  }
  const Result r = RunOk(
      dir.Run({"PEOPLE", "NAME"},
              "F5 Snap End Snap PgUp Snap Home Snap \"c25\" Snap Esc Esc"));
  ASSERT_EQ(r.screens.size(), 6u);
  const auto shows = [&](std::size_t s, const std::string& line) {
    return r.screens[s].find(line) != std::string::npos;
  };
  EXPECT_TRUE(shows(0, "║ ▸ NAME      NAME "));
  EXPECT_TRUE(shows(0, "─ beside the table, not open ─"));
  EXPECT_FALSE(shows(0, "║   OTHER "));
  EXPECT_TRUE(shows(1, "║   OTHER     NAME "));  // the last entry
  EXPECT_FALSE(shows(1, "║ ▸ NAME "));
  EXPECT_TRUE(shows(2, "║   C"));
  EXPECT_EQ(r.screens[3], r.screens[0]);  // Home: back at the top
  EXPECT_TRUE(shows(4, "║ Index: c25 "));
  EXPECT_TRUE(shows(4, "║   C25       CITY "));
}

TEST(IndexPick, AtMostSevenIndexesAreOpen) {
  e2e::TableDir dir;
  PeopleFolder(dir);
  for (int i = 1; i <= 7; ++i) {
    std::filesystem::copy_file(dir.path + "/NAME.NDX",
                               dir.path + "/N" + std::to_string(i) + ".NDX");
  }
  const Result r = RunOk(dir.Run({"PEOPLE", "N1,N2,N3,N4,N5,N6,N7"},
                                 "F5 \"city\" Enter Snap Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 14), "║At most seven indexes can be open║"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1), "Index: N1 "));
}

}  // namespace
}  // namespace virno
