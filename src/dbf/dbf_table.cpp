// dbf_table.cpp - opening and closing a DBF table and reading its structure:
// FindDbfVersion, DbfOpen, DbfClose, DbfReadFieldList, DbfFieldName,
// DbfLastUpdate, DbfCheckStructure and DbfNotices.
//
// The version byte's family decides the layout of the header and the
// descriptors. A byte of no known family opens when its header explains
// itself: the record length is 1 + the field widths and the descriptors end
// where the header length says. The descriptors end at a 0x0D; when none
// is there, the byte after them is taken for the end mark if the header
// length leaves room for exactly the descriptors and it.
//
// The header is cross-checked before any record is read: a record length of
// 0 or one too short for the fields, or a header length that would put
// record 1 inside the descriptors, makes the file unusable (508) rather than
// read as garbage. A file shorter than its header says is not: the records
// it holds are read, a last one cut short with its missing bytes as blanks.
// Every refusal names the file and says what is wrong (SetErrorDetail).
#include <algorithm>
#include <cstdio>
#include <new>

#include "dbf/dbf_int.h"
#include "util/util.h"

namespace virno {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDbase7HeaderSize = 68;
constexpr std::uint8_t kEndMark = 0x0D;
constexpr std::uint8_t kEndOfFile = 0x1A;
constexpr std::size_t kBacklink = 263;  // Visual FoxPro, after the end mark

constexpr DbfVersion kVersions[] = {
    {0x02, DbfFamily::kFoxBase, "FoxBASE", false},
    {0x03, DbfFamily::kDbase3, "dBASE III", false},
    {0x04, DbfFamily::kDbase7, "dBASE 7", false},
    {0x30, DbfFamily::kVisualFoxPro, "Visual FoxPro", true},
    {0x31, DbfFamily::kVisualFoxPro, "Visual FoxPro with autoincrement", true},
    {0x32, DbfFamily::kVisualFoxPro, "Visual FoxPro with varchar", true},
    {0x43, DbfFamily::kDbase4, "dBASE IV SQL table", false},
    {0x63, DbfFamily::kDbase4, "dBASE IV SQL system file", false},
    {0x83, DbfFamily::kDbase3, "dBASE III with memo", true},
    {0x8B, DbfFamily::kDbase4, "dBASE IV with memo", true},
    {0x8C, DbfFamily::kDbase7, "dBASE 7 with memo", true},
    {0xCB, DbfFamily::kDbase4, "dBASE IV SQL table with memo", true},
    {0xF5, DbfFamily::kFoxPro, "FoxPro 2 with memo", true},
    {0xFB, DbfFamily::kFoxBase, "FoxBASE", false},
};

// Where a family keeps its descriptors.
struct Layout {
  std::size_t start = kHeaderSize;  // offset of the first descriptor
  std::size_t size = 32;            // bytes per descriptor
  std::size_t name_bytes = 11;
  std::size_t type_at = 11;
  std::size_t width_at = 16;
  std::size_t decimals_at = 17;
  std::size_t flags_at = 0;  // 0 = no field flags
  std::size_t backlink = 0;  // bytes after the end mark before record 1
};

Layout LayoutOf(DbfFamily family) {
  Layout l;
  if (family == DbfFamily::kDbase7) {
    l.start = kDbase7HeaderSize;
    l.size = 48;
    l.name_bytes = 32;
    l.type_at = 32;
    l.width_at = 33;
    l.decimals_at = 34;
  } else if (family == DbfFamily::kVisualFoxPro) {
    l.flags_at = 18;
    l.backlink = kBacklink;
  }
  return l;
}

std::string Hex(std::uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

std::string Num(std::int64_t n) {
  return std::to_string(n);
}

// The failure of an open or a read of the descriptors: code, the table's
// name and the words.
ErrorCode Fail(const DBFTable& t, ErrorCode code, const std::string& words) {
  return SetErrorDetail(code, t.name, words);
}

// The words for a read that failed with code dos while reading what.
std::string ReadFailure(int dos, std::string_view what) {
  std::string words = "reading ";
  words += what;
  words += " failed";
  if (dos != kErrDiskRead) {
    const std::string device = DosReadErrorText();
    if (!device.empty()) words += ": " + device;
  }
  return words;
}

bool NameCharacter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '_';
}

bool NeedsFlagsField(const DBFField& f) {
  return f.kind == StoredAs::kNullFlags;
}

// Gives the V and Q fields their length bits and the nullable fields their
// NULL bits, in descriptor order (the _NullFlags column itself skipped).
void AssignNullBits(std::vector<DBFField>* fields) {
  if (std::none_of(fields->begin(), fields->end(), NeedsFlagsField)) return;
  std::int16_t bit = 0;
  for (DBFField& f : *fields) {
    if (f.kind == StoredAs::kNullFlags) continue;
    if (f.kind == StoredAs::kVarchar || f.kind == StoredAs::kVarbinary) {
      f.length_bit = bit++;
    }
    if ((f.flags & kFieldNullable) != 0) f.null_bit = bit++;
  }
}

// The sum of the field widths, deletion byte included.
std::size_t FieldsLength(const std::vector<DBFField>& fields) {
  std::size_t length = 1;
  for (const DBFField& f : fields) length += f.width;
  return length;
}

// C fields whose decimals byte holds the high byte of a length above 255:
// taken so when the record length adds up that way and not otherwise.
void WidenLongCharacters(std::uint16_t record_length,
                         std::vector<DBFField>* fields,
                         const std::vector<std::uint8_t>& high) {
  std::size_t plain = FieldsLength(*fields);
  std::size_t wide = plain;
  for (std::size_t i = 0; i < fields->size(); ++i) {
    if ((*fields)[i].type == 'C') wide += 256u * high[i];
  }
  if (wide == plain || wide != record_length || plain == record_length) return;
  for (std::size_t i = 0; i < fields->size(); ++i) {
    DBFField& f = (*fields)[i];
    if (f.type == 'C' && high[i] != 0) {
      f.width = static_cast<std::uint16_t>(f.width + 256u * high[i]);
      f.decimals = 0;
    }
  }
}

DBFField FieldFromDescriptor(const std::uint8_t* d, const Layout& l,
                             DbfFamily family) {
  DBFField f;
  std::size_t n = 0;
  while (n < l.name_bytes && d[n] != 0) ++n;
  f.name.assign(reinterpret_cast<const char*>(d), n);
  f.type = static_cast<char>(d[l.type_at]);
  f.width = d[l.width_at];
  f.flags = l.flags_at != 0 ? d[l.flags_at] : 0;
  f.kind = ResolveStoredAs(f.type, f.width, family);
  const StoredAs k = f.kind;
  const bool keeps_decimals = k == StoredAs::kNumeric ||
                              k == StoredAs::kFloat || k == StoredAs::kDouble ||
                              k == StoredAs::kDouble7 ||
                              (f.type == 'N' && k == StoredAs::kUnknown);
  f.decimals = keeps_decimals ? d[l.decimals_at] : 0;
  return f;
}

// What the descriptor area read from the file says.
struct DescriptorScan {
  std::vector<DBFField> fields;
  std::vector<std::uint8_t> high;  // decimals byte of each descriptor
  std::size_t end = 0;             // offset of the end mark
  std::uint8_t mark = kEndMark;    // the byte there
};

// Reads the descriptors of table t (whose header copy is read) by its
// family's layout into *scan.
ErrorCode ScanDescriptors(const DBFTable& t, DescriptorScan* scan) {
  const Layout l = LayoutOf(t.family);
  if (t.header_length < l.start) {
    return Fail(t, kErrNotDbf,
                "header length " + Num(t.header_length) +
                    " is shorter than the header (" +
                    Num(static_cast<std::int64_t>(l.start)) + " bytes)");
  }
  // The first read covers the descriptors up to the header's end; a second,
  // only to say why they do not fit, the longest list allowed, the descriptor
  // that would make it too long and the end mark.
  std::vector<std::uint8_t> block((kMaxFields + 1) * l.size + 1);
  const auto read = [&t, &l, &block](std::size_t want, std::size_t* got) {
    const int dos = DosReadAtMost(t.file, static_cast<std::int64_t>(l.start),
                                  block.data(), want, got);
    if (dos == 0) return kOk;
    return Fail(t, static_cast<ErrorCode>(dos),
                ReadFailure(dos, "the field descriptors"));
  };
  std::size_t got = 0;
  const std::size_t first =
      t.header_length >= l.start
          ? std::min(block.size(), t.header_length - l.start)
          : 0;
  if (ErrorCode rc = read(first, &got); rc != kOk) return rc;
  const std::size_t header = t.header_length;
  const std::string ends_inside =
      "the file ends inside the field descriptors (" + Num(t.file_size) +
      " bytes)";
  const std::string too_many =
      "more than " + Num(kMaxFields) + " field descriptors";
  // A 0x0D at the start of a slot before the header's end ends the list.
  std::size_t n = 0;
  bool marked = false;
  for (std::size_t at = 0; at < got; at += l.size) {
    if (block[at] == kEndMark) {
      marked = true;
      break;
    }
    if (++n > kMaxFields) return Fail(t, kErrFieldCount, too_many);
  }
  if (!marked) {
    // No 0x0D: the header length, when it leaves room for whole descriptors
    // and one end mark (and the backlink), says how many there are, unless
    // the byte in the end mark's place could begin another descriptor's
    // name. The end mark alone may be missing at the end of the file.
    const std::size_t tail = 1 + l.backlink;
    const std::size_t room =
        header >= l.start + tail ? header - l.start - tail : 1;
    const bool fits =
        room % l.size == 0 && room / l.size <= kMaxFields && room <= got;
    if (fits && (room == got || !NameCharacter(block[room]))) {
      n = room / l.size;
    } else {
      // Say why: a 0x0D further on, too many descriptors, or the end of the
      // file.
      if (ErrorCode rc = read(block.size(), &got); rc != kOk) return rc;
      std::size_t m = 0;
      while (m * l.size < got && block[m * l.size] != kEndMark &&
             m <= kMaxFields) {
        ++m;
      }
      if (m > kMaxFields) return Fail(t, kErrFieldCount, too_many);
      if (m * l.size < got && l.start + m * l.size == header) {
        n = m;  // record 1 begins on the end mark (a writer did not count it)
      } else if (m * l.size < got) {
        return Fail(t, kErrNotDbf,
                    "header length " + Num(t.header_length) +
                        " ends inside the field descriptors (they end at "
                        "byte " +
                        Num(static_cast<std::int64_t>(l.start + m * l.size)) +
                        ")");
      } else if (l.start + got < header) {
        return Fail(t, kErrDiskRead, ends_inside);
      } else {
        return Fail(t, kErrNotDbf,
                    "no end mark (0x0D) after the field descriptors, and "
                    "header length " +
                        Num(t.header_length) + " does not fit whole ones");
      }
    }
  }
  scan->fields.clear();
  scan->high.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* d = &block[i * l.size];
    scan->fields.push_back(FieldFromDescriptor(d, l, t.family));
    scan->high.push_back(d[l.decimals_at]);
  }
  scan->end = l.start + n * l.size;
  scan->mark = n * l.size < got ? block[n * l.size] : 0;
  WidenLongCharacters(t.record_length, &scan->fields, scan->high);
  AssignNullBits(&scan->fields);
  return kOk;
}

