// Export, copy and find in the browser, in the test program: the export
// dialog writing the view, a cancelled export leaving no file, a refused
// replace changing nothing; the OSC 52 sequence of a copied cell and
// record; a find landing on its field in the grid and the form (the read
// goes on there, in the highlight), next and previous, "Not found"
// keeping the view, and a find stopped with Esc.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "browse/browse_test_util.h"

namespace virno {
namespace {

namespace fs = std::filesystem;

const std::string kPeople =
    std::string(VIRNO_SOURCE_DIR) + "/tests/data/generated/people.dbf";
const std::string kPeopleName =
    std::string(VIRNO_SOURCE_DIR) + "/tests/data/generated/people_name.ndx";

void StartApp(std::string_view keys) {
  test::StartBrowse(keys);
  AppReset();
  g_error.HaltOnError = false;
  g_error.ShowErrors = false;
}

std::string Read(const std::string& path) {
  return testdata::ReadFileText(path);
}

std::vector<std::string> Names(const std::string& dir) {
  return testdata::FolderNames(dir);
}

// Runs the browse loop on the open table until the keys end it.
void Browse() {
  g_entry.BrowseStyle = true;
  BrowseLayout layout;
  EXPECT_TRUE(RunBrowseLoop(layout));
}

// ---------------------------------------------------------------------------
// Export

TEST(ExportDialogTest, WritesTheViewInItsOrderWithItsFields) {
  test::TableFolder folder;
  const std::string out = folder.path + "/people.tsv";
  std::ofstream(out) << "old";
  // File: Enter; Format: TSV; leave out deleted: T; replace: y.
  StartApp("Enter C-Y \"TSV\" Enter \"T\" Enter \"y\" Snap Enter");
  tb_Use(kPeople, nullptr, kPeopleName);
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  SetFilter("AMOUNT > 100");
  g_app.FieldsText = "AMOUNT,NAME";
  g_app.export_name = out;
  tb_Go(4);
  ExportDialog();
  EXPECT_EQ(Read(out),
            "AMOUNT\tNAME\n"
            "1234.50\tSMITH\n"
            "1234.50\tSmith\n"
            "9999999.99\t┌─┐ box │ └─┘\n");
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{"people.tsv"});
  ASSERT_FALSE(HeadlessSnaps().empty());
  EXPECT_NE(HeadlessSnaps().back().find("3 records written to"),
            std::string::npos)
      << HeadlessSnaps().back();
  EXPECT_EQ(CurrentRecordNumber(), 4);  // the view stays where it was
  TableReset();
}

TEST(ExportDialogTest, EscDuringTheExportLeavesNoFile) {
  test::TableFolder folder;
  // 20,000 records: the progress hook is asked after 4,096 of them and
  // takes the Esc typed then.
  StartApp("Enter Enter Enter Esc Snap Enter");
  folder.Open(
      "BIG.DBF",
      test::Generated({{"NAME", 'C', 20, 0}, {"QTY", 'N', 5, 0}}, 20000));
  g_app.progress_delay_ms = 0;
  g_app.export_name = folder.path + "/big.csv";
  ExportDialog();
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{"BIG.DBF"});
  ASSERT_FALSE(HeadlessSnaps().empty());
  EXPECT_NE(
      HeadlessSnaps().back().find("Export cancelled: nothing was written"),
      std::string::npos)
      << HeadlessSnaps().back();
  TableReset();
}

TEST(ExportDialogTest, ARefusedReplaceChangesNothing) {
  test::TableFolder folder;
  const std::string out = folder.path + "/people.csv";
  std::ofstream(out) << "old";
  // The question, answered "n", brings the dialog back; Esc leaves it.
  StartApp("Enter Enter Enter Snap \"n\" Snap Esc");
  tb_Use(kPeople, nullptr, "");
  g_app.export_name = out;
  ExportDialog();
  EXPECT_EQ(Read(out), "old");
  EXPECT_EQ(Names(folder.path), std::vector<std::string>{"people.csv"});
  ASSERT_EQ(HeadlessSnaps().size(), 2u);
  EXPECT_NE(HeadlessSnaps()[0].find("people.csv exists. Replace it? (Y/N)"),
            std::string::npos);
  EXPECT_NE(HeadlessSnaps()[1].find("Export View"), std::string::npos);
  TableReset();
}

// ---------------------------------------------------------------------------
// Copy

TEST(CopyTest, ACellAndARecordGoOutAsOsc52) {
  StartApp("Down Tab A-C Snap A-R Esc");
  tb_Use(kPeople, nullptr, "");
  g_app.FieldsText = "NAME,FIRST,NOTES";
  Browse();
  // Record 2: Müller, Jürgen, a memo of three lines.
  ASSERT_EQ(HeadlessClipboard().size(), 2u);
  EXPECT_EQ(HeadlessClipboard()[0], "\x1B]52;c;SsO8cmdlbg==\a");  // Jürgen
  EXPECT_EQ(
      HeadlessClipboard()[1],
      ClipboardSequence("NAME\tMüller\nFIRST\tJürgen\n"
                        "NOTES\tLine one\\r\\nLine two\\r\\nLine three\n"));
  EXPECT_NE(HeadlessSnaps()[0].find("Copied FIRST, 6 characters"),
            std::string::npos)
      << HeadlessSnaps()[0];
  TableReset();
}

