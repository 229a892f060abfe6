// Every table of tests/data/variants, browsed: it opens, the form view of
// each record (up to the 50 the readings hold) shows the values of
// tests/data/variants/expected/<table>.json, and a grid of each field shows
// what the form shows, cut to the column. A table without records shows its
// structure after the empty-table message.
//
// Numbers, dates, date-times, logicals, NULL marks, memo first lines and
// binary marks are compared with the readings as the screen writes them.
// Each table is opened in the code page variants/tables.tsv names for it, so
// text is compared with the readings' text as the screen shows characters
// (ShownText).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"
#include "fixtures.h"
#include "json_reader.h"
#include "util/unicode.h"

namespace virno {
namespace {

constexpr const char* kVariants = "tests/data/variants/";
constexpr int kWidth = 255;  // the screen: every field of a form page fits
constexpr int kHeight = 80;  // and every record of the readings in a grid
constexpr int kFormCol = 3;  // where the form's labels start
constexpr int kLabelCells = 11;
constexpr int kGridCol = 3;               // where a grid's first column starts
constexpr std::size_t kRecordsRead = 50;  // the readings hold at most 50

struct VariantTable {
  std::string path;     // under variants/
  std::string charset;  // the iconv name of its text's encoding
};

void PrintTo(const VariantTable& t, std::ostream* out) {
  *out << t.path << " (" << t.charset << ")";
}

std::vector<VariantTable> ReadTables() {
  std::vector<VariantTable> tables;
  std::ifstream in(std::string(kVariants) + "tables.tsv");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::istringstream row(line);
    for (std::string cell; std::getline(row, cell, '\t');) {
      cells.push_back(cell);
    }
    if (cells.size() >= 3) tables.push_back({cells[0], cells[2]});
  }
  return tables;
}

// How the screen shows a text of the readings: each character as it shows
// (controls as visible marks). The table is opened in its real code page, so
// what it shows is the text itself.
std::string ShownText(const std::string& utf8) {
  std::string shown;
  for (char32_t c : DecodeUtf8Text(utf8)) AppendUtf8(ShownChar(c), &shown);
  return shown;
}

// The command line of a table: its code page named, so that the texts shown
// are those of the readings whatever the guess would make of them.
std::vector<std::string> ArgsFor(const VariantTable& table,
                                 const std::string& file) {
  if (table.charset == "ASCII") return {file};
  return {"--codepage", table.charset, file};
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string TrimBoth(std::string s) {
  s = TrimRight(std::move(s));
  const std::size_t first = s.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : s.substr(first);
}

// The characters of a screen row, one per cell (the second cell of a wide
// character holds nothing).
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  for (char32_t c : DecodeUtf8Text(row)) {
    const int w = CharWidth(c);
    if (w == 0 && !cells.empty()) {
      AppendUtf8(c, &cells.back());
      continue;
    }
    cells.push_back(Utf8Of(c));
    if (w == 2) cells.emplace_back();
  }
  return cells;
}

std::string Span(const std::vector<std::string>& cells, std::size_t from,
                 std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to && i < cells.size(); ++i) text += cells[i];
  return text;
}

// The first `cells` cells of a text.
std::string Prefix(const std::string& text, int cells) {
  return FitToCells(text, cells);
}

std::vector<std::string> Lines(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct FormField {
  std::string name;   // as labelled
  std::string value;  // every row of it, trailing blanks kept
};

// The labelled values of a form screen, in order. A field's value starts
// after its label; a row with a blank label area goes on with the value
// above it.
std::vector<FormField> FormFields(const std::string& screen) {
  std::vector<FormField> fields;
  const std::vector<std::string> lines = Lines(screen);
  const std::size_t edit_width = kWidth - 18;
  for (std::size_t r = 2; r + 1 < lines.size(); ++r) {
    const std::vector<std::string> cells = Cells(lines[r]);
    const std::string label = Span(cells, kFormCol, kFormCol + kLabelCells);
    const std::size_t colon = Span(cells, kFormCol, kFormCol + 12).find(':');
    if (cells.size() > kFormCol && cells[kFormCol] != " " &&
        colon != std::string::npos) {
      std::size_t name_cells = 0;
      while (name_cells < 12 && cells[kFormCol + name_cells] != ":") {
        ++name_cells;
      }
      const std::size_t start =
          kFormCol + std::max<std::size_t>(kLabelCells, name_cells + 1);
      fields.push_back({Span(cells, kFormCol, kFormCol + name_cells),
                        Span(cells, start, start + edit_width)});
    } else if (!fields.empty() && TrimRight(label).empty() &&
               !TrimRight(Span(cells, kFormCol + kLabelCells,
                               kFormCol + kLabelCells + edit_width))
                    .empty()) {
      fields.back().value += Span(cells, kFormCol + kLabelCells,
                                  kFormCol + kLabelCells + edit_width);
    }
  }
  return fields;
}

// The column of a one-column grid screen: its width (from its header) and
// the cell of each record row, top down.
std::vector<std::string> GridCells(const std::string& screen, int* width) {
  const std::vector<std::string> lines = Lines(screen);
  std::vector<std::string> out;
  *width = 0;
  if (lines.size() < 3) return out;
  const std::vector<std::string> header = Cells(lines[1]);
  std::size_t end = kGridCol;
  while (end < header.size() && header[end] != " " && header[end] != "║" &&
         header[end] != "→") {
    ++end;
  }
  *width = static_cast<int>(end - kGridCol);
  for (std::size_t r = 2; r + 1 < lines.size(); ++r) {
    const std::vector<std::string> cells = Cells(lines[r]);
    out.push_back(Span(cells, kGridCol, end));
  }
  return out;
}

// "1,234,567".
std::string Grouped(long long n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, 1, ',');
  }
  return digits;
}

