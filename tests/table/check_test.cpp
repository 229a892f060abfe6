// CheckTable: sound tables and indexes give no finding; each fault of an
// index against its table (stale keys, missing and doubled records,
// records beyond the table, a key that does not fit the header, an index
// of another table) and of the records (deletion flags, values that do
// not read, a cut file) gives its finding with the record numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "table/table_test_util.h"

namespace virno {
namespace {

using testdata::NdxSpec;

class CheckTest : public test::TableTest {
 protected:
  // Checks PEOPLE.DBF with the indexes written from specs (I1.NDX, ...).
  CheckReport Run(const std::vector<NdxSpec>& specs, ErrorCode want = kOk) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < specs.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "I%zu.NDX", i + 1);
      names.push_back(WriteIndex(name, specs[i]));
    }
    CheckReport report;
    EXPECT_EQ(CheckTable(File("PEOPLE.DBF"), names, nullptr, nullptr, &report),
              want);
    return report;
  }
  // The findings as lines.
  static std::vector<std::string> Lines(const CheckReport& r) {
    std::vector<std::string> out;
    for (const CheckFinding& f : r.findings) {
      out.push_back(CheckFindingText(f));
    }
    return out;
  }
  // What the findings are about.
  static std::vector<CheckWhat> Whats(const CheckReport& r) {
    std::vector<CheckWhat> out;
    for (const CheckFinding& f : r.findings) out.push_back(f.what);
    return out;
  }
  void WritePeople(const std::function<void(testdata::TableSpec*)>& change) {
    testdata::TableSpec spec = test::PeopleTable();
    change(&spec);
    std::string error;
    ASSERT_TRUE(testdata::WriteDbf(File("PEOPLE.DBF"), spec, &error)) << error;
  }
};

// An index of kPeople whose entries are changed by change.
NdxSpec Changed(NdxSpec spec, const std::function<void(NdxSpec*)>& change) {
  change(&spec);
  return spec;
}

TEST_F(CheckTest, SoundIndexesGiveNoFinding) {
  NdxSpec nul_padded = test::NameIndex();
  nul_padded.key_pad = '\0';
  // A date keyed as its YYYYMMDD text in a character index.
  NdxSpec born_text;
  born_text.expression = "BORN";
  born_text.key_length = 8;
  for (std::size_t i = 0; i < test::kPeople.size(); ++i) {
    born_text.entries.push_back(
        {test::kPeople[i].born, static_cast<std::int32_t>(i + 1)});
  }
  // A unique index keeps one record of the two ADAMS (3 and 8).
  NdxSpec unique = Changed(test::NameIndex(), [](NdxSpec* s) {
    s->unique = true;
    s->entries.erase(s->entries.begin() + 7);
  });
  // A key whose text is shorter than the key length for most records.
  NdxSpec trimmed = Changed(test::NameIndex(), [](NdxSpec* s) {
    s->expression = "TRIM(NAME)+\"*\"";
    for (auto& e : s->entries) e.key += "*";
  });
  const CheckReport r =
      Run({test::NameIndex(), test::AmountIndex(), test::BornIndex(),
           nul_padded, born_text, unique, trimmed});
  EXPECT_EQ(Lines(r), std::vector<std::string>{});
  EXPECT_EQ(r.records, 10);
  EXPECT_EQ(r.entries, 69);
}

