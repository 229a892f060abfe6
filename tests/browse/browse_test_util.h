// browse_test_util.h - the browse engine in the test program: the headless
// console with a key script, every layer's start-up state, and tables built
// by the test-data builder in a temporary folder and opened in work area 1.
#ifndef VIRNO_TESTS_BROWSE_BROWSE_TEST_UTIL_H_
#define VIRNO_TESTS_BROWSE_BROWSE_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "browse/browse.h"
#include "entry/entry.h"
#include "error/error.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "table/table.h"
#include "testdata/ndx_writer.h"
#include "testdata/testdata.h"
#include "util/unicode.h"

namespace virno::test {

// Every layer up to the browse engine in its start-up state, with the
// headless console and keys.
inline void StartBrowse(std::string_view keys = "") {
  ASSERT_TRUE(HeadlessStartForTests(keys));
  ErrorReset();
  ScreenReset();  // no painters or boxes left over from an earlier test
  VideoInit();
  ClearTrapKeys();
  EntryReset();
  TableInit();
  BrowseReset();
}

// A temporary folder of tables, removed with the object; tests open them in
// the current work area with fatal errors off.
struct TableFolder {
  std::string path = testdata::MakeTempDir("virno-browse");
  TableFolder() = default;
  TableFolder(const TableFolder&) = delete;
  TableFolder& operator=(const TableFolder&) = delete;
  ~TableFolder() {
    TableReset();
    testdata::RemoveTree(path);
  }
  std::string Write(const std::string& file, const testdata::TableSpec& spec) {
    std::string error;
    EXPECT_TRUE(testdata::WriteDbf(path + "/" + file, spec, &error)) << error;
    return path + "/" + file;
  }
  std::string WriteIndex(const std::string& file,
                         const testdata::NdxSpec& spec) {
    std::string error;
    EXPECT_TRUE(testdata::WriteNdx(path + "/" + file, spec, &error)) << error;
    return path + "/" + file;
  }
  // Writes and opens the table (and index list) in the current work area.
  void Open(const std::string& file, const testdata::TableSpec& spec,
            std::string_view indexes = "") {
    const std::string name = Write(file, spec);
    g_error.HaltOnError = false;
    g_error.ShowErrors = false;
    g_error.ErrorStatus = kOk;
    tb_Use(name, nullptr, indexes);
    ASSERT_EQ(g_error.ErrorStatus, kOk);
    ASSERT_NE(CurrentWorkArea(), nullptr);
  }
};

// Row row (0-based) of the screen as text, without its line end.
inline std::string Line(int row) {
  return ScreenLine(row + 1);
}

// The characters of n cells from 0-based (row, col), in UTF-8 (a wide
// character stands for its two cells).
inline std::string Cells(int row, int col, int n) {
  std::string text;
  for (int c = col; c < col + n && c < ScreenWidth(); ++c) {
    const Cell& cell = *VideoCell(row, c);
    if (!(cell.flags & kCellPadding)) {
      AppendUtf8(cell.ch, &text);
    }
  }
  return text;
}

// The attribute of the cell at 0-based (row, col).
inline std::uint8_t AttrAt(int row, int col) {
  return ScreenAttrAt(col + 1, row + 1);
}

// Columns with generated records: "R<r>-<name>" for C fields.
inline testdata::TableSpec Generated(std::vector<testdata::FieldSpec> fields,
                                     int records) {
  testdata::TableSpec t;
  t.fields = std::move(fields);
  t.generated = records;
  return t;
}

}  // namespace virno::test

#endif  // VIRNO_TESTS_BROWSE_BROWSE_TEST_UTIL_H_
