// Sessions of tables in many code pages: every variants table's text shows
// as its expected reading; what is typed reaches the table in its code page
// (a filter, a seek, a character the page lacks); the code-page command and
// --codepage read a table in another page at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../dbf/json_lite.h"
#include "e2e.h"
#include "tables.h"
#include "util/codepage.h"
#include "util/unicode.h"

namespace virno {
namespace {

using e2e::Has;
using e2e::Result;
using e2e::RunOk;
using e2e::ScreenRow;
using e2e::Starts;
using testdata::TableSpec;

// The bytes of UTF-8 text in a page.
std::string In(KnownCodePage page, const std::string& utf8) {
  std::string bytes;
  EXPECT_TRUE(EncodeTyped(CodePage{page}, utf8, &bytes).ok) << utf8;
  return bytes;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A screen row without its frame lines, as characters.
std::u32string Inside(const std::string& screen, int row) {
  std::u32string line = DecodeUtf8Text(e2e::Row(screen, row));
  if (line.size() >= 2) line = line.substr(1, line.size() - 2);
  return line;
}

// What the form (one field per row from row 3 on) shows for the field
// labelled name: the text right of its label and of the rows its value
// wraps onto, trailing blanks removed; nullopt when no row has that label.
std::optional<std::string> FormValue(const std::string& screen,
                                     const std::string& name) {
  constexpr int kLabelCells = 11;  // the labels' width (wider: 11 + ":")
  const std::u32string label =
      DecodeUtf8Text(name).substr(0, kLabelCells) + U":";
  const std::size_t value_at =
      2 + std::max<std::size_t>(kLabelCells, label.size());
  for (int row = 3; row < 200; ++row) {
    const std::u32string line = Inside(screen, row);
    if (line.empty()) break;
    if (line.substr(2, label.size()) != label) continue;
    std::u32string value = line.substr(std::min(value_at, line.size()));
    // Rows the value wraps onto: blanks where a label would be.
    for (int next = row + 1;; ++next) {
      const std::u32string more = Inside(screen, next);
      if (more.size() <= value_at ||
          more.substr(0, value_at).find_first_not_of(U' ') !=
              std::u32string::npos ||
          more.substr(value_at).find_first_not_of(U' ') ==
              std::u32string::npos) {
        break;
      }
      value += more.substr(value_at);
    }
    return TrimRight(EncodeUtf8Text(value));
  }
  return std::nullopt;
}

// Every table of tests/data/variants in the form view, record after record:
// each character (C) and varchar (V) value shows as its expected reading,
// in the row labelled with the field's name.
TEST(CodePages, EveryVariantsTableShowsItsTextAsItsExpectedReading) {
  const std::filesystem::path root =
      std::filesystem::path(VIRNO_SOURCE_DIR) / "tests/data/variants";
  std::vector<std::string> tables;  // relative to root
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(root / "expected")) {
    const std::string path = e.path().lexically_relative(root / "expected");
    if (path.ends_with(".json")) {
      tables.push_back(path.substr(0, path.size() - 5));
    }
  }
  std::sort(tables.begin(), tables.end());
  ASSERT_GE(tables.size(), 40u);
  int checked = 0;
  int non_ascii = 0;
  for (const std::string& table : tables) {
    SCOPED_TRACE(table);
    json::Value expected;
    ASSERT_TRUE(json::ReadFile((root / "expected" / (table + ".json")).string(),
                               &expected));
    const json::Value& records = expected["records"];
    if (records.items.empty()) continue;  // the empty table's own box
    std::string keys = "F6 Snap ";
    for (std::size_t r = 1; r < records.items.size(); ++r) keys += "F8 Snap ";
    const Result result = RunOk({.args = {(root / table).string()},
                                 .keys = keys + "Esc",
                                 .env = {{"VIRNO_SIZE", "240x67"}}});
    ASSERT_EQ(result.screens.size(), records.items.size() + 1);
    for (std::size_t r = 0; r < records.items.size(); ++r) {
      const json::Value& values = records.items[r]["values"];
      const std::string& screen = result.screens[r];
      // The frame's " REC n/count ", n right-aligned to the count's digits.
      const std::string count = expected["header"]["record_count"].text;
      std::string number = records.items[r]["recno"].text;
      number.insert(0, count.size() - std::min(count.size(), number.size()),
                    ' ');
      ASSERT_TRUE(
          Has(e2e::Row(screen, 1), " REC " + number + "/" + count + " "))
          << "record " << r + 1;
      for (const json::Value& field : expected["fields"].items) {
        const std::string type = field["type"].text;
        const std::string name = field["name"].text;
        const json::Value& value = values[name];
        if ((type != "C" && type != "V") ||
            value.kind != json::Value::kString) {
          continue;
        }
        const std::optional<std::string> shown = FormValue(screen, name);
        ASSERT_TRUE(shown.has_value()) << "no row labelled " << name;
        EXPECT_EQ(*shown, value.text) << name << ", record " << r + 1;
        ++checked;
        if (std::any_of(value.text.begin(), value.text.end(), [](char c) {
              return static_cast<unsigned char>(c) >= 0x80;
            })) {
          ++non_ascii;
        }
      }
    }
  }
  std::printf("%d text values compared, %d of them not ASCII\n", checked,
              non_ascii);
  EXPECT_GT(non_ascii, 100);
}

// ---------------------------------------------------------------------------
// Field names, and what is typed

TEST(CodePages, FieldNamesShowInTheTablesCodePage) {
  // A dBASE III table declaring cp866 with Russian field names.
  TableSpec spec;
  spec.language_driver = 0x65;
  spec.fields = {{In(kCp866, "ФАМИЛИЯ"), 'C', 12},
                 {In(kCp866, "ГОРОД"), 'C', 10},
                 {"QTY", 'N', 4}};
  spec.records = {{{In(kCp866, "Иванов"), In(kCp866, "Москва"), "3"}},
                  {{In(kCp866, "Петров"), In(kCp866, "Тверь"), "12"}}};
  e2e::TableDir dir;
  dir.Table("RU.DBF", spec);
  const Result r = RunOk(dir.Run({"RU"}, "Snap F6 Snap Esc"));
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 1), "Database: RU  cp866 (declared)"));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 2), "║  ФАМИЛИЯ----- ГОРОД----- QTY- "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 3), "║  Иванов       Москва        3 "));
  EXPECT_EQ(FormValue(r.screens[1], In(kCp866, "ФАМИЛИЯ")), std::nullopt)
      << "labels are shown decoded";
  EXPECT_EQ(FormValue(r.screens[1], "ФАМИЛИЯ"), "Иванов");
  EXPECT_EQ(FormValue(r.screens[1], "ГОРОД"), "Москва");
  EXPECT_TRUE(e2e::MatchesGolden(r, "codepage_field_names"));

  // A filter names the fields as they show; an unknown one is named in the
  // words of the message as typed.
  const Result f = RunOk(
      dir.Run({"RU"},
              "F9 \"ГОРОД = 'Тверь'\" Enter Snap F9 \"ГОРОДА = 'x'\" Enter "
              "Snap Esc Esc"));
  ASSERT_EQ(f.screens.size(), 3u);
  EXPECT_TRUE(Starts(ScreenRow(f, 0, 3), "║  Петров       Тверь        12 "));
  EXPECT_EQ(ScreenRow(f, 0, 4), e2e::kBlankGridRow);
  EXPECT_TRUE(Has(ScreenRow(f, 1, 11), "║Unknown field ГОРОДА║"));
}

