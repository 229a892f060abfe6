// bad_memo_files.cpp - the memo cases of the bad-file corpus: damaged memo
// references, looping FPT blocks, lying block sizes and lengths, memo files
// that are empty or cannot place a memo. Each table opens (a damaged memo
// file never refuses it); its memo cells are what is damaged.
#include <cstdint>
#include <string>

#include "testdata/bad_files_int.h"
#include "testdata/memo_writer.h"
#include "testdata/testdata.h"

namespace virno::testdata {

namespace {

// A table NAME C(12), NOTES M(10), one record per memo reference (stored as
// written: digits, blanks or garbage).
TableSpec Notes(std::uint8_t version, const std::vector<std::string>& refs) {
  // Records are named "Record 1", "Record 2" and so on, one for each reference. Each reference
  // string is stored unchanged in the 10-byte NOTES field.
  TableSpec t;
  t.version = version;
  t.fields = {{"NAME", 'C', 12, 0}, {"NOTES", 'M', 10, 0}};
  int n = 0;
  for (const std::string& r : refs) {
    t.records.push_back({{"Record " + std::to_string(++n), r}});
  }
  return t;
}

// A case of a table and its memo file: the references are made by refs
// from the memo blocks the writer gives.
BadFileWriter MemoCase(
    std::string name, std::string damage, std::string table,
    std::string memo_file, std::uint8_t version, MemoFileSpec memo,
    std::function<std::vector<std::string>(const std::vector<std::uint32_t>&)>
        refs) {
  // As in the DBF cases, the browser argument is the table name before its first dot.
  const std::string arg = table.substr(0, table.find('.'));
  return {{std::move(name), std::move(damage), {arg}},
          [=](const std::string& dir, std::string* e) {
            // BuildMemoFile runs only to learn the block each memo is placed at, and its result is
            // discarded. refs turns those blocks into the table's references, so they point where
            // WriteMemoFile puts the memos.
            std::vector<std::uint32_t> blocks;
            (void)BuildMemoFile(memo, &blocks);
            // The table is written first. With &&, a failed table write leaves the memo file
            // unwritten.
            return WriteDbf(dir + "/" + table, Notes(version, refs(blocks)),
                            e) &&
                   WriteMemoFile(dir + "/" + memo_file, memo, nullptr, e);
          }};
}

// The width of 10 matches NOTES M(10), so each reference fills the field.
std::string Ref(std::uint32_t block) {
  return MemoReference(block, 10);
}

MemoFileSpec Spec(MemoFormat format, std::vector<MemoEntry> memos) {
  MemoFileSpec s;
  s.format = format;
  s.memos = std::move(memos);
  return s;
}

}  // namespace

std::vector<BadFileWriter> MemoBadFiles() {
  std::vector<BadFileWriter> m;
  m.push_back(
      MemoCase("memo_references_damaged",
               "memo references past the end of the DBT, beyond 32 bits, with "
               "letters, and one sound",
               "MEMOREF.DBF", "MEMOREF.DBT", 0x83,
               Spec(MemoFormat::kDbt3, {Memo("The one sound memo.")}),
               [](const std::vector<std::uint32_t>& b) {
                 // There are five references. b[0] is the sound memo, block 99 lies past the DBT's
                 // end, and "9999999999" is larger than 4294967295, the biggest 32-bit value. The
                 // last two hold letters and blanks.
                 return std::vector<std::string>{
                     Ref(b[0]), Ref(99), "9999999999", "  12ab    ", ""};
               }));
  MemoFileSpec loop = Spec(MemoFormat::kFpt, {Memo(std::string(200, 'f'))});
  m.push_back(MemoCase(
      "memo_fpt_loop",
      "FPT references that lead back into the header (blocks 1 and 7 of 64 "
      "bytes) and to the middle of another memo",
      "FPTLOOP.DBF", "FPTLOOP.FPT", 0x03, loop,
      [](const std::vector<std::uint32_t>& b) {
        // b[0] + 1 points one block into the 200-byte memo, which covers several 64-byte blocks.
        // It therefore lands in the middle of that memo's text, not at a block header.
        return std::vector<std::string>{Ref(b[0]), Ref(1), Ref(7),
                                        Ref(b[0] + 1)};
      }));
  m.push_back(MemoCase(
      "memo_fpt_lying_sizes",
      "FPT blocks whose length runs past the end of the file and whose type "
      "is unknown",
      "FPTLIE.DBF", "FPTLIE.FPT", 0x03,
      Spec(MemoFormat::kFpt,
           {Memo("sound"), Memo("lies", 1, 0xFFFFFFF0u), Memo("odd type", 9)}),
      [](const std::vector<std::uint32_t>& b) {
        // Each b[i] is the block of the i-th memo, in the order the memos are given to Spec. Each
        // memo has its own record.
        return std::vector<std::string>{Ref(b[0]), Ref(b[1]), Ref(b[2])};
      }));
  MemoFileSpec huge_blocks = Spec(MemoFormat::kFpt, {Memo("far away")});
  // Only the header's stored block size changes. The memo is still placed as BuildMemoFile
  // reports, so b[0] times 65535 points past the file's end.
  huge_blocks.stored_block_size = 65535;
  m.push_back(MemoCase(
      "memo_fpt_block_size_65535",
      "an FPT header whose block size (65535) puts every memo past the end",
      "FPTHUGE.DBF", "FPTHUGE.FPT", 0x03, huge_blocks,
      [](const std::vector<std::uint32_t>& b) {
        return std::vector<std::string>{Ref(b[0])};
      }));
  MemoFileSpec zero = Spec(MemoFormat::kFpt, {Memo("unplaced")});
  // With a stored block size of 0, every reference multiplies to offset 0, which is the header.
  zero.stored_block_size = 0;
  m.push_back(MemoCase(
      "memo_fpt_block_size_0", "an FPT header with block size 0", "FPTZERO.DBF",
      "FPTZERO.FPT", 0x03, zero, [](const std::vector<std::uint32_t>& b) {
        return std::vector<std::string>{Ref(b[0])};
      }));
  m.push_back(MemoCase(
      "memo_dbt4_lying_lengths",
      "dBASE IV memo blocks whose length runs past the end of the file or is "
      "shorter than the block header",
      "DB4LIE.DBF", "DB4LIE.DBT", 0x8B,
      Spec(MemoFormat::kDbt4,
           {Memo("sound"), Memo("long", 1, 100000), Memo("short", 1, 3)}),
      [](const std::vector<std::uint32_t>& b) {
        return std::vector<std::string>{Ref(b[0]), Ref(b[1]), Ref(b[2])};
      }));
  MemoFileSpec tiny = Spec(MemoFormat::kDbt4, {Memo("three-byte blocks")});
  // A 3-byte block size is smaller than a dBASE IV block header, so no block can hold a memo's
  // header and text together.
  tiny.stored_block_size = 3;
  m.push_back(MemoCase("memo_dbt4_block_size_3",
                       "a dBASE IV header with a block size of 3 bytes",
                       "DB4TINY.DBF", "DB4TINY.DBT", 0x8B, tiny,
                       [](const std::vector<std::uint32_t>& b) {
                         return std::vector<std::string>{Ref(b[0])};
                       }));
  MemoFileSpec empty = Spec(MemoFormat::kDbt3, {Memo("gone")});
  // The file is cut to 0 bytes, yet the table still references the block where "gone" would have
  // been placed.
  empty.size = 0;
  m.push_back(MemoCase("memo_dbt_empty", "an empty memo file (0 bytes)",
                       "DBTEMPTY.DBF", "DBTEMPTY.DBT", 0x83, empty,
                       [](const std::vector<std::uint32_t>& b) {
                         return std::vector<std::string>{Ref(b[0])};
                       }));
  MemoFileSpec unended =
      Spec(MemoFormat::kDbt3, {Memo("no end marker", 1, std::nullopt, false)});
  // "no end marker" has 13 bytes, so 512 + 13 ends the file right after the text when its block
  // starts at byte 512. The text is written without its end byte.
  unended.size = 512 + 13;
  m.push_back(
      MemoCase("memo_dbt_text_unended",
               "a dBASE III memo text with no 0x1A before the end of the file",
               "DBTOPEN.DBF", "DBTOPEN.DBT", 0x83, unended,
               [](const std::vector<std::uint32_t>& b) {
                 return std::vector<std::string>{Ref(b[0])};
               }));
  return m;
}

}  // namespace virno::testdata