// Fields, offsets, the header cross-checks and, for a version byte of no
// known family, the proof that the header explains itself.
// The words that open the refusal of a version byte no family vouches for.
std::string UnvouchedVersion(const DBFTable& t) {
  return t.version == nullptr ? "version byte " + Hex(t.header[0]) +
                                    " is not a known DBF version"
                              : "version byte " + Hex(t.header[0]) +
                                    " does not have the FoxBASE layout";
}

ErrorCode ReadStructure(DBFTable* t) {
  const bool vouched = t->version != nullptr && t->header[0] != 0x02;
  DbfFieldListInfo info;
  ErrorCode rc = DbfReadFieldList(*t, &info, &t->fields);
  if (rc != kOk) {
    // A header no family vouches for that does not even read: not a table of
    // a layout we know, rather than a damaged one.
    if (!vouched && (rc == kErrNotDbf || rc == kErrDiskRead)) {
      rc = Fail(*t, kErrInvalidOperation,
                UnvouchedVersion(*t) + " (" + std::string(ErrorWords()) + ")");
    }
    return rc;
  }
  t->descriptors_end = info.descriptors_end;
  t->end_mark = info.end_mark;
  t->field_count = static_cast<std::uint8_t>(t->fields.size());
  t->offsets.resize(t->fields.size());
  std::size_t offset = 1;
  for (std::size_t i = 0; i < t->fields.size(); ++i) {
    t->offsets[i] = static_cast<std::uint16_t>(std::min<std::size_t>(
        offset, UINT16_MAX));  // beyond 65535 fails the check below
    offset += t->fields[i].width;
    if (t->fields[i].kind == StoredAs::kNullFlags && t->null_flags_field < 0) {
      t->null_flags_field = static_cast<int>(i);
    }
  }
  if (t->header_record_count < 0) {
    return Fail(*t, kErrNotDbf,
                "the header's record count is negative (" +
                    Num(t->header_record_count) + ")");
  }
  if (t->record_length == 0) {
    return Fail(*t, kErrNotDbf, "record length 0");
  }
  if (t->record_length < offset) {
    return Fail(*t, kErrNotDbf,
                "record length " + Num(t->record_length) +
                    " is shorter than the fields (" +
                    Num(static_cast<std::int64_t>(offset)) + ")");
  }
  // Record 1 may begin on the end mark (a writer that did not count it).
  if (t->header_length < t->descriptors_end) {
    return Fail(*t, kErrNotDbf,
                "header length " + Num(t->header_length) +
                    " ends inside the field descriptors (they end at byte " +
                    Num(t->descriptors_end) + ")");
  }
  if (!vouched) {
    // No family vouches for this header: it must explain itself.
    const std::size_t end = t->descriptors_end + 1u;
    const bool fits_end =
        t->header_length == end || t->header_length == end + kBacklink;
    std::string why;
    if (t->record_length != offset) {
      why = "record length " + Num(t->record_length) + ", the fields need " +
            Num(static_cast<std::int64_t>(offset));
    } else if (!fits_end) {
      why = "header length " + Num(t->header_length) +
            ", the descriptors end at byte " + Num(t->descriptors_end);
    } else if (t->fields.empty()) {
      why = "no fields";
    }
    if (!why.empty()) {
      return Fail(*t, kErrInvalidOperation,
                  UnvouchedVersion(*t) + " (" + why + ")");
    }
  }
  ChooseFieldHash(t);
  return kOk;
}

