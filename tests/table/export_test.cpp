// Tests of the export: tables of tests/data/variants written as CSV, TSV
// and JSON Lines in the order of an index built over them, through a
// filter, with fields chosen, read back by a parser of each format and
// compared value by value with the expected readings; the exact text of
// each format on a small table of awkward values; deleted records left
// out; the one-column line that must not be blank; memos whole, damaged,
// missing and over 16 MB; text in the code page in use; the heap kept flat;
// a stopped export and a sink that fails; the view's position kept.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "dbf/dbf.h"
#include "json_reader.h"
#include "ndx/ndx_test_util.h"
#include "table/table.h"
#include "table/table_test_util.h"
#include "testdata/memo_writer.h"
#include "testdata/ndx_writer.h"
#include "testdata/testdata.h"

namespace virno {
namespace {

using test::Json;

// Relative path, so it resolves against the directory the test binary runs in. The expected
// readings sit under its "expected/" folder, named by the table's path plus ".json".
constexpr const char* kVariants = "tests/data/variants/";

// Sink callback that appends each chunk to the std::string given as context. It always returns
// true, so this sink never makes an export fail.
bool AppendTo(void* context, std::string_view bytes) {
  static_cast<std::string*>(context)->append(bytes);
  return true;
}

// Exports the current view into a string; the outcome's code.
ErrorCode Export(const ExportOptions& options, std::string* out,
                 ExportOutcome* outcome = nullptr) {
  // Receives the outcome when the caller passes none, so ExportView always has somewhere to write
  // it.
  ExportOutcome own;
  return ExportView(options, ExportSink{AppendTo, out},
                    outcome != nullptr ? outcome : &own);
}

// ---------------------------------------------------------------------------
// Readers of the three formats. A cell is null (JSON null; an empty CSV or
// TSV cell), a string, or a literal (a JSON number, true or false).

struct Cell {
  // Set for a JSON null and for any empty CSV or TSV cell, quoted or not, because the parsers
  // derive it from the cell's text being empty.
  bool null = false;
  // Only the JSON Lines reader sets this, for numbers and booleans. CSV and TSV cannot tell a
  // literal from a string.
  bool literal = false;
  std::string text;
};

using Row = std::vector<Cell>;

// RFC 4180: every line ends with CRLF; a quoted cell doubles its quotes.
::testing::AssertionResult ParseCsv(const std::string& s,
                                    std::vector<Row>* rows) {
  // One pass over the whole text: each outer iteration reads one row, and each inner iteration
  // reads one cell.
  std::size_t i = 0;
  while (i < s.size()) {
    Row row;
    for (;;) {
      Cell cell;
      // Quoted cell: read to the closing quote. A doubled quote yields one quote, and commas, CR
      // and LF inside are kept as text.
      if (i < s.size() && s[i] == '"') {
        ++i;
        for (;;) {
          if (i >= s.size()) {
            return ::testing::AssertionFailure() << "quote not closed";
          }
          if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') {
            cell.text.push_back('"');
            i += 2;
          } else if (s[i] == '"') {
            ++i;
            break;
          } else {
            cell.text.push_back(s[i++]);
          }
        }
      } else {
        // Unquoted cell: ends at a comma, CR, LF or a stray quote. A stray quote then fails the
        // CRLF check below.
        while (i < s.size() && s[i] != ',' && s[i] != '\r' && s[i] != '\n' &&
               s[i] != '"') {
          cell.text.push_back(s[i++]);
        }
      }
      // An empty cell reads as null, e.g. the first and third cells of ",5,,false,false".
      cell.null = cell.text.empty();
      row.push_back(cell);
      if (i < s.size() && s[i] == ',') {
        ++i;
        continue;
      }
      // After a cell only a comma or CRLF may follow. A bare LF, or the end of the text without
      // CRLF, fails, so the last row must end in CRLF too.
      if (s.compare(i, 2, "\r\n") != 0) {
        return ::testing::AssertionFailure()
               << "no CRLF at byte " << i << ": " << s.substr(i, 20);
      }
      i += 2;
      break;
    }
    rows->push_back(row);
  }
  return ::testing::AssertionSuccess();
}

// One line per row ending in LF; \t \n \r \\ inside cells.
::testing::AssertionResult ParseTsv(const std::string& s,
                                    std::vector<Row>* rows) {
  // getline would accept a final line without LF, so that case is rejected here first.
  if (!s.empty() && s.back() != '\n') {
    return ::testing::AssertionFailure() << "last line without LF";
  }
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) {
    Row row;
    Cell cell;
    // Runs one past the end so the last cell of the line is pushed. A line with no tab gives one
    // cell, and an empty line gives one null cell.
    for (std::size_t i = 0; i <= line.size(); ++i) {
      if (i == line.size() || line[i] == '\t') {
        cell.null = cell.text.empty();
        row.push_back(cell);
        cell = Cell{};
        continue;
      }
      // Rows end in LF only; a CR may appear in a cell only as the escape \r.
      if (line[i] == '\r') {
        return ::testing::AssertionFailure() << "a bare CR in " << line;
      }
      if (line[i] != '\\') {
        cell.text.push_back(line[i]);
        continue;
      }
      // A backslash at the end of a line has no escape letter; '?' is used then, so it fails as an
      // unknown escape below.
      const char e = i + 1 < line.size() ? line[++i] : '?';
      const char* was = e == 't'    ? "\t"
                        : e == 'n'  ? "\n"
                        : e == 'r'  ? "\r"
                        : e == '\\' ? "\\"
                                    : nullptr;
      if (was == nullptr) {
        return ::testing::AssertionFailure() << "escape \\" << e;
      }
      cell.text += was;
    }
    rows->push_back(row);
  }
  return ::testing::AssertionSuccess();
}

