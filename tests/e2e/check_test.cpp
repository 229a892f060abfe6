// virno --check: on every case of the bad-file corpus (its findings and
// exit status in the golden file check_corpus.txt), and on every fixture of
// tests/data with the indexes that belong to it (status 0 and no finding,
// or, for the few that really have something wrong, what and why). No
// screen is opened and no file changes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"

namespace virno {
namespace {

namespace fs = std::filesystem;

// Maps the path of each regular file under dir to its full contents, read as binary. Taking one
// snapshot before the runs and one after shows whether a run of --check wrote, cut or added any
// file; directories and other non-regular entries are skipped.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[e.path().string()] = bytes.str();
  }
  return files;
}

// Lines of a text, without their ends.
std::vector<std::string> LinesOf(const std::string& text) {
  // getline drops each '\n' but keeps any '\r'. A last line with no end still counts, and empty
  // text gives no lines.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// args is taken by value so the caller's vector keeps its order; "--check" always goes first,
// before the table and any index list.
e2e::Result RunCheck(std::vector<std::string> args, const std::string& dir) {
  args.insert(args.begin(), "--check");
  return e2e::Run({.args = args, .dir = dir});
}

// What every run must keep: it ends by itself, opens no screen, says
// nothing on standard error (not a terminal here: no progress), ends with
// the summary line, and its status agrees with its findings.
void ExpectWellFormed(const e2e::Result& r) {
  // The expectations are EXPECT rather than ASSERT, so one broken run still reports everything it
  // got wrong; only an empty output (ASSERT_FALSE below) returns from this function early.
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.signal, 0);
  EXPECT_TRUE(r.screens.empty());
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> lines = LinesOf(r.out);
  ASSERT_FALSE(lines.empty());
  const std::string& summary = lines.back();
  EXPECT_EQ(summary.rfind("virno --check: ", 0), 0u) << summary;
  if (r.status == 0) {
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_NE(summary.find(": nothing wrong"), std::string::npos);
  } else if (r.status == 1) {
    // Every line but the last is one finding. For example, three lines of output must have a
    // summary containing "2 finding", which "2 findings" also satisfies.
    const std::string count = std::to_string(lines.size() - 1) + " finding";
    EXPECT_NE(summary.find(count), std::string::npos) << summary;
  } else {
    // Any status other than 0 or 1 must be 2, and then the summary is this one fixed sentence.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(summary, "virno --check: the table cannot be read");
  }
}