// The records the file holds: record_count, cut_record.
void CountRecords(DBFTable* t) {
  t->record_count = t->header_record_count;
  t->cut_record = 0;
  const std::int64_t data = t->file_size - t->header_length;
  const std::int64_t whole = data > 0 ? data / t->record_length : 0;
  if (whole >= t->header_record_count) return;
  const std::int64_t rest = data > 0 ? data % t->record_length : 0;
  // A lone end-of-file byte after the last whole record is not a record.
  bool cut = rest > 0;
  if (rest == 1) {
    std::uint8_t b = 0;
    if (DosReadAt(t->file, t->header_length + whole * t->record_length, &b,
                  1) == 0 &&
        b == kEndOfFile) {
      cut = false;
    }
  }
  t->record_count = static_cast<std::int32_t>(whole + (cut ? 1 : 0));
  if (cut) t->cut_record = t->record_count;
}

}  // namespace

const DbfVersion* FindDbfVersion(std::uint8_t byte) {
  for (const DbfVersion& v : kVersions) {
    if (v.byte == byte) return &v;
  }
  return nullptr;
}

ErrorCode DbfOpen(std::string_view name, std::unique_ptr<DBFTable>* table) {
  table->reset();
  std::unique_ptr<DBFTable> t(new (std::nothrow) DBFTable);
  if (!t) return SetErrorDetail(kErrMemory, name, "");
  t->name = std::string(name);
  int dos = DosOpen(name, &t->file);
  if (dos != 0) return SetErrorDetail(static_cast<ErrorCode>(dos), name, "");
  ErrorCode rc = kOk;
  std::size_t got = 0;
  dos = DosFileSize(t->file, &t->file_size);
  if (dos == 0) {
    dos = DosReadAtMost(t->file, 0, t->header.data(), t->header.size(), &got);
  }
  if (dos != 0) {
    rc = Fail(*t, static_cast<ErrorCode>(dos), ReadFailure(dos, "the header"));
  } else if (got < kHeaderSize) {
    rc = Fail(*t, kErrDiskRead,
              got == 0 ? std::string("the file is empty")
                       : "the file is " + Num(static_cast<std::int64_t>(got)) +
                             " bytes long, shorter than a DBF header (32)");
  }
  if (rc == kOk) {
    t->version = FindDbfVersion(t->header[0]);
    t->family =
        t->version != nullptr ? t->version->family : DbfFamily::kUnknown;
    t->OpenMark = kOpenMark;
    t->header_record_count = GetLong(&t->header[4]);
    t->last_record_read = 0;
    t->header_length = GetWord(&t->header[8]);
    t->record_length = GetWord(&t->header[10]);
    if (t->family == DbfFamily::kDbase7) {
      std::array<char, kDbase7HeaderSize - kHeaderSize> more{};
      dos = DosReadAt(t->file, kHeaderSize, more.data(), more.size());
      if (dos != 0) {
        rc = Fail(*t, static_cast<ErrorCode>(dos),
                  dos == kErrDiskRead
                      ? "the file ends inside its dBASE 7 header (68 bytes)"
                      : ReadFailure(dos, "the header"));
      } else {
        std::size_t n = 0;
        while (n < 32 && more[n] != 0) ++n;
        t->language_driver.assign(more.data(), n);
      }
    }
  }
  if (rc == kOk) rc = ReadStructure(t.get());
  if (rc == kOk) {
    CountRecords(t.get());
    rc = SetUpWindow(t.get());
  }
  if (rc != kOk) {
    t->OpenMark = 0;
    (void)DosClose(&t->file);  // the failure that stopped the open is reported
    if (g_error.detail_code != rc) (void)SetErrorDetail(rc, name, "");
    g_error.LastError = rc;
    return rc;
  }
  *table = std::move(t);
  g_error.LastError = kOk;
  return kOk;
}