// NAME C(12) in cp1252 (declared by the language driver 0x57): two Müller,
// names that look like it, and one written in code page 437 (ü as 81h,
// which cp1252 does not define).
TableSpec MullerTable() {
  TableSpec spec;
  spec.language_driver = 0x57;
  spec.fields = {{"NAME", 'C', 12}, {"CITY", 'C', 10}};
  const std::pair<const char*, const char*> rows[] = {
      {"Smith", "Boston"},  {"Müller", "Zürich"}, {"Muller", "Bern"},
      {"MÜLLER", "Basel"},  {"Mueller", "Wien"},  {"Møller", "Oslo"},
      {"Müller", "Genève"}, {"Dvorak", "Praha"},
  };
  for (const auto& [name, city] : rows) {
    spec.records.push_back({{In(kCp1252, name), In(kCp1252, city)}});
  }
  spec.records.push_back({{"M\x81ller", "Graz"}});
  return spec;
}

TEST(CodePages, AFilterTypedInUtf8FindsExactlyTheMullerRecords) {
  e2e::TableDir dir;
  dir.Table("PEOPLE.DBF", MullerTable());
  const Result r =
      RunOk(dir.Run({"PEOPLE"}, "F9 \"NAME = \\\"Müller\\\"\" Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 2u);  // and the screen at the end
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 3), "║  Müller       Zürich     "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 4), "║  Müller       Genève     "));
  EXPECT_EQ(ScreenRow(r, 0, 5), e2e::kBlankGridRow);
  EXPECT_TRUE(e2e::MatchesGolden(r, "codepage_filter_muller"));
}