TEST(Check, EveryCorpusCaseAsTheGoldenFileSays) {
  // mkdtemp replaces the XXXXXX in place, so after the call tmpl holds the path of the new, unique
  // directory.
  char tmpl[] = "/tmp/virno_check_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  const std::string tool =
      std::string(VIRNO_BINARY_DIR) + "/tools/virno-mkbad " + dir;
  FILE* p = ::popen(tool.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::vector<std::vector<std::string>> cases;
  std::array<char, 512> line;
  // Each line virno-mkbad prints is one case, fields split by tabs: the case's name, then the
  // arguments for --check.
  while (std::fgets(line.data(), line.size(), p) != nullptr) {
    std::vector<std::string> fields;
    std::istringstream in(std::string(line.data()));
    for (std::string f; std::getline(in, f, '\t');) {
      // Only the last field carries the line's '\n'; it is removed so that it does not reach the
      // arguments.
      if (!f.empty() && f.back() == '\n') f.pop_back();
      fields.push_back(f);
    }
    cases.push_back(fields);
  }
  // A nonzero pclose status means the corpus tool failed, so none of the cases can be trusted.
  ASSERT_EQ(::pclose(p), 0);
  ASSERT_FALSE(cases.empty());
  const auto before = Snapshot(dir);
  std::string all;
  for (const std::vector<std::string>& c : cases) {
    // c[0] is the case name, which labels any failure; the remaining fields become the command
    // line.
    SCOPED_TRACE(c[0]);
    const e2e::Result r =
        RunCheck(std::vector<std::string>(c.begin() + 1, c.end()), dir);
    ExpectWellFormed(r);
    // The transcript for each case is a "== name (status N)" header followed by the run's output,
    // and the golden file holds exactly this text.
    all.append("== ").append(c[0]).append(" (status ");
    all.append(std::to_string(r.status)).append(")\n").append(r.out);
  }
  // The directory is compared only after every case has run, so a write by any case shows up here.
  EXPECT_TRUE(Snapshot(dir) == before) << "a file changed";
  fs::remove_all(dir);

  const std::string golden =
      std::string(VIRNO_SOURCE_DIR) + "/tests/e2e/golden/check_corpus.txt";
  // When VIRNO_UPDATE_GOLDEN is "1", the golden file is rewritten with this transcript and nothing
  // is compared. Any other value, or none, compares.
  const char* update = std::getenv("VIRNO_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(golden, std::ios::binary) << all;
    return;
  }
  std::ifstream in(golden, std::ios::binary);
  std::ostringstream want;
  want << in.rdbuf();
  // Comparing lists of lines means a missing or extra newline at the end of the file does not fail
  // the test.
  EXPECT_EQ(LinesOf(all), LinesOf(want.str()));
}

// The fixtures of tests/data that have indexes, with them.
struct Indexed {
  const char* table;
  const char* indexes;  // comma-separated
};
// Each table's indexes go on the command line as one argument after the table, with every name
// prefixed by tests/data/.
const Indexed kIndexed[] = {
    {"generated/people.dbf",
     "generated/people_name.ndx,generated/people_upper.ndx,"
     "generated/people_amount.ndx,generated/people_birth.ndx"},
    {"generated/empty.dbf", "generated/empty_name.ndx"},
    {"real/dbd-xbase/ndx-char.dbf", "real/dbd-xbase/ndx-char.ndx"},
    {"real/dbd-xbase/ndx-num.dbf", "real/dbd-xbase/ndx-num.ndx"},
    {"real/dbd-xbase/ndx-date.dbf", "real/dbd-xbase/ndx-date.ndx"},
    {"real/ndbfreaderex/test_ix.DBF", "real/ndbfreaderex/test_ix.NDX"},
    {"real/xbasej/class.dbf",
     "real/xbasej/classId.ndx,real/xbasej/TchrClass.ndx"},
    {"real/xbasej/testupdidx.dbf", "real/xbasej/testupdidx.ndx"},
};

// The fixtures that really have something to report: what, and why.
struct Finding {
  const char* table;
  std::vector<std::string> lines;
  const char* why;
};
// Lines are the exact output before the summary line. people.dbf appears here and also in
// kIndexed, because its stale keys are found only when its indexes are given.
const Finding kFindings[] = {
    {"generated/corrupt_trunc.dbf",
     {"corrupt_trunc.dbf: header: 12 records, file: 9",
      "corrupt_trunc.dbf record 9: cut short: 37 of 74 bytes"},
     "made by cutting people.dbf inside its 9th record"},
    {"generated/people.dbf",
     {"people_upper.ndx: 3 records stand under keys their values do not give "
      "(stale): 2, 3, 7"},
     "its writer upper-cased a-z only; UPPER follows the letters of code page "
     "437, so the keys of names with é, ü or ñ differ"},
    {"real/infused-dbf/dbase_83_missing_memo.dbf",
     {"dbase_83_missing_memo.dbf: memo file missing: no "
      "dbase_83_missing_memo.dbt or dbase_83_missing_memo.fpt beside the "
      "table"},
     "kept without its memo file on purpose"},
    {"real/xbasej/class.dbf",
     {"class.dbf: 1 byte after the last record"},
     "xBaseJ ends the file with a NUL where the end-of-file mark 0x1A goes"},
    {"real/xbasej/testupdidx.dbf",
     {"testupdidx.dbf: 1 byte after the last record"},
     "the same NUL in place of 0x1A"},
    {"variants/dbfdatareader/client.dbf",
     {"client.dbf: 95 bytes after the last record"},
     "its records are followed by 95 bytes of 0x1A padding"},
    {"variants/foxprodbextractor/table1.dbf",
     {"table1.dbf: memo file missing: no table1.dbt or table1.fpt beside the "
      "table"},
     "its header says it has a memo file, which was not copied with it"},
    {"variants/generated/fox_cp850.dbf",
     {"fox_cp850.dbf: header length 488, the descriptors end at byte 224"},
     "python3-dbf leaves 263 bytes after the descriptors of a FoxPro 2 "
     "table, a room only Visual FoxPro tables have"},
    {"variants/generated/gdal_cp1250.dbf",
     {"gdal_cp1250.dbf: field pop (Numeric 10): 1 value does not read as its "
      "type: 4"},
     "GDAL writes a number too wide for its field as **********"},
    {"variants/generated/gdal_utf8.dbf",
     {"gdal_utf8.dbf: field pop (Numeric 10): 1 value does not read as its "
      "type: 4"},
     "the same overflow mark"},
};

// Every table of tests/data/generated, real and variants, with its indexes:
// no finding (status 0), or the findings kFindings gives it (status 1).
TEST(Check, EveryFixtureWithItsIndexes) {
  const fs::path root = VIRNO_SOURCE_DIR;
  const fs::path data = root / "tests/data";
  const auto before = Snapshot(data);
  std::vector<std::string> tables;
  // The extension is lower-cased before comparing, so tables named .DBF, such as test_ix.DBF, are
  // found too.
  for (const char* folder : {"generated", "real", "variants"}) {
    for (const auto& e : fs::recursive_directory_iterator(data / folder)) {
      std::string ext = e.path().extension().string();
      for (char& ch : ext) ch = static_cast<char>(std::tolower(ch));
      if (e.is_regular_file() && ext == ".dbf") {
        tables.push_back(fs::relative(e.path(), data).string());
      }
    }
  }
  // Sorting keeps the order of runs, and so of failure reports, the same whatever order the
  // directory iterator yields.
  std::sort(tables.begin(), tables.end());
  // Guards against a wrong data path, which would find no tables and let the loop pass vacuously.
  ASSERT_GT(tables.size(), 40u);
  for (const std::string& table : tables) {
    SCOPED_TRACE(table);
    // Paths are relative to the source root, which is the dir given to every run below.
    std::vector<std::string> args = {"tests/data/" + table};
    for (const Indexed& i : kIndexed) {
      if (table != i.table) continue;
      std::string list;
      std::istringstream names(i.indexes);
      for (std::string name; std::getline(names, name, ',');) {
        if (!list.empty()) list += ',';
        list.append("tests/data/").append(name);
      }
      args.push_back(list);
    }
    std::vector<std::string> want;
    for (const Finding& f : kFindings) {
      // A table with no entry in kFindings keeps want empty and must then end with status 0.
      if (table == f.table) want = f.lines;
    }
    const e2e::Result r = RunCheck(args, root.string());
    ExpectWellFormed(r);
    std::vector<std::string> lines = LinesOf(r.out);
    // The summary line has already been checked by ExpectWellFormed; only the finding lines are
    // compared here.
    if (!lines.empty()) lines.pop_back();
    EXPECT_EQ(lines, want);
    EXPECT_EQ(r.status, want.empty() ? 0 : 1);
  }
  EXPECT_TRUE(Snapshot(data) == before) << "a file changed";
}

TEST(Check, ATableThatCannotBeReadIsStatusTwo) {
  // A file that does not exist gives status 2: the first line names the file and the last is the
  // fixed summary.
  const e2e::Result r = RunCheck({"tests/data/NOSUCH.DBF"}, "");
  ExpectWellFormed(r);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(LinesOf(r.out)[0], "File Not Found: tests/data/NOSUCH.DBF");
  // A run with no table is not passed to ExpectWellFormed, because its usage text goes to standard
  // error, which that check requires to be empty.
  const e2e::Result none = RunCheck({}, "");
  EXPECT_EQ(none.status, 2);
  EXPECT_NE(none.err.find("usage: virno --check TABLE"), std::string::npos);
}

}  // namespace
}  // namespace virno
