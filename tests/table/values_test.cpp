// The values buffer: typed values of a record image, the blank record, and
// agreement of typed values with the fixtures' oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "dbf/oracle_dbf.h"
#include "table/table.h"

namespace virno {
namespace {

// Each record image starts with one flag byte, followed by these fields in order: 4 + 7 + 1 + 8 +
// 10 + 3 + 2 = 35 bytes, so a full record is 36 bytes. The values buffer also begins with one flag
// byte. Each field's slot comes after it, in field order. The 'M' and '?' fields get slots of size
// zero, so they take no room.
const std::vector<DBFField> kFields = {
    {"NAME", 'C', 4, 0}, {"AMOUNT", 'N', 7, 2}, {"OK", 'L', 1, 0},
    {"BORN", 'D', 8, 0}, {"NOTES", 'M', 10, 0},  // shown formatted: no slot
    {"QTY", 'F', 3, 0},                          // F as N
    {"RAW", '?', 2, 0},                          // a type without a slot
};

// The buffer is prefilled with 0xEE so that any byte RecordToValues does not write stays visible.
// The record string is passed as raw bytes and is not decoded.
std::vector<std::uint8_t> Values(const std::string& record) {
  std::vector<std::uint8_t> values(ValuesBufferSize(kFields), 0xEE);
  RecordToValues(kFields, reinterpret_cast<const std::uint8_t*>(record.data()),
                 values.data());
  return values;
}

// Fields are numbered from 1, so Slot(1) is NAME.
std::size_t Slot(int n) {
  return ValuesSlotOffset(kFields, n);
}

TEST(ValuesBufferTest, LayoutOfTheSlots) {
  // Worked layout with an 8-byte Real: NAME takes 4 + 1 bytes, AMOUNT 8, OK 1, BORN 10 + 1, NOTES
  // 0, QTY 8, RAW 0. The total is 1 + 5 + 8 + 1 + 11 + 0 + 8 + 0 = 34. Asking for a field number
  // past the last one, such as 99, gives the buffer size.
  EXPECT_EQ(ValuesSlotOffset(kFields, 1), 1u);
  EXPECT_EQ(ValuesSlotOffset(kFields, 2), 1u + 5);
  EXPECT_EQ(ValuesSlotOffset(kFields, 3), 1u + 5 + sizeof(Real));
  EXPECT_EQ(ValuesSlotOffset(kFields, 4), 1u + 5 + sizeof(Real) + 1);
  EXPECT_EQ(ValuesSlotOffset(kFields, 5), 1u + 5 + sizeof(Real) + 1 + 11);
  EXPECT_EQ(ValuesSlotOffset(kFields, 6), ValuesSlotOffset(kFields, 5));
  EXPECT_EQ(ValuesBufferSize(kFields),
            1u + 5 + sizeof(Real) + 1 + 11 + 0 + sizeof(Real) + 0);
  EXPECT_EQ(ValuesSlotOffset(kFields, 99), ValuesBufferSize(kFields));
}

TEST(ValuesBufferTest, TypedValuesOfARecord) {
  //                     NAME AMOUNT  L BORN    NOTES     QTY RAW
  std::vector<std::uint8_t> v =
      Values("*Ab\xE9   -3.50Y19990909         7-12zz");
  // The leading '*' in the flag byte marks the record as deleted.
  EXPECT_TRUE(ValuesDeleted(v.data()));
  // A character slot keeps the stored bytes as they are, including 0xE9 and the trailing blank. No
  // code page is applied here.
  EXPECT_EQ(ValuesText(v.data(), Slot(1)), "Ab\xE9 ");
  EXPECT_EQ(ValuesNumber(v.data(), Slot(2)), -3.5);
  EXPECT_TRUE(ValuesLogical(v.data(), Slot(3)));
  EXPECT_EQ(ValuesText(v.data(), Slot(4)), "09/09/1999");
  // QTY has type 'F' but is read like 'N', so the text "-12" becomes -12.
  EXPECT_EQ(ValuesNumber(v.data(), Slot(6)), -12);
  // A date text of eight characters is padded with blanks to ten bytes.
  SetDateFormat(DateFormat::kClassic);
  v = Values("*Ab\xE9   -3.50Y19990909         7-12zz");
  EXPECT_EQ(ValuesText(v.data(), Slot(4)), "09/09/99");
  EXPECT_EQ(v[Slot(4) + 9], ' ');
  EXPECT_EQ(v[Slot(4) + 10], ' ');
  // This puts the default date format back, which the blank record below relies on when it expects
  // a four-digit year in "  /  /    ".
  UtilReset();

  // In an all-blank record the blank flag means not deleted, a blank number reads as 0, a blank
  // logical as false, and a blank date as slashes between blanks.
  v = Values("                                   ");
  EXPECT_FALSE(ValuesDeleted(v.data()));
  EXPECT_EQ(ValuesNumber(v.data(), Slot(2)), 0);
  EXPECT_FALSE(ValuesLogical(v.data(), Slot(3)));
  EXPECT_EQ(ValuesText(v.data(), Slot(4)), "  /  /    ");
}

TEST(ValuesBufferTest, LogicalLetters) {
  struct Case {
    char c;
    bool value;
  } cases[] = {{'T', true},  {'t', true},  {'Y', true},  {'y', true},
               {'F', false}, {'f', false}, {'N', false}, {'n', false},
               {'?', false}, {' ', false}, {'1', false}};
  for (const Case& c : cases) {
    // This is the flag byte plus NAME and AMOUNT (1 + 4 + 7 = 12 blanks). The letter under test
    // lands on OK's one byte, and blanks fill BORN, NOTES, QTY and RAW behind it.
    std::string record(1 + 4 + 7, ' ');
    record += c.c;
    record += std::string(8 + 10 + 3 + 2, ' ');
    EXPECT_EQ(ValuesLogical(Values(record).data(), Slot(3)), c.value) << c.c;
  }
}

// Leading and trailing blanks are allowed, a comma works as the decimal point, and exponents are
// read. Any other text gives 0: an embedded blank, a lone sign or point, a second point, a bare
// "e", an overflow mark of stars, or the words inf and nan.
TEST(ValuesBufferTest, NumericText) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"  -3.50", -3.5},
      {"1234.50", 1234.5},
      {"       ", 0},
      {"", 0},
      {"12  ", 12},  // written left-aligned by another program
      {" 1,5 ", 1.5},
      {"*****", 0},  // an overflow mark
      {"1 2", 0},
      {"abc", 0},
      {"1.2.3", 0},
      {"-", 0},
      {".", 0},
      {"+5", 5},
      {" .5", 0.5},
      {"-.25", -0.25},
      {"7.", 7},
      {"1E3", 1000},
      {"2.5e-2", 0.025},
      {"1e", 0},
      {"0.1", 0.1},
      {"9999999.99", 9999999.99},
      {"123456789012.345", 123456789012.345},
      {"12345678901234567890", 12345678901234567890.0},
      {"0.000000000000000001", 1e-18},
      {"inf", 0},
      {"nan", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumericFieldValue(c.text), c.value) << '"' << c.text << '"';
  }
  // The sign bit is checked because EXPECT_EQ would treat -0.0 and 0 as equal. This shows that "
  // -0.00" comes back as positive zero.
  EXPECT_FALSE(std::signbit(NumericFieldValue(" -0.00")));
}

