// fixture_test.cpp - expressions on the fixture tables of tests/data: filters over
// people.dbf select what a direct computation on the record bytes selects,
// and every index key expression gives, record by record, the key the
// independent reader lists for that index.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "expr/expr.h"
#include "expr/expr_test_support.h"

namespace virno {
namespace {

// Fixture paths are relative to the working directory the tests run in.
const std::string kFixtures = "tests/data/";

// ---------------------------------------------------------------------------
// Filters over people.dbf

// The fields of a people.dbf record, read straight from its bytes.
struct Person {
  bool deleted = false;
  std::string name;
  std::string first;
  std::string birth;  // YYYYMMDD or 8 blanks
  double amount = 0;
  double qty = 0;
  double rate = 0;
  bool active = false;
};

// Returns the field's bytes exactly as stored, blanks included, with no conversion. A field that
// is not found is reported but does not stop the test.
std::string Raw(const DBFTable& table, const std::uint8_t* record,
                const char* field) {
  FieldRef f;
  EXPECT_EQ(DbfFindField(table, field, &f), kOk) << field;
  return {reinterpret_cast<const char*>(record) + f.offset, f.width};
}

Person ReadPerson(const DBFTable& table, const std::uint8_t* record) {
  Person p;
  // The first byte of a record is its deletion flag; '*' marks a deleted record.
  p.deleted = record[0] == '*';
  p.name = Raw(table, record, "NAME");
  p.first = Raw(table, record, "FIRST");
  p.birth = Raw(table, record, "BIRTH");
  // strtod skips the leading blanks of a right-aligned numeric field; a field of blanks alone
  // gives 0.
  p.amount = std::strtod(Raw(table, record, "AMOUNT").c_str(), nullptr);
  p.qty = std::strtod(Raw(table, record, "QTY").c_str(), nullptr);
  p.rate = std::strtod(Raw(table, record, "RATE").c_str(), nullptr);
  char a = Raw(table, record, "ACTIVE")[0];
  // Only T, t, Y and y are true; a blank or any other byte reads as false.
  p.active = a == 'T' || a == 't' || a == 'Y' || a == 'y';
  return p;
}

std::string TrimBlanks(std::string s) {
  // On a text of blanks alone, find_last_not_of gives npos, and npos + 1 wraps to 0, so everything
  // is erased. For example, "Jane  " becomes "Jane".
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Upper-cases a to z only; bytes above 127 stay as they are.
std::string AsciiUpper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 32);
    }
  }
  return s;
}

// The filter text, paired with a predicate that computes the same selection directly from the
// record bytes.
struct FilterCase {
  const char* text;
  std::function<bool(const Person&)> pick;
};

// Lets gtest show the filter text in its messages for a case.
std::ostream& operator<<(std::ostream& os, const FilterCase& c) {
  return os << c.text;
}

class PeopleFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(PeopleFilterTest, SelectsWhatTheRecordBytesSay) {
  const FilterCase& c = GetParam();
  std::unique_ptr<DBFTable> table;
  ASSERT_EQ(DbfOpen(kFixtures + "generated/people.dbf", &table), kOk);
  auto code = test::MustCompile(c.text);
  std::vector<int> got;
  std::vector<int> want;
  // Record numbers are 1-based and run through record_count, deleted records included.
  for (int n = 1; n <= table->record_count; ++n) {
    const std::uint8_t* record = nullptr;
    ASSERT_EQ(DbfReadRecord(*table, n, &record), kOk);
    std::array<std::uint8_t, kMaxText> key{};
    std::string text;
    std::uint16_t key_length = 0;
    std::uint16_t type = 0;
    ASSERT_EQ(ex_evaluate(table.get(), record, key.data(), &text, &key_length,
                          &type, code.get(), kExprSize),
              kOk)
        << "record " << n;
    // Every filter here must give a logical result; ".T." marks a selected record.
    ASSERT_EQ(type, kResultLogical);
    if (text == ".T.") {
      got.push_back(n);
    }
    if (c.pick(ReadPerson(*table, record))) {
      want.push_back(n);
    }
  }
  EXPECT_EQ(got, want);
  // Each filter must select at least one record and fewer than 12, so that a filter which selects
  // nothing or nearly everything cannot pass by accident.
  EXPECT_FALSE(want.empty());
  EXPECT_LT(want.size(), 12u);
  (void)DbfClose(&table);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(People, PeopleFilterTest, ::testing::Values(
    FilterCase{"DELETED()", [](const Person& p) { return p.deleted; }},
    FilterCase{".NOT. DELETED() .AND. ACTIVE",
               [](const Person& p) { return !p.deleted && p.active; }},
    FilterCase{"AMOUNT > 100",
               [](const Person& p) { return p.amount > 100; }},
    FilterCase{"AMOUNT < 0 .OR. QTY < 0",
               [](const Person& p) { return p.amount < 0 || p.qty < 0; }},
    FilterCase{"AMOUNT = 1234.5 .AND. QTY = 7",
               [](const Person& p) { return p.amount == 1234.5 && p.qty == 7; }},
    FilterCase{"RATE >= 0.125 .AND. RATE < 10",
               [](const Person& p) { return p.rate >= 0.125 && p.rate < 10; }},
    FilterCase{"AMOUNT * QTY < -1000 .OR. AMOUNT / 100 > 50",
               [](const Person& p) {
                 // Same grouping as the expression, since .AND. binds tighter than .OR. and the
                 // relations bind tighter than both.
                 return p.amount * p.qty < -1000 || p.amount / 100 > 50;
               }},
    FilterCase{"BIRTH < CTOD('01/01/1970') .AND. BIRTH > CTOD('  /  /  ')",
               [](const Person& p) {
                 // A blank date is stored as 8 blanks. YYYYMMDD texts order the way the dates do,
                 // so a text comparison stands in for the date comparison.
                 return p.birth != "        " && p.birth < "19700101";
               }},
    FilterCase{"YEAR(BIRTH) = 1961 .OR. DTOS(BIRTH) >= '2000'",
               [](const Person& p) {
                 // DTOS gives YYYYMMDD, so ">= '2000'" picks the year 2000 on; a blank birth of 8
                 // blanks sorts below "2000".
                 return p.birth.starts_with("1961") || p.birth >= "2000";
               }},
    FilterCase{"MONTH(BIRTH) = 12 .OR. DAY(BIRTH) = 29",
               [](const Person& p) {
                 // In YYYYMMDD, offset 4 holds the month and offset 6 the day.
                 return p.birth.substr(4, 2) == "12" ||
                        p.birth.substr(6, 2) == "29";
               }},
    FilterCase{"UPPER(NAME) = 'SMITH'",
               [](const Person& p) {
                 // The reference counts a name as a match whenever it begins with SMITH, so the
                 // blank padding of NAME after it does not matter.
                 return AsciiUpper(p.name).starts_with("SMITH");
               }},
    FilterCase{"NAME <> 'SMITH'",
               [](const Person& p) { return !p.name.starts_with("SMITH"); }},
    FilterCase{"SUBSTR(FIRST, 2, 2) = 'oh' .OR. TRIM(FIRST) = 'Jane'",
               [](const Person& p) {
                 // SUBSTR's position is 1-based, so position 2 is offset 1.
                 return p.first.substr(1, 2) == "oh" ||
                        TrimBlanks(p.first) == "Jane";
               }},
    FilterCase{"LEN(TRIM(NAME)) > 5 .AND. .NOT. ISUPPER(NAME)",
               [](const Person& p) {
                 std::string trimmed = TrimBlanks(p.name);
                 // ISUPPER is checked on the first character only, and as ASCII A to Z here.
                 return trimmed.size() > 5 && !(trimmed[0] >= 'A' && trimmed[0] <= 'Z');
               }},
    FilterCase{".NOT. ACTIVE .AND. .NOT. DELETED() .OR. QTY > 50",
               [](const Person& p) {
                 // .AND. binds tighter than .OR., hence the grouping.
                 return (!p.active && !p.deleted) || p.qty > 50;
               }}));
// clang-format on

// ---------------------------------------------------------------------------
// Index keys against the independent reader's listing

// cp437 bytes 80h..FFh as Unicode code points.
constexpr std::array<char32_t, 128> kCp437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA,
    0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6,
    0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC,
    0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC,
    0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561,
    0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B,
    0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568,
    0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2,
    0x25A0, 0x00A0,
};