TEST(CodePages, UpperFollowsTheTablesLetters) {
  // UPPER(NAME) = "MÜLLER" in cp1252: ü upper-cases to Ü, so both Müller
  // and the MÜLLER record pass; the 437 byte does not.
  e2e::TableDir dir;
  dir.Table("PEOPLE.DBF", MullerTable());
  const Result r = RunOk(dir.Run(
      {"PEOPLE"},
      "F9 \"UPPER(NAME) = 'MÜLLER' .AND. ISUPPER(NAME)\" Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 2u);
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 3), "║  Müller       Zürich "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 4), "║  MÜLLER       Basel "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 5), "║  Müller       Genève "));
  EXPECT_EQ(ScreenRow(r, 0, 6), e2e::kBlankGridRow);
}

TEST(CodePages, ASeekOnAnUpperIndexUpperCasesInTheTablesLetters) {
  // UPPER(NAME) keys in cp1252: "müller" typed is sought as MÜLLER and
  // stands on the first of its records, with nothing to say; upper-cased
  // as ASCII it would be no key's beginning.
  const TableSpec spec = MullerTable();
  const char* const upper[] = {"SMITH",   "MÜLLER", "MULLER", "MÜLLER",
                               "MUELLER", "MØLLER", "MÜLLER", "DVORAK"};
  testdata::NdxSpec index;
  index.expression = "UPPER(NAME)";
  index.key_length = 12;
  for (std::size_t i = 0; i < std::size(upper); ++i) {
    std::string key = In(kCp1252, upper[i]);
    key.resize(12, ' ');
    index.entries.push_back({key, static_cast<std::int32_t>(i + 1)});
  }
  index.entries.push_back({"M\x81LLER      ", 9});
  e2e::TableDir dir;
  dir.Table("PEOPLE.DBF", spec);
  dir.Index("PUPPER.NDX", index);
  const Result r =
      RunOk(dir.Run({"PEOPLE", "PUPPER"}, "F3 \"müller\" Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 2u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 1), " REC 2/9 "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 3), "║  Müller       Zürich "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 4), "║  MÜLLER       Basel "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 5), "║  Müller       Genève "));
  EXPECT_FALSE(Has(r.screens[0], "No key"));
}

TEST(CodePages, ACharacterThePageLacksIsNamedAndThePromptAsksAgain) {
  // An index on CITY, so that F3 asks for a key.
  const TableSpec spec = MullerTable();
  testdata::NdxSpec index;
  index.expression = "CITY";
  index.key_length = 10;
  for (std::size_t i = 0; i < spec.records.size(); ++i) {
    std::string key = spec.records[i].values[1];
    key.resize(10, ' ');
    index.entries.push_back({key, static_cast<std::int32_t>(i + 1)});
  }
  e2e::TableDir dir;
  dir.Table("PEOPLE.DBF", spec);
  dir.Index("PCITY.NDX", index);
  const Result r = RunOk(dir.Run({"PEOPLE", "PCITY"},
                                 "F9 \"NAME = 'Dvořák'\" Enter Snap Esc Snap "
                                 "F3 \"Łódź\" Enter Snap Esc Esc"));
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 4), "║Search Filter: NAME = 'Dvořák'"));
  EXPECT_TRUE(
      Has(ScreenRow(r, 0, 11), "║'ř' cannot be written in code page 1252║"));
  // Esc leaves the prompt: no filter, every record (in the order of CITY).
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 3), "║  MÜLLER       Basel "));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 7), "║  M�ller       Graz "));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 11), "║  Müller       Zürich "));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 4), "║Search Key: Łódź "));
  EXPECT_TRUE(
      Has(ScreenRow(r, 2, 7), "║'Ł' cannot be written in code page 1252║"));
  EXPECT_TRUE(e2e::MatchesGolden(r, "codepage_cannot_write"));
}