// ---------------------------------------------------------------------------
// Find

struct Read1 {
  std::int32_t record = 0;
  std::string field;  // the cells of the field read, trimmed
  std::uint8_t attr = 0;
};
std::vector<Read1> g_reads;

// Each read of the grid or the form: its record, the text of its field and
// the colour it is read in.
void RecordRead(const EditView& view) {
  if (view.field == nullptr) return;
  const int row = view.field->Row - 1;
  const int col = view.field->Col - 1;
  std::string text = test::Cells(row, col, view.field->DisplayWidth);
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  g_reads.push_back({CurrentRecordNumber(), text, view.attr});
}

TEST(FindTest, LandsOnTheFieldInTheGridAndTheForm) {
  struct Case {
    std::string keys;
    std::int32_t record;  // of the last read
    std::string field;    // the field it is on
  };
  // people_name.ndx: records 8 11 5 2 4 1 12 9 10 3 7 6.
  const Case cases[] = {
      {"\"/jürgen\" Enter", 2, "Jürgen"},
      {"C-F \"03/04/1961\" Enter", 1, "03/04/1961"},
      {"\"/smith\" Enter \"n\"", 12, "Smith"},
      {"\"/smith\" Enter F12 \"N\"", 1, "SMITH"},
      {"\"/smith\" Enter \"nn\"", 12, "Smith"},  // not found: it stays
      {"\"/jane\" Enter F6", 12, "Smith"},       // the form on the record found
      {"F6 \"/lower\" Enter", 10, "lower"},      // found in the form
      {"F6 \"/alpha\" Enter \"n\"", 10, "alpha"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    g_reads.clear();
    StartApp(c.keys + " Esc");
    tb_Use(kPeople, nullptr, kPeopleName);
    g_entry.edit_observer = RecordRead;
    Browse();
    g_entry.edit_observer = nullptr;
    ASSERT_GE(g_reads.size(), 2u);
    // The last read is the one the Esc ended.
    const Read1& r = g_reads.back();
    EXPECT_EQ(r.record, c.record);
    EXPECT_EQ(r.field, c.field);
    TableReset();
  }
}

TEST(FindTest, TheFoundCellIsHighlightedAndNotFoundIsSaid) {
  g_reads.clear();
  StartApp("\"/45.1\" Enter Snap \"/nowhere\" Enter Snap Esc");
  tb_Use(kPeople, nullptr, kPeopleName);
  g_entry.edit_observer = RecordRead;
  Browse();
  g_entry.edit_observer = nullptr;
  ASSERT_EQ(HeadlessSnaps().size(), 2u);
  const BrowseLayout layout;
  // The grid reads AMOUNT of record 2 in the active colour.
  const auto found =
      std::find_if(g_reads.begin(), g_reads.end(),
                   [](const Read1& r) { return r.field == "-45.10"; });
  ASSERT_NE(found, g_reads.end());
  EXPECT_EQ(found->record, 2);
  EXPECT_EQ(found->attr, layout.colours[2]);
  // Not found: the same record and field, and the words on the key line.
  EXPECT_EQ(g_reads.back().record, 2);
  EXPECT_EQ(g_reads.back().field, "-45.10");
  EXPECT_NE(HeadlessSnaps()[1].find("Not found: nowhere"), std::string::npos);
  EXPECT_EQ(HeadlessSnaps()[0].find("Not found"), std::string::npos);
  TableReset();
}

// A find that runs long shows its progress line; Esc there stops it, the
// view stays on its record and the key line says so.
TEST(FindTest, EscDuringAFindKeepsTheView) {
  test::TableFolder folder;
  // 20,000 records: the progress hook is asked after 4,096 of them and
  // takes the Esc typed then.
  StartApp("Down Down \"/nowhere\" Enter Esc Snap Esc");
  folder.Open(
      "BIG.DBF",
      test::Generated({{"NAME", 'C', 20, 0}, {"QTY", 'N', 5, 0}}, 20000));
  g_app.progress_delay_ms = 0;
  Browse();
  ASSERT_EQ(HeadlessSnaps().size(), 1u);
  EXPECT_NE(HeadlessSnaps()[0].find("Find cancelled"), std::string::npos)
      << HeadlessSnaps()[0];
  EXPECT_NE(HeadlessSnaps()[0].find("REC     3/20000"), std::string::npos)
      << HeadlessSnaps()[0];
  EXPECT_EQ(CurrentRecordNumber(), 3);
  TableReset();
}

}  // namespace
}  // namespace virno
