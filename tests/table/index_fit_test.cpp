// Whether an index belongs with its table: an open index whose entry count
// or first keys say it does not (IndexMismatchWords), a file beside the
// table that could serve it (IndexServesTable), and one more index opened
// with its name (AddIndex).
#include <gtest/gtest.h>

#include <cstdio>

#include "table/table.h"
#include "table/table_test_util.h"

namespace virno {
namespace {

using test::TableTest;

// The NAME index over kPeople, changed by edit.
template <typename Edit>
testdata::NdxSpec NameIndexWith(Edit edit) {
  testdata::NdxSpec spec = test::NameIndex();
  edit(spec);
  return spec;
}

TEST_F(TableTest, AnIndexThatDoesNotFitItsTableIsNamedInWords) {
  const auto with_tail = [](std::string words) {
    return words.append(": it may belong to another table or be out of date");
  };
  struct Case {
    const char* file;
    testdata::NdxSpec spec;
    std::string words;
  };
  const Case cases[] = {
      {"NAME.NDX", test::NameIndex(), ""},
      {"AMOUNT.NDX", test::AmountIndex(), ""},
      {"BORN.NDX", test::BornIndex(), ""},
      {"NULPAD.NDX", NameIndexWith([](auto& s) { s.key_pad = '\0'; }), ""},
      {"UNAME.NDX", NameIndexWith([](auto& s) {
         s.expression = "UPPER(NAME)";
         for (auto& e : s.entries) e.key = UpperCase(e.key);
       }),
       ""},
      // Three of ten records: an index not rebuilt since.
      {"NAME3.NDX", NameIndexWith([](auto& s) { s.entries.resize(3); }),
       with_tail("NAME3.NDX holds 3 entries for 10 records")},
      // One entry too many is more than 1% of ten records.
      {"NAME11.NDX", NameIndexWith([](auto& s) {
         s.entries.push_back({"ZZZ", 10});
       }),
       with_tail("NAME11.NDX holds 11 entries for 10 records")},
      // ADAMS filed under record 1 (SMITH): the records changed since.
      {"STALE.NDX", NameIndexWith([](auto& s) {
         s.entries[2].record = 1;
         s.entries[0].record = 3;
       }),
       with_tail("STALE.NDX: the keys of its first entries do not match their "
                 "records")},
      // Twenty entries naming records 11..30: another table's.
      {"OTHER.NDX", NameIndexWith([](auto& s) {
         s.entries.clear();
         for (int r = 11; r <= 30; ++r) {
           std::string key = "K";
           s.entries.push_back({key.append(std::to_string(r)), r});
         }
       }),
       with_tail("OTHER.NDX holds 20 entries for 10 records, and the keys of "
                 "its first entries do not match their records")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteIndex(c.file, c.spec);
    tb_Use(File("PEOPLE"), nullptr, File(c.file));
    ASSERT_EQ(g_error.ErrorStatus, kOk);
    EXPECT_EQ(IndexMismatchWords(1), c.words);
    EXPECT_EQ(g_error.ErrorStatus, kOk);
  }
  EXPECT_EQ(IndexMismatchWords(0), "");
  EXPECT_EQ(IndexMismatchWords(2), "");
}

// Beyond the pages the check may read, the count is an estimate, said so
// and rounded to two digits.
TEST_F(TableTest, ALargeIndexOfASmallTableIsEstimated) {
  testdata::NdxSpec spec = test::NameIndex();
  spec.leaf_keys = 10;
  spec.entries.clear();
  for (int r = 1; r <= 23'456; ++r) {
    std::string key = "N";
    spec.entries.push_back(
        {key.append(std::to_string(100000 + r)), r % 10 + 1});
  }
  WriteIndex("BIG.NDX", spec);
  tb_Use(File("PEOPLE"), nullptr, File("BIG"));
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  const std::string words = IndexMismatchWords(1);
  EXPECT_TRUE(words.starts_with("BIG.NDX holds about 2")) << words;
  EXPECT_NE(words.find(",000 entries for 10 records"), std::string::npos)
      << words;
}

// The check reads other records and moves through the index; the current
// record and the controlling index's place stay.
TEST_F(TableTest, TheCheckLeavesTheRecordAndTheIndexWhereTheyWere) {
  WriteIndex("NAME.NDX", test::NameIndex());
  tb_Use(File("PEOPLE"), nullptr, File("NAME"));
  tb_Go(7);  // MILLER
  EXPECT_EQ(IndexMismatchWords(1), "");
  EXPECT_EQ(CurrentWorkArea()->record_number, 7);
  EXPECT_EQ(ValuesText(CurrentWorkArea()->values->data(),
                       ValuesSlotOffset(CurrentWorkArea()->fields, 1)),
            "MILLER    ");
  tb_Skip(1);
  EXPECT_EQ(CurrentWorkArea()->record_number, 1);  // SMITH follows MILLER
}

TEST_F(TableTest, FilesThatCanServeTheTable) {
  WriteIndex("NAME.NDX", test::NameIndex());
  WriteIndex("AMOUNT.NDX", test::AmountIndex());
  testdata::NdxSpec title = test::NameIndex();
  title.expression = "TITLE";
  WriteIndex("TITLE.NDX", title);
  testdata::NdxSpec mixed = test::AmountIndex();
  mixed.expression = "NAME";  // a text key in a numeric index
  WriteIndex("MIXED.NDX", mixed);
  tb_Use(File("PEOPLE"), nullptr, "");
  struct Case {
    const char* file;
    bool serves;
    const char* expression;
  };
  const Case cases[] = {
      {"NAME.NDX", true, "NAME"},    {"AMOUNT.NDX", true, "AMOUNT"},
      {"TITLE.NDX", false, "TITLE"}, {"MIXED.NDX", false, "NAME"},
      {"PEOPLE.DBF", false, ""},     {"NOSUCH.NDX", false, ""},
  };
  for (const Case& c : cases) {
    std::string expression = "before";
    EXPECT_EQ(IndexServesTable(File(c.file), &expression), c.serves) << c.file;
    EXPECT_EQ(expression, c.expression) << c.file;
  }
  EXPECT_EQ(g_error.ErrorStatus, kOk);
  EXPECT_EQ(CurrentWorkArea()->index_count, 0);  // nothing stays open
}

TEST_F(TableTest, AddIndexOpensOneMoreAndNamesIt) {
  WriteIndex("NAME.NDX", test::NameIndex());
  WriteIndex("AMOUNT.NDX", test::AmountIndex());
  tb_Use(File("PEOPLE"), nullptr, File("NAME"));
  WorkArea* wa = CurrentWorkArea();
  EXPECT_TRUE(AddIndex(File("amount")));
  EXPECT_EQ(wa->index_names, "NAME,AMOUNT");
  EXPECT_EQ(wa->order, 2);
  EXPECT_FALSE(AddIndex(File("NOSUCH")));
  EXPECT_EQ(g_error.ErrorStatus, kErrFileNotFound);
  EXPECT_EQ(wa->index_names, "NAME,AMOUNT");
  EXPECT_EQ(wa->index_count, 2);
}

}  // namespace
}  // namespace virno