TEST_F(CheckTest, IndexFaultsAgainstTheTable) {
  struct Case {
    const char* name;
    NdxSpec spec;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"a stale character key",
       Changed(test::NameIndex(),
               [](NdxSpec* s) { s->entries[2].key = "ADAMZ"; }),
       {"I1.NDX: 1 record stands under a key its values do not give "
        "(stale): 3"}},
      {"a stale numeric key",
       Changed(test::AmountIndex(),
               [](NdxSpec* s) {
                 s->entries[4].key = testdata::NumericKey(12.5);
                 s->entries[8].key = testdata::NumericKey(-100.0);
               }),
       {"I1.NDX: 2 records stand under keys their values do not give "
        "(stale): 5, 9"}},
      {"a stale date key",
       Changed(test::BornIndex(),
               [](NdxSpec* s) {
                 s->entries[9].key = test::DayKey(DayFromStorage("20000101"));
               }),
       {"I1.NDX: 1 record stands under a key its values do not give "
        "(stale): 10"}},
      {"a record left out",
       Changed(test::NameIndex(),
               [](NdxSpec* s) { s->entries.erase(s->entries.begin() + 6); }),
       {"I1.NDX: 1 record is not in the index: 7"}},
      {"a unique index leaving out a key no other record has",
       Changed(test::NameIndex(),
               [](NdxSpec* s) {
                 s->unique = true;
                 s->entries.erase(s->entries.begin() + 4);
               }),
       {"I1.NDX: 1 record is not in the index: 5"}},
      {"a record twice, and a record beyond the table",
       Changed(test::NameIndex(),
               [](NdxSpec* s) {
                 s->entries.push_back({"MILLER", 7});
                 s->entries.push_back({"ZED", 11});
               }),
       {"I1.NDX: 1 entry names a record beyond the table's 10: 11",
        "I1.NDX: 1 record is in the index more than once: 7"}},
      {"a numeric key in a character index",
       Changed(test::NameIndex(), [](NdxSpec* s) { s->expression = "AMOUNT"; }),
       {"I1.NDX: key expression AMOUNT gives a number, the header says "
        "character keys"}},
      {"a key that does not compile",
       Changed(test::NameIndex(),
               [](NdxSpec* s) { s->expression = "UPPER(NAME"; }),
       {"I1.NDX: key expression UPPER(NAME does not compile for this table: "
        "missing closing parenthesis"}},
      {"a key naming a field the table lacks",
       Changed(test::NameIndex(), [](NdxSpec* s) { s->expression = "TITLE"; }),
       {"I1.NDX: key expression TITLE does not compile for this table: "
        "unknown field TITLE",
        "I1.NDX: seems to be an index of another table: its key names a "
        "field this table lacks"}},
      {"a key length other than the expression's, keys as it gives them",
       Changed(test::NameIndex(), [](NdxSpec* s) { s->key_length = 14; }),
       {}},
      {"a key length other than the expression's, keys of another table",
       Changed(test::NameIndex(),
               [](NdxSpec* s) {
                 s->key_length = 14;
                 for (auto& e : s->entries) e.key.insert(0, 1, '-');
               }),
       {"I1.NDX: 10 records stand under keys their values do not give "
        "(stale): 1, 2, 3, 4, 5, 6, 7, 8, 9, 10",
        "I1.NDX: seems to be an index of another table: 10 of its 10 "
        "entries name no record of this table or another key, and its key "
        "length 14 is not the 10 its expression gives"}},
      {"most keys stale",
       Changed(test::NameIndex(),
               [](NdxSpec* s) {
                 for (auto& e : s->entries) e.key.insert(0, 1, 'X');
               }),
       {"I1.NDX: 10 records stand under keys their values do not give "
        "(stale): 1, 2, 3, 4, 5, 6, 7, 8, 9, 10",
        "I1.NDX: seems to be an index of another table: 10 of its 10 "
        "entries name no record of this table or another key"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckReport r = Run({c.spec});
    EXPECT_EQ(Lines(r), c.lines);
    for (const CheckFinding& f : r.findings) {
      const bool foreign = f.words.rfind("seems to be", 0) == 0;
      const bool key = f.words.rfind("key expression", 0) == 0;
      EXPECT_EQ(f.what, foreign ? CheckWhat::kForeign
                        : key   ? CheckWhat::kIndexKey
                                : CheckWhat::kIndexEntries)
          << f.words;
    }
  }
}

TEST_F(CheckTest, PageFaultsComeWithTheirFileAndPage) {
  // Leaves of 3 in name order: page 1 records 3, 8, 5; page 2 2, 9, 10;
  // page 3 7, 1, 4; page 4 6; root 5. Record numbers come in record order.
  NdxSpec spec = test::NameIndex();
  spec.patches = {{2 * 512, 200}};
  const CheckReport r = Run({spec});
  EXPECT_EQ(Lines(r),
            (std::vector<std::string>{
                "I1.NDX page 2: 200 leaf entries do not fit a page of "
                "20-byte entries",
                "I1.NDX: 3 records are not in the index: 2, 9, 10"}));
  EXPECT_EQ(Whats(r), (std::vector<CheckWhat>{CheckWhat::kIndexTree,
                                              CheckWhat::kIndexEntries}));
  EXPECT_EQ(r.findings[0].place, CheckPlace::kPage);
  EXPECT_EQ(r.findings[0].number, 2);
}

TEST_F(CheckTest, AnIndexThatCannotBeReadIsAFinding) {
  CheckReport report;
  ASSERT_EQ(
      CheckTable(File("PEOPLE.DBF"), {File("NONE")}, nullptr, nullptr, &report),
      kOk);
  EXPECT_EQ(Lines(report), std::vector<std::string>{
                               "NONE.NDX: cannot be read: File Not Found"});
  EXPECT_EQ(Whats(report), std::vector<CheckWhat>{CheckWhat::kIndexFile});
}

TEST_F(CheckTest, RecordFaults) {
  WritePeople([](testdata::TableSpec* t) {
    t->records[1].values[1] = "12A";       // AMOUNT of record 2
    t->records[3].values[2] = "20231340";  // BORN of record 4: month 13
    t->records[4].values[2] = "2023-1-1";  // BORN of record 5
    t->records[5].values[3] = "X";         // OK of record 6
    t->records[6].values[1] = "1.2.3";     // AMOUNT of record 7
    t->records[8].deleted = true;          // '*': sound
    // The deletion byte of record 3 is '?'.
    t->patches.emplace_back(testdata::NaturalHeaderLength(*t) +
                                2 * testdata::NaturalRecordLength(*t),
                            '?');
  });
  const CheckReport r = Run({});
  EXPECT_EQ(Lines(r),
            (std::vector<std::string>{
                "PEOPLE.DBF: 1 record has a deletion flag other than blank "
                "and '*': 3",
                "PEOPLE.DBF: field AMOUNT (Numeric 8.2): 2 values do not read "
                "as its type: 2, 7",
                "PEOPLE.DBF: field BORN (Date 8): 2 values do not read as its "
                "type: 4, 5",
                "PEOPLE.DBF: field OK (Logical 1): 1 value does not read as "
                "its type: 6"}));
  EXPECT_EQ(Whats(r),
            (std::vector<CheckWhat>{CheckWhat::kDeletionFlag, CheckWhat::kValue,
                                    CheckWhat::kValue, CheckWhat::kValue}));
}

// Which stored texts read as numbers and dates, as the type readers take
// them: each value stands in a record of its own, followed by a sound
// record (the last values of a window are tried another way than the
// others). A date reads when its parts are digits in range, whatever the
// month's length (20230229 reads as 1 March).
TEST_F(CheckTest, WhichValuesRead) {
  struct Value {
    const char* text;
    bool reads;
  };
  const Value numbers[] = {
      {"    123.45", true}, {"   -123.45", true},  {"+7", true},
      {"          ", true}, {"      .5", true},    {"      5.", true},
      {"1e5", true},        {"  -1.5E-3", true},   {"5  ", true},
      {"1,5", true},        {"  12A", false},      {"1.2.3", false},
      {"-", false},         {".", false},          {"--5", false},
      {"5-", false},        {"1 2", false},        {"1e", false},
      {"+ 5", false},       {"**********", false}, {"1,5.0", false},
  };
  const Value dates[] = {
      {"20240229", true},  {"19000101", true},
      {"99991231", true},  {"        ", true},
      {"00000000", true},  {"20230229", true},
      {"20240431", true},  {"2024-1-1", false},
      {"20241301", false}, {"20240100", false},
      {"20240132", false}, {"2024010A", false},
      {" 2024010", false}, {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", false},
  };
  // A field narrower than eight bytes is tried from one word.
  const Value narrow[] = {
      {"  12", true},  {"  +5", true},  {"12. ", true},  {"1e2 ", true},
      {"-  1", false}, {" 1-2", false}, {"   .", false}, {"x", false},
  };
  const std::size_t rows = std::max(std::size(numbers), std::size(dates));
  WritePeople([&](testdata::TableSpec* t) {
    t->fields = {
        {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0}, {"QTY", 'N', 4, 0}};
    t->records.clear();
    for (std::size_t i = 0; i < rows; ++i) {
      t->records.push_back({{i < std::size(numbers) ? numbers[i].text : "1",
                             i < std::size(dates) ? dates[i].text : "",
                             i < std::size(narrow) ? narrow[i].text : "1"},
                            false});
      t->records.push_back({{"1", "20240101", "1"}, false});
    }
  });
  const auto wrong = [](const auto& values) {
    std::string list;
    int count = 0;
    for (std::size_t i = 0; i < std::size(values); ++i) {
      if (values[i].reads) continue;
      if (!list.empty()) list += ", ";
      list += std::to_string(2 * i + 1);
      ++count;
    }
    return std::to_string(count) + " values do not read as its type: " + list;
  };
  EXPECT_EQ(Lines(Run({})),
            (std::vector<std::string>{
                "PEOPLE.DBF: field AMOUNT (Numeric 10.2): " + wrong(numbers),
                "PEOPLE.DBF: field BORN (Date 8): " + wrong(dates),
                "PEOPLE.DBF: field QTY (Numeric 4): " + wrong(narrow)}));
}

TEST_F(CheckTest, ManyFaultsListTheFirstTwentyAndCountAll) {
  WritePeople([](testdata::TableSpec* t) {
    t->records.clear();
    for (int r = 1; r <= 50; ++r) {
      t->records.push_back({{"N", r % 2 == 0 ? "??" : "1", "", "T"}, false});
    }
  });
  const CheckReport r = Run({});
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].words,
            "field AMOUNT (Numeric 8.2): 25 values do not read as its type: "
            "2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32, 34, "
            "36, 38, 40, ...");
}