bool IsVisualFoxPro(int version) {
  return version >= 0x30 && version <= 0x32;
}

// Compares what the form shows for one field with its reading.
void ExpectShown(const test::Json& field, int version, const std::string& shown,
                 const test::Json& want) {
  const std::string name = field["name"].text;
  SCOPED_TRACE(name + " |" + shown + "|");
  const char type = field["type"].text.empty() ? '?' : field["type"].text[0];
  const bool memo = type == 'M' || type == 'G' || type == 'P' || type == 'W' ||
                    (type == 'B' && !IsVisualFoxPro(version));
  const std::string value = TrimBoth(shown);
  if (want.IsNull()) {
    // Blank, the NULL mark, an empty date, or an overflow mark that some
    // writers store for a missing number.
    EXPECT_TRUE(value.empty() || value == ".NULL." || value == "/  /" ||
                value == "?" ||
                value.find_first_not_of('*') == std::string::npos)
        << "for a missing value";
    return;
  }
  if (memo) {
    if (want.kind == test::Json::Kind::kString) {
      const std::string first_line =
          want.text.substr(0, want.text.find_first_of("\r\n"));
      EXPECT_EQ(TrimRight(shown),
                TrimRight(Prefix(ShownText(first_line), kWidth - 18)));
    } else if (want.Has("binary_length")) {
      EXPECT_EQ(
          value,
          "binary, " +
              Grouped(static_cast<long long>(want["binary_length"].number)) +
              " bytes");
    } else {
      ADD_FAILURE() << "a memo read as " << want.text;
    }
    return;
  }
  switch (type) {
    case 'C':
    case 'V':
      if (want.Has("hex")) {
        // A binary-flagged varchar: its bytes as they show.
        std::string bytes;
        const std::string& hex = want["hex"].text;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
          bytes.push_back(
              static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        }
        EXPECT_EQ(TrimRight(shown), TrimRight(ShownText(bytes)));
      } else {
        EXPECT_EQ(TrimRight(shown), ShownText(want.text));
      }
      break;
    case 'Q':
      EXPECT_EQ(
          value,
          "binary, " + std::to_string(want["hex"].text.size() / 2) + " bytes");
      break;
    case 'D':
      ASSERT_EQ(want.text.size(), 10u);
      EXPECT_EQ(value, want.text.substr(5, 2) + "/" + want.text.substr(8, 2) +
                           "/" + want.text.substr(0, 4));
      break;
    case 'T':
    case '@':
      ASSERT_GE(want.text.size(), 19u);
      EXPECT_EQ(value, want.text.substr(5, 2) + "/" + want.text.substr(8, 2) +
                           "/" + want.text.substr(0, 4) + " " +
                           want.text.substr(11, 8));
      break;
    case 'L':
      if (want.boolean) {
        EXPECT_TRUE(value == "T" || value == "t" || value == "Y" ||
                    value == "y");
      } else {
        EXPECT_TRUE(value == "F" || value == "f" || value == "N" ||
                    value == "n");
      }
      break;
    default: {
      // The numbers: as written, or with the field's decimals.
      ASSERT_EQ(want.kind, test::Json::Kind::kNumber);
      std::string text = value;
      if (text.find('.') == std::string::npos) {
        const std::size_t comma = text.find(',');
        if (comma != std::string::npos) text[comma] = '.';
      }
      char* end = nullptr;
      const double got = std::strtod(text.c_str(), &end);
      ASSERT_TRUE(!text.empty() && end == text.c_str() + text.size())
          << "not a number";
      const int decimals = static_cast<int>(field["decimals"].number);
      const double room =
          decimals > 0 && type != 'N' && type != 'F' && type != 'Y'
              ? 0.5 * std::pow(10.0, -decimals)
              : 0;
      EXPECT_LE(std::fabs(got - want.number),
                room + 1e-9 * std::max(1.0, std::fabs(want.number)))
          << want.text;
      break;
    }
  }
}

