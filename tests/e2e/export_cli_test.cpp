// virno --export on the command line: what it writes to a file and to
// standard output, and every kind of bad input: exit status 1, one line on
// standard error, no output file, and a file already there left as it was.
// A table named EXPORT.DBF still opens in the browser.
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

const std::string kPeople = "tests/data/generated/people.dbf";
const std::string kPeopleName = "tests/data/generated/people_name.ndx";

std::string Read(const std::string& path) {
  return testdata::ReadFileText(path);
}

std::vector<std::string> Names(const std::string& dir) {
  return testdata::FolderNames(dir);
}

TEST(ExportCli, WritesTheViewToTheFileAndNothingElse) {
  const e2e::TableDir dir;
  const std::string out = dir.path + "/out.tsv";
  const e2e::Result r = e2e::Run(
      {.args = {"--export", kPeople, "--index", kPeopleName, "--filter",
                "AMOUNT > 1000 .OR. QTY < 0", "--fields", "name, amount,qty",
                "--format", "tsv", "--no-deleted", "-o", out}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.screens.empty());  // no console was opened
  // people_name.ndx orders by NAME's bytes (code page 437): SMITH before
  // Smith before alpha before ½ (0xAB) before ┌ (0xDA).
  EXPECT_EQ(Read(out),
            "NAME\tAMOUNT\tQTY\n"
            "Müller\t-45.10\t-3\n"
            "SMITH\t1234.50\t7\n"
            "Smith\t1234.50\t7\n"
            "alpha\t-0.01\t-1\n"
            "½ ¼ ß µ £ ¥ é\t-99999.99\t-9999\n"
            "┌─┐ box │ └─┘\t9999999.99\t99999\n");
  EXPECT_EQ(Names(dir.path), std::vector<std::string>{"out.tsv"});
}

TEST(ExportCli, WritesJsonLinesToStandardOutput) {
  const e2e::Result r =
      e2e::Run({.args = {"--export", kPeople, "--format=jsonl",
                         "--fields=NAME,BIRTH,ACTIVE,NOTES", "--filter",
                         "RECNO() = 2 .OR. RECNO() = 3"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "{\"NAME\":\"Müller\",\"BIRTH\":\"1975-12-31\",\"ACTIVE\":false,"
            "\"NOTES\":\"Line one\\r\\nLine two\\r\\nLine three\","
            "\"_deleted\":false}\n"
            "{\"NAME\":\"Ñúñez\",\"BIRTH\":null,\"ACTIVE\":null,"
            "\"NOTES\":\"\",\"_deleted\":false}\n");
}

// The text is decoded from the code page the table is read in: the one
// chosen at open, or --codepage (after --export or before it, as the
// browser takes it). A filter and field names typed in UTF-8 are written
// in that page.
TEST(ExportCli, TextInTheTablesCodePageOrTheOneChosen) {
  const std::string variants = "tests/data/variants/generated/";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const std::vector<std::string> zurich = {variants + "shp_cp1252.dbf",
                                           "--filter",
                                           "RECNO() = 1",
                                           "--fields",
                                           "NAME",
                                           "--no-deleted"};
  auto with = [](std::vector<std::string> a, std::vector<std::string> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {with({"--export"}, zurich), "NAME\r\nZürich\r\n"},
      {with(with({"--export"}, zurich), {"--codepage", "437"}),
       "NAME\r\nZⁿrich\r\n"},
      {with({"--codepage", "cp437", "--export"}, zurich), "NAME\r\nZⁿrich\r\n"},
      {{"--export", variants + "db3_cp866_ldid65.dbf", "--filter",
        "CITY = 'Москва' .OR. UPPER(NAME) = 'ЁЖИК'", "--fields", "NAME,CITY",
        "--format", "tsv"},
       "NAME\tCITY\t_deleted\nИванов Пётр\tМосква\tfalse\n"
       "ёжик в тумане\tЯрославль\ttrue\n"},
  };
  for (const Case& c : cases) {
    const e2e::Result r = e2e::Run({.args = c.args});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }
  // A character the page in use lacks.
  const e2e::Result r = e2e::Run(
      {.args = with({"--export", "--codepage", "cp866"},
                    {variants + "shp_cp1252.dbf", "--filter", "NAME = '€'"})});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "virno --export: --filter: '€' cannot be written in code "
            "page 866\n");
}

TEST(ExportCli, BadInputIsOneLineAndLeavesTheFileAsItWas) {
  const e2e::TableDir dir;
  const std::string out = dir.path + "/out.csv";
  struct Case {
    std::vector<std::string> args;  // after --export -o out
    std::string err;
  };
  const std::string usage =
      "usage: virno --export TABLE [--index NAME[,NAME...]] [--filter EXPR] "
      "[--fields A,B,...] [--format csv|tsv|jsonl] [--codepage NAME] "
      "[--no-deleted] [-o FILE]";
  const Case cases[] = {
      {{}, "no table named; " + usage},
      {{kPeople, "--colour"}, "unknown option --colour; " + usage},
      {{kPeople, kPeople},
       "one table only: " + kPeople + " after " + kPeople + "; " + usage},
      {{kPeople, "--filter"}, "--filter needs a value; " + usage},
      {{"NOSUCH"}, "File Not Found: NOSUCH.DBF"},
      {{"README.md"},
       "Number of Fields Out of Range for DBF: README.md: more than 255 field "
       "descriptors"},
      {{kPeople, "--index", "NOSUCH"}, "File Not Found: NOSUCH.NDX"},
      {{kPeople, "--filter", "CITX = 1"},
       "--filter CITX = 1: unknown field CITX"},
      {{kPeople, "--filter", "AMOUNT * 2"},
       "--filter AMOUNT * 2: the filter gives a number, not a logical value"},
      {{kPeople, "--filter", "NAME = 'ř'"},
       "--filter: 'ř' cannot be written in code page 437"},
      {{kPeople, "--fields", "NAME,CITY"},
       "--fields: the table has no field CITY"},
      {{kPeople, "--fields", " , "}, "--fields names no field"},
      {{kPeople, "--format", "xml"}, "--format is csv, tsv or jsonl, not xml"},
      {{kPeople, "--codepage", "klingon"},
       "--codepage klingon names no code page known here"},
  };
  for (const Case& c : cases) {
    std::ofstream(out) << "old";
    std::vector<std::string> args = {"--export", "-o", out};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const e2e::Result r = e2e::Run({.args = args});
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, "virno --export: " + c.err + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Read(out), "old") << c.err;
    EXPECT_EQ(Names(dir.path), std::vector<std::string>{"out.csv"}) << c.err;
  }
  // A folder that is not there.
  const e2e::Result r = e2e::Run(
      {.args = {"--export", kPeople, "-o", dir.path + "/none/out.csv"}});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "virno --export: cannot write " + dir.path +
                       "/none/out.csv: No such file or directory\n");
}

TEST(ExportCli, ATableNamedExportStillOpensInTheBrowser) {
  const e2e::TableDir dir;
  testdata::TableSpec spec;
  spec.fields = {{"NAME", 'C', 10, 0}};
  spec.records = {{{"ONE"}, false}};
  dir.Table("EXPORT.DBF", spec);
  const e2e::Result r = e2e::Run(dir.Run({"EXPORT"}, "Snap Esc"));
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.screens.size(), 2u);
  EXPECT_NE(r.screens[0].find("Database: EXPORT"), std::string::npos);
}

}  // namespace
}  // namespace virno
