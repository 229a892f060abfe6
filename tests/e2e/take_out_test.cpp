// Scripted sessions of export, copy and find: the export dialog and what it
// writes (only that file), the question before a file is replaced, a find
// landing on a field far to the right, "Not found", and the clipboard
// sequence as the headless console records it (VIRNO_CLIPBOARD).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"
#include "tables.h"

namespace virno {
namespace {

namespace fs = std::filesystem;

const fs::path kGenerated = fs::path(VIRNO_SOURCE_DIR) / "tests/data/generated";

std::string Read(const fs::path& path) {
  return testdata::ReadFileText(path.string());
}

std::vector<std::string> Names(const std::string& dir) {
  return testdata::FolderNames(dir);
}

// A folder holding people.dbf, its memo file and its name index.
struct PeopleFolder : e2e::TableDir {
  PeopleFolder() {
    for (const char* f : {"people.dbf", "people.dbt", "people_name.ndx"}) {
      fs::copy_file(kGenerated / f, fs::path(path) / f);
    }
  }
};

TEST(ExportSession, TheDialogWritesTheViewAndNothingElse) {
  const PeopleFolder dir;
  // The dialog, then Enter through its fields; the box that says how it
  // ended; then again, the question before people.csv is replaced: no.
  const e2e::Result r = e2e::Run(dir.Run(
      {"people.dbf", "people_name.ndx"},
      "F9 \"AMOUNT > 1000\" Enter A-E Snap Enter Enter Enter Snap Enter "
      "A-E Enter Enter Enter Snap \"n\" Esc Esc"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(e2e::MatchesGolden(r, "export_dialog"));
  EXPECT_EQ(Read(fs::path(dir.path) / "people.csv"),
            "NAME,FIRST,BIRTH,AMOUNT,QTY,RATE,ACTIVE,NOTES,_deleted\r\n"
            "SMITH,John,1961-03-04,1234.50,7,0.125,true,Short memo.,false\r\n"
            "Smith,Jane,1961-03-04,1234.50,7,0.125,true,Duplicate date and "
            "amount of record 1.,false\r\n"
            "┌─┐ box │ └─┘,Box,1900-01-01,9999999.99,99999,99.999,true,Box "
            "drawing ┌─┬─┐ │ ├─┼─┤ ╔═╗ ╚═╝ ░▒▓█ in a memo.,false\r\n");
  EXPECT_EQ(Names(dir.path),
            (std::vector<std::string>{"people.csv", "people.dbf", "people.dbt",
                                      "people_name.ndx"}));
}

TEST(FindSession, LandsOnAFieldFarToTheRight) {
  // wide150.dbf: 150 fields; F120 of record 2 holds B120.
  const e2e::Result r =
      e2e::RunOk({.args = {"tests/data/generated/wide150.dbf"},
                  .keys = "\"/b120\" Enter Snap \"/nowhere\" Enter Snap Esc"});
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(e2e::MatchesGolden(r, "find_field"));
}

TEST(CopySession, TheClipboardSequenceGoesToItsFile) {
  const e2e::TableDir dir;
  const std::string clipboard = dir.path + "/clipboard";
  const e2e::Result r = e2e::RunOk({.args = {"tests/data/generated/people.dbf"},
                                    .keys = "Down Tab A-C Esc",
                                    .env = {{"VIRNO_CLIPBOARD", clipboard}}});
  // Jürgen, FIRST of record 2.
  EXPECT_EQ(Read(clipboard), "\x1B]52;c;SsO8cmdlbg==\a\n");
}

// The copy and the export decode the table's text in the code page in use:
// the one declared (cp1252), then code page 437 chosen with F11.
TEST(CopySession, CopyAndExportFollowTheCodePageChosen) {
  const e2e::TableDir dir;
  const fs::path variants =
      fs::path(VIRNO_SOURCE_DIR) / "tests/data/variants/generated";
  for (const char* f : {"shp_cp1252.dbf", "shp_cp1252.cpg"}) {
    fs::copy_file(variants / f, fs::path(dir.path) / f);
  }
  const std::string clipboard = dir.path + "/clipboard";
  e2e::Session run = dir.Run({"shp_cp1252.dbf"},
                             "A-C F11 Home Enter A-C A-E Enter Enter Enter "
                             "Enter Esc");
  run.env.push_back({"VIRNO_CLIPBOARD", clipboard});
  const e2e::Result r = e2e::Run(run);
  EXPECT_EQ(r.status, 0) << r.err;
  // Zürich, then Zⁿrich.
  EXPECT_EQ(Read(clipboard),
            "\x1B]52;c;WsO8cmljaA==\a\n\x1B]52;c;WuKBv3JpY2g=\a\n");
  const std::string csv = Read(fs::path(dir.path) / "shp_cp1252.csv");
  EXPECT_TRUE(
      csv.starts_with("NAME,POP,AREA,FOUNDED,CAPITAL,_deleted\r\n"
                      "Zⁿrich,421878,"))
      << csv;
}

}  // namespace
}  // namespace virno