// Key bytes as the reader prints them: \\ \t \n \r, \xnn for other control
// bytes, code page 437 characters in UTF-8.
std::string AsPrinted(std::string_view key) {
  // Builds the same text the reader writes for a key, so the two can be compared as strings.
  std::string out;
  for (char ch : key) {
    auto b = static_cast<unsigned char>(ch);
    char buf[8];
    if (ch == '\\') {
      out += "\\\\";
    } else if (ch == '\t') {
      out += "\\t";
    } else if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (b < 32 || b == 127) {
      std::snprintf(buf, sizeof buf, "\\x%02x", b);
      out += buf;
    } else if (b < 128) {
      out += ch;
    } else {
      // kCp437 is indexed by the byte minus 128.
      char32_t cp = kCp437[b - 128];
      // The code point is written in UTF-8: two bytes below 0x800, three otherwise. For example,
      // 0xC7 becomes C3 87, and 0x2591 becomes E2 96 91.
      if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
      } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      }
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

struct IndexCase {
  const char* ndx;    // under fixtures/ (the listing is under expected/)
  const char* table;  // the table beside it
  // Records whose key differs from the listed one, with the key as printed:
  // UPPER follows the letters of the table's code page (437 here), where the
  // index's writer upper-cased a to z only.
  std::vector<std::pair<int, std::string>> ours{};
};

std::ostream& operator<<(std::ostream& os, const IndexCase& c) {
  return os << c.ndx;
}

// key_type stays -1 if the listing has no key_type line.
struct Listing {
  int key_type = -1;
  int key_length = 0;
  std::vector<std::pair<int, std::string>> entries;  // record, printed key
};

// Header lines are "name<TAB>value" until the line "recno<TAB>key". Each line after it is a record
// number, then everything after the first tab as the printed key, so a second tab (the date part
// of a numeric entry) stays in the key. Unknown header names are ignored.
Listing ReadListing(const std::string& path) {
  Listing l;
  std::ifstream in(path);
  EXPECT_TRUE(in) << path;
  std::string line;
  bool entries = false;
  while (std::getline(in, line)) {
    std::size_t tab = line.find('\t');
    std::string head = line.substr(0, tab);
    std::string rest = tab == std::string::npos ? "" : line.substr(tab + 1);
    if (entries) {
      l.entries.emplace_back(std::stoi(head), rest);
    } else if (line == "recno\tkey") {
      entries = true;
    } else if (head == "key_type") {
      l.key_type = std::stoi(rest);
    } else if (head == "key_length") {
      l.key_length = std::stoi(rest);
    }
  }
  return l;
}

// The key expression stored in the index header: offset 24 up to the NUL.
std::string KeyExpression(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<char, 512> header{};
  in.read(header.data(), header.size());
  EXPECT_TRUE(in) << path;
  std::string expression(header.data() + 24, 512 - 24);
  return expression.substr(0, expression.find('\0'));
}

class IndexKeyTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexKeyTest, EveryKeyIsTheListedKey) {
  const IndexCase& c = GetParam();
  Listing listing = ReadListing(kFixtures + "expected/" + c.ndx + ".txt");
  // An empty listing would let the loop pass without checking anything.
  ASSERT_FALSE(listing.entries.empty());
  std::string expression = KeyExpression(kFixtures + c.ndx);
  std::unique_ptr<DBFTable> table;
  ASSERT_EQ(DbfOpen(kFixtures + c.table, &table), kOk);
  for (const auto& [n, printed] : listing.entries) {
    const std::uint8_t* record = nullptr;
    ASSERT_EQ(DbfReadRecord(*table, n, &record), kOk);
    test::Evaluation r = test::Evaluate(table.get(), record, expression);
    ASSERT_EQ(r.rc, kOk) << expression << " record " << n;
    // A date expression in a character index holds DTOS texts.
    if (listing.key_type == 0 && r.type == kResultDate) {
      r = test::Evaluate(table.get(), record, "DTOS(" + expression + ")");
    }
    if (listing.key_type == 0) {
      EXPECT_EQ(r.type, kResultCharacter);
      // The character key must have exactly the length the index lists.
      EXPECT_EQ(static_cast<int>(r.key.size()), listing.key_length);
      std::string expected = printed;
      // A record named in ours takes the key given there. EXPECT_NE makes sure that key really
      // differs from the listed one, so each exception stays needed.
      for (const auto& [record_number, key] : c.ours) {
        if (record_number == n) {
          EXPECT_NE(key, printed) << "record " << n;
          expected = key;
        }
      }
      EXPECT_EQ(AsPrinted(r.key), expected) << "record " << n;
    } else {
      // "%.15g", plus the date as YYYYMMDD for a date field.
      std::string number = printed.substr(0, printed.find('\t'));
      bool date = number.size() != printed.size();
      EXPECT_EQ(r.type, date ? kResultDate : kResultNumeric);
      // Numeric and date keys are 8-byte doubles, compared exactly with the listed number.
      EXPECT_EQ(r.key.size(), 8u);
      EXPECT_EQ(test::ValueOfKey(r.key), std::strtod(number.c_str(), nullptr))
          << "record " << n;
    }
  }
  (void)DbfClose(&table);
}

// A case without ours expects every key to match the listing exactly.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, IndexKeyTest,
    ::testing::Values(
        IndexCase{"generated/people_name.ndx", "generated/people.dbf"},
        IndexCase{"generated/people_upper.ndx",
                  "generated/people.dbf",
                  {{2, "MÜLLER              "},
                   {3, "ÑúÑEZ               "},  // no Ú in code page 437
                   {7, "½ ¼ ß µ £ ¥ É       "}}},
        IndexCase{"generated/people_amount.ndx", "generated/people.dbf"},
        IndexCase{"generated/people_birth.ndx", "generated/people.dbf"},
        IndexCase{"real/dbd-xbase/ndx-char.ndx", "real/dbd-xbase/ndx-char.dbf"},
        IndexCase{"real/dbd-xbase/ndx-num.ndx", "real/dbd-xbase/ndx-num.dbf"},
        IndexCase{"real/dbd-xbase/ndx-date.ndx", "real/dbd-xbase/ndx-date.dbf"},
        IndexCase{"real/ndbfreaderex/test_ix.NDX",
                  "real/ndbfreaderex/test_ix.DBF"},
        IndexCase{"real/xbasej/classId.ndx", "real/xbasej/class.dbf"},
        IndexCase{"real/xbasej/TchrClass.ndx", "real/xbasej/class.dbf"},
        IndexCase{"real/xbasej/testupdidx.ndx", "real/xbasej/testupdidx.dbf"}));

}  // namespace
}  // namespace virno
