// Every table of tests/data/variants (Visual FoxPro, FoxPro 2, dBASE IV and
// 7, shapefile tables in many code pages) opens, and every record's values,
// as the type table reads them, are the readings of
// tests/data/variants/expected/<table>.json. Text is compared as bytes: the
// expected text is converted into the table's real encoding (named by
// variants/tables.tsv) with iconv. Memo values are not compared here.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "dbf/dbf.h"
#include "fixtures.h"
#include "json_reader.h"
#include "util/util.h"

namespace virno {
namespace {

constexpr const char* kVariants = "tests/data/variants/";

struct VariantTable {
  std::string path;     // under variants/
  std::string charset;  // the iconv name of its text's encoding
};

// The tables of variants/tables.tsv: path, Python codec, iconv name, what.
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

// UTF-8 text in charset; *ok false when iconv cannot convert it.
std::string Encode(const std::string& utf8, const std::string& charset,
                   bool* ok) {
  *ok = true;
  if (charset == "UTF-8" || charset == "ASCII") return utf8;
  iconv_t cd = iconv_open(charset.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    *ok = false;
    return {};
  }
  std::string in = utf8;
  std::string out(in.size() * 4 + 16, '\0');
  char* src = in.data();
  std::size_t src_left = in.size();
  char* dst = out.data();
  std::size_t dst_left = out.size();
  if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
    *ok = false;
  }
  iconv_close(cd);
  out.resize(out.size() - dst_left);
  return out;
}

std::string Hex(std::string_view bytes) {
  std::string out;
  char two[3];
  for (char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
    out += two;
  }
  return out;
}

std::string_view TrimmedText(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) {
    s.remove_suffix(1);
  }
  return s;
}

// The value as the readings write it: YYYY-MM-DD, and for a date and time
// THH:MM:SS with .mmm when there are milliseconds.
std::string DateText(const FieldValue& v, bool with_time) {
  const DayParts p = SplitDay(v.number);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
  std::string out = text;
  if (with_time) {
    const int ms = v.millis;
    std::snprintf(text, sizeof text, "T%02d:%02d:%02d", ms / 3600000,
                  ms / 60000 % 60, ms / 1000 % 60);
    out += text;
    if (ms % 1000 != 0) {
      std::snprintf(text, sizeof text, ".%03d", ms % 1000);
      out += text;
    }
  }
  return out;
}

bool IsMemo(StoredAs kind) {
  return kind == StoredAs::kMemo || kind == StoredAs::kGeneral ||
         kind == StoredAs::kPicture || kind == StoredAs::kBlob ||
         kind == StoredAs::kBinaryMemo;
}

// Compares one value with its reading; a failure names the field.
void ExpectValue(const DBFField& f, const FieldValue& v, const test::Json& want,
                 const std::string& charset) {
  SCOPED_TRACE(f.name);
  const StoredAs kind = FieldTypeOf(f).kind;
  if (want.IsNull()) {
    // An overflow mark ("*****", which some writers store for a NULL
    // number) is shown as stored and blank in expressions.
    const std::string_view stored = TrimmedText(v.bytes);
    const bool overflow =
        v.malformed && FieldTypeOf(f).value == ValueClass::kNumber &&
        stored.find_first_not_of(" *") == std::string_view::npos;
    EXPECT_TRUE(v.null || v.empty || overflow) << "stored " << Hex(v.bytes);
    return;
  }
  ASSERT_FALSE(v.null);
  EXPECT_FALSE(v.malformed) << "stored " << Hex(v.bytes);
  switch (kind) {
    case StoredAs::kCharacter:
    case StoredAs::kVarchar: {
      ASSERT_EQ(want.kind, test::Json::Kind::kString);
      bool ok = false;
      const std::string bytes = Encode(want.text, charset, &ok);
      ASSERT_TRUE(ok) << "iconv to " << charset;
      EXPECT_EQ(Hex(TrimmedText(v.bytes)), Hex(bytes));
      break;
    }
    case StoredAs::kVarbinary:
      EXPECT_EQ(Hex(v.bytes), want["hex"].text);
      break;
    case StoredAs::kDate:
      EXPECT_EQ(DateText(v, false), want.text);
      break;
    case StoredAs::kDateTime:
    case StoredAs::kTimestamp:
      EXPECT_EQ(DateText(v, true), want.text);
      break;
    case StoredAs::kLogical:
      ASSERT_EQ(want.kind, test::Json::Kind::kBool);
      EXPECT_EQ(v.logical, want.boolean);
      break;
    default:  // the numbers
      ASSERT_EQ(want.kind, test::Json::Kind::kNumber) << want.text;
      EXPECT_EQ(v.number, want.number) << want.text;
      break;
  }
  // Every value has its shown form, of the field's display width.
  EXPECT_EQ(FormatField(f, v).size(),
            static_cast<std::size_t>(FieldDisplayWidth(f)));
}