// One object per line; its members in order become the row, and the names
// the header.
::testing::AssertionResult ParseJsonLines(const std::string& s,
                                          std::vector<Row>* rows) {
  std::istringstream in(s);
  bool first = true;
  // Each line must be one JSON object. The header comes from the member names of the first object
  // only, so later objects are matched by position, not by name.
  for (std::string line; std::getline(in, line);) {
    Json j;
    std::string error;
    if (!test::ParseJson(line, &j, &error) || j.kind != Json::Kind::kObject) {
      return ::testing::AssertionFailure() << error << " in " << line;
    }
    if (first) {
      Row header;
      for (const std::string& name : j.names)
        header.push_back({false, false, name});
      rows->push_back(header);
      first = false;
    }
    Row row;
    for (const Json& v : j.items) {
      Cell c;
      c.null = v.IsNull();
      // Numbers and booleans are literals. A boolean's text becomes "true" or "false", so cells of
      // all three formats compare the same way in Holds.
      c.literal = v.kind == Json::Kind::kNumber || v.kind == Json::Kind::kBool;
      c.text =
          v.kind == Json::Kind::kBool ? (v.boolean ? "true" : "false") : v.text;
      // A value that is an array or an object fails the parse.
      if (v.kind == Json::Kind::kArray || v.kind == Json::Kind::kObject) {
        return ::testing::AssertionFailure() << "not a plain value: " << line;
      }
      row.push_back(c);
    }
    rows->push_back(row);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Parse(ExportFormat format, const std::string& s,
                                 std::vector<Row>* rows) {
  // Any format other than CSV and TSV is read as JSON Lines.
  switch (format) {
    case ExportFormat::kCsv:
      return ParseCsv(s, rows);
    case ExportFormat::kTsv:
      return ParseTsv(s, rows);
    default:
      return ParseJsonLines(s, rows);
  }
}

const char* FormatName(ExportFormat format) {
  return format == ExportFormat::kCsv   ? "CSV"
         : format == ExportFormat::kTsv ? "TSV"
                                        : "JSON Lines";
}

// Standard base64 alphabet. ok is false when the length is not a multiple of 4, or when a
// character before the first '=' is outside the alphabet; decoding stops at the first '='.
// Example: "TWE=" yields 18 bits, emitted as 'M' and 'a' with 2 bits left over.
std::string Base64Decoded(const std::string& text, bool* ok) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  *ok = text.size() % 4 == 0;
  for (const char c : text) {
    if (c == '=') break;
    const std::size_t v = kAlphabet.find(c);
    if (v == std::string::npos) *ok = false;
    // Older bits shift out of the 32-bit word; each byte is taken only from the lowest count+8
    // bits, so those lost bits are never needed.
    bits = bits << 6 | static_cast<std::uint32_t>(v & 63);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

// Lowercase two-digit hex per byte, e.g. bytes 0x0A 0xFF give "0aff". This is compared with the
// expected "hex" and "head_hex" texts.
std::string Hex(std::string_view bytes) {
  std::string out;
  char two[3];
  for (const char c : bytes) {
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
    out += two;
  }
  return out;
}

// JSON number grammar: optional minus; an integer part with no leading zero unless it is a lone 0;
// an optional fraction with at least one digit; an optional exponent with lowercase 'e'. "-45.10"
// passes; "05", ".5", "5." and "12-3.4" do not.
bool PlainNumber(const std::string& t) {
  std::size_t i = t.empty() || t[0] != '-' ? 0 : 1;
  const std::size_t digits = i;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  // When i equals digits, no integer digit was read and the short-circuit skips t[digits]. So an
  // empty text or a lone "-" is rejected without reading past the end.
  if (i == digits || (t[digits] == '0' && i > digits + 1)) return false;
  if (i < t.size() && t[i] == '.') {
    const std::size_t frac = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == frac) return false;
  }
  if (i < t.size() && t[i] == 'e') {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t exp = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == exp) return false;
  }
  // Anything left unread fails, e.g. "-3.4" after the "12" of "12-3.4".
  return i == t.size();
}

// Whether the cell holds the expected reading.
::testing::AssertionResult Holds(ExportFormat format, const Json& want,
                                 const Cell& got) {
  // CSV and TSV carry no types, so the literal flag and the non-null check on strings apply to
  // JSON Lines only.
  const bool json = format == ExportFormat::kJsonLines;
  auto fail = [&]() {
    return ::testing::AssertionFailure()
           << "got " << (got.null ? "null" : "\"" + got.text + "\"");
  };
  switch (want.kind) {
    case Json::Kind::kNull:
      return got.null ? ::testing::AssertionSuccess() : fail();
    case Json::Kind::kBool:
      return got.text == (want.boolean ? "true" : "false") &&
                     (!json || got.literal)
                 ? ::testing::AssertionSuccess()
                 : fail();
    // Compared numerically through strtod, so "0.5" matches the expected 0.5. The text must still
    // be a plain JSON number in every format.
    case Json::Kind::kNumber:
      return !got.null && PlainNumber(got.text) && (!json || got.literal) &&
                     std::strtod(got.text.c_str(), nullptr) == want.number
                 ? ::testing::AssertionSuccess()
                 : fail() << ", want the number " << want.text;
    // An expected empty string matches an empty CSV or TSV cell, which reads as null there. In
    // JSON it must be "" and not null.
    case Json::Kind::kString:
      return got.text == want.text && (!json || !got.literal) &&
                     (!json || !got.null)
                 ? ::testing::AssertionSuccess()
                 : fail() << ", want \"" << want.text << "\"";
    // Expected binary values are objects: either "hex" with all the bytes, or "binary_length" with
    // the size and "head_hex" with the leading bytes. The cell must be base64 text.
    default: {  // binary: {"binary_length", "head_hex"} or {"hex"}
      bool ok = false;
      const std::string bytes = Base64Decoded(got.text, &ok);
      if (!ok || (json && got.literal)) return fail() << ", not base64";
      if (want.Has("hex")) {
        return Hex(bytes) == want["hex"].text
                   ? ::testing::AssertionSuccess()
                   : fail() << ", want hex " << want["hex"].text;
      }
      const std::string head = want["head_hex"].text;
      return static_cast<double>(bytes.size()) ==
                         want["binary_length"].number &&
                     Hex(bytes).substr(0, head.size()) == head
                 ? ::testing::AssertionSuccess()
                 : fail() << ", want " << want["binary_length"].text
                          << " bytes beginning " << head;
    }
  }
}

// ---------------------------------------------------------------------------
// The variants fixtures

struct ExportFixture {
  const char* table;      // under variants/
  const char* code_page;  // its text's code page, as chosen at open
  const char* key;        // field the index is built on: C, or a number
  const char* fields;     // the fields chosen, in their order
  const char* filter;
};

// Each entry drives both parameterised tests below. key names the field the NDX index is built on,
// and filter uses only the RECNO() forms that Passes understands.
const ExportFixture kFixtures[] = {
    {"generated/vfp_nulls.dbf", "cp1252", "TAG",
     "TAG,NOTE,AMT,STAMP,BORN,NAME,PIC,OK,DBL,CNT,FLT,NUM", "RECNO() <> 1"},
    {"go-dbase/expense_reports.dbf", "cp1252", "EXPENSERPT",
     "EXPENSERPT,EXPENSERP2,DATESUBMIT,ADVANCEAMO,PAID,EXPENSEREP",
     "RECNO() <> 2"},
    {"vfp-northwind/products.dbf", "cp1252", "UNITPRICE",
     "PRODUCTNAM,UNITPRICE,DISCONTIN2,DISCONTINU,QUANTITYPE,UNITSINSTO",
     "RECNO() <= 50 .AND. RECNO() <> 7"},
    {"generated/dbase7_types.dbf", "cp1252", "NAME",
     "NOTE,PRICE,STAMP,ID,QTY,BORN,OK,AMOUNT,NAME", "RECNO() <> 4"},
    {"generated/vfp_varchar.dbf", "cp1252", "NOTE", "BLOB,NAME,CODE,NOTE,ID",
     "RECNO() > 0"},
    {"jdbf/texto.dbf", "cp1252", "TEXVER", "TEXTEX,TEXDAT,TEXVER,TEXCAM",
     "RECNO() <> 3"},
    {"dbfdatareader/client.dbf", "cp437", "CLIENT",
     "CLIEN_HIST,CLIENT,CITY,ZIP", "RECNO() <> 5"},
    // Text in other code pages: declared by the language-driver byte (memo
    // text too), guessed, declared by a .cpg file, and a double-byte page.
    {"generated/fox_cp850.dbf", "cp850", "NAME", "NOTE,NAME,CITY,PRICE,SEEN,OK",
     "RECNO() <> 2"},
    {"generated/db3_cp866_ldid65.dbf", "cp866", "CITY", "CITY,NAME,BORN,QTY",
     "RECNO() <> 1"},
    {"jdbf/gds_im.dbf", "cp866", "N_MDP", "G312,N_MDP,G32", "RECNO() <> 4"},
    {"generated/gdal_utf8.dbf", "utf-8", "name", "note,name,pop,area",
     "RECNO() <> 3"},
    {"mapshaper/gbk.dbf", "gbk", "NAME", "NAME", "RECNO() > 0"},
};

// Lets gtest print a parameter by its table path in failure messages instead of dumping its bytes.
void PrintTo(const ExportFixture& f, std::ostream* os) {
  *os << f.table;
}

class ExportFixtureTest : public ::testing::TestWithParam<ExportFixture> {
 protected:
  // Errors are recorded in g_error instead of halting or being shown, so the tests read
  // g_error.ErrorStatus after each call.
  void SetUp() override {
    ErrorReset();
    g_error.HaltOnError = false;
    g_error.ShowErrors = false;
    TableInit();
  }
  // Closes the table and resets shared table and error state, so the next parameter starts with
  // nothing open.
  void TearDown() override {
    tb_UnUse();
    TableReset();
    ErrorReset();
  }
  test::TempDir dir_;
};

// Record numbers whose RECNO() passes the fixture's filter (the few forms
// the fixtures use).
bool Passes(const std::string& filter, std::int32_t r) {
  // Splitting at '.' breaks "RECNO() <= 50 .AND. RECNO() <> 7" into "RECNO() <= 50 ", "AND" and "
  // RECNO() <> 7". Each part matching a form narrows pass, and "AND" matches none. Record 7 fails
  // the second part; record 51 fails the first.
  bool pass = true;
  std::istringstream in(filter);
  for (std::string part; std::getline(in, part, '.');) {
    int n = 0;
    if (std::sscanf(part.c_str(), " RECNO() <> %d", &n) == 1) pass &= r != n;
    if (std::sscanf(part.c_str(), " RECNO() <= %d", &n) == 1) pass &= r <= n;
    if (std::sscanf(part.c_str(), " RECNO() > %d", &n) == 1) pass &= r > n;
  }
  return pass;
}

TEST_P(ExportFixtureTest, IndexOrderFilterAndChosenFieldsReadAsExpected) {
  const ExportFixture f = GetParam();
  const std::string table = std::string(kVariants) + f.table;
  Json expected;
  std::string error;
  ASSERT_TRUE(test::ReadJsonFile(
      std::string(kVariants) + "expected/" + f.table + ".json", &expected,
      &error))
      << error;
  // Each expected record carries "recno", "values" keyed by field name, and "deleted".
  const Json& records = expected["records"];

  // The index: the key field's stored bytes (character) or its expected
  // value (a number), for the records the readings show.
  std::unique_ptr<DBFTable> dbf;
  ASSERT_EQ(DbfOpen(table, &dbf), kOk);
  FieldRef key;
  ASSERT_EQ(DbfFindField(*dbf, f.key, &key), kOk);
  testdata::NdxSpec spec;
  spec.expression = f.key;
  // Any key field whose type is not C is indexed numerically, keyed on its expected value rather
  // than its stored bytes.
  spec.numeric = key.type != 'C';
  spec.key_length = key.width;
  std::vector<std::pair<std::string, std::int32_t>> order;
  for (const Json& rec : records.items) {
    const auto r = static_cast<std::int32_t>(rec["recno"].number);
    const std::uint8_t* bytes = nullptr;
    // Character keys use the raw stored bytes at the field's offset, so index order does not
    // depend on any code page.
    ASSERT_EQ(DbfReadRecord(*dbf, r, &bytes), kOk);
    const std::string k =
        spec.numeric
            ? testdata::NumericKey(rec["values"][f.key].number)
            : std::string(reinterpret_cast<const char*>(bytes) + key.offset,
                          key.width);
    // Every record goes into the index, but only those passing the filter go into the expected
    // order.
    spec.entries.push_back({k, r});
    if (Passes(f.filter, r)) order.emplace_back(k, r);
  }
  ASSERT_EQ(DbfClose(&dbf), kOk);
  // Stable, so records with equal keys keep the order in which they were added.
  std::stable_sort(order.begin(), order.end(), [&](auto& a, auto& b) {
    return testdata::NdxKeyLess(spec, {a.first, a.second}, {b.first, b.second});
  });
  const std::string index = test::WriteIndex(dir_, "KEY.NDX", spec);

  // The third argument names the index file, so the view runs in its key order.
  tb_Use(table, nullptr, index);
  ASSERT_EQ(g_error.ErrorStatus, kOk)
      << ErrorMessageWithFile(g_error.LastError);
  // The export decodes in the code page the table was opened in.
  EXPECT_EQ(TableCodePage().page.id, ParseCodePageName(f.code_page)->id)
      << CodePageDescription();
  SetFilter(f.filter);
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  ExportOptions options;
  std::string bad;
  // Translates the comma-separated names into field numbers; bad receives a name that is not
  // found.
  ASSERT_EQ(ExportFieldNumbers(f.fields, &options.fields, &bad), kOk) << bad;
  std::vector<std::string> names;
  std::istringstream list(f.fields);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);

  // The same options are exported in each format in turn, changing only the format.
  for (const ExportFormat format :
       {ExportFormat::kCsv, ExportFormat::kTsv, ExportFormat::kJsonLines}) {
    SCOPED_TRACE(FormatName(format));
    options.format = format;
    std::string out;
    ExportOutcome outcome;
    ASSERT_EQ(Export(options, &out, &outcome), kOk) << outcome.words;
    EXPECT_EQ(outcome.records, static_cast<std::int64_t>(order.size()));
    std::vector<Row> rows;
    ASSERT_TRUE(Parse(format, out, &rows)) << out;
    // One header row plus one row per record passing the filter.
    ASSERT_EQ(rows.size(), order.size() + 1) << out;
    // The header holds the chosen fields plus a trailing "_deleted" column, which default options
    // include.
    ASSERT_EQ(rows[0].size(), names.size() + 1);
    for (std::size_t c = 0; c < names.size(); ++c) {
      EXPECT_EQ(rows[0][c].text, names[c]);
    }
    EXPECT_EQ(rows[0].back().text, "_deleted");
    for (std::size_t k = 0; k < order.size(); ++k) {
      const Json* rec = nullptr;
      // Finds the expected record by record number, since rows arrive in index order.
      for (const Json& r : records.items) {
        if (r["recno"].number == order[k].second) rec = &r;
      }
      ASSERT_NE(rec, nullptr);
      const Row& row = rows[k + 1];
      ASSERT_EQ(row.size(), names.size() + 1);
      for (std::size_t c = 0; c < names.size(); ++c) {
        EXPECT_TRUE(Holds(format, (*rec)["values"][names[c]], row[c]))
            << "record " << order[k].second << " field " << names[c];
      }
      // The deleted flag is checked as a boolean, so JSON must carry a literal true or false.
      Json deleted;
      deleted.kind = Json::Kind::kBool;
      deleted.boolean = (*rec)["deleted"].boolean;
      EXPECT_TRUE(Holds(format, deleted, row.back()))
          << "record " << order[k].second;
    }
  }
}

