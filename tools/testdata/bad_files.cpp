// bad_files.cpp - the corpus of damaged files of bad_files.h: the good table
// and its indexes, then each case's own files, made by the DBF and NDX
// writers with their raw overrides.
#include "testdata/bad_files.h"
#include "util/codepage.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "testdata/bad_files_int.h"
#include "testdata/ndx_writer.h"
#include "testdata/testdata.h"
#include "util/util.h"

namespace virno::testdata {

namespace {

// NDX files are read in pages of this many bytes, so page n starts at byte n * 512. For example,
// root page 9 starts at byte 4608. Every page offset the NDX cases patch is built from this value.
constexpr std::int64_t kPage = 512;

// The good table's records: NAME, CITY, AMOUNT, JOINED, ACTIVE. Names in
// mixed case (so NAME and UPPER(NAME) order them differently) and one with
// a code page 437 letter; record 4 is marked deleted, record 5 has a blank
// date.
constexpr std::array<std::array<const char*, 5>, 6> kPeople = {{
    {"Adams", "BOSTON", "120.50", "19990412", "T"},
    {"baker", "DENVER", "-15.00", "20010101", "F"},
    {"Clark", "AUSTIN", "0.00", "19850630", "T"},
    {"davis", "BOSTON", "999.99", "20240229", "Y"},
    {"Evans", "CHICAGO", "42.00", "", "N"},
    {"M\x81ller", "AUSTIN", "7.25", "19700101", "T"},
}};
// This is a one-based record number, compared with r + 1 in People, so the fourth row ("davis") is
// the one marked deleted.
constexpr int kDeletedRecord = 4;

// Each call builds a new spec, so a case can change its copy (its size, counts or patches) without
// touching the good table that other cases and WriteBadFiles write.
TableSpec People() {
  TableSpec t;
  // The field widths sum to 39 (12 + 10 + 8 + 8 + 1). Each value in kPeople is written into the
  // field at the same position.
  t.fields = {{"NAME", 'C', 12, 0},
              {"CITY", 'C', 10, 0},
              {"AMOUNT", 'N', 8, 2},
              {"JOINED", 'D', 8, 0},
              {"ACTIVE", 'L', 1, 0}};
  // r is zero-based while record numbers are one-based. That is why the deleted test compares r +
  // 1 with kDeletedRecord.
  for (std::size_t r = 0; r < kPeople.size(); ++r) {
    RecordSpec rec;
    for (const char* v : kPeople[r]) rec.values.emplace_back(v);
    rec.deleted = static_cast<int>(r) + 1 == kDeletedRecord;
    t.records.push_back(rec);
  }
  return t;
}

// An index of the good table: its key of each record from key_of (given
// the record's five values), character keys of key_length or numeric keys.
NdxSpec PeopleIndex(
    std::string expression, int key_length, bool numeric,
    const std::function<std::string(const std::array<const char*, 5>&)>&
        key_of) {
  NdxSpec spec;
  spec.expression = std::move(expression);
  spec.key_length = key_length;
  spec.numeric = numeric;
  // Entries are pushed in table order, and each is paired with the one-based record number r + 1.
  // That numbering matches the six records People writes.
  for (std::size_t r = 0; r < kPeople.size(); ++r) {
    spec.entries.push_back(
        {key_of(kPeople[r]), static_cast<std::int32_t>(r + 1)});
  }
  return spec;
}

// The text is cut to width, then padded with blanks up to width. For example, Padded("Adams", 12)
// is "Adams" followed by seven blanks, and Padded("Clark", 3) is "Cla". Key lengths therefore
// always equal the declared key_length.
std::string Padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

// The key length of 12 matches NAME's C(12) width, so each key is the field exactly as stored.
NdxSpec NameIndex() {
  return PeopleIndex("NAME", 12, false,
                     [](const auto& p) { return Padded(p[0], 12); });
}

// The date key: the day number as an 8-byte numeric key (0 when blank).
std::string DateKey(const char* storage) {
  // The value is padded to 8 first, so Evans's empty JOINED becomes eight blanks, the form a blank
  // D field has on disk.
  return NumericKey(DayFromStorage(Padded(storage, 8)));
}

// A table of n fields, C(3), N(4,1), D and L in turn, named F001, F002, ...,
// with three generated records.
TableSpec ManyFields(int n) {
  // The four kinds cycle by (i - 1) % 4. Field 1 is C(3), field 2 is N(4,1), field 3 is D, field 4
  // is L, and field 5 starts again with C. Their empty names are overwritten by the generated
  // ones.
  TableSpec t;
  const std::array<FieldSpec, 4> kKinds = {
      {{"", 'C', 3, 0}, {"", 'N', 4, 1}, {"", 'D', 8, 0}, {"", 'L', 1, 0}}};
  // Eight bytes hold "F" plus three digits and the terminator, which covers every n used here (up
  // to 300).
  char name[8];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(name, sizeof name, "F%03d", i);
    FieldSpec f = kKinds[static_cast<std::size_t>(i - 1) % kKinds.size()];
    f.name = name;
    t.fields.push_back(f);
  }
  t.generated = 3;
  return t;
}

// Fields a careless writer makes. The width byte of ZERO is patched to 0
// after the records were written 10 bytes wide, so the record length still
// covers every declared width.
TableSpec OddFields() {
  // There are 13 fields, and each record below gives 13 values in the same order. Duplicate,
  // lower-case, blank and empty names are kept as given, so the writer must not fix them.
  TableSpec t;
  t.fields = {{"NAME", 'C', 12, 0},  {"ZERO", 'C', 10, 0}, {"N46", 'N', 4, 6},
              {"N22", 'N', 2, 2},    {"UNK", '?', 5, 0},   {"BIG", 'C', 200, 0},
              {"NOTES", 'M', 10, 0}, {"D3", 'D', 3, 0},    {"L5", 'L', 5, 0},
              {"city", 'C', 8, 0},   {"NAME", 'C', 4, 0},  {"   ", 'C', 3, 0},
              {"", 'C', 2, 0}};
  // ZERO's first value fills all 10 bytes it is written with. The second record leaves most fields
  // empty, so the blank forms of the odd widths are covered too.
  t.records = {
      {{"Adams", "0123456789", "1.5", ".5", "?????", std::string(200, 'B'),
        "         7", "199", "TTTTT", "Boston", "DUP", "xyz", "zz"}},
      {{"Baker", "", "-999", "99", "", "end", "", "", "", "", "", "", ""}},
  };
  // The patch offset is 32 + 32 * 1 + 16 = 80. That is the 32-byte header, then the first 32-byte
  // descriptor, then byte 16 of the second descriptor (ZERO's).
  t.patches.emplace_back(32 + 32 * 1 + 16, 0);
  return t;
}

// A Visual FoxPro table with a V field (one length bit) and two nullable
// fields: NAME V(8), QTY I, SINCE T, NOTE C(6), and its _NullFlags byte.
TableSpec Varchars() {
  TableSpec t;
  t.version = 0x32;
  t.fields = {{"NAME", 'V', 8, 0, 0},
              {"QTY", 'I', 4, 0, kNullableFlag},
              {"SINCE", 'T', 8, 0, 0},
              {"NOTE", 'C', 6, 0, kNullableFlag},
              {"_NullFlags", '0', 1, 0, 0x05}};
  // Each NULL falls in a nullable field: QTY in record 2 and NOTE in record 3. "Clarkson" has
  // eight letters and so fills NAME V(8) completely, and record 3's SINCE is blank.
  t.records = {{{"Adams", "12", "20240315134530", "first"}},
               {{"Baker", kNull, "19991231235959", "second"}},
               {{"Clarkson", "-7", "", kNull}}};
  return t;
}

// The seven sound indexes of the good table, by file name.
std::vector<std::pair<std::string, NdxSpec>> SoundIndexes() {
  // Each key length equals the width of what the key is built from. CITYNAME is 10 + 12 = 22, and
  // NAME3 takes only the first 3 bytes of NAME.
  return {
      {"NAME.NDX", NameIndex()},
      {"CITY.NDX", PeopleIndex("CITY", 10, false,
                               [](const auto& p) { return Padded(p[1], 10); })},
      {"AMOUNT.NDX", PeopleIndex("AMOUNT", 8, true,
                                 [](const auto& p) {
                                   // AMOUNT's key comes from the stored text, such as "-15.00",
                                   // through NumericKey, the same encoding DateKey uses for day
                                   // numbers.
                                   return NumericKey(std::string_view(p[2]));
                                 })},
      {"JOINED.NDX", PeopleIndex("JOINED", 8, true,
                                 [](const auto& p) { return DateKey(p[3]); })},
      {"UNAME.NDX",
       PeopleIndex("UPPER(NAME)", 12, false,
                   [](const auto& p) {
                     // Upper case as the table's code page (437) has it,
                     // its letters above 127 included.
                     std::string key = Padded(p[0], 12);
                     UpperInPlace(CodePage{}, key.data(), key.size());
                     return key;
                   })},
      {"CITYNAME.NDX", PeopleIndex("CITY+NAME", 22, false,
                                   [](const auto& p) {
                                     // CITY and NAME are joined at full width, giving 22 bytes.
                                     // For example, "BOSTON" plus four blanks, then "Adams" plus
                                     // seven blanks.
                                     return Padded(p[1], 10) + Padded(p[0], 12);
                                   })},
      {"NAME3.NDX", PeopleIndex("SUBSTR(NAME,1,3)", 3, false,
                                [](const auto& p) { return Padded(p[0], 3); })},
  };
}

// Sets the little-endian 32-bit value at offset by patches.
void Patch32(std::vector<std::pair<std::int64_t, std::uint8_t>>* patches,
             std::int64_t offset, std::uint32_t value) {
  // Byte i gets bits 8i to 8i+7, lowest first. For example, value 40 becomes the bytes 0x28, 0, 0,
  // 0 at offset, offset+1, offset+2 and offset+3.
  for (int i = 0; i < 4; ++i) {
    patches->emplace_back(offset + i,
                          static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

// This writes the same little-endian split for a 16-bit value, in two patches.
void Patch16(std::vector<std::pair<std::int64_t, std::uint8_t>>* patches,
             std::int64_t offset, std::uint16_t value) {
  patches->emplace_back(offset, static_cast<std::uint8_t>(value));
  patches->emplace_back(offset + 1, static_cast<std::uint8_t>(value >> 8));
}

// The name index with one leaf per key and two keys per interior page:
// six leaves (pages 1-6), two interior pages (7, 8), root 9.
NdxSpec DeepNameIndex() {
  // This starts from the full name index, with its expression and keys, and changes only how many
  // keys each page takes, so the tree grows deeper.
  NdxSpec spec = NameIndex();
  spec.leaf_keys = 1;
  spec.interior_keys = 2;
  return spec;
}

// One case: its description and the writer of its own files.
struct CaseMaker {
  // This is the case's description, which BadFileCases copies out in Makers order.
  BadFileCase c;
  // It writes the case's own files under dir and returns false with *error set if any write fails.
  std::function<bool(const std::string& dir, std::string* error)> write;
};

bool Table(const std::string& path, const TableSpec& spec, std::string* e) {
  return WriteDbf(path, spec, e);
}

bool Index(const std::string& path, const NdxSpec& spec, std::string* e) {
  return WriteNdx(path, spec, e);
}

// A case whose table is the good table changed by change.
CaseMaker DbfCase(std::string name, std::string damage, std::string file,
                  std::function<void(TableSpec*)> change) {
  // The browser argument is the file name before its first dot, so "HDRCUT.DBF" gives "HDRCUT". If
  // a name had no dot, find would return npos and the whole name would be kept.
  std::string arg = file.substr(0, file.find('.'));
  return {{std::move(name), std::move(damage), {arg}},
          [file, change](const std::string& dir, std::string* e) {
            // The lambda holds copies of file and change, so it can run long after DbfCase
            // returns. Each run starts again from the good table.
            TableSpec t = People();
            change(&t);
            return Table(dir + "/" + file, t, e);
          }};
}

// A case whose index, on the good table, is the name index changed by
// change (with its layout known).
CaseMaker NdxCase(std::string name, std::string damage, std::string file,
                  NdxSpec base,
                  std::function<void(NdxSpec*, const NdxLayout&)> change) {
  // The table argument is always the good PEOPLE table, with the damaged index as the index list.
  // That is why only the index is damaged.
  std::string arg = file.substr(0, file.find('.'));
  return {{std::move(name), std::move(damage), {"PEOPLE", arg}},
          [file, base, change](const std::string& dir, std::string* e) {
            // BuildNdx runs on the undamaged base only to learn its page layout, and its result is
            // discarded. Patch offsets in change are therefore counted in that layout, which holds
            // as long as change does not alter how pages are laid out.
            NdxLayout layout;
            (void)BuildNdx(base, &layout);
            NdxSpec spec = base;
            change(&spec, layout);
            return Index(dir + "/" + file, spec, e);
          }};
}

// A case made of the good files under other arguments.
CaseMaker ArgsCase(std::string name, std::string damage,
                   std::vector<std::string> args) {
  // This writes nothing. The case uses only the good files, which WriteBadFiles writes before it
  // runs any maker.
  return {{std::move(name), std::move(damage), std::move(args)},
          [](const std::string&, std::string*) { return true; }};
}

const std::vector<CaseMaker>& Makers() {
  // The list is built once, on the first call, as a function-local static. Its order is the order
  // BadFileCases reports and WriteBadFiles writes.
  static const std::vector<CaseMaker> makers = [] {
    std::vector<CaseMaker> m;
    const TableSpec people = People();
    // These are the good table's natural lengths. Lambdas capture them by value to place cuts and
    // patches in bytes of its file.
    const std::int64_t header = NaturalHeaderLength(people);
    const std::int64_t record = NaturalRecordLength(people);
    const auto records = static_cast<std::int64_t>(kPeople.size());

    // DBF damage.
    m.push_back(DbfCase("dbf_cut_in_header", "the file ends inside the header",
                        "HDRCUT.DBF", [](TableSpec* t) { t->size = 20; }));
    // The size is 32 + 2 * 32 + 10 = 106 bytes: the header, two whole descriptors, and then 10
    // bytes of the third descriptor.
    m.push_back(DbfCase("dbf_cut_in_descriptors",
                        "the file ends inside the third field descriptor",
                        "DESCCUT.DBF",
                        [](TableSpec* t) { t->size = 32 + 2 * 32 + 10; }));
    m.push_back(DbfCase("dbf_cut_in_last_record",
                        "the file ends in the middle of the last record",
                        "LASTCUT.DBF", [=](TableSpec* t) {
                          // The file keeps the header and five whole records, then record / 2
                          // bytes of the sixth. Integer division rounds that last part down for an
                          // odd record length.
                          t->size =
                              header + (records - 1) * record + record / 2;
                        }));
    m.push_back(DbfCase(
        "dbf_count_too_large", "the header counts 50 records, the file holds 6",
        "BIGCOUNT.DBF", [](TableSpec* t) { t->record_count = 50; }));
    // INT32_MAX is the largest count a signed 32-bit field holds, so any record count times the
    // record length overflows 32 bits.
    m.push_back(DbfCase(
        "dbf_count_max",
        "the header counts 2147483647 records, the file holds 6",
        "MAXCOUNT.DBF", [](TableSpec* t) { t->record_count = INT32_MAX; }));
    m.push_back(DbfCase("dbf_count_negative",
                        "the header's record count is negative (FFFFFFFF)",
                        "NEGCOUNT.DBF",
                        [](TableSpec* t) { t->record_count = -1; }));
    m.push_back(DbfCase(
        "dbf_count_too_small", "the header counts 3 records, the file holds 6",
        "SMLCOUNT.DBF", [](TableSpec* t) { t->record_count = 3; }));
    m.push_back(DbfCase("dbf_record_length_zero", "record length 0",
                        "RECLEN0.DBF",
                        [](TableSpec* t) { t->record_length = 0; }));
    m.push_back(DbfCase("dbf_record_length_short",
                        "record length one byte smaller than the fields need",
                        "RECSHORT.DBF", [=](TableSpec* t) {
                          // One byte short of the natural length, cast to the 16-bit width the
                          // header stores.
                          t->record_length =
                              static_cast<std::uint16_t>(record - 1);
                        }));
    m.push_back(DbfCase("dbf_memo_without_dbt",
                        "version byte 0x83 and no memo file beside the table",
                        "NODBT.DBF", [](TableSpec* t) { t->version = 0x83; }));
    // The table claims a memo file, and a DBT of 511 bytes is written beside it. That is one byte
    // short of 512. With &&, a failed table write skips the memo file.
    m.push_back({{"dbf_memo_dbt_511",
                  "version byte 0x83 and a memo file of 511 bytes",
                  {"DBT511"}},
                 [](const std::string& dir, std::string* e) {
                   TableSpec t = People();
                   t.version = 0x83;
                   MemoSpec memo;
                   memo.size = 511;
                   return Table(dir + "/DBT511.DBF", t, e) &&
                          WriteDbt(dir + "/DBT511.DBT", memo, e);
                 }});
    // 300 descriptors is more than the 255 that the next case calls the most a table may have.
    m.push_back({{"dbf_300_descriptors", "300 field descriptors", {"F300"}},
                 [](const std::string& dir, std::string* e) {
                   return Table(dir + "/F300.DBF", ManyFields(300), e);
                 }});
    m.push_back({{"dbf_255_fields",
                  "255 fields, the most a table may have (C, N, D, L in turn)",
                  {"F255"}},
                 [](const std::string& dir, std::string* e) {
                   return Table(dir + "/F255.DBF", ManyFields(255), e);
                 }});
    m.push_back({{"dbf_odd_fields",
                  "fields of width 0, N(4,6), N(2,2), an unknown type, C(200), "
                  "a memo field without a memo file, D(3), L(5), lower-case, "
                  "duplicate, blank and empty names",
                  {"ODDFIELD"}},
                 [](const std::string& dir, std::string* e) {
                   return Table(dir + "/ODDFIELD.DBF", OddFields(), e);
                 }});
    m.push_back(
        {{"dbf_garbage_values",
          "control characters, NUL, ESC sequences and bytes above 127 "
          "in every field",
          {"GARBAGE"}},
         [](const std::string& dir, std::string* e) {
           TableSpec t = People();
           // Three records replace all six. The explicit length of 9 keeps the embedded NUL, which
           // a plain const char* would stop at. The literal is split after \x07 because a
           // following "C" would otherwise be read as another hex digit.
           t.records = {
               {{std::string("A\0B\x07"
                             "C\x1B[2J",
                             9),
                 "\r\n\t\xFF\xFE\x1B]0;X\x07", "1E999", "99999999",
                 std::string(1, '\0')}},
               {{"\x1B[31mRED", "\x08\x08\x7F", "--5", "2024-1-1", "?"}},
               {{std::string(12, '\xDB'), std::string(10, '\0'), "\xFF\xFF\xFF",
                 std::string(8, '\0'), "\xFF"}}};
           return Table(dir + "/GARBAGE.DBF", t, e);
         }});
    m.push_back(DbfCase("dbf_no_terminator",
                        "no 0x0D after the field descriptors", "NOTERM.DBF",
                        [](TableSpec* t) { t->terminator = false; }));
    // Offset 40 lies 8 bytes into the first descriptor, which starts at byte 32.
    m.push_back(DbfCase("dbf_header_length_short",
                        "the header length points inside the descriptors",
                        "HDRSHORT.DBF",
                        [](TableSpec* t) { t->header_length = 40; }));
    // The header length is stored as a 16-bit little-endian value at bytes 8 and 9. Patch16
    // overwrites it with the natural length plus 7.
    m.push_back(DbfCase(
        "dbf_header_length_long",
        "the header length is 7 bytes too long, so records are read shifted",
        "HDRLONG.DBF", [=](TableSpec* t) {
          // Patched after the writing, so the records stay where they were.
          Patch16(&t->patches, 8, static_cast<std::uint16_t>(header + 7));
        }));
    m.push_back(DbfCase("dbf_version_f5", "version byte 0xF5", "VERF5.DBF",
                        [](TableSpec* t) { t->version = 0xF5; }));
    m.push_back(DbfCase("dbf_version_unknown",
                        "version byte 0x7A, of no known family, with a "
                        "header that explains itself",
                        "VER7A.DBF", [](TableSpec* t) { t->version = 0x7A; }));
    m.push_back(DbfCase(
        "dbf_version_unknown_inconsistent",
        "version byte 0x7A and a record length 3 bytes longer than the fields",
        "VER7AX.DBF", [=](TableSpec* t) {
          // An unknown version, and a record length 3 bytes longer than the fields, cast to the
          // header's 16-bit width.
          t->version = 0x7A;
          t->record_length = static_cast<std::uint16_t>(record + 3);
        }));
    // header - 1 is the last byte of the natural header, where the descriptors' end mark is
    // written. The patch replaces it after writing.
    m.push_back(DbfCase(
        "dbf_end_mark_2d",
        "the field descriptors end with 0x2D instead of 0x0D", "MARK2D.DBF",
        [=](TableSpec* t) { t->patches.emplace_back(header - 1, 0x2D); }));
    m.push_back({{"dbf_varchar_length_past_field",
                  "Visual FoxPro: a V field's length byte says more than "
                  "the field holds",
                  {"VARLEN"}},
                 [](const std::string& dir, std::string* e) {
                   // Patch offsets count bytes of the written file. These are the header, then all
                   // of record 1, then byte 8 of record 2. After the one-byte deletion flag, byte
                   // 8 is the last of NAME's eight bytes.
                   TableSpec t = Varchars();
                   // Record 2's NAME: its length byte becomes 'Z' (90).
                   t.patches.emplace_back(
                       NaturalHeaderLength(t) + NaturalRecordLength(t) + 8,
                       'Z');
                   return Table(dir + "/VARLEN.DBF", t, e);
                 }});
    m.push_back({{"dbf_nullflags_short",
                  "Visual FoxPro: _NullFlags has 8 bits, its fields need 11; "
                  "the NULLs of the last two are lost",
                  {"NULLBITS"}},
                 [](const std::string& dir, std::string* e) {
                   // Eight one-byte nullable C fields, P to W, are inserted before _NullFlags.
                   // Inserting at end() - 1 keeps _NullFlags last. Each record's value is appended
                   // after its existing values, matching the order of the inserted fields.
                   TableSpec t = Varchars();
                   for (char c = 'P'; c <= 'W'; ++c) {
                     t.fields.insert(
                         t.fields.end() - 1,
                         {std::string(1, c), 'C', 1, 0, kNullableFlag});
                     for (RecordSpec& r : t.records) {
                       // Only V and W, the last two letters, are NULL in every record. Those are
                       // the two NULLs the case says are lost.
                       r.values.push_back(c >= 'V' ? kNull : std::string(1, c));
                     }
                   }
                   return Table(dir + "/NULLBITS.DBF", t, e);
                 }});

    // NDX damage, on the good table.
    m.push_back(NdxCase(
        "ndx_cut_in_page", "the index file ends in the middle of its root page",
        "PAGECUT.NDX", NameIndex(), [](NdxSpec* s, const NdxLayout& l) {
          // The cut keeps half of the root page. For example, a root at page 1 gives 512 + 256 =
          // 768 bytes.
          s->size = l.root * kPage + kPage / 2;
        }));
    m.push_back(NdxCase(
        "ndx_cyclic_child",
        "an interior page's last child pointer leads back to that page",
        "CYCLE.NDX", DeepNameIndex(), [](NdxSpec* s, const NdxLayout& l) {
          // The first interior page follows the leaves; its third child
          // (the trailing pointer) is entry 3.
          const std::int32_t interior = l.leaves.back() + 1;
          // The 4 bytes skipped at the page's start come before its entries; ndx_key_count_255
          // patches that area. Skipping 2 * entry_size then reaches the third entry, whose child
          // pointer is set to the page's own number.
          Patch32(&s->patches, interior * kPage + 4 + 2 * l.entry_size,
                  static_cast<std::uint32_t>(interior));
        }));
    m.push_back(NdxCase(
        "ndx_root_beyond_file",
        "the root page number is beyond the file (and beyond "
        "the header's page count)",
        "ROOTFAR.NDX", NameIndex(),
        [](NdxSpec* s, const NdxLayout&) { Patch32(&s->patches, 0, 40); }));
    m.push_back(NdxCase("ndx_root_and_count_beyond_file",
                        "root page and page count both beyond the file",
                        "ROOTCNT.NDX", NameIndex(),
                        [](NdxSpec* s, const NdxLayout&) {
                          // Offset 0 gets root page 40 and offset 4 gets a page count of 41. Both
                          // are far beyond the pages the six-key name index has.
                          Patch32(&s->patches, 0, 40);
                          Patch32(&s->patches, 4, 41);
                        }));
    // The key length is the 16-bit value at offset 12, set to 0 here. The next case sets it to
    // 300.
    m.push_back(NdxCase(
        "ndx_key_length_0", "key length 0", "KEYLEN0.NDX", NameIndex(),
        [](NdxSpec* s, const NdxLayout&) { Patch16(&s->patches, 12, 0); }));
    m.push_back(NdxCase(
        "ndx_key_length_300", "key length 300", "KEYL300.NDX", NameIndex(),
        [](NdxSpec* s, const NdxLayout&) { Patch16(&s->patches, 12, 300); }));
    m.push_back(NdxCase("ndx_key_count_255", "the root leaf claims 255 keys",
                        "CNT255.NDX", NameIndex(),
                        [](NdxSpec* s, const NdxLayout& l) {
                          // This overwrites the byte at the start of the root page, where the
                          // page's key count is read, with 255. The page itself holds only six
                          // keys.
                          s->patches.emplace_back(l.root * kPage, 255);
                        }));
    m.push_back(NdxCase(
        "ndx_unknown_field", "the key expression names a field the table lacks",
        "NOFIELD.NDX", NameIndex(),
        [](NdxSpec* s, const NdxLayout&) { s->expression = "TITLE"; }));
    // The parenthesis is left unclosed, so the expression fails to compile while the file itself
    // stays sound.
    m.push_back(NdxCase(
        "ndx_bad_expression", "the key expression does not compile",
        "BADEXPR.NDX", NameIndex(),
        [](NdxSpec* s, const NdxLayout&) { s->expression = "UPPER(NAME"; }));
    // The index is opened on PEOPLE, which has six records, so record numbers 7 to 40 point past
    // the table.
    m.push_back({{"ndx_of_other_table",
                  "an index of another table: 40 entries, record numbers up "
                  "to 40, key length 20",
                  {"PEOPLE", "OTHER"}},
                 [](const std::string& dir, std::string* e) {
                   NdxSpec spec;
                   spec.expression = "NAME";
                   spec.key_length = 20;
                   char key[32];
                   for (int r = 1; r <= 40; ++r) {
                     // Because 17 and 40 share no factor, (r * 17) % 40 gives each number from 0
                     // to 39 exactly once. For example, r = 1, 2, 3 give 17, 34, 11, so the keys
                     // are not in order. Each key is shorter than the 20-byte key length.
                     std::snprintf(key, sizeof key, "OTHER %02d",
                                   (r * 17) % 40);
                     spec.entries.push_back({key, r});
                   }
                   return Index(dir + "/OTHER.NDX", spec, e);
                 }});

    // Index lists and names, on the good files.
    m.push_back(ArgsCase(
        "index_list_eight", "eight index names; the eighth names no file",
        {"PEOPLE", "NAME,CITY,AMOUNT,JOINED,UNAME,CITYNAME,NAME3,NOSUCH"}));
    m.push_back(ArgsCase("index_list_blanks",
                         "blanks around the comma of the index list (ignored)",
                         {"PEOPLE", "NAME , CITY"}));
    m.push_back(ArgsCase("names_lower_case",
                         "table and index names in lower case",
                         {"people", "uname,city.ndx"}));
    // These names point into the DATA subfolder, where WriteBadFiles writes a second copy of the
    // good table and its indexes.
    m.push_back(ArgsCase("names_with_paths",
                         "names with folders, both separators, mixed case",
                         {"data/People", "Data\\cityname,./DATA/name.ndx"}));
    m.push_back({{"names_with_dots",
                  "file names with more than one dot",
                  {"people.2024.dbf", "name.v1"}},
                 [](const std::string& dir, std::string* e) {
                   // Both names have two dots. The arguments give them in lower case, while the
                   // files are written in upper case.
                   return Table(dir + "/PEOPLE.2024.DBF", People(), e) &&
                          Index(dir + "/NAME.V1", NameIndex(), e);
                 }});

    // Memo damage (bad_memo_files.cpp).
    for (BadFileWriter& w : MemoBadFiles()) {
      // MemoBadFiles returns a temporary vector that lives through the loop, so each writer can be
      // moved out of it.
      m.push_back({std::move(w.c), std::move(w.write)});
    }
    return m;
  }();
  return makers;
}

}  // namespace

const std::vector<BadFileCase>& BadFileCases() {
  // This copies each maker's description once, so callers can list the cases without holding the
  // writers.
  static const std::vector<BadFileCase> cases = [] {
    std::vector<BadFileCase> out;
    for (const CaseMaker& m : Makers()) out.push_back(m.c);
    return out;
  }();
  return cases;
}

bool WriteBadFiles(const std::string& dir, std::string* error) {
  const std::string data = dir + "/DATA";
  // If DATA already exists, EEXIST is accepted, so the corpus can be written again into the same
  // dir.
  if (::mkdir(data.c_str(), 0755) != 0 && errno != EEXIST) {
    *error = "cannot make " + data;
    return false;
  }
  // The good table and all seven sound indexes are written both in dir and in dir/DATA. The
  // names_with_paths case reads from the DATA copy.
  for (const std::string& folder : {dir, data}) {
    if (!Table(folder + "/PEOPLE.DBF", People(), error)) return false;
    for (const auto& [file, spec] : SoundIndexes()) {
      if (!Index(folder + "/" + file, spec, error)) return false;
    }
  }
  // Makers run only after the good files exist, because index and argument cases rely on them. The
  // first failure stops the run, and files already written stay on disk.
  for (const CaseMaker& m : Makers()) {
    if (!m.write(dir, error)) return false;
  }
  return true;
}

}  // namespace virno::testdata