void PrintTo(const VariantTable& t, std::ostream* out) {
  *out << t.path << " (" << t.charset << ")";
}

class VariantsTest : public ::testing::TestWithParam<VariantTable> {};

TEST_P(VariantsTest, ReadsAsExpected) {
  const VariantTable& table = GetParam();
  test::Json expected;
  std::string error;
  ASSERT_TRUE(test::ReadJsonFile(
      std::string(kVariants) + "expected/" + table.path + ".json", &expected,
      &error))
      << error;
  std::unique_ptr<DBFTable> t;
  ASSERT_EQ(DbfOpen(std::string(kVariants) + table.path, &t), kOk)
      << ErrorWords();

  const test::Json& header = expected["header"];
  EXPECT_EQ(t->header[0], header["version"].number);
  EXPECT_EQ(t->header_record_count, header["record_count"].number);
  EXPECT_EQ(t->record_count, header["record_count"].number);
  EXPECT_EQ(t->header_length, header["header_length"].number);
  EXPECT_EQ(t->record_length, header["record_length"].number);
  EXPECT_NE(t->version, nullptr);

  const std::vector<test::Json>& fields = expected["fields"].items;
  ASSERT_EQ(t->fields.size(), fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const test::Json& want = fields[i];
    const DBFField& f = t->fields[i];
    bool ok = false;
    EXPECT_EQ(f.name, Encode(want["name"].text, table.charset, &ok));
    EXPECT_EQ(std::string(1, f.type), want["type"].text);
    EXPECT_EQ(f.width, want["length"].number) << f.name;
    EXPECT_EQ(t->offsets[i], want["offset"].number) << f.name;
    EXPECT_NE(FieldTypeOf(f).kind, StoredAs::kUnknown) << f.name;
  }

  for (const test::Json& row : expected["records"].items) {
    const auto n = static_cast<std::int32_t>(row["recno"].number);
    SCOPED_TRACE("record " + std::to_string(n));
    const std::uint8_t* record = nullptr;
    ASSERT_EQ(DbfReadRecord(*t, n, &record), kOk);
    EXPECT_EQ(record[0] == '*', row["deleted"].boolean);
    const NullFlags flags = NullFlagsOf(t->fields, record);
    const test::Json& values = row["values"];
    ASSERT_EQ(values.items.size(), t->fields.size());
    for (std::size_t i = 0; i < t->fields.size(); ++i) {
      const DBFField& f = t->fields[i];
      if (IsMemo(FieldTypeOf(f).kind) || !FieldShown(f)) continue;
      FieldValue v;
      ReadField(f, record + t->offsets[i], flags, &v);
      ExpectValue(f, v, values.items[i], table.charset);
    }
  }
  EXPECT_EQ(DbfClose(&t), kOk);
}

INSTANTIATE_TEST_SUITE_P(
    Variants, VariantsTest, ::testing::ValuesIn(ReadTables()),
    [](const ::testing::TestParamInfo<VariantTable>& param) {
      return test::FixtureTestName(param.param.path);
    });

// The reader the comparison rests on.
TEST(JsonReaderTest, ValuesOfEveryKind) {
  test::Json j;
  std::string error;
  ASSERT_TRUE(test::ParseJson(
      R"({"a": [1, -2.5e3, true, false, null], "s": "Zo\u00eb \ud83d\ude00\n\"",
          "o": {}, "e": []})",
      &j, &error))
      << error;
  ASSERT_EQ(j["a"].items.size(), 5u);
  EXPECT_EQ(j["a"].items[1].number, -2500);
  EXPECT_EQ(j["a"].items[1].text, "-2.5e3");
  EXPECT_TRUE(j["a"].items[2].boolean);
  EXPECT_TRUE(j["a"].items[4].IsNull());
  EXPECT_EQ(j["s"].text, "Zo\xC3\xAB \xF0\x9F\x98\x80\n\"");
  EXPECT_TRUE(j.Has("o"));
  EXPECT_TRUE(j["missing"].IsNull());
  for (const char* bad : {"{\"a\" 1}", "[1,", "\"open", "nul", "{} x"}) {
    EXPECT_FALSE(test::ParseJson(bad, &j, &error)) << bad;
  }
}

}  // namespace
}  // namespace virno