ErrorCode DbfClose(std::unique_ptr<DBFTable>* table) {
  if (!*table || (*table)->OpenMark != kOpenMark) {
    g_error.LastError = kErrDbfNotOpen;
    return kErrDbfNotOpen;
  }
  int dos = DosClose(&(*table)->file);
  (*table)->OpenMark = 0;
  table->reset();
  g_error.LastError = static_cast<ErrorCode>(dos);
  return g_error.LastError;
}

ErrorCode DbfReadFieldList(DBFTable& table, DbfFieldListInfo* info,
                           std::vector<DBFField>* list) {
  list->clear();
  *info = DbfFieldListInfo{};
  if (table.OpenMark != kOpenMark) {
    g_error.LastError = kErrDbfNotOpen;
    return kErrDbfNotOpen;
  }
  info->record_length = GetWord(&table.header[10]);
  info->day = table.header[3];
  info->month = table.header[2];
  info->year = table.header[1];
  DescriptorScan scan;
  const ErrorCode rc = ScanDescriptors(table, &scan);
  if (rc != kOk) return rc;
  *list = std::move(scan.fields);
  info->count = static_cast<int>(list->size());
  info->descriptors_end = static_cast<std::uint16_t>(scan.end);
  info->end_mark = scan.mark;
  g_error.LastError = kOk;
  return kOk;
}