// With a null record, not even the flag byte of the buffer is written. The two calls with a null
// target only need to return.
TEST(ValuesBufferTest, NullReferencesDoNothing) {
  std::vector<std::uint8_t> values(ValuesBufferSize(kFields), 0xEE);
  RecordToValues(kFields, nullptr, values.data());
  EXPECT_EQ(values[0], 0xEE);
  std::string record(35, 'x');
  RecordToValues(kFields, reinterpret_cast<const std::uint8_t*>(record.data()),
                 nullptr);
  BlankRecord(kFields, nullptr);
}

// The date field here is only four bytes wide. They fill the year place and leave month and day
// blank. The C slot still reads "AB", so reading the date took no bytes beyond its own four.
TEST(ValuesBufferTest, ShortDateFieldStaysInsideItsBytes) {
  const std::vector<DBFField> fields = {{"D", 'D', 4, 0}, {"C", 'C', 2, 0}};
  std::string record = " 1999AB";
  std::vector<std::uint8_t> values(ValuesBufferSize(fields));
  RecordToValues(fields, reinterpret_cast<const std::uint8_t*>(record.data()),
                 values.data());
  EXPECT_EQ(ValuesText(values.data(), ValuesSlotOffset(fields, 1)),
            "  /  /1999");
  EXPECT_EQ(ValuesText(values.data(), ValuesSlotOffset(fields, 2)), "AB");
}