// Without the index the view is in record order; the filter still holds.
TEST_P(ExportFixtureTest, RecordOrderWithTheFilter) {
  const ExportFixture f = GetParam();
  const std::string table = std::string(kVariants) + f.table;
  Json expected;
  std::string error;
  ASSERT_TRUE(test::ReadJsonFile(
      std::string(kVariants) + "expected/" + f.table + ".json", &expected,
      &error))
      << error;
  tb_Use(table, nullptr, "");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  SetFilter(f.filter);
  ExportOptions options;
  options.format = ExportFormat::kJsonLines;
  // Only the first field is exported; its name is then taken from the header row.
  options.fields = {1};
  std::string out;
  ASSERT_EQ(Export(options, &out), kOk);
  std::vector<Row> rows;
  ASSERT_TRUE(Parse(options.format, out, &rows)) << out;
  std::vector<const Json*> want;
  for (const Json& r : expected["records"].items) {
    if (Passes(f.filter, static_cast<std::int32_t>(r["recno"].number))) {
      want.push_back(&r);
    }
  }
  // Rows follow record order: one per record passing the filter, plus the header.
  ASSERT_EQ(rows.size(), want.size() + 1);
  const std::string first = rows[0][0].text;
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_TRUE(
        Holds(options.format, (*want[k])["values"][first], rows[k + 1][0]))
        << "record " << (*want[k])["recno"].number;
    // The JSON reader turns booleans into the text "true" or "false", so a text comparison works
    // here.
    EXPECT_EQ(rows[k + 1][1].text,
              (*want[k])["deleted"].boolean ? "true" : "false");
  }
}

