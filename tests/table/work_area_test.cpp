// Work areas: file names and aliases, opening a table with its memo file and
// indexes, the key type of each index, the controlling index, closing.
#include <gtest/gtest.h>

#include "table/table.h"
#include "table/table_test_util.h"

namespace virno {
namespace {

using test::TableTest;

// The ".DBF" extension is added only when the last path part has no dot of its own. So
// "../data.old/people" gets it even though a folder name has a dot, and ".hidden" does not. The
// base name is the last part, upper-cased, up to its first dot: "A.B.DBF" gives "A" and ".hidden"
// gives an empty name. The typed case is kept in the file name.
TEST(FileNames, DefaultExtensionAliasAndBaseName) {
  struct Case {
    const char* typed;
    const char* file;
    const char* base;
  } cases[] = {
      {"customer", "customer.DBF", "CUSTOMER"},
      {"C:\\DATA\\ORDERS.DBF", "C:\\DATA\\ORDERS.DBF", "ORDERS"},
      {"A.B.DBF", "A.B.DBF", "A"},
      {"../data/people.dbf", "../data/people.dbf", "PEOPLE"},
      {"../data.old/people", "../data.old/people.DBF", "PEOPLE"},
      {".hidden", ".hidden", ""},
      {"averyverylongname", "averyverylongname.DBF", "AVERYVERYLONGNAME"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameWithDefault(c.typed, ".DBF"), c.file) << c.typed;
    EXPECT_EQ(BaseName(c.typed), c.base) << c.typed;
  }
}

TEST_F(TableTest, UseOpensTableMemoAndIndexes) {
  testdata::TableSpec spec = test::PeopleTable();
  // Version 0x83 together with an 'M' field makes the table expect a memo file, written here as an
  // empty one.
  spec.version = 0x83;
  spec.fields.push_back({"NOTES", 'M', 10, 0});
  std::string error;
  ASSERT_TRUE(testdata::WriteDbf(File("memo.dbf"), spec, &error));
  ASSERT_TRUE(testdata::WriteDbt(File("memo.dbt"), {}, &error));
  WriteIndex("name.ndx", test::NameIndex());
  WriteIndex("amount.ndx", test::AmountIndex());

  ValuesBuffer values;
  // The index list mixes "name" without an extension and "amount.ndx" with one, so both forms must
  // resolve.
  tb_Use(File("memo"), &values, File("name") + "," + File("amount.ndx"));
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  const WorkArea* wa = CurrentWorkArea();
  ASSERT_NE(wa, nullptr);
  EXPECT_EQ(wa->alias, "MEMO");
  EXPECT_TRUE(wa->memo);
  EXPECT_EQ(wa->memo_state, MemoFileState::kOpen);
  EXPECT_EQ(wa->index_count, 2);
  // The first index in the list becomes the controlling order.
  EXPECT_EQ(wa->order, 1);
  EXPECT_EQ(wa->index_names, "NAME,AMOUNT");
  EXPECT_EQ(wa->key_types[0], kKeyCharacter);
  EXPECT_EQ(wa->key_types[1], kKeyNumeric);
  // ADAMS is both record 3 and record 8. The index lists 3 first, so opening leaves the area on
  // record 3.
  EXPECT_EQ(wa->record_number, 3);  // first in name order: ADAMS
  // The caller's buffer holds the record in typed form.
  EXPECT_EQ(wa->values, &values);
  // The area points at the caller's buffer and its own values_size stays 0, while the caller's
  // buffer is sized for the fields.
  EXPECT_EQ(wa->values_size, 0u);
  EXPECT_EQ(values.size(), ValuesBufferSize(wa->fields));
  EXPECT_EQ(ValuesText(values.data(), ValuesSlotOffset(wa->fields, 1)),
            "ADAMS     ");

  std::string alias;
  std::string names;
  ASSERT_NE(g_error.area_names, nullptr);
  // The error module reaches the current area's alias and index names through this hook. After the
  // area is closed the hook returns false.
  EXPECT_TRUE(g_error.area_names(&alias, &names));
  EXPECT_EQ(alias, "MEMO");
  EXPECT_EQ(names, "NAME,AMOUNT");

  tb_UnUse();
  EXPECT_EQ(CurrentWorkArea(), nullptr);
  EXPECT_FALSE(g_error.area_names(&alias, &names));
}

TEST_F(TableTest, BlankNameClosesTheArea) {
  // With an empty index list the area has order 0, which is the table's natural record order.
  tb_Use(File("PEOPLE"), nullptr, "");
  ASSERT_NE(CurrentWorkArea(), nullptr);
  EXPECT_EQ(CurrentWorkArea()->order, 0);
  EXPECT_EQ(CurrentWorkArea()->alias, "PEOPLE");
  tb_Use("   ", nullptr, "");
  EXPECT_EQ(CurrentWorkArea(), nullptr);
  EXPECT_EQ(g_error.ErrorStatus, kOk);
}

TEST_F(TableTest, AtMostSevenIndexes) {
  std::string list;
  // Nine indexes are written and all nine are listed, but only seven get opened.
  for (int i = 1; i <= 9; ++i) {
    std::string name(1, 'I');
    name += std::to_string(i);
    WriteIndex(name + ".NDX", test::NameIndex());
    if (i > 1) list += ',';
    list += File(name);
  }
  tb_Use(File("PEOPLE"), nullptr, list);
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  WorkArea* wa = CurrentWorkArea();
  EXPECT_EQ(wa->index_count, 7);
  EXPECT_EQ(wa->index_names, "I1,I2,I3,I4,I5,I6,I7");
  // Opening an eighth index on its own is refused, and the seven already open are kept.
  OpenNDX(File("I8"));
  EXPECT_EQ(g_error.ErrorStatus, kErrMaxIndexes);
  EXPECT_EQ(wa->index_count, 7);
  // Closing the indexes clears the count, the order and the names together.
  CloseIndexes();
  EXPECT_EQ(wa->index_count, 0);
  EXPECT_EQ(wa->order, 0);
  EXPECT_TRUE(wa->index_names.empty());
}

// Blanks around the commas of an index list are no part of the names, and
// empty names are passed over; a blank inside a name stays part of it.
TEST_F(TableTest, IndexListsIgnoreBlanksAroundTheirCommas) {
  WriteIndex("name.ndx", test::NameIndex());
  WriteIndex("amount.ndx", test::AmountIndex());
  struct Case {
    std::string list;
    ErrorCode status;
    const char* names;
  };
  const Case cases[] = {
      {File("name") + " , " + File("amount"), kOk, "NAME,AMOUNT"},
      {"  " + File("name") + ",,  ", kOk, "NAME"},
      {", " + File("amount") + " ," + File("name"), kOk, "AMOUNT,NAME"},
      {File("na me") + "," + File("amount"), kErrFileNotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    // The status is cleared before each case because a code set by one case would otherwise still
    // be there for the next.
    g_error.ErrorStatus = kOk;
    tb_Use(File("PEOPLE"), nullptr, c.list);
    EXPECT_EQ(g_error.ErrorStatus, c.status);
    // In the last case the blank inside "na me" makes the index file not found. The table stays
    // open with no indexes.
    ASSERT_NE(CurrentWorkArea(), nullptr);
    EXPECT_EQ(CurrentWorkArea()->index_names, c.names);
  }
}

// rc is the status expected after OpenNDX. type and date_text are checked only when rc is kOk.
// fault is the text expected in g_table.expression_fault.
struct KeyCase {
  const char* expression;
  bool numeric_header;
  ErrorCode rc;
  std::uint16_t type;
  bool date_text;
  const char* fault = "";  // g_table.expression_fault
};

// The key type comes from evaluating the key; it must agree with the
// header: a date keyed in a character index is keyed as its YYYYMMDD text.
TEST_F(TableTest, KeyTypesAgreeWithTheHeader) {
  // A numeric header requires a numeric or date key, and a character header requires a character,
  // date or logical key. A date under a character header is accepted as text. Every mismatch gives
  // kErrNotNdx. Messages name the index file, K.NDX.
  const KeyCase cases[] = {
      {"NAME", false, kOk, kKeyCharacter, false},
      {"UPPER(NAME)", false, kOk, kKeyCharacter, false},
      {"AMOUNT", true, kOk, kKeyNumeric, false},
      {"AMOUNT + 99", true, kOk, kKeyNumeric, false},
      {"BORN", true, kOk, kKeyDate, false},
      {"BORN", false, kOk, kKeyDate, true},
      {"OK", false, kOk, kKeyLogical, false},
      {"NAME", true, kErrNotNdx, 0, false},
      {"AMOUNT", false, kErrNotNdx, 0, false},
      {"OK", true, kErrNotNdx, 0, false},
      {"(NAME", false, kErrExpression, 0, false,
       "missing closing parenthesis in the key of K.NDX"},
      {"NOSUCH", false, kErrNotFound, 0, false,
       "unknown field NOSUCH in the key of K.NDX"},
      {"NAME + AMOUNT", false, kErrExpression, 0, false,
       "type mismatch: NAME + AMOUNT in the key of K.NDX"},
      // What only evaluation finds out.
      {"NAME + SP1(AMOUNT)", false, kErrExpression, 0, false,
       "the key of K.NDX cannot be evaluated"},
  };
  // The table is opened once. Each case then rewrites K.NDX and opens it as the only index.
  tb_Use(File("PEOPLE"), nullptr, "");
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.expression);
    testdata::NdxSpec spec;
    spec.expression = c.expression;
    spec.numeric = c.numeric_header;
    WriteIndex("K.NDX", spec);
    g_error.ErrorStatus = kOk;
    OpenNDX(File("K"));
    EXPECT_EQ(g_error.ErrorStatus, c.rc);
    EXPECT_EQ(g_table.expression_fault, c.fault);
    WorkArea* wa = CurrentWorkArea();
    if (c.rc == kOk) {
      ASSERT_EQ(wa->index_count, 1);
      EXPECT_EQ(wa->key_types[0], c.type);
      EXPECT_EQ(wa->date_text_keys[0], c.date_text);
    } else {
      EXPECT_EQ(wa->index_count, 0);
      // After a failed open, slot 0 holds neither an index nor key code.
      EXPECT_FALSE(wa->indexes[0]);
      EXPECT_FALSE(wa->key_codes[0]);
    }
    // Closing between cases puts every open back into slot 0.
    CloseIndexes();
  }
}

// An empty table has no current record: the key is typed against the blank
// record.
TEST_F(TableTest, IndexOfAnEmptyTableOpens) {
  // These fixture paths are relative to the working directory the tests run in.
  tb_Use("tests/data/generated/empty.dbf", nullptr,
         "tests/data/generated/empty_name.ndx");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  const WorkArea* wa = CurrentWorkArea();
  EXPECT_EQ(wa->index_count, 1);
  EXPECT_EQ(wa->key_types[0], kKeyCharacter);
  EXPECT_EQ(wa->index_names, "EMPTY_NAME");
  // With no records, the area is on record 0 and both EOF and BOF hold.
  EXPECT_EQ(wa->record_number, 0);
  EXPECT_TRUE(IsEof());
  EXPECT_TRUE(IsBof());
}

TEST_F(TableTest, SetOrderPositionsOnTheCurrentRecord) {
  WriteIndex("NAME.NDX", test::NameIndex());
  WriteIndex("AMOUNT.NDX", test::AmountIndex());
  tb_Use(File("PEOPLE"), nullptr, File("NAME") + "," + File("AMOUNT"));
  // Record 5 is BROWN, 12.00.
  tb_Go(5);
  // In amount order the records run 10, 6, 8, 4, 2, 3, 7, 1, 5, 9. From 5, one step forward is 9
  // (100.00) and two steps back is 1 (10.00).
  SetOrder(2);  // amounts: ... 10.00 (1), 12.00 (5), 100.00 (9)
  EXPECT_EQ(CurrentWorkArea()->order, 2);
  tb_Skip(1);
  EXPECT_EQ(CurrentWorkArea()->record_number, 9);
  tb_Skip(-2);
  EXPECT_EQ(CurrentWorkArea()->record_number, 1);
  // In name order the records run 3, 8, 5, 2, 9, 10, 7, 1, 4, 6. From record 1 (SMITH) the next is
  // 4 (SMYTHE).
  SetOrder(1);  // names: ... MILLER (7), SMITH (1), SMYTHE (4)
  tb_Skip(1);
  EXPECT_EQ(CurrentWorkArea()->record_number, 4);
  // In natural order from record 4, the next record is 5.
  SetOrder(0);
  tb_Skip(1);
  EXPECT_EQ(CurrentWorkArea()->record_number, 5);
  EXPECT_EQ(g_error.ErrorStatus, kOk);
  // Only two indexes are open, so order 3 is refused and the area keeps order 0.
  SetOrder(3);
  EXPECT_EQ(g_error.ErrorStatus, kErrNdxNotOpen);
  EXPECT_EQ(CurrentWorkArea()->order, 0);
}

// A unique index leaves records out: choosing it on such a record is not an
// error.
TEST_F(TableTest, SetOrderOnARecordTheIndexLeavesOut) {
  testdata::NdxSpec spec = test::NameIndex();
  spec.unique = true;
  // Entry 7 is record 8, so the unique index keeps only record 3 for ADAMS.
  spec.entries.erase(spec.entries.begin() + 7);  // the second ADAMS
  WriteIndex("UNIQUE.NDX", spec);
  tb_Use(File("PEOPLE"), nullptr, File("UNIQUE"));
  SetOrder(0);
  tb_Go(8);
  // Record 8 has no entry of its own, yet choosing the index keeps the area on record 8. Moving
  // forward goes to the key after ADAMS.
  SetOrder(1);
  EXPECT_EQ(g_error.ErrorStatus, kOk);
  EXPECT_EQ(CurrentWorkArea()->record_number, 8);
  tb_Skip(1);  // from the run of ADAMS: BROWN
  EXPECT_EQ(CurrentWorkArea()->record_number, 5);
}

TEST_F(TableTest, FailuresNameTheirLocation) {
  // ErrorWhere names the routine that failed, so a missing index during tb_Use reports OpenNDX,
  // not tb_Use.
  tb_Use(File("NOSUCH"), nullptr, "");
  EXPECT_EQ(g_error.ErrorStatus, kErrFileNotFound);
  EXPECT_EQ(g_error.ErrorWhere, "tb_Use");
  EXPECT_EQ(CurrentWorkArea(), nullptr);
  // Here no table is open in the area, since the tb_Use above failed.
  OpenNDX(File("NAME"));
  EXPECT_EQ(g_error.ErrorStatus, kErrDbfNotOpen);
  EXPECT_EQ(g_error.ErrorWhere, "OpenNDX");
  tb_Use(File("PEOPLE"), nullptr, File("NOSUCH"));
  EXPECT_EQ(g_error.ErrorStatus, kErrFileNotFound);
  EXPECT_EQ(g_error.ErrorWhere, "OpenNDX");
  ASSERT_NE(CurrentWorkArea(), nullptr);
  EXPECT_EQ(CurrentWorkArea()->index_count, 0);
  EXPECT_TRUE(CurrentWorkArea()->index_names.empty());
}

TEST_F(TableTest, WorkAreasAreIndependent) {
  WriteIndex("NAME.NDX", test::NameIndex());
  tb_Use(File("PEOPLE"), nullptr, File("NAME"));
  // Areas are selected by writing the area number straight into g_table.CurrentArea.
  g_table.CurrentArea = 2;
  tb_Use(File("PEOPLE"), nullptr, "");
  tb_GoBottom();
  // Area 2 is in natural order, so the bottom is record 10. Area 1 keeps its own record 3 and name
  // order.
  EXPECT_EQ(CurrentWorkArea()->record_number, 10);
  g_table.CurrentArea = 1;
  EXPECT_EQ(CurrentWorkArea()->record_number, 3);
  EXPECT_EQ(CurrentWorkArea()->order, 1);
}

}  // namespace
}  // namespace virno