TEST(CodePages, AFilterFaultAfterWideCharactersPutsTheCursorOnIt) {
  // GBK takes two bytes for each of 北京; the fault NOFIELD is at byte 21 of
  // the table's text and character 19 of what was typed: typing there mends
  // it.
  TableSpec spec;
  spec.fields = {{"NAME", 'C', 8}, {"QTY", 'N', 4}};
  spec.records = {{{In(kCp936, "北京"), "3"}}, {{In(kCp936, "上海"), "7"}}};
  e2e::TableDir dir;
  dir.Table("CITIES.DBF", spec);
  const Result r =
      RunOk(dir.Run({"--codepage", "gbk", "CITIES"},
                    "F9 \"NAME = '北京' .AND. NOFIELD > 1\" Enter Snap "
                    "Del Del Del Del Del Del Del \"QTY\" Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 11), "║Unknown field NOFIELD║"));
  EXPECT_TRUE(Starts(ScreenRow(r, 1, 3), "║  北京        3 "));
  EXPECT_EQ(ScreenRow(r, 1, 4), e2e::kBlankGridRow);
}

TEST(CodePages, ASeekTypedInCyrillicLandsOnItsRecordOfACp866Index) {
  // NAME C(10) in cp866 (language driver 0x65) and an index on NAME whose
  // keys are the table's bytes in their order.
  const std::vector<std::string> names = {"Сидоров", "Андреев", "Петров",
                                          "Яковлев", "Борисов", "Петрова"};
  TableSpec spec;
  spec.language_driver = 0x65;
  spec.fields = {{"NAME", 'C', 10}};
  testdata::NdxSpec index;
  index.expression = "NAME";
  index.key_length = 10;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string bytes = In(kCp866, names[i]);
    spec.records.push_back({{bytes}});
    bytes.resize(10, ' ');
    index.entries.push_back({bytes, static_cast<std::int32_t>(i + 1)});
  }
  std::sort(index.entries.begin(), index.entries.end(),
            [](const auto& a, const auto& b) { return a.key < b.key; });
  e2e::TableDir dir;
  dir.Table("STAFF.DBF", spec);
  dir.Index("STNAME.NDX", index);
  const Result r = RunOk(dir.Run({"STAFF", "STNAME"},
                                 "F3 \"Петров\" Enter Snap F3 \"Петрова\" "
                                 "Enter Snap F3 \"Я\" Enter Snap Esc"));
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 1), " REC 3/6 "));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 1), " REC 6/6 "));
  EXPECT_TRUE(Has(ScreenRow(r, 2, 1), " REC 4/6 "));
  // The grid goes on from the record found in the index's order, the order
  // of the bytes in cp866: А Б П П С Я.
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 3), "║  Петров "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 4), "║  Петрова "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 5), "║  Сидоров "));
  EXPECT_TRUE(Starts(ScreenRow(r, 0, 6), "║  Яковлев "));
  EXPECT_EQ(ScreenRow(r, 0, 7), e2e::kBlankGridRow);
  EXPECT_TRUE(e2e::MatchesGolden(r, "codepage_seek_cp866"));
}

// ---------------------------------------------------------------------------
// Choosing the code page