// Test names come from the table path with every non-alphanumeric character made '_', e.g.
// "go-dbase/expense_reports.dbf" becomes "go_dbase_expense_reports_dbf".
INSTANTIATE_TEST_SUITE_P(Variants, ExportFixtureTest,
                         ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<ExportFixture>& p) {
                           std::string name = p.param.table;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c)))
                               c = '_';
                           }
                           return name;
                         });

// ---------------------------------------------------------------------------
// Exact output

class ExportTest : public test::TableTest {
 protected:
  // A table of awkward values: TXT C12, NUM N9.2, DAY D, OK L; record 2 is
  // deleted.
  void UseAwkwardTable() {
    // The values probe each rule. Text has a comma with quotes, a tab, CRLF with a backslash, and
    // an empty value. Numbers have a leading zero, no integer part, a sign inside, and a trailing
    // point. Dates are a leap day, an impossible date, blanks and zeros; logicals are T, ?, X and
    // n.
    testdata::TableSpec spec;
    spec.fields = {{"TXT", 'C', 12, 0},
                   {"NUM", 'N', 9, 2},
                   {"DAY", 'D', 8, 0},
                   {"OK", 'L', 1, 0}};
    spec.records = {
        {{"a,b \"q\"", "  -045.10", "20240229", "T"}, false},
        {{"tab\there", "   .5    ", "19991399", "?"}, true},
        {{"line\r\nend\\", "  12-3.4 ", "        ", "X"}, false},
        {{"", "       5.", "00000000", "n"}, false},
    };
    std::string error;
    ASSERT_TRUE(testdata::WriteDbf(File("AWKWARD.DBF"), spec, &error)) << error;
    tb_Use(File("AWKWARD.DBF"), nullptr, "");
    ASSERT_EQ(g_error.ErrorStatus, kOk);
  }
};