class VariantsBrowse : public ::testing::TestWithParam<VariantTable> {};

TEST_P(VariantsBrowse, FormShowsTheReadingsAndTheGridAgrees) {
  const VariantTable& table = GetParam();
  test::Json expected;
  std::string error;
  ASSERT_TRUE(test::ReadJsonFile(
      std::string(kVariants) + "expected/" + table.path + ".json", &expected,
      &error))
      << error;
  const int version = static_cast<int>(expected["header"]["version"].number);
  const std::vector<test::Json>& fields = expected["fields"].items;
  const std::vector<test::Json>& records = expected["records"].items;
  const std::string size =
      std::to_string(kWidth) + "x" + std::to_string(kHeight);
  const std::string file = std::string(kVariants) + table.path;

  if (records.empty()) {
    // The message, then the structure: every field by name, type and width.
    const e2e::Result r = e2e::RunOk({.args = ArgsFor(table, file),
                                      .keys = "Snap Enter Snap Esc",
                                      .env = {{"VIRNO_SIZE", size}}});
    ASSERT_EQ(r.screens.size(), 3u);
    EXPECT_NE(r.screens[0].find("Database is empty. No records to Browse."),
              std::string::npos);
    for (const test::Json& f : fields) {
      EXPECT_NE(r.screens[1].find("  " + f["name"].text), std::string::npos)
          << f["name"].text;
    }
    return;
  }

  // The form of every record the readings hold.
  const std::size_t count = std::min(records.size(), kRecordsRead);
  std::string keys = "F6 Snap";
  for (std::size_t i = 1; i < count; ++i) keys += " F8 Snap";
  keys += " Esc";
  const e2e::Result form =
      e2e::RunOk({.args = ArgsFor(table, file), .keys = keys, .env = {{"VIRNO_SIZE", size}}});
  ASSERT_EQ(form.screens.size(), count + 1);
  // The fields the form shows: all but _NullFlags.
  std::vector<std::size_t> shown_fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i]["type"].text != "0") shown_fields.push_back(i);
  }
  std::vector<std::vector<FormField>> forms;
  for (std::size_t n = 0; n < count; ++n) {
    const test::Json& record = records[n];
    SCOPED_TRACE("record " +
                 std::to_string(static_cast<int>(record["recno"].number)));
    EXPECT_EQ(record["recno"].number, static_cast<double>(n + 1));
    forms.push_back(FormFields(form.screens[n]));
    const std::vector<FormField>& shown = forms.back();
    ASSERT_EQ(shown.size(), shown_fields.size()) << form.screens[n];
    for (std::size_t k = 0; k < shown_fields.size(); ++k) {
      const test::Json& f = fields[shown_fields[k]];
      EXPECT_EQ(
          shown[k].name,
          FitToCells(ShownText(f["name"].text), kLabelCells));
      ExpectShown(f, version, shown[k].value,
                  record["values"].items[shown_fields[k]]);
    }
  }

  // A grid of each field alone: each record's cell is the start of what
  // its form shows.
  std::string grid_keys;
  for (std::size_t k : shown_fields) {
    grid_keys += "S-F3 \"" + fields[k]["name"].text + "\" Enter Snap ";
  }
  grid_keys += "Esc";
  const e2e::Result grid = e2e::RunOk(
      {.args = ArgsFor(table, file), .keys = grid_keys, .env = {{"VIRNO_SIZE", size}}});
  ASSERT_EQ(grid.screens.size(), shown_fields.size() + 1);
  for (std::size_t k = 0; k < shown_fields.size(); ++k) {
    SCOPED_TRACE(fields[shown_fields[k]]["name"].text);
    int width = 0;
    const std::vector<std::string> cells = GridCells(grid.screens[k], &width);
    ASSERT_GT(width, 0) << grid.screens[k];
    ASSERT_GE(cells.size(), count);
    for (std::size_t n = 0; n < count; ++n) {
      EXPECT_EQ(TrimRight(cells[n]),
                TrimRight(Prefix(forms[n][k].value, width)))
          << "record " << n + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Variants, VariantsBrowse, ::testing::ValuesIn(ReadTables()),
    [](const ::testing::TestParamInfo<VariantTable>& param) {
      return test::FixtureTestName(param.param.path);
    });

}  // namespace
}  // namespace virno
