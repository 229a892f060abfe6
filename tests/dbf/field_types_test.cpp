// The field types: which row a letter takes in each family, what each row
// reads from its bytes, how it shows them, its blank value, the NULL and
// length bits of _NullFlags, and the one reader of numbers stored as text.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dbf/dbf.h"
#include "util/util.h"

namespace virno {
namespace {

// Builds a byte string from a list of ints, each cut to a char, so cases can spell out raw record
// bytes, zeros and bytes above 127 included, that a string literal would end early or make
// awkward.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

// Lays v out least significant byte first through its unsigned bit pattern, so negatives keep
// their two's-complement bytes; for example, -7 is 0xFFFFFFF9 and gives F9 FF FF FF.
std::string Little32(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return Bytes({static_cast<int>(u & 0xFF), static_cast<int>(u >> 8 & 0xFF),
                static_cast<int>(u >> 16 & 0xFF),
                static_cast<int>(u >> 24 & 0xFF)});
}

// Writes the low 32 bits first, then the high half (an arithmetic shift), giving eight
// little-endian bytes; 125000 gives its four low bytes and then four zeros, while -7500 ends in FF
// FF FF FF.
std::string Little64(std::int64_t v) {
  return Little32(static_cast<std::int32_t>(v & 0xFFFFFFFF)) +
         Little32(static_cast<std::int32_t>(v >> 32));
}

// Copies the double's bit pattern into an integer with memcpy rather than a pointer cast, then
// stores it little-endian, as an 8-byte double field holds it.
std::string LittleDouble(double d) {
  std::int64_t bits = 0;
  std::memcpy(&bits, &d, 8);
  return Little64(bits);
}

// The pointer stays valid only while s lives and is not changed, which is why the date test keeps
// its byte strings alive for the whole loop.
const std::uint8_t* U(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

// The kind comes from ResolveStoredAs for this letter, width and family, so each case tests the
// row that this combination picks; the family defaults to Visual FoxPro.
DBFField Field(char letter, std::uint16_t width, std::uint8_t decimals = 0,
               DbfFamily family = DbfFamily::kVisualFoxPro) {
  DBFField f;
  f.name = "F";
  f.type = letter;
  f.width = width;
  f.decimals = decimals;
  f.kind = ResolveStoredAs(letter, width, family);
  return f;
}

TEST(FieldKindTest, LetterWidthAndFamilyChooseTheRow) {
  struct Case {
    char letter;
    std::uint16_t width;
    DbfFamily family;
    StoredAs kind;
  } cases[] = {
      {'C', 300, DbfFamily::kDbase3, StoredAs::kCharacter},
      {'N', 10, DbfFamily::kDbase3, StoredAs::kNumeric},
      {'F', 19, DbfFamily::kDbase3, StoredAs::kFloat},
      {'I', 4, DbfFamily::kVisualFoxPro, StoredAs::kInteger},
      {'I', 4, DbfFamily::kDbase7, StoredAs::kLong},
      {'I', 3, DbfFamily::kVisualFoxPro, StoredAs::kUnknown},  // bad width
      // A width of 0 reads as stored (it once read 4 bytes past the field).
      {'I', 0, DbfFamily::kVisualFoxPro, StoredAs::kUnknown},
      {'V', 0, DbfFamily::kVisualFoxPro, StoredAs::kUnknown},
      {'+', 4, DbfFamily::kDbase7, StoredAs::kAutoIncrement},
      {'B', 8, DbfFamily::kVisualFoxPro, StoredAs::kDouble},
      {'B', 10, DbfFamily::kDbase4, StoredAs::kBinaryMemo},
      {'B', 8, DbfFamily::kDbase3, StoredAs::kBinaryMemo},
      {'O', 8, DbfFamily::kDbase7, StoredAs::kDouble7},
      {'Y', 8, DbfFamily::kVisualFoxPro, StoredAs::kCurrency},
      {'T', 8, DbfFamily::kVisualFoxPro, StoredAs::kDateTime},
      {'T', 4, DbfFamily::kVisualFoxPro, StoredAs::kUnknown},
      {'@', 8, DbfFamily::kDbase7, StoredAs::kTimestamp},
      {'M', 4, DbfFamily::kVisualFoxPro, StoredAs::kMemo},
      {'M', 10, DbfFamily::kDbase3, StoredAs::kMemo},
      {'G', 4, DbfFamily::kVisualFoxPro, StoredAs::kGeneral},
      {'V', 12, DbfFamily::kVisualFoxPro, StoredAs::kVarchar},
      {'Q', 8, DbfFamily::kVisualFoxPro, StoredAs::kVarbinary},
      {'0', 2, DbfFamily::kVisualFoxPro, StoredAs::kNullFlags},
      {'?', 5, DbfFamily::kDbase3, StoredAs::kUnknown},
  };
  for (const Case& c : cases) {
    // The letter and width are streamed so that a failing case names itself.
    EXPECT_EQ(ResolveStoredAs(c.letter, c.width, c.family), c.kind)
        << c.letter << c.width;
  }
  // A field built without a kind reads as dBASE III reads its letter.
  EXPECT_EQ(FieldTypeOf(DBFField{"N", 'N', 5, 2}).kind, StoredAs::kNumeric);
  EXPECT_EQ(FieldTypeOf(DBFField{"B", 'B', 10, 0}).kind, StoredAs::kBinaryMemo);
}

// One row per stored value: what it reads as and how it shows.
TEST(FieldTypeTest, EveryTypeReadsAndShowsItsValue) {
  // number and millis are compared only for rows whose value class is number or date, millis being
  // the time of day that T carries; shown is FormatField's text, whose length must also equal
  // FieldDisplayWidth.
  struct Case {
    const char* what;
    DBFField field;
    std::string bytes;
    double number;  // numbers, and the day number of dates
    std::int32_t millis;
    bool empty;
    bool malformed;
    std::string shown;
  };
  // Day numbers come from DayFromParts instead of being written out, so the expected dates use the
  // same day numbering that ReadField uses.
  const double leap_day = DayFromParts(2024, 2, 29);
  const double d19000101 = DayFromParts(1900, 1, 1);
  // Rows to note: an N value with trailing blanks is shown right-aligned, and a comma reads as the
  // decimal point; asterisks are malformed, not empty; currency holds the value times 10000, so
  // 125000 reads as 12.5 and shows four decimals whatever the field's decimals are; a T time of
  // exactly 86400000 ms, one whole day, is malformed and shows a question mark; blank or all-zero
  // T and @ fields read as empty.
  const Case cases[] = {
      {"C", Field('C', 6), "Ab\xE9   ", 0, 0, false, false, "Ab\xE9   "},
      {"N as written", Field('N', 8, 2), "   12.50", 12.5, 0, false, false,
       "   12.50"},
      {"N with trailing blanks", Field('N', 8, 2), "1.55    ", 1.55, 0, false,
       false, "    1.55"},
      {"N with a comma", Field('N', 6, 1), "  1,5 ", 1.5, 0, false, false,
       "   1.5"},
      {"N overflow mark", Field('N', 5), "*****", 0, 0, false, true, "*****"},
      {"N blank", Field('N', 5), "     ", 0, 0, true, false, "     "},
      {"F", Field('F', 10, 3), "     1.250", 1.25, 0, false, false,
       "     1.250"},
      {"D", Field('D', 8), "20240229", leap_day, 0, false, false, "02/29/2024"},
      {"D blank", Field('D', 8), "        ", 0, 0, true, false, "  /  /    "},
      {"D garbage", Field('D', 8), "2024-1-1", 0, 0, false, true, "-1/-1/2024"},
      {"L", Field('L', 1), "y", 0, 0, false, false, "Y"},  // upper case
      {"L unknown", Field('L', 1), "?", 0, 0, true, false, "?"},
      {"L garbage", Field('L', 1), "x", 0, 0, false, true, "x"},
      {"I", Field('I', 4), Little32(-7), -7, 0, false, false, "         -7"},
      {"I extreme", Field('I', 4), Little32(INT32_MIN), INT32_MIN, 0, false,
       false, "-2147483648"},
      {"dBASE 7 I", Field('I', 4, 0, DbfFamily::kDbase7),
       Bytes({0x7F, 0xFF, 0xFF, 0xFF}), -1, 0, false, false, "         -1"},
      {"+", Field('+', 4, 0, DbfFamily::kDbase7),
       Bytes({0x80, 0x00, 0x00, 0x01}), 1, 0, false, false, "          1"},
      {"Y", Field('Y', 8, 4), Little64(125000), 12.5, 0, false, false,
       std::string(14, ' ') + "12.5000"},
      {"Y negative", Field('Y', 8, 0), Little64(-7500), -0.75, 0, false, false,
       std::string(14, ' ') + "-0.7500"},
      {"Y extreme", Field('Y', 8), Little64(INT64_MIN), -922337203685477.5808,
       0, false, false, "-922337203685477.5808"},
      {"B double", Field('B', 8), LittleDouble(3.5), 3.5, 0, false, false,
       std::string(17, ' ') + "3.5"},
      {"B double with decimals", Field('B', 8, 2), LittleDouble(-1e10), -1e10,
       0, false, false, "     -10000000000.00"},
      {"B double, no exponent", Field('B', 8), LittleDouble(-1e10), -1e10, 0,
       false, false, "        -10000000000"},
      {"B double, tiny", Field('B', 8), LittleDouble(1e-300), 1e-300, 0, false,
       false, std::string(14, ' ') + "1e-300"},
      {"O", Field('O', 8, 0, DbfFamily::kDbase7),
       Bytes({0xC0, 0x45, 0xD3, 0x33, 0x33, 0x33, 0x33, 0x33}), 43.65, 0, false,
       false, std::string(15, ' ') + "43.65"},
      {"O negative", Field('O', 8, 0, DbfFamily::kDbase7),
       Bytes({0x3F, 0x97, 0x00, 0x51, 0xEB, 0x85, 0x1E, 0xB7}), -199.99, 0,
       false, false, std::string(13, ' ') + "-199.99"},
      {"T", Field('T', 8), Little32(2460385) + Little32(49530000), 2460385,
       49530000, false, false, "03/15/2024 13:45:30"},
      {"T blanks", Field('T', 8), std::string(8, ' '), 0, 0, true, false,
       std::string(19, ' ')},
      {"T zeros", Field('T', 8), std::string(8, '\0'), 0, 0, true, false,
       std::string(19, ' ')},
      {"T time past midnight", Field('T', 8),
       Little32(2460385) + Little32(86400000), 0, 0, false, true,
       "?" + std::string(18, ' ')},
      {"@", Field('@', 8, 0, DbfFamily::kDbase7),
       Bytes({0x42, 0xCB, 0x40, 0x62, 0xAA, 0x88, 0x00, 0x00}), d19000101, 0,
       false, false, "01/01/1900 00:00:00"},
      {"@ zeros", Field('@', 8, 0, DbfFamily::kDbase7), std::string(8, '\0'), 0,
       0, true, false, std::string(19, ' ')},
      // A memo's own formatter shows its block in a memo column's 24 cells
      // (the browse shows the memo itself).
      {"M digits", Field('M', 10, 0, DbfFamily::kDbase3), "         7", 0, 0,
       false, false, "         7" + std::string(14, ' ')},
      {"M 4 bytes", Field('M', 4), Little32(300), 0, 0, false, false,
       std::string(21, ' ') + "300"},
      {"M 4 bytes, none", Field('M', 4), Little32(0), 0, 0, true, false,
       std::string(24, ' ')},
      {"G", Field('G', 4), Little32(8), 0, 0, false, false,
       "binary, block 8" + std::string(9, ' ')},
      {"unknown type", Field('?', 3, 0, DbfFamily::kDbase3), "a\x01z", 0, 0,
       false, false, "a\x01z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case whose bytes are not exactly the field's width would describe the wrong layout; this
    // stops the case before anything is read.
    ASSERT_EQ(c.bytes.size(), c.field.width);
    FieldValue v;
    // The empty span means there is no _NullFlags column, so every value must read as not NULL.
    ReadField(c.field, U(c.bytes), {}, &v);
    EXPECT_FALSE(v.null);
    EXPECT_EQ(v.empty, c.empty);
    EXPECT_EQ(v.malformed, c.malformed);
    const FieldType& row = FieldTypeOf(c.field);
    // Text rows are not checked for number or millis, since only number and date rows carry them.
    if (row.value == ValueClass::kNumber || row.value == ValueClass::kDate) {
      EXPECT_EQ(v.number, c.number);
      EXPECT_EQ(v.millis, c.millis);
    }
    const std::string shown = FormatField(c.field, v);
    EXPECT_EQ(shown, c.shown);
    // Every formatted value must fill exactly the column's display width, so that all rows of a
    // column stay the same width.
    EXPECT_EQ(static_cast<int>(shown.size()), FieldDisplayWidth(c.field));
  }
}

// Dates and the date part of date-times show in the date format, and their
// display width follows it.
TEST(FieldTypeTest, DatesFollowTheDateFormat) {
  const DBFField d = Field('D', 8);
  const DBFField t = Field('T', 8);
  // The second word is the time of day in milliseconds: 3723000 = 3600000 + 120000 + 3000, which
  // is 01:02:03 in every format.
  const std::string t_bytes = Little32(2419510) + Little32(3723000);
  // The values read point into these, which outlive them.
  const std::string date_bytes = "19230417";
  const std::string blank_bytes = "        ";
  struct Case {
    DateFormat format;
    std::string date, blank, date_time;
  };
  const Case cases[] = {
      {DateFormat::kMonthDayYear, "04/17/1923", "  /  /    ",
       "04/17/1912 01:02:03"},
      {DateFormat::kDayMonthYear, "17/04/1923", "  /  /    ",
       "17/04/1912 01:02:03"},
      {DateFormat::kYearMonthDay, "1923-04-17", "    -  -  ",
       "1912-04-17 01:02:03"},
      {DateFormat::kClassic, "04/17/23", "  /  /  ", "04/17/12 01:02:03"},
  };
  for (const Case& c : cases) {
    // The date format is global state; UtilReset at the end puts it back so that later tests see
    // the default. Only EXPECTs run in between, so the reset is always reached.
    SetDateFormat(c.format);
    FieldValue v;
    ReadField(d, U(date_bytes), {}, &v);
    EXPECT_EQ(FormatField(d, v), c.date);
    // The display width follows the format: the four-digit-year formats take 10 cells, the classic
    // two-digit year takes 8.
    EXPECT_EQ(FieldDisplayWidth(d), static_cast<int>(c.date.size()));
    ReadField(d, U(blank_bytes), {}, &v);
    EXPECT_EQ(FormatField(d, v), c.blank);
    ReadField(t, U(t_bytes), {}, &v);
    EXPECT_EQ(FormatField(t, v), c.date_time);
    EXPECT_EQ(FieldDisplayWidth(t), static_cast<int>(c.date_time.size()));
  }
  UtilReset();
}

TEST(FieldTypeTest, BlankValuesReadAsEmptyOrZero) {
  const DbfFamily vfp = DbfFamily::kVisualFoxPro;
  const DBFField fields[] = {
      Field('C', 4),
      Field('N', 5, 2),
      Field('F', 6, 1),
      Field('D', 8),
      Field('I', 4),
      Field('I', 4, 0, DbfFamily::kDbase7),
      Field('+', 4, 0, DbfFamily::kDbase7),
      Field('Y', 8),
      Field('B', 8),
      Field('O', 8, 0, DbfFamily::kDbase7),
      Field('T', 8),
      Field('@', 8, 0, DbfFamily::kDbase7),
      Field('M', 4, 0, vfp),
      Field('M', 10, 0, DbfFamily::kDbase3),
      Field('V', 6),
  };
  for (const DBFField& f : fields) {
    SCOPED_TRACE(std::string(1, f.type) + std::to_string(f.width));
    // Each field starts filled with 0x55, so any byte the blank writer leaves untouched shows up
    // as a nonzero or malformed reading.
    std::string bytes(f.width, '\x55');
    // blank writes the type's own empty value into the field's bytes in place.
    FieldTypeOf(f).blank(f, reinterpret_cast<std::uint8_t*>(bytes.data()));
    FieldValue v;
    ReadField(f, U(bytes), {}, &v);
    EXPECT_FALSE(v.malformed);
    EXPECT_EQ(v.number, 0);
    // Text fields may blank to spaces, so only their trimmed text must be empty.
    if (FieldTypeOf(f).value == ValueClass::kText) {
      EXPECT_EQ(TrimRight(v.bytes), "");
    }
  }
  // The logical blank is T, as it always was.
  const DBFField l = Field('L', 1);
  // It starts as x, so the check proves that the blank writer really wrote the byte.
  std::string b = "x";
  FieldTypeOf(l).blank(l, reinterpret_cast<std::uint8_t*>(b.data()));
  EXPECT_EQ(b, "T");
}

// _NullFlags: V and Q fields take a length bit, then nullable fields a NULL
// bit, in field order; bits beyond the column are clear.
TEST(FieldTypeTest, NullAndLengthBits) {
  DBFField name = Field('V', 6);
  // Bit numbers count across the _NullFlags bytes: this V field's length bit is 0 and its NULL bit
  // is 1.
  name.length_bit = 0;
  name.null_bit = 1;
  DBFField blob = Field('Q', 8);
  blob.length_bit = 2;
  DBFField count = Field('I', 4);
  // Bit 9 would sit in a second byte, but the cases pass only a one-byte column.
  count.null_bit = 9;  // beyond a one-byte column
  // The last byte of a short V field holds its used length: 2 here, so only "ab" is the value.
  const std::string short_name = "ab   " + Bytes({2});
  // Its last byte, P, gives a length greater than the 6-byte width, so the value is malformed and
  // keeps all of its bytes.
  const std::string long_length = "abcdeP";  // the length byte past the field
  // The last byte, 3, is the used length of the Q field when its length bit is set.
  const std::string three = Bytes({0, 1, 0xFF, 0, 0, 0, 0, 3});
  struct Case {
    const char* what;
    const DBFField& field;
    std::string bytes;
    int flags;
    bool null;
    bool malformed;
    std::string value;
    std::string shown;
  } cases[] = {
      {"short V", name, short_name, 0x01, false, false, "ab", "ab    "},
      {"full V", name, "abcdef", 0x00, false, false, "abcdef", "abcdef"},
      {"NULL V", name, short_name, 0x03, true, false, short_name, ".NULL."},
      {"V length past its field", name, long_length, 0x01, false, true,
       "abcdeP", "abcdeP"},
      {"short Q", blob, three, 0x04, false, false, Bytes({0, 1, 0xFF}),
       "binary, 3 bytes  "},
      {"full Q", blob, three, 0x00, false, false, three, "binary, 8 bytes  "},
      {"bit beyond the column", count, Little32(5), 0xFF, false, false,
       Little32(5), "          5"},
  };
  // In flags, 0x01 sets name's length bit, 0x03 adds its NULL bit, 0x04 sets blob's length bit,
  // and 0xFF sets all eight bits but not bit 9.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint8_t flag = static_cast<std::uint8_t>(c.flags);
    FieldValue v;
    // The flag byte is handed over as a one-byte span; a NULL value keeps its raw bytes, yet shows
    // as .NULL.
    ReadField(c.field, U(c.bytes), {&flag, 1}, &v);
    EXPECT_EQ(v.null, c.null);
    EXPECT_EQ(v.malformed, c.malformed);
    EXPECT_EQ(std::string(v.bytes), c.value);
    EXPECT_EQ(FormatField(c.field, v), c.shown);
  }
  // The NULL mark widens a narrow nullable column; numbers stay right.
  DBFField ok = Field('L', 1);
  ok.null_bit = 0;
  // .NULL. is six characters, so a one-cell logical column widens to 6.
  EXPECT_EQ(FieldDisplayWidth(ok), 6);
  DBFField num = Field('N', 3);
  num.null_bit = 1;
  FieldValue v;
  const std::string stored = " 42";
  ReadField(num, U(stored), {}, &v);
  // The three-cell numeric column likewise widens to 6, with the number kept at the right.
  EXPECT_EQ(FormatField(num, v), "    42");
  // _NullFlags itself is not shown.
  EXPECT_FALSE(FieldShown(Field('0', 2)));
  EXPECT_EQ(FieldDisplayWidth(Field('0', 2)), 0);
  EXPECT_TRUE(FieldShown(Field('I', 4)));
}

TEST(FieldTypeTest, NullFlagsAreFoundInTheRecord) {
  std::vector<DBFField> fields = {Field('C', 3), Field('0', 2), Field('I', 4)};
  // A record starts with its deletion byte, so the C field takes offsets 1 to 3 and the two
  // _NullFlags bytes start at offset 4.
  const std::string record = " abc" + Bytes({0x05, 0x80}) + Little32(1);
  const NullFlags flags = NullFlagsOf(fields, U(record));
  ASSERT_EQ(flags.size, 2u);
  EXPECT_EQ(flags.bytes, U(record) + 4);
  // Without a '0' field there are no null flags, and the pointer is null.
  EXPECT_EQ(NullFlagsOf({Field('C', 3)}, U(record)).bytes, nullptr);
}

// NUL bytes count as blanks; a comma is taken only as the sole decimal separator, so "1,234.5" is
// malformed; embedded spaces, a bare sign, a missing exponent and an out-of-range exponent are
// malformed too.
TEST(NumberTextTest, LenientReading) {
  struct Case {
    std::string text;
    NumberText kind;
    double value;
  } cases[] = {
      {"  -3.50", NumberText::kNumber, -3.5},
      {"1.55    ", NumberText::kNumber, 1.55},
      {"  12  ", NumberText::kNumber, 12},
      {"    1,5", NumberText::kNumber, 1.5},
      {"+5", NumberText::kNumber, 5},
      {".5", NumberText::kNumber, 0.5},
      {"5.", NumberText::kNumber, 5},
      {"1E3", NumberText::kNumber, 1000},
      {"-0.00", NumberText::kNumber, 0},
      {std::string("\0\0 7\0", 5), NumberText::kNumber, 7},
      {"", NumberText::kBlank, 0},
      {std::string(3, '\0'), NumberText::kBlank, 0},
      {"     ", NumberText::kBlank, 0},
      {"*****", NumberText::kMalformed, 0},
      {"1,234.5", NumberText::kMalformed, 0},
      {"1,2,3", NumberText::kMalformed, 0},
      {"1.2.3", NumberText::kMalformed, 0},
      {"12 34", NumberText::kMalformed, 0},
      {"-", NumberText::kMalformed, 0},
      {"1E", NumberText::kMalformed, 0},
      {"1E999", NumberText::kMalformed, 0},
      {"abc", NumberText::kMalformed, 0},
  };
  for (const Case& c : cases) {
    // It starts at 99 to show that blank and malformed text also set the result to 0.
    Real v = 99;
    EXPECT_EQ(ReadNumberText(c.text, &v), c.kind) << '"' << c.text << '"';
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    // No reading may be negative zero; "-0.00" must read as +0.
    EXPECT_FALSE(v == 0 && std::signbit(v)) << '"' << c.text << '"';
  }
}

// Well-formed numbers read as the nearest double, as every earlier reader
// read them, so that numeric keys of indexes stay as they were.
TEST(NumberTextTest, WellFormedNumbersReadExactly) {
  // The fixed seed makes every run try the same 20000 numbers.
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    char text[40];
    // Up to 18 digits and up to 5 decimals; the point is inserted only when there are fewer
    // decimals than digits, so no text starts with a point.
    const int digits = 1 + static_cast<int>(random() % 18);
    const int decimals = static_cast<int>(random() % 6);
    std::uint64_t mantissa = random() % 1000000000000000000ull;
    std::string s =
        std::to_string(mantissa).substr(0, static_cast<std::size_t>(digits));
    if (decimals > 0 && decimals < static_cast<int>(s.size())) {
      s.insert(s.size() - static_cast<std::size_t>(decimals), ".");
    }
    if (random() % 3 == 0) s = "-" + s;
    // Right-aligned in 20 cells with leading blanks, as a stored N field holds its number.
    std::snprintf(text, sizeof text, "%20s", s.c_str());
    double want = 0;
    // from_chars gives the correctly rounded double, which serves as the reference.
    std::from_chars(s.data(), s.data() + s.size(), want);
    Real got = 1;
    ASSERT_EQ(ReadNumberText(text, &got), NumberText::kNumber) << text;
    // Adding 0.0 turns a -0.0 reference into +0, matching the reader's rule of never giving
    // negative zero.
    ASSERT_EQ(got, want + 0.0) << text;
  }
}

}  // namespace
}  // namespace virno