TEST_F(ExportTest, EachFormatWritesTheAwkwardValuesExactly) {
  UseAwkwardTable();
  struct Case {
    ExportFormat format;
    std::string_view text;
  };
  // "  -045.10" becomes -45.10, "   .5    " becomes 0.5 and "       5." becomes 5. "  12-3.4 " is
  // no number, so it stays text and is a JSON string. "19991399" keeps its digits, while blank and
  // zero dates and the logical '?' come out empty or null; 'X' stays text.
  const Case cases[] = {
      {ExportFormat::kCsv,
       "TXT,NUM,DAY,OK,_deleted\r\n"
       "\"a,b \"\"q\"\"\",-45.10,2024-02-29,true,false\r\n"
       "tab\there,0.5,19991399,,true\r\n"
       "\"line\r\nend\\\",12-3.4,,X,false\r\n"
       ",5,,false,false\r\n"},
      {ExportFormat::kTsv,
       "TXT\tNUM\tDAY\tOK\t_deleted\n"
       "a,b \"q\"\t-45.10\t2024-02-29\ttrue\tfalse\n"
       "tab\\there\t0.5\t19991399\t\ttrue\n"
       "line\\r\\nend\\\\\t12-3.4\t\tX\tfalse\n"
       "\t5\t\tfalse\tfalse\n"},
      {ExportFormat::kJsonLines,
       "{\"TXT\":\"a,b \\\"q\\\"\",\"NUM\":-45.10,\"DAY\":\"2024-02-29\","
       "\"OK\":true,\"_deleted\":false}\n"
       "{\"TXT\":\"tab\\there\",\"NUM\":0.5,\"DAY\":\"19991399\",\"OK\":null,"
       "\"_deleted\":true}\n"
       "{\"TXT\":\"line\\r\\nend\\\\\",\"NUM\":\"12-3.4\",\"DAY\":null,"
       "\"OK\":\"X\",\"_deleted\":false}\n"
       "{\"TXT\":\"\",\"NUM\":5,\"DAY\":null,\"OK\":false,\"_deleted\":false}"
       "\n"},
  };
  for (const Case& c : cases) {
    ExportOptions options;
    // CSV quotes only cells with a comma, quote or line break, leaving the tab cell bare. TSV
    // escapes tab, CR, LF and backslash instead. Each output is compared byte for byte.
    options.format = c.format;
    std::string out;
    ASSERT_EQ(Export(options, &out), kOk);
    EXPECT_EQ(out, c.text) << FormatName(c.format);
  }
}