TEST(CodePages, TheCommandListsThePagesAndAChoiceRedrawsAtOnce) {
  e2e::TableDir dir;
  dir.Table("PEOPLE.DBF", MullerTable());
  // F1 shows the command; F11 opens the list on cp1252, the page in use;
  // Esc leaves it; cp437 (Home) is chosen, then cp1252 again by its place
  // (PgDn is 16 items on), in the form view too.
  const Result r = RunOk(dir.Run(
      {"PEOPLE"},
      "Down F1 Snap F11 Snap Esc Snap F11 Home Enter Snap "
      "F6 Snap F11 Snap Down Down Down Down Down Down Down Down Down Down "
      "Down Down Down Down Down Down Down Down Down Down Down Enter Snap "
      "Esc"));
  ASSERT_EQ(r.screens.size(), 8u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 19), "║ F11- Choose Code Page "));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 4), "═ Code Page ═"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 13),
                  "║ √ cp1252            Windows Western European"));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 22), "═ Enter-Choose  ESC-Cancel ═"));
  // Esc: nothing changed (the current record comes to the top row, as after
  // every command).
  EXPECT_TRUE(Has(ScreenRow(r, 2, 1), "Database: PEOPLE  cp1252 (declared)"));
  EXPECT_TRUE(Starts(ScreenRow(r, 2, 3), "║  Müller       Zürich "));
  // cp437: the same bytes are other letters, the title says it was chosen,
  // and the current record stays.
  EXPECT_TRUE(Has(ScreenRow(r, 3, 1), "Database: PEOPLE  cp437 (chosen)"));
  EXPECT_TRUE(Has(ScreenRow(r, 3, 1), " REC 2/9 "));
  EXPECT_TRUE(Starts(ScreenRow(r, 3, 3), "║  Mⁿller       Zⁿrich "));
  EXPECT_TRUE(Starts(ScreenRow(r, 3, 10), "║  Müller       Graz "));
  // The form: in 437 too; the list marks cp437; cp1252 again.
  EXPECT_EQ(FormValue(r.screens[4], "NAME"), "Mⁿller");
  EXPECT_TRUE(
      Has(ScreenRow(r, 5, 5), "║ √ cp437             DOS United States"));
  EXPECT_TRUE(Has(r.screens[6], "Database: PEOPLE  cp1252 (chosen)"));
  EXPECT_EQ(FormValue(r.screens[6], "NAME"), "Müller");
  EXPECT_TRUE(e2e::MatchesGolden(r, "codepage_command"));
}

TEST(CodePages, TheStructureViewNamesThePageInUseAndWhatChoseIt) {
  e2e::TableDir dir;
  dir.Table("PEOPLE.DBF", MullerTable());
  // Declared by the table; then cp437 chosen with F11 (Home is its place).
  const Result r = RunOk(
      dir.Run({"PEOPLE"}, "F10 Snap Esc F11 Home Enter F10 Snap Esc Esc"));
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(Has(ScreenRow(r, 0, 8),
                  "║ Code page    cp1252, Windows Western European  "));
  EXPECT_TRUE(
      Has(ScreenRow(r, 0, 9),
          "║              declared by the language driver byte 0x57  "));
  EXPECT_TRUE(
      Has(ScreenRow(r, 1, 8), "║ Code page    cp437, DOS United States  "));
  EXPECT_TRUE(Has(ScreenRow(r, 1, 9), "║              chosen by the user  "));
  EXPECT_TRUE(
      Has(ScreenRow(r, 1, 10), "║              language driver byte 0x57  "));
}

TEST(CodePages, TheOptionChoosesThePageAndAnUnknownNameEndsWithTheList) {
  e2e::TableDir dir;
  dir.Table("PEOPLE.DBF", MullerTable());
  struct Case {
    std::vector<std::string> args;
    const char* title;
    const char* row;
  };
  const Case cases[] = {
      {{"--codepage", "437", "PEOPLE"}, "cp437 (chosen)", "║  Mⁿller "},
      {{"--codepage", "windows-1252", "PEOPLE"},
       "cp1252 (chosen)",
       "║  Müller "},
      {{"--no-mouse", "--codepage", "Latin1", "PEOPLE"},
       "iso-8859-1 (chosen)",
       "║  Müller "},
      {{"--codepage", "koi8-r", "--no-mouse", "PEOPLE"},
       "koi8-r (chosen)",
       "║  MЭller "},
  };
  for (const Case& c : cases) {
    const Result r = RunOk(dir.Run(c.args, "Down Snap Esc"));
    ASSERT_EQ(r.screens.size(), 2u) << c.title;
    EXPECT_TRUE(Has(ScreenRow(r, 0, 1), c.title));
    EXPECT_TRUE(Starts(ScreenRow(r, 0, 4), c.row)) << c.title;
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--codepage", "cp9999", "PEOPLE"},
        std::vector<std::string>{"--codepage"}}) {
    const Result r = e2e::Run(dir.Run(args, "Esc"));
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.screens.empty()) << "the console is never opened";
    EXPECT_TRUE(Has(r.err, "virno: ")) << r.err;
    EXPECT_TRUE(Has(r.err, "\ncp1252 1252 "));
    EXPECT_TRUE(Has(r.err, "koi8-r 20866"));
    EXPECT_TRUE(Has(r.err, "utf-8 65001 utf8"));
  }
}

}  // namespace
}  // namespace virno