TEST_F(CheckTest, AFileShorterThanItsHeader) {
  // Cut inside record 9 of 10: nine records are checked (the cut one with
  // its missing bytes as blanks), and an index naming all ten says the
  // last lies beyond the table.
  WritePeople([](testdata::TableSpec* t) {
    t->size = testdata::NaturalHeaderLength(*t) +
              8 * testdata::NaturalRecordLength(*t) + 5;
  });
  const CheckReport r = Run({test::NameIndex()});
  EXPECT_EQ(r.records, 9);
  EXPECT_EQ(Lines(r), (std::vector<std::string>{
                          "PEOPLE.DBF: header: 10 records, file: 9",
                          "PEOPLE.DBF record 9: cut short: 5 of 28 bytes",
                          "I1.NDX: 1 entry names a record beyond the table's "
                          "9: 10"}));
  EXPECT_EQ(Whats(r), (std::vector<CheckWhat>{CheckWhat::kStructure,
                                              CheckWhat::kStructure,
                                              CheckWhat::kIndexEntries}));
  EXPECT_EQ(r.findings[1].place, CheckPlace::kRecord);
  EXPECT_EQ(r.findings[1].number, 9);
}

TEST_F(CheckTest, ATableThatCannotBeReadStopsTheCheck) {
  CheckReport report;
  EXPECT_EQ(CheckTable(File("MISSING"), {}, nullptr, nullptr, &report),
            kErrFileNotFound);
  EXPECT_EQ(report.error_words, "File Not Found: " + File("MISSING.DBF"));
  EXPECT_TRUE(report.findings.empty());
}

}  // namespace
}  // namespace virno
