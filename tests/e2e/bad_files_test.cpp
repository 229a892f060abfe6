// Sessions on damaged files: the corpus of tools/testdata/bad_files.h,
// written by build/tools/virno-mkbad into a temporary folder, and the
// damaged fixtures of tests/data. Each session ends in the fatal box
// with its code, message and location, or browses what is there; its screens
// are golden files (bad_<case>.txt), its exit status and standard error are
// checked, and no file under the table's folder may change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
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

// What one case must end in: exit status, standard error and the keys
// typed (none for an open that fails: the box comes before any key).
struct Expectation {
  const char* name;
  int status;
  const char* err;
  const char* keys = "";
};

// One row per corpus case (tools/testdata/bad_files.h), in its order.
const Expectation kExpectations[] = {
    {"dbf_cut_in_header", 1,
     "virno: FATAL ERROR 100 Disk Read Error: HDRCUT.DBF in tb_Use: the file "
     "is 20 bytes long, shorter than a DBF header (32)\n"},
    {"dbf_cut_in_descriptors", 1,
     "virno: FATAL ERROR 100 Disk Read Error: DESCCUT.DBF in tb_Use: the file "
     "ends inside the field descriptors (106 bytes)\n"},
    // The records the file holds, the cut one marked in its row and the
    // form's status word; the title says how many the header counts.
    {"dbf_cut_in_last_record", 0, "", "Snap C-PgDn Snap F6 Snap Esc Esc"},
    {"dbf_count_too_large", 0, "", "Snap C-PgDn Snap Esc"},
    {"dbf_count_max", 0, "", "Snap C-PgDn Snap Esc"},
    {"dbf_count_negative", 1,
     "virno: FATAL ERROR 508 File not in .DBF format: NEGCOUNT.DBF in tb_Use: "
     "the header's record count is negative (-1)\n"},
    {"dbf_count_too_small", 0, "", "Snap C-PgDn Snap Esc"},
    {"dbf_record_length_zero", 1,
     "virno: FATAL ERROR 508 File not in .DBF format: RECLEN0.DBF in tb_Use: "
     "record length 0\n"},
    {"dbf_record_length_short", 1,
     "virno: FATAL ERROR 508 File not in .DBF format: RECSHORT.DBF in tb_Use: "
     "record length 39 is shorter than the fields (40)\n"},
    {"dbf_memo_without_dbt", 0, "", "Snap Esc"},
    {"dbf_memo_dbt_511", 0, "", "Snap Esc"},
    {"dbf_300_descriptors", 1,
     "virno: FATAL ERROR 503 Number of Fields Out of Range for DBF: F300.DBF "
     "in tb_Use: more than 255 field descriptors\n"},
    {"dbf_255_fields", 0, "", "Snap C-End Snap Esc"},
    {"dbf_odd_fields", 0, "",
     "Snap Down Snap Tab Tab Tab Tab Tab Snap C-End Snap Esc"},
    {"dbf_garbage_values", 0, "", "Snap Down Snap Down Snap Esc"},
    {"dbf_no_terminator", 0, "", "Snap Esc"},
    {"dbf_header_length_short", 1,
     "virno: FATAL ERROR 508 File not in .DBF format: HDRSHORT.DBF in tb_Use: "
     "header length 40 ends inside the field descriptors (they end at byte "
     "192)\n"},
    {"dbf_header_length_long", 0, "", "Snap C-PgDn Snap Esc"},
    {"dbf_version_f5", 0, "", "Snap Esc"},
    {"dbf_version_unknown", 0, "", "Snap Esc"},
    {"dbf_version_unknown_inconsistent", 1,
     "virno: FATAL ERROR 501 Invalid Operation: VER7AX.DBF in tb_Use: version "
     "byte 0x7A is not a known DBF version (record length 43, the fields need "
     "40)\n"},
    {"dbf_end_mark_2d", 0, "", "Snap Esc"},
    {"dbf_varchar_length_past_field", 0, "", "Snap Down F6 Snap Esc Esc"},
    {"dbf_nullflags_short", 0, "", "Snap Down F6 Snap Esc Esc"},
    {"ndx_cut_in_page", 1,
     "virno: FATAL ERROR 100 Disk Read Error: PAGECUT.NDX in OpenNDX: the file "
     "ends inside a page of the tree\n"},
    {"ndx_cyclic_child", 1,
     "virno: FATAL ERROR 509 File not in .NDX format: CYCLE.NDX in tb_Skip: a "
     "page of the tree is malformed or leads back up the tree\n"},
    {"ndx_root_beyond_file", 1,
     "virno: FATAL ERROR 509 File not in .NDX format: ROOTFAR.NDX in OpenNDX: "
     "root page 40 is not below the page count 2\n"},
    {"ndx_root_and_count_beyond_file", 1,
     "virno: FATAL ERROR 100 Disk Read Error: ROOTCNT.NDX in OpenNDX: the file "
     "ends inside a page of the tree\n"},
    {"ndx_key_length_0", 1,
     "virno: FATAL ERROR 509 File not in .NDX format: KEYLEN0.NDX in OpenNDX: "
     "key length 0 does not fit an entry of 20 bytes\n"},
    {"ndx_key_length_300", 1,
     "virno: FATAL ERROR 509 File not in .NDX format: KEYL300.NDX in OpenNDX: "
     "key length 300 does not fit an entry of 20 bytes\n"},
    {"ndx_key_count_255", 1,
     "virno: FATAL ERROR 509 File not in .NDX format: CNT255.NDX in OpenNDX: a "
     "page of the tree from root page 1 is malformed\n"},
    {"ndx_unknown_field", 1,
     "virno: FATAL ERROR 515 Not Found: NOFIELD.NDX in OpenNDX: its key "
     "expression TITLE: unknown field TITLE\n"},
    {"ndx_bad_expression", 1,
     "virno: FATAL ERROR 517 Error with expression in ex_evaluate: BADEXPR.NDX "
     "in OpenNDX: its key expression UPPER(NAME: missing closing "
     "parenthesis\n"},
    {"ndx_of_other_table", 0, "",
     "Snap Enter Snap Down Down Snap C-PgDn Snap C-PgUp Snap Esc"},
    {"index_list_eight", 0, "", "Snap Esc"},
    {"index_list_blanks", 0, "", "Snap Esc"},
    {"names_lower_case", 0, "", "Snap Esc"},
    {"names_with_paths", 0, "", "Snap Esc"},
    {"names_with_dots", 0, "", "Snap Esc"},
    {"memo_references_damaged", 0, "", "Snap Esc"},
    {"memo_fpt_loop", 0, "", "Snap Esc"},
    {"memo_fpt_lying_sizes", 0, "", "Snap Esc"},
    {"memo_fpt_block_size_65535", 0, "", "Snap Esc"},
    {"memo_fpt_block_size_0", 0, "", "Snap Esc"},
    {"memo_dbt4_lying_lengths", 0, "", "Snap Esc"},
    {"memo_dbt4_block_size_3", 0, "", "Snap Esc"},
    {"memo_dbt_empty", 0, "", "Snap Esc"},
    {"memo_dbt_text_unended", 0, "", "Snap Esc"},
};