TEST_F(ExportTest, DeletedRecordsLeftOutWithoutTheirColumn) {
  UseAwkwardTable();
  ExportOptions options;
  // Without deleted records, record 2 is skipped and no _deleted column is written, as the
  // expected header shows.
  options.with_deleted = false;
  // Columns follow the order given, NUM before TXT, whatever their order in the table.
  options.fields = {2, 1};
  std::string out;
  ExportOutcome outcome;
  ASSERT_EQ(Export(options, &out, &outcome), kOk);
  // Records 1, 3 and 4 of the four.
  EXPECT_EQ(outcome.records, 3);
  EXPECT_EQ(out,
            "NUM,TXT\r\n-45.10,\"a,b \"\"q\"\"\"\r\n"
            "12-3.4,\"line\r\nend\\\"\r\n5,\r\n");
}

TEST_F(ExportTest, AOneColumnLineIsNeverBlank) {
  UseAwkwardTable();
  ExportOptions options;
  options.with_deleted = false;
  options.fields = {3};  // DAY: empty in records 3 and 4
  std::string out;
  ASSERT_EQ(Export(options, &out), kOk);
  // An empty lone cell is written as "" because a blank line would read as no row at all. Records
  // 3 and 4 hold a blank date and a zero date.
  EXPECT_EQ(out, "DAY\r\n2024-02-29\r\n\"\"\r\n\"\"\r\n");
}

TEST_F(ExportTest, FieldListsAreCheckedAgainstTheTable) {
  tb_Use(File("PEOPLE.DBF"), nullptr, "");
  std::vector<int> numbers;
  std::string bad;
  // Names are trimmed and matched regardless of case, and the empty item between the commas is
  // skipped, giving 4, 1, 2 for PEOPLE.DBF.
  EXPECT_EQ(ExportFieldNumbers(" ok , name,,amount ", &numbers, &bad), kOk);
  EXPECT_EQ(numbers, (std::vector<int>{4, 1, 2}));
  // On an unknown name the list is emptied and bad holds that name.
  EXPECT_EQ(ExportFieldNumbers("NAME,CITY", &numbers, &bad), kErrNotFound);
  EXPECT_EQ(bad, "CITY");
  EXPECT_TRUE(numbers.empty());
  ExportOptions options;
  // Field number 5 is past the table's fields, so the export fails before anything reaches the
  // sink.
  options.fields = {1, 5};
  std::string out;
  EXPECT_EQ(Export(options, &out), kErrNotFound);
  EXPECT_TRUE(out.empty());
}

// Stops after the hook's first call.
bool StopAtOnce(void* context, std::int64_t done, std::int64_t total) {
  *static_cast<std::int64_t*>(context) = done * 1000 + total;
  // Returning true asks the export to stop. The context stores done and total as done*1000+total.
  return true;
}

bool FailingSink(void* context, std::string_view bytes) {
  *static_cast<std::size_t*>(context) += bytes.size();
  // Counts the bytes offered, then returns false, so the export fails at its first write.
  return false;
}