ErrorCode DbfFieldName(const DBFTable& table, int n, std::string* name) {
  name->clear();
  if (table.OpenMark != kOpenMark) return kErrDbfNotOpen;
  if (n >= 1 && static_cast<std::size_t>(n) <= table.fields.size()) {
    *name = table.fields[static_cast<std::size_t>(n) - 1].name;
  }
  return kOk;
}

ErrorCode DbfLastUpdateDay(const DBFTable& table, Real* day) {
  *day = 0;
  if (table.OpenMark != kOpenMark) return kErrDbfNotOpen;
  const int yy = table.header[1] % 100;
  *day = DayFromParts(yy < 50 ? 2000 + yy : 1900 + yy, table.header[2],
                      table.header[3]);
  return kOk;
}

ErrorCode DbfLastUpdate(const DBFTable& table, std::string* text) {
  text->clear();
  Real day = 0;
  const ErrorCode rc = DbfLastUpdateDay(table, &day);
  if (rc != kOk) return rc;
  *text = ScreenDateOfDay(day);
  return kOk;
}

void DbfCheckStructure(const DBFTable& table,
                       std::vector<DbfFinding>* findings) {
  const auto add = [findings](DbfFindingKind kind, std::string words) {
    findings->push_back({kind, std::move(words)});
  };
  if (table.version == nullptr) {
    add(DbfFindingKind::kVersion,
        "version byte " + Hex(table.header[0]) + " is not a known DBF version");
  }
  const std::int64_t data = table.file_size - table.header_length;
  const std::int64_t whole = data > 0 ? data / table.record_length : 0;
  if (table.record_count < table.header_record_count) {
    add(DbfFindingKind::kShortFile,
        "header: " + Num(table.header_record_count) +
            " records, file: " + Num(table.record_count));
  }
  if (table.cut_record != 0) {
    const std::int64_t rest = data - whole * table.record_length;
    add(DbfFindingKind::kCutRecord, "record " + Num(table.cut_record) +
                                        " is cut short: " + Num(rest) + " of " +
                                        Num(table.record_length) + " bytes");
  }
  if (whole > table.header_record_count) {
    add(DbfFindingKind::kExtraRecords,
        "the file holds " + Num(whole) + " whole records, the header counts " +
            Num(table.header_record_count));
  } else if (whole == table.header_record_count && data > 0) {
    const std::int64_t after = data - whole * table.record_length;
    bool only_eof = after == 1;
    if (only_eof) {
      std::uint8_t b = 0;
      only_eof = DosReadAt(table.file, table.file_size - 1, &b, 1) == 0 &&
                 b == kEndOfFile;
    }
    if (after > 0 && !only_eof) {
      add(DbfFindingKind::kTrailingBytes,
          Num(after) + (after == 1 ? " byte" : " bytes") +
              " after the last record");
    }
  }
  const std::size_t fields = FieldsLength(table.fields);
  if (table.record_length > fields) {
    add(DbfFindingKind::kRecordLength,
        "record length " + Num(table.record_length) +
            " is longer than the fields (" +
            Num(static_cast<std::int64_t>(fields)) + ")");
  }
  const Layout l = LayoutOf(table.family);
  const std::size_t end = table.descriptors_end + 1u;
  const bool explained =
      table.header_length == end + l.backlink ||
      (table.family == DbfFamily::kDbase7 && table.header_length >= end) ||
      (table.family == DbfFamily::kUnknown &&
       table.header_length == end + kBacklink);
  if (!explained) {
    add(DbfFindingKind::kHeaderLength,
        "header length " + Num(table.header_length) +
            ", the descriptors end at byte " + Num(table.descriptors_end));
  }
  if (table.end_mark != kEndMark) {
    add(DbfFindingKind::kEndMark,
        "the field descriptors end with " + Hex(table.end_mark) + ", not 0x0D");
  }
  std::size_t flag_bits = 0;
  for (const DBFField& f : table.fields) {
    if (f.kind == StoredAs::kUnknown) {
      const StoredAs letter = LetterKind(f.type, table.family);
      if (letter != StoredAs::kUnknown) {
        add(DbfFindingKind::kFieldWidth,
            "field " + f.name + " (" + std::string(1, f.type) + ") has width " +
                Num(f.width) + ", which its type cannot read");
      }
    }
    flag_bits = std::max<std::size_t>(
        {flag_bits, static_cast<std::size_t>(f.null_bit + 1),
         static_cast<std::size_t>(f.length_bit + 1)});
  }
  if (table.null_flags_field >= 0) {
    const DBFField& nf =
        table.fields[static_cast<std::size_t>(table.null_flags_field)];
    if (std::size_t{nf.width} * 8 < flag_bits) {
      add(DbfFindingKind::kNullFlags,
          "_NullFlags has " + Num(nf.width * 8) + " bits, its fields need " +
              Num(static_cast<std::int64_t>(flag_bits)));
    }
  }
}

std::vector<std::string> DbfNotices(const DBFTable& table) {
  std::vector<std::string> notices;
  if (table.version == nullptr) {
    notices.push_back("version byte " + Hex(table.header[0]));
  }
  if (table.record_count < table.header_record_count) {
    notices.push_back("header: " + Num(table.header_record_count) +
                      " records, file: " + Num(table.record_count));
  }
  return notices;
}

}  // namespace virno