// The damaged fixtures, browsed in place from the project root.
struct Fixture {
  Expectation e;
  const char* table;
};
const Fixture kFixtures[] = {
    // Cut inside its 9th record: 8 records and the damaged 9th.
    {{"fixture_corrupt_trunc", 0, "", "Snap C-PgDn Snap F6 Snap Esc Esc"},
     "tests/data/generated/corrupt_trunc.dbf"},
    {{"fixture_missing_memo", 0, "", "Snap Esc"},
     "tests/data/real/infused-dbf/dbase_83_missing_memo.dbf"},
};

const Expectation* ExpectationOf(const std::string& name) {
  for (const Expectation& e : kExpectations) {
    if (name == e.name) return &e;
  }
  return nullptr;
}

// Every file under a folder (or the one file named) with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& where) {
  std::map<std::string, std::string> files;
  auto add = [&files](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[p.string()] = bytes.str();
  };
  if (fs::is_directory(where)) {
    for (const auto& e : fs::recursive_directory_iterator(where)) {
      if (e.is_regular_file()) add(e.path());
    }
  } else {
    add(where);
  }
  return files;
}

// The corpus, written once for the whole suite; its cases as the builder
// lists them: name, then the arguments.
class BadFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/virno_badfiles_XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return;
    dir_ = new std::string(tmpl);
    cases_ = new std::vector<std::vector<std::string>>;
    const std::string tool =
        std::string(VIRNO_BINARY_DIR) + "/tools/virno-mkbad " + *dir_;
    FILE* p = ::popen(tool.c_str(), "r");
    if (p == nullptr) return;
    std::array<char, 512> line;
    while (std::fgets(line.data(), line.size(), p) != nullptr) {
      std::vector<std::string> fields;
      std::istringstream in(std::string(line.data()));
      for (std::string f; std::getline(in, f, '\t');) {
        if (!f.empty() && f.back() == '\n') f.pop_back();
        fields.push_back(f);
      }
      cases_->push_back(fields);
    }
    tool_status_ = ::pclose(p);
  }
  static void TearDownTestSuite() {
    if (dir_ != nullptr) fs::remove_all(*dir_);
    delete dir_;
    delete cases_;
    dir_ = nullptr;
    cases_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(dir_, nullptr) << "no temporary folder";
    ASSERT_EQ(tool_status_, 0) << "virno-mkbad failed";
    ASSERT_FALSE(cases_->empty());
  }

  // Runs one session in folder dir and checks it against e; the files under
  // watch must stay as they were.
  static void Check(const Expectation& e, const std::vector<std::string>& args,
                    const std::string& dir, const fs::path& watch) {
    SCOPED_TRACE(e.name);
    const auto before = Snapshot(watch);
    const e2e::Result r = e2e::Run({.args = args, .keys = e.keys, .dir = dir});
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, e.status);
    EXPECT_EQ(r.err, e.err);
    EXPECT_TRUE(e2e::MatchesGolden(r, std::string("bad_") + e.name));
    EXPECT_TRUE(Snapshot(watch) == before) << "a file changed";
  }

  static std::string* dir_;
  static std::vector<std::vector<std::string>>* cases_;
  static int tool_status_;
};

std::string* BadFiles::dir_ = nullptr;
std::vector<std::vector<std::string>>* BadFiles::cases_ = nullptr;
int BadFiles::tool_status_ = -1;

TEST_F(BadFiles, EveryCaseEndsInItsBoxOrBrowse) {
  for (const std::vector<std::string>& c : *cases_) {
    const Expectation* e = ExpectationOf(c[0]);
    if (e == nullptr) {
      ADD_FAILURE() << "no expectation for the corpus case " << c[0];
      continue;
    }
    Check(*e, std::vector<std::string>(c.begin() + 1, c.end()), *dir_, *dir_);
  }
}

TEST_F(BadFiles, DamagedFixtures) {
  for (const Fixture& f : kFixtures) {
    if (!fs::exists(f.table)) {
      ADD_FAILURE() << "missing fixture " << f.table;
      continue;
    }
    Check(f.e, {f.table}, "", fs::path(f.table).parent_path());
  }
}

}  // namespace
}  // namespace virno