TEST_F(ExportTest, AStoppedOrFailedExportLeavesTheViewWhereItWas) {
  const std::string index = WriteIndex("PEOPLENAME.NDX", test::NameIndex());
  tb_Use(File("PEOPLE.DBF"), nullptr, index);
  WorkArea* wa = CurrentWorkArea();
  tb_GoTop();
  tb_Skip(3);
  // before and next are the record numbers at index positions 4 and 5 from the top; the view is
  // then put back on position 4.
  const std::int32_t before = wa->record_number;
  tb_Skip(1);
  const std::int32_t next = wa->record_number;
  tb_Skip(-1);

  ExportOptions options;
  std::int64_t called = 0;
  options.progress = StopAtOnce;
  options.progress_context = &called;
  // With a progress interval of 4, the first call comes after 4 records, so 4010 means 4 done of
  // 10.
  options.progress_interval = 4;
  std::string out;
  ExportOutcome outcome;
  // A stop still returns kOk, with cancelled set and the records written so far counted.
  EXPECT_EQ(Export(options, &out, &outcome), kOk);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(called, 4 * 1000 + 10);  // after 4 of 10 records
  EXPECT_EQ(outcome.records, 4);

  std::size_t tried = 0;
  options.progress = nullptr;
  // A sink that fails makes the export return kErrFailed and fill words for the message.
  EXPECT_EQ(ExportView(options, ExportSink{FailingSink, &tried}, &outcome),
            kErrFailed);
  EXPECT_GT(tried, 0u);
  EXPECT_FALSE(outcome.words.empty());

  // The index goes on from the record the view stood on.
  EXPECT_EQ(wa->record_number, before);
  // Skipping from the kept record must reach the same next record, so the index position was kept
  // and not just the number.
  tb_Skip(1);
  EXPECT_EQ(wa->record_number, next);
  EXPECT_EQ(g_error.ErrorStatus, kOk);
}

// A memo is written whole, however long, in the table's code page; a
// damaged one as far as the memo file holds it, one over 16 MB up to its
// first 16 MB, and each is counted; without the memo file every memo that
// has a reference is null, and counted.
TEST_F(ExportTest, MemosWholeDamagedCutAndMissing) {
  // cp866 bytes for "Привет". Each line adds a tab, a number and CRLF, which JSON shows as \t and
  // \r\n.
  const std::string privet = "\x8F\xE0\xA8\xA2\xA5\xE2";  // cp866
  std::string stored;
  std::string json;  // the JSON string's body
  // Grows until the stored text reaches 70000 bytes, building the expected JSON body in step.
  for (int i = 0; stored.size() < 70000; ++i) {
    stored += privet + "\t" + std::to_string(i) + "\r\n";
    json += "Привет\\t" + std::to_string(i) + "\\r\\n";
  }
  testdata::MemoFileSpec dbt;
  // The second memo is 10 bytes longer than kMemoCap, so it is cut to kMemoCap.
  dbt.memos = {testdata::Memo(stored),
               testdata::Memo(std::string(kMemoCap + 10, 'x'))};
  std::vector<std::uint32_t> blocks;
  std::string error;
  ASSERT_TRUE(testdata::WriteMemoFile(File("MEMOS.DBT"), dbt, &blocks, &error))
      << error;
  testdata::TableSpec spec;
  spec.version = 0x83;
  spec.fields = {{"ID", 'N', 3, 0}, {"NOTE", 'M', 10, 0}};
  // Record 2 points at block 99999, beyond the file, so it counts as damaged and exports as an
  // empty string. Record 4 has no reference and exports as null.
  spec.records = {{{"1", testdata::MemoReference(blocks[0], 10)}},
                  {{"2", testdata::MemoReference(99999, 10)}},  // past the end
                  {{"3", testdata::MemoReference(blocks[1], 10)}},
                  {{"4", ""}}};
  ASSERT_TRUE(testdata::WriteDbf(File("MEMOS.DBF"), spec, &error)) << error;
  tb_Use(File("MEMOS"), nullptr, "");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  // Chosen after opening, so the memo text is decoded in cp866.
  SetTableCodePage(CodePage{kCp866});

  ExportOptions options;
  options.format = ExportFormat::kJsonLines;
  options.with_deleted = false;
  // NOTE first, then ID, with no _deleted column.
  options.fields = {2, 1};
  std::string out;
  ExportOutcome outcome;
  ASSERT_EQ(Export(options, &out, &outcome), kOk) << outcome.words;
  // The first two lines are compared as a prefix, and the rest of the output separately.
  const std::string first =
      "{\"NOTE\":\"" + json + "\",\"ID\":1}\n" + "{\"NOTE\":\"\",\"ID\":2}\n";
  ASSERT_GT(out.size(), first.size());
  EXPECT_EQ(out.substr(0, first.size()), first);
  const std::string rest = out.substr(first.size());
  EXPECT_EQ(rest, "{\"NOTE\":\"" + std::string(kMemoCap, 'x') +
                      "\",\"ID\":3}\n{\"NOTE\":null,\"ID\":4}\n");
  EXPECT_EQ(outcome.records, 4);
  EXPECT_EQ(outcome.memos_damaged, 1);
  EXPECT_EQ(outcome.memos_cut, 1);
  EXPECT_EQ(outcome.memos_missing, 0);

  tb_UnUse();
  // Without the memo file, the three records that hold a reference count as missing, and every
  // NOTE cell is empty in CSV.
  ASSERT_EQ(std::remove(File("MEMOS.DBT").c_str()), 0);
  tb_Use(File("MEMOS"), nullptr, "");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  options.format = ExportFormat::kCsv;
  out.clear();
  ASSERT_EQ(Export(options, &out, &outcome), kOk) << outcome.words;
  EXPECT_EQ(out, "NOTE,ID\r\n,1\r\n,2\r\n,3\r\n,4\r\n");
  EXPECT_EQ(outcome.memos_missing, 3);
}