TEST(ValuesBufferTest, BlankRecord) {
  const std::vector<DBFField> fields = {
      {"C", 'C', 4, 0}, {"N", 'N', 3, 0}, {"L", 'L', 1, 0}, {"D", 'D', 8, 0}};
  std::string record(1 + 4 + 3 + 1 + 8, 'x');
  BlankRecord(fields, reinterpret_cast<std::uint8_t*>(record.data()));
  // Trace: the flag and C give 1 + 4 blanks, N is written right-aligned as "  0", L becomes 'T',
  // and D becomes eight blanks.
  EXPECT_EQ(record, "       0T        ");

  // Trace on "*abc12xy34": the flag becomes blank, C "abc" becomes three blanks, the unknown U
  // keeps "12", M "xy" becomes two blanks, and F "34" becomes " 0".
  std::string with_other = "*abc12xy34";
  BlankRecord(
      {{"C", 'C', 3, 0}, {"U", '?', 2, 0}, {"M", 'M', 2, 0}, {"F", 'F', 2, 0}},
      reinterpret_cast<std::uint8_t*>(with_other.data()));
  EXPECT_EQ(with_other, "    12   0");  // the unknown type is left as it was

  // The blank record reads back as empty values.
  std::vector<std::uint8_t> values(ValuesBufferSize(fields));
  RecordToValues(fields, reinterpret_cast<const std::uint8_t*>(record.data()),
                 values.data());
  EXPECT_FALSE(ValuesDeleted(values.data()));
  EXPECT_EQ(ValuesNumber(values.data(), ValuesSlotOffset(fields, 2)), 0);
  // The blank record stores 'T' in L, so it reads back as true, unlike the all-blank record
  // earlier.
  EXPECT_TRUE(ValuesLogical(values.data(), ValuesSlotOffset(fields, 3)));
  EXPECT_EQ(ValuesText(values.data(), ValuesSlotOffset(fields, 4)),
            "  /  /    ");
}

// Typed values of the fixture tables agree with the stored texts the
// oracle shows: numbers as a C library reads them, dates in screen form,
// logicals true only for T and Y.
TEST(ValuesBufferTest, FixtureTablesAgreeWithTheOracle) {
  // These are two generated tables and two tables from outside sources. Each is read both by the
  // engine and by the oracle and compared row by row.
  for (const char* relative :
       {"generated/people.dbf", "generated/logical.dbf",
        "real/ndbfreaderex/TEST4D.DBF", "real/infused-dbf/dbase_03.dbf"}) {
    SCOPED_TRACE(relative);
    OracleTable oracle = ReadOracle(relative);
    ASSERT_TRUE(oracle.loaded) << oracle.error;
    std::unique_ptr<DBFTable> t;
    ASSERT_EQ(DbfOpen(std::string(kFixtures) + relative, &t), kOk);
    // One buffer, sized from the opened table's own fields, is reused for every row.
    std::vector<std::uint8_t> values(ValuesBufferSize(t->fields));
    for (const OracleRow& row : oracle.rows) {
      const std::uint8_t* record = nullptr;
      // The oracle's row numbers address records directly, so any deleted rows it lists are read
      // as well.
      ASSERT_EQ(DbfReadRecord(*t, row.recno, &record), kOk);
      RecordToValues(t->fields, record, values.data());
      EXPECT_EQ(ValuesDeleted(values.data()), row.flag == '*');
      for (std::size_t i = 0; i < t->fields.size(); ++i) {
        const std::string& stored = row.values[i];
        // Field numbers for ValuesSlotOffset are 1-based, hence i + 1.
        std::size_t slot = ValuesSlotOffset(t->fields, static_cast<int>(i) + 1);
        SCOPED_TRACE(t->fields[i].name + " = \"" + stored + "\"");
        switch (t->fields[i].type) {
          case 'N':
            // The expected number comes from strtod on the stored text, which sets the bar for how
            // NumericFieldValue must read well-formed numbers.
            EXPECT_EQ(ValuesNumber(values.data(), slot),
                      std::strtod(stored.c_str(), nullptr));
            break;
          case 'D':
            // The stored YYYYMMDD text is rearranged into screen form; for example, 19990909
            // becomes 09/09/1999.
            EXPECT_EQ(ValuesText(values.data(), slot),
                      stored.substr(4, 2) + "/" + stored.substr(6, 2) + "/" +
                          stored.substr(0, 4));
            break;
          case 'L':
            EXPECT_EQ(ValuesLogical(values.data(), slot),
                      stored.find_first_of("TtYy") == 0);
            break;
          case 'C':
            EXPECT_EQ(ValuesText(values.data(), slot), stored);
            break;
          // Memo and other field types have no slot worth comparing and are skipped.
          default:
            break;
        }
      }
    }
    EXPECT_EQ(DbfClose(&t), kOk);
  }
}

}  // namespace
}  // namespace virno
