// Long walks in the browser, stopped with Esc: a filter being set, Ctrl-PgDn
// and PgDn in the grid, a seek under a filter, a find whose step between two
// records is long, and F8 in the form each leave the screen, the current
// record, the filter and the index exactly as they were; and the progress
// line itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "browse/browse_test_util.h"

namespace virno {
namespace {

constexpr int kRecords = 20000;
// Accepts the first 30 records and the last: a grid of them fills without a
// long walk, while a step past record 30 (or back from the last) crosses
// 19,969 rejected ones.
constexpr const char* kSparse = "RECNO() <= 30 .OR. RECNO() = 20000";

// NAME is the record number, zero-padded: the index on it is in record order.
std::string NameOf(int r) {
  char name[8];
  std::snprintf(name, sizeof name, "%05d", r);
  return name;
}

testdata::TableSpec Numbered() {
  testdata::TableSpec t;
  t.fields = {{"NAME", 'C', 5, 0}, {"QTY", 'N', 5, 0}};
  for (int r = 1; r <= kRecords; ++r) {
    t.records.push_back({{NameOf(r), std::to_string(r % 1000)}});
  }
  return t;
}

testdata::NdxSpec NameIndex() {
  testdata::NdxSpec n;
  n.expression = "NAME";
  n.key_length = 5;
  for (int r = 1; r <= kRecords; ++r) n.entries.push_back({NameOf(r), r});
  return n;
}

// The screen's rows but its last (the key line, where a notice shows).
std::string AboveKeyLine(const std::string& snap) {
  std::string rows = snap;
  if (!rows.empty() && rows.back() == '\n') rows.pop_back();
  return rows.substr(0, rows.rfind('\n'));
}

TEST(Cancel, EscDuringALongWalkLeavesEverythingAsItWas) {
  struct Case {
    const char* what;
    std::string keys;  // Snap before the walk's key, Snap after the Esc
    const char* filter_after;
    std::int32_t record_after;
    const char* notice;
  };
  const std::string sparse = std::string("F9 \"") + kSparse + "\" Enter ";
  const Case cases[] = {
      {"a new filter that passes nothing",
       "Down Down Snap F9 \"QTY < 0\" Enter Esc Snap", "", 3,
       "Filter cancelled"},
      {"a filter replacing one in force",
       "F9 \"QTY >= 0\" Enter Down Snap F9 End \" .AND. QTY < 0\" Enter Esc "
       "Snap",
       "QTY >= 0", 2, "Filter cancelled"},
      {"Ctrl-PgDn filling the last screenful upward",
       sparse + "Down Snap C-PgDn Esc Snap", kSparse, 2, "Cancelled"},
      {"PgDn past record 30", sparse + "Snap PgDn Esc Snap", kSparse, 1,
       "Cancelled"},
      {"a seek under the filter", sparse + "Snap F3 \"00031\" Enter Esc Snap",
       kSparse, 1, "Seek cancelled"},
      {"a find in index order, stopped in a step between records",
       sparse + "Snap \"/zzz\" Enter Esc Snap", kSparse, 1,
       "Find cancelled"},
      {"F8 in the form from record 30",
       sparse + "F6 F2 \"30\" Enter Snap F8 Esc Snap", kSparse, 30,
       "Cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TableFolder folder;
    test::StartBrowse(c.keys + " Esc Esc Esc");
    AppReset();
    folder.WriteIndex("NUMNAME.NDX", NameIndex());
    folder.Open("NUMBERED.DBF", Numbered(), folder.path + "/NUMNAME.NDX");
    g_app.progress_delay_ms = 0;  // the line shows at the hook's first call
    g_entry.BrowseStyle = true;
    BrowseLayout layout;
    (void)RunBrowseLoop(layout);
    const std::vector<std::string>& snaps = HeadlessSnaps();
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_EQ(AboveKeyLine(snaps[1]), AboveKeyLine(snaps[0]))
        << "before:\n"
        << snaps[0] << "after:\n"
        << snaps[1];
    EXPECT_NE(snaps[1].find(c.notice), std::string::npos) << snaps[1];
    const WorkArea* wa = CurrentWorkArea();
    ASSERT_NE(wa, nullptr);
    EXPECT_EQ(wa->filter_text, c.filter_after);
    EXPECT_EQ(wa->record_number, c.record_after);
    EXPECT_EQ(wa->order, 1);
  }
}

TEST(Cancel, TheProgressLineSaysTheShareAndTheRateAndEscStops) {
  test::StartBrowse("Esc");
  AppReset();
  g_app.progress_delay_ms = 0;
  BeginProgress("Setting the filter");
  EXPECT_TRUE(CommandProgress(nullptr, 250000, 1000000));
  bool found = false;
  for (int row = 0; row < ScreenHeight() && !found; ++row) {
    const std::string line = test::Line(row);
    found = line.find("Setting the filter:  25%") != std::string::npos &&
            line.find(" records/s  Esc cancels") != std::string::npos;
  }
  EXPECT_TRUE(found) << ScreenText();
}

}  // namespace
}  // namespace virno