// Text is decoded from the code page the table is read in: the one chosen
// at open (here declared), or the user's choice, which the clipboard's
// value follows too.
TEST_F(ExportTest, TextFollowsTheCodePageInUse) {
  tb_Use(std::string(kVariants) + "generated/shp_cp1252.dbf", nullptr, "");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  // Only record 1 passes; its NAME is "Zürich", whose ü is byte 0xFC in cp1252.
  SetFilter("RECNO() = 1");
  ExportOptions options;
  options.fields = {1};
  options.with_deleted = false;
  struct Case {
    std::optional<CodePage> chosen;
    std::string_view name;
  };
  // Byte 0xFC is ü in cp1252 and ⁿ in cp437. Choosing 437 changes both the export and the
  // clipboard value, and choosing 1252 again brings ü back.
  const Case cases[] = {
      {std::nullopt, "Zürich"},
      {CodePage{kCp437}, "Zⁿrich"},
      {CodePage{kCp1252}, "Zürich"},
  };
  for (const Case& c : cases) {
    if (c.chosen) SetTableCodePage(*c.chosen);
    std::string out;
    ASSERT_EQ(Export(options, &out), kOk);
    EXPECT_EQ(out, "NAME\r\n" + std::string(c.name) + "\r\n");
    // ExportFieldValue reads the current record, so the view is put back on record 1 first.
    tb_GoTop();
    ExportValue value;
    ASSERT_EQ(ExportFieldValue(1, &value), kOk);
    EXPECT_EQ(value.text, c.name);
  }
}

// Bytes the heap holds now (small blocks and those malloc maps).
std::size_t HeapInUse() {
  // glibc's mallinfo2: uordblks counts bytes in allocated chunks and hblkhd bytes in blocks mapped
  // with mmap. Their sum grows if output is retained anywhere.
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Keeps nothing of the output. After each chunk it raises the peak to the heap in use, so any
// build-up inside the export shows.
bool CountHeap(void* context, std::string_view) {
  auto* peak = static_cast<std::size_t*>(context);
  *peak = std::max(*peak, HeapInUse());
  return true;
}

// Memory stays flat: while 200,000 records (23 MB of table) are exported
// through a filter, the heap grows by no more than the export's buffers,
// nowhere near the table's or the output's size.
TEST_F(ExportTest, TheHeapStaysFlatOverAWholeTable) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer replaces malloc, so mallinfo2 would not see its allocations. GCC defines
  // __SANITIZE_ADDRESS__, while Clang reports it through __has_feature.
  GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#endif
#endif
  testdata::TableSpec spec;
  spec.fields = {{"NAME", 'C', 30, 0},   {"CITY", 'C', 24, 0},
                 {"AMOUNT", 'N', 12, 2}, {"SINCE", 'D', 8, 0},
                 {"ACTIVE", 'L', 1, 0},  {"NOTE", 'C', 40, 0}};
  // The generator fills 200000 records with the fields above.
  spec.generated = 200000;
  std::string error;
  ASSERT_TRUE(testdata::WriteDbf(File("BIG.DBF"), spec, &error)) << error;
  tb_Use(File("BIG"), nullptr, "");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  // Most records pass this filter; the test needs more than 190000 exported.
  SetFilter("AMOUNT <> 0.5");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  for (const ExportFormat format :
       {ExportFormat::kCsv, ExportFormat::kJsonLines}) {
    ExportOptions options;
    options.format = format;
    const std::size_t before = HeapInUse();
    std::size_t peak = before;
    ExportOutcome outcome;
    ASSERT_EQ(ExportView(options, ExportSink{CountHeap, &peak}, &outcome), kOk);
    EXPECT_GT(outcome.records, 190000);
    // Peak growth must stay under 1 MiB (1 << 20 = 1,048,576 bytes).
    EXPECT_LT(peak - before, std::size_t{1} << 20) << FormatName(format);
  }
}

TEST_F(ExportTest, OneValueAsTheClipboardTakesIt) {
  UseAwkwardTable();
  // Record 3: TXT holds CRLF and a backslash, NUM the non-number "12-3.4", DAY blanks, and OK 'X'.
  tb_Go(3);
  struct Case {
    int field;
    ExportKind kind;
    std::string_view text;
  };
  // Clipboard values are raw: no CSV quoting or escaping, the non-number kept as text, and the
  // blank date null with empty text.
  const Case cases[] = {
      {1, ExportKind::kText, "line\r\nend\\"},
      {2, ExportKind::kText, "12-3.4"},
      {3, ExportKind::kNull, ""},
      {4, ExportKind::kText, "X"},
  };
  for (const Case& c : cases) {
    ExportValue v;
    ASSERT_EQ(ExportFieldValue(c.field, &v), kOk);
    EXPECT_EQ(v.kind, c.kind) << c.field;
    EXPECT_EQ(v.text, c.text) << c.field;
  }
  ExportValue v;
  // The awkward table has four fields, so field 5 is not found.
  EXPECT_EQ(ExportFieldValue(5, &v), kErrNotFound);
}

}  // namespace
}  // namespace virno
