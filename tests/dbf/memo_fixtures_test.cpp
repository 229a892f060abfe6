// Every memo of every fixture table made by other programs, read through
// the table's companion memo file and compared byte for byte with what
// independent readers saw: tests/data/expected/*.txt for the dBASE III
// tables, tests/data/variants/expected/*.json for FoxPro, Visual FoxPro and
// dBASE IV/7 (text there is UTF-8 of the table's real encoding, named in
// variants/tables.tsv, and is turned back into the table's bytes with iconv;
// binary memos are compared by length, first bytes and SHA-256).
#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <map>

#include "dbf/dbf.h"
#include "dbf/dbf_test_util.h"
#include "dbf/json_lite.h"
#include "dbf/oracle_dbf.h"
#include "dbf/sha256.h"
#include "fixtures.h"

namespace virno {
namespace {

// UTF-8 text in the named encoding; false when iconv cannot do it.
bool FromUtf8(const std::string& text, const std::string& encoding,
              std::string* out) {
  // iconv_open takes the target encoding first, so this converts from UTF-8 into the table's
  // encoding.
  iconv_t cd = iconv_open(encoding.c_str(), "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  // iconv advances non-const pointers, so the input is copied into a buffer it may move through.
  std::string in = text;
  // The room given is 4 bytes per input byte plus 16 (10 input bytes get 56); output that does not
  // fit makes iconv return -1, and then this returns false.
  out->assign(in.size() * 4 + 16, '\0');
  char* src = in.data();
  std::size_t src_left = in.size();
  char* dst = out->data();
  std::size_t dst_left = out->size();
  const std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return false;
  // Shrinks out to the bytes actually written.
  out->resize(out->size() - dst_left);
  return true;
}

// Two lowercase hex digits per byte, so "\x0A\xFF" becomes "0aff", the form compared with the
// expected "hex" and "head_hex" texts.
std::string Hex(std::string_view bytes) {
  std::string hex;
  char part[3];
  for (char c : bytes) {
    std::snprintf(part, sizeof part, "%02x", static_cast<unsigned char>(c));
    hex += part;
  }
  return hex;
}

// variants/tables.tsv: path -> iconv name of the table's real encoding.
std::map<std::string, std::string> Encodings() {
  std::map<std::string, std::string> names;
  std::ifstream in(std::string(test::kFixtureDir) + "variants/tables.tsv");
  // Lines that are empty or start with '#' are skipped; a line needs three tabs. The first column
  // is the key and the third the encoding, so "a.dbf\tx\tCP850\t..." maps "a.dbf" to "CP850".
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t a = line.find('\t');
    const std::size_t b = line.find('\t', a + 1);
    const std::size_t c = line.find('\t', b + 1);
    if (c == std::string::npos) continue;
    names[line.substr(0, a)] = line.substr(b + 1, c - b - 1);
  }
  return names;
}

// The part after the last slash, or the whole path when it has none.
std::string Base(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// G, P, W and B hold binary data whatever their bytes; an M field flagged
// binary whose memo is text (employees PHOTO: file names) reads as text.
bool BinaryField(char type) {
  // M is left out on purpose: an M field's kind follows its bytes and flags, not its type.
  return type == 'G' || type == 'P' || type == 'W' || type == 'B';
}

class VariantMemos : public ::testing::TestWithParam<const char*> {};

TEST_P(VariantMemos, ReadAsTheExpectedReadingSays) {
  const std::string relative = GetParam();
  const std::string dir = std::string(test::kFixtureDir) + "variants/";
  json::Value expected;
  ASSERT_TRUE(
      json::ReadFile(dir + "expected/" + relative + ".json", &expected));
  // operator[] yields an empty string for a table missing from tables.tsv, which the next
  // assertion catches.
  const std::string encoding = Encodings()[relative];
  ASSERT_FALSE(encoding.empty()) << "not in tables.tsv";
  const std::vector<std::uint8_t> raw = ReadWholeFile(dir + relative);
  const json::Value& header = expected["header"];
  const auto version = static_cast<std::uint8_t>(header["version"].Integer());
  const auto header_length =
      static_cast<std::size_t>(header["header_length"].Integer());
  const auto record_length =
      static_cast<std::size_t>(header["record_length"].Integer());
  const auto record_count = header["record_count"].Integer();
  // The file must at least hold the header the expected reading describes.
  ASSERT_GE(raw.size(), header_length);

  std::unique_ptr<MemoFile> memo;
  const ErrorCode rc = MemoOpenCompanion(dir + relative, version, &memo);
  // A null memo_file means the table has no companion, so opening one must report file not found.
  if (expected["memo_file"].kind == json::Value::kNull) {
    EXPECT_EQ(rc, kErrFileNotFound);
    return;
  }
  ASSERT_EQ(rc, kOk);
  const std::string memo_name = expected["memo_file"].text;
  EXPECT_EQ(Base(memo->file.path), memo_name);
  // The size check requires a stem before the extension. Example of the layout choice: 0x8B & 0x88
  // == 0x88 gives kDbt4, while 0x83 & 0x88 == 0x80 gives kDbt3.
  const bool fpt = memo_name.size() > 4 &&
                   (memo_name.ends_with(".fpt") || memo_name.ends_with(".FPT"));
  EXPECT_EQ(memo->layout, fpt                        ? MemoLayout::kFpt
                          : (version & 0x88) == 0x88 ? MemoLayout::kDbt4
                                                     : MemoLayout::kDbt3);
  // damage on the file itself must be unset; per-memo damage is checked separately.
  EXPECT_EQ(memo->damage, nullptr);

  struct MemoField {
    std::string name;
    char type;
    std::uint8_t flags;
    std::size_t offset;
    std::size_t length;
  };
  std::vector<MemoField> fields;
  for (const json::Value& f : expected["fields"].items) {
    const char type = f["type"].text[0];
    // IsMemoType decides per version which field types hold memo block numbers.
    if (!IsMemoType(type, version)) continue;
    // The field flags byte is read only for Visual FoxPro versions; every other version passes 0.
    const auto flags = IsVisualFoxPro(version)
                           ? static_cast<std::uint8_t>(f["flags"].Integer())
                           : std::uint8_t{0};
    fields.push_back({f["name"].text, type, flags,
                      static_cast<std::size_t>(f["offset"].Integer()),
                      static_cast<std::size_t>(f["length"].Integer())});
  }
  ASSERT_FALSE(fields.empty());
  // Records are numbered from 1. Example: header 328, record length 50, record 3, field offset 11
  // gives byte 328 + 100 + 11 = 439.
  auto stored = [&](long long recno, const MemoField& f) {
    const std::size_t at = header_length +
                           static_cast<std::size_t>(recno - 1) * record_length +
                           f.offset;
    return std::string(reinterpret_cast<const char*>(raw.data()) + at,
                       f.length);
  };

  std::string data;
  MemoInfo info;
  for (const json::Value& record : expected["records"].items) {
    const long long recno = record["recno"].Integer();
    for (const MemoField& f : fields) {
      SCOPED_TRACE(std::to_string(recno) + " " + f.name);
      std::uint64_t block = 0;
      // The field's stored bytes must parse as a block number before the memo can be read.
      ASSERT_TRUE(MemoBlockOf(stored(recno, f), &block));
      ASSERT_EQ(MemoRead(*memo, block, f.type, f.flags, kMemoCap, &data, &info),
                kOk);
      EXPECT_EQ(info.damage, nullptr);
      EXPECT_FALSE(info.cut);
      const json::Value& want = record["values"][f.name];
      // The expected value takes four forms: null for no memo, a string for text in the table's
      // encoding, an object with "hex" for full binary bytes, or an object with length, head bytes
      // and SHA-256 for large binary memos.
      if (want.kind == json::Value::kNull) {
        EXPECT_EQ(info.kind, MemoKind::kEmpty);
      } else if (want.kind == json::Value::kString) {
        std::string bytes;
        ASSERT_TRUE(FromUtf8(want.text, encoding, &bytes)) << encoding;
        EXPECT_EQ(data, bytes);
        EXPECT_EQ(info.size, bytes.size());
        // Empty bytes mean kEmpty even in a binary field; otherwise the field type alone chooses
        // binary over text.
        EXPECT_EQ(info.kind, bytes.empty()         ? MemoKind::kEmpty
                             : BinaryField(f.type) ? MemoKind::kBinary
                                                   : MemoKind::kText);
      } else if (want.Has("hex")) {
        EXPECT_EQ(Hex(data), want["hex"].text);
        EXPECT_EQ(info.kind, MemoKind::kBinary);
      } else {
        ASSERT_TRUE(want.Has("binary_length"));
        EXPECT_EQ(info.size,
                  static_cast<std::uint64_t>(want["binary_length"].Integer()));
        EXPECT_EQ(info.kind, MemoKind::kBinary);
        EXPECT_TRUE(Hex(data).starts_with(want["head_hex"].text));
        EXPECT_EQ(test::Sha256Hex(data), want["sha256"].text);
      }
      // MemoStat must report the same kind and size as MemoRead for the same block.
      MemoInfo stat;
      ASSERT_EQ(MemoStat(*memo, block, f.type, f.flags, &stat), kOk);
      EXPECT_EQ(stat.kind, info.kind);
      EXPECT_EQ(stat.size, info.size);
    }
  }
  // The records past those shown: every memo there is sound too.
  for (long long recno = 1; recno <= record_count; ++recno) {
    for (const MemoField& f : fields) {
      // A record that would run past the end of the table's bytes is not examined.
      if (header_length + static_cast<std::size_t>(recno) * record_length >
          raw.size()) {
        break;
      }
      std::uint64_t block = 0;
      EXPECT_TRUE(MemoBlockOf(stored(recno, f), &block)) << recno;
      ASSERT_EQ(MemoStat(*memo, block, f.type, f.flags, &info), kOk);
      EXPECT_EQ(info.damage, nullptr) << recno << " " << f.name;
    }
  }
  EXPECT_EQ(MemoClose(&memo), kOk);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, VariantMemos,
    ::testing::Values("vfp-northwind/categories.dbf",
                      "vfp-northwind/employees.DBF", "vulpo/memopic.dbf",
                      "vulpo/example.dbf", "vulpo/data3.dbf", "jdbf/texto.dbf",
                      "dbd-xbase/afox5.dbf", "dbfdatareader/client.dbf",
                      "dbfdatareader/INNAKLKVT20180904.dbf",
                      "go-dbase/expense_reports.dbf", "generated/vfp_nulls.dbf",
                      "generated/dbase7_types.dbf", "generated/fox_cp850.dbf",
                      "foxprodbextractor/table1.dbf"),
    [](const ::testing::TestParamInfo<const char*>& param) {
      // Gives each case a test name derived from its fixture path.
      return test::FixtureTestName(param.param);
    });

class DbaseIIIMemos : public ::testing::TestWithParam<const char*> {};

TEST_P(DbaseIIIMemos, ReadAsTheOracleSays) {
  const std::string relative = GetParam();
  // The oracle holds an independent reading of a dBASE III table's header, fields and rows.
  const OracleTable oracle = ReadOracle(relative);
  ASSERT_TRUE(oracle.loaded) << oracle.error;
  const std::string path = std::string(kFixtures) + relative;
  // The version is stored as hex text, so "83" becomes 0x83.
  const std::uint8_t version = static_cast<std::uint8_t>(
      std::stoi(HeaderValue(oracle, "version"), nullptr, 16));
  std::unique_ptr<MemoFile> memo;
  const ErrorCode rc = MemoOpenCompanion(path, version, &memo);
  // "none" marks a table without a companion memo file.
  if (HeaderValue(oracle, "memo_file") == "none") {
    EXPECT_EQ(rc, kErrFileNotFound);
    return;
  }
  ASSERT_EQ(rc, kOk);
  EXPECT_EQ(Base(memo->file.path), HeaderValue(oracle, "memo_file"));
  // Every table in this suite must open with the dBASE III layout.
  EXPECT_EQ(memo->layout, MemoLayout::kDbt3);
  EXPECT_EQ(memo->damage, nullptr);

  const std::vector<std::uint8_t> raw = ReadWholeFile(path);
  const auto header_length =
      static_cast<std::size_t>(std::stoi(HeaderValue(oracle, "header_length")));
  const auto record_length =
      static_cast<std::size_t>(std::stoi(HeaderValue(oracle, "record_length")));
  std::string data;
  MemoInfo info;
  int memos = 0;
  for (const OracleRow& row : oracle.rows) {
    // Rows the oracle could not read have no values to compare.
    if (row.unreadable) continue;
    for (std::size_t i = 0; i < oracle.fields.size(); ++i) {
      const OracleField& f = oracle.fields[i];
      if (f.type != 'M') continue;
      SCOPED_TRACE(std::to_string(row.recno) + " " + f.name);
      const std::size_t at =
          header_length +
          static_cast<std::size_t>(row.recno - 1) * record_length +
          static_cast<std::size_t>(f.offset);
      // The field must lie inside the table bytes before a view is taken over it.
      ASSERT_LE(at + static_cast<std::size_t>(f.width), raw.size());
      std::uint64_t block = 0;
      ASSERT_TRUE(MemoBlockOf(
          std::string_view(reinterpret_cast<const char*>(raw.data()) + at,
                           static_cast<std::size_t>(f.width)),
          &block));
      ASSERT_EQ(MemoRead(*memo, block, 'M', 0, kMemoCap, &data, &info), kOk);
      EXPECT_EQ(info.damage, nullptr);
      // The oracle's value is the memo's raw bytes, so no encoding conversion is done here.
      EXPECT_EQ(data, row.values[i]);
      EXPECT_EQ(info.kind, data.empty() ? MemoKind::kEmpty : MemoKind::kText);
      if (!data.empty()) ++memos;
    }
  }
  // Guards against a run that compared only empty memos.
  EXPECT_GT(memos, 0) << "no memo text in the oracle's reading";
  EXPECT_EQ(MemoClose(&memo), kOk);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DbaseIIIMemos,
    ::testing::Values("generated/people.dbf", "generated/charset437.dbf",
                      "generated/corrupt_trunc.dbf", "real/dbd-xbase/test.dbf",
                      "real/infused-dbf/dbase_83.dbf",
                      "real/infused-dbf/dbase_83_missing_memo.dbf",
                      "real/ndbfreaderex/BDE_TEST_3_512.dbf",
                      "real/ndbfreaderex/TEST4D.DBF", "real/xbasej/class.dbf"),
    [](const ::testing::TestParamInfo<const char*>& param) {
      return test::FixtureTestName(param.param);
    });

}  // namespace
}  // namespace virno
