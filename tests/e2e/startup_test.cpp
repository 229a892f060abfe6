// Scripted sessions of the program's start-up: the usage text, the fatal
// box for a table that cannot be opened, a table that opens, the index list
// or none, and faults of the session's own set-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e.h"

namespace virno {
namespace {

TEST(Startup, NoArgumentPrintsTheUsageTextOnly) {
  // An empty session with no arguments and no keys: the program prints its usage and exits before
  // the console is opened, so no screen is captured.
  const e2e::Result r = e2e::Run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            " This program browses DBF files.\n"
            " SYNTAX: VIRNO filenameofDBF [filenameofNDX]\n");
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.screens.empty());  // the console was never opened
}

TEST(Startup, MissingTableShowsTheFatalBox) {
  const e2e::Result r = e2e::Run({.args = {"NOSUCH"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "virno: FATAL ERROR 2 File Not Found: NOSUCH.DBF in tb_Use\n");
  ASSERT_EQ(r.screens.size(), 1u);
  const std::string& box = r.screens[0];
  // The box is checked by fixed slices of its rows: row 7 names the table as it was given, while
  // the error line above adds the .DBF extension.
  EXPECT_EQ(e2e::Row(box, 7).substr(31, 11), "DBF: NOSUCH");
  EXPECT_EQ(e2e::Row(box, 10).substr(31, 11), "FATAL ERROR");
  EXPECT_EQ(e2e::Row(box, 12).substr(31, 31),
            "  2  File Not Found: NOSUCH.DBF");
  EXPECT_EQ(e2e::Row(box, 14).substr(36, 6), "tb_Use");
  EXPECT_TRUE(e2e::MatchesGolden(r, "missing_table"));
}

TEST(Startup, MissingTableInMonochrome) {
  // The same golden as the coloured run is expected, and the name given with its extension yields
  // the same box as "NOSUCH".
  const e2e::Result r =
      e2e::Run({.args = {"NOSUCH.DBF"}, .env = {{"NO_COLOR", "1"}}});
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(r.screens.size(), 1u);
  EXPECT_TRUE(e2e::MatchesGolden(r, "missing_table"));
}

TEST(Startup, PathNotFound) {
  // README.md is a file, so a path through it fails with code 3, Path Not Found, rather than 2;
  // the extension is still appended.
  const e2e::Result r = e2e::Run({.args = {"README.md/TABLE"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "virno: FATAL ERROR 3 Path Not Found: README.md/TABLE.DBF in "
            "tb_Use\n");
}

TEST(Startup, TableNamesWithoutExtensionOrCase) {
  // Three spellings of one table: a path through "..", upper case with the extension, and
  // backslash separators with mixed case.
  const char* names[] = {
      "tests/../tests/data/generated/people",
      "tests/data/generated/PEOPLE.DBF",
      "tests\\data\\generated\\People",
  };
  for (const char* name : names) {
    // Esc alone ends each session at once, so the one screen captured is the final one.
    const e2e::Result r = e2e::Run({.args = {name}, .keys = "Esc"});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    EXPECT_EQ(r.err, "") << name;
    EXPECT_EQ(r.screens.size(), 1u) << name;  // the final screen
  }
}

// Files that are not tables end in the fatal box with the DBF layer's code.
TEST(Startup, UnreadableTablesEndInTheFatalBox) {
  // mkdtemp replaces the XXXXXX in place, so tmpl then holds the name of the directory it created.
  char tmpl[] = "/tmp/virno_bad_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  struct Case {
    const char* file;
    std::string bytes;
    const char* err;
  };
  // The second file is a version byte 0x02 followed by 31 zero bytes: a whole 32-byte header whose
  // stored header length reads 0.
  const Case cases[] = {
      {"EMPTY.DBF", "",
       "virno: FATAL ERROR 100 Disk Read Error: EMPTY.DBF in tb_Use: the file "
       "is empty\n"},
      {"VERSION2.DBF", "\x02" + std::string(31, '\0'),
       "virno: FATAL ERROR 501 Invalid Operation: VERSION2.DBF in tb_Use: "
       "version byte 0x02 does not have the FoxBASE layout (header length 0 "
       "is shorter than the header (32 bytes))\n"},
  };
  for (const Case& c : cases) {
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the program starts.
    std::ofstream(dir / c.file, std::ios::binary) << c.bytes;
    const e2e::Result r =
        e2e::Run({.args = {std::string(c.file, std::string(c.file).find('.'))},
                  .dir = dir.string()});
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.err, c.err) << c.file;
    ASSERT_EQ(r.screens.size(), 1u) << c.file;
    EXPECT_EQ(e2e::Row(r.screens[0], 10).substr(31, 11), "FATAL ERROR");
  }
  std::filesystem::remove_all(dir);
}

// "/U" and "/u" mean no index; anything longer is an index list.
TEST(Startup, NoIndexSwitchAndIndexLists) {
  // The runs use the samples folder of the source tree, found through VIRNO_SOURCE_DIR.
  const std::string samples = std::string(VIRNO_SOURCE_DIR) + "/samples";
  struct Case {
    const char* list;
    int status;
    const char* title;  // on the first row, or the error line
  };
  // For "/U" and "/u" the frame follows the database name directly, so no Index part is shown;
  // "/Ux" is longer than the switch, so it is taken as an index name and not found.
  const Case cases[] = {
      {"/U", 0, " Database: CUSTOMER \xE2\x95\x90"},
      {"/u", 0, " Database: CUSTOMER \xE2\x95\x90"},
      {"custamt", 0, " Database: CUSTOMER   Index: CUSTAMT "},
      {"/Ux", 1, "virno: FATAL ERROR 2 File Not Found: /Ux.NDX in OpenNDX\n"},
  };
  for (const Case& c : cases) {
    const e2e::Result r = e2e::Run(
        {.args = {"CUSTOMER", c.list}, .keys = "Snap Esc", .dir = samples});
    EXPECT_EQ(r.status, c.status) << c.list;
    // Only the successful runs have screens to check; the failing one is judged by its error line
    // alone.
    if (c.status == 0) {
      ASSERT_EQ(r.screens.size(), 2u) << c.list;
      EXPECT_NE(e2e::Row(r.screens[0], 1).find(c.title), std::string::npos)
          << c.list << ": " << e2e::Row(r.screens[0], 1);
    } else {
      EXPECT_EQ(r.err, c.title) << c.list;
    }
  }
}

TEST(Startup, BadKeyScriptStopsBeforeAnything) {
  // The key script is checked before the table is opened: NOSUCH would fail, yet the status is 2
  // and nothing is drawn.
  const e2e::Result r = e2e::Run({.args = {"NOSUCH"}, .keys = "Esc Sideways"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "virno: VIRNO_KEYS: unknown key name \"Sideways\"\n");
  EXPECT_TRUE(r.screens.empty());
}

}  // namespace
}  // namespace virno
