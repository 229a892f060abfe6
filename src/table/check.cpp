// check.cpp - what is wrong with a table and its indexes: CheckTable and
// CheckFindingText.
//
// The work is O(n) in records and index entries: each index is walked once
// (NdxCheck), its entries filed by record number into an array of one
// 8-byte key image per record; then the records are read once in record
// order, each checked and, for each index, its key computed and compared
// with the key filed for it. A key of at most 8 bytes is kept as it is,
// a longer one as a 64-bit digest.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

#include "table/table_int.h"
#include "util/util.h"

namespace virno {

namespace {

constexpr std::int64_t kProgressStep = 65536;

// What an index gave for a record during the walk.
constexpr std::uint8_t kNotFiled = 0;
constexpr std::uint8_t kFiledOnce = 1;
constexpr std::uint8_t kFiledTwice = 2;  // or more

struct IndexCheck {
  std::string file;  // the name as given, ".NDX" added
  ErrorCode read_rc = kOk;
  NdxCheckReport report;
  std::unique_ptr<ExprCode> code;
  bool compares = false;  // the key compiled and typed: records are compared
  std::uint16_t key_type = kKeyCharacter;
  bool date_text = false;
  std::uint16_t key_length = 0;
  bool numeric = false;
  std::vector<std::uint64_t> held;  // per record: the key image filed
  std::vector<std::uint8_t> filed;  // per record: kNotFiled ...
  std::unordered_set<std::uint64_t> unique_keys;  // unique index: every key
  RecordSample twice;
  RecordSample missing;
  RecordSample stale;
  RecordSample unevaluable;
  std::string text;  // scratch of the evaluator
  std::string key;   // scratch key
};

struct Check {
  std::string table_file;
  std::unique_ptr<DBFTable> table;
  std::vector<DBFField> fields;
  std::int32_t records = 0;  // records the check reads
  std::unique_ptr<MemoFile> memo;
  std::vector<std::unique_ptr<IndexCheck>> indexes;
  CheckReport* report = nullptr;
  CheckProgress progress = nullptr;
  void* context = nullptr;
  std::int64_t done = 0;
  std::int64_t total = 0;
};

std::string Text(std::int64_t n) {
  return std::to_string(n);
}

std::string Plural(std::int64_t n, std::string_view one,
                   std::string_view many) {
  return Text(n) + " " + std::string(n == 1 ? one : many);
}

// The name a finding shows: the base name as the user typed it.
std::string ShownName(std::string_view file) {
  const std::size_t slash = file.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? file
                                                     : file.substr(slash + 1));
}

void Add(Check& c, const std::string& file, CheckPlace place,
         std::int64_t number, std::string words) {
  c.report->findings.push_back(
      {ShownName(file), place, number, std::move(words)});
}

// The message of an error code without the blanks around it.
std::string CodeWords(ErrorCode code) {
  std::string_view m = TrimRightBlanks(ErrorMessage(code));
  while (!m.empty() && m.front() == ' ') m.remove_prefix(1);
  return std::string(m);
}

void Tell(Check& c) {
  if (c.progress != nullptr) c.progress(c.context, c.done, c.total);
}

// The image kept of a key of the index: trailing NULs of a character key
// read as blanks (writers pad with either), -0 as 0 for a numeric key;
// at most 8 bytes as they are, longer keys as a 64-bit digest.
std::uint64_t KeyImage(const std::uint8_t* key, std::size_t length,
                       bool numeric) {
  std::array<std::uint8_t, 8> small{};
  if (numeric) {
    std::memcpy(small.data(), key, 8);
    if (small[7] == 0x80 &&
        std::all_of(small.begin(), small.begin() + 7,
                    [](std::uint8_t b) { return b == 0; })) {
      small[7] = 0;
    }
    std::uint64_t v = 0;
    std::memcpy(&v, small.data(), 8);
    return v;
  }
  std::size_t end = length;
  while (end > 0 && (key[end - 1] == 0 || key[end - 1] == ' ')) --end;
  if (length <= 8) {
    std::memcpy(small.data(), key, end);
    for (std::size_t i = end; i < length; ++i) small[i] = ' ';
    std::uint64_t v = 0;
    std::memcpy(&v, small.data(), 8);
    return v;
  }
  // A multiply-and-mix digest over 8-byte words, blanks standing for the
  // padding, and the length folded in.
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ length;
  for (std::size_t at = 0; at < length; at += 8) {
    std::uint64_t word = 0x2020202020202020ull;
    if (at < end) {
      const std::size_t n = std::min<std::size_t>(8, end - at);
      std::array<std::uint8_t, 8> bytes;
      bytes.fill(' ');
      std::memcpy(bytes.data(), key + at, n);
      std::memcpy(&word, bytes.data(), 8);
    }
    h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  h *= 0x94D049BB133111EBull;
  return h ^ (h >> 29);
}

void FileEntry(void* context, std::int32_t record, const std::uint8_t* key) {
  IndexCheck& x = *static_cast<IndexCheck*>(context);
  const auto slot = static_cast<std::size_t>(record - 1);
  if (slot >= x.filed.size()) return;
  const std::uint64_t image = KeyImage(key, x.key_length, x.numeric);
  if (x.report.header.unique) x.unique_keys.insert(image);
  std::uint8_t& filed = x.filed[slot];
  if (filed == kNotFiled) {
    filed = kFiledOnce;
    x.held[slot] = image;
  } else if (filed == kFiledOnce) {
    filed = kFiledTwice;
    SampleAdd(&x.twice, record);
  }
}

// The words of a key type.
std::string_view KeyTypeWords(std::uint16_t type) {
  switch (type) {
    case kKeyNumeric:
      return "a number";
    case kKeyDate:
      return "a date";
    case kKeyLogical:
      return "a logical value";
    default:
      return "a text";
  }
}

// Compiles and types the key of x against the table. Findings for a key
// that does not compile or whose type or length disagrees with the header.
// *foreign receives why the index seems to belong to another table (empty
// when nothing says so).
void PrepareKey(Check& c, IndexCheck& x, std::string* foreign) {
  const NdxHeaderInfo& h = x.report.header;
  if (ex_GetStack(&x.code, kExprSize) != kOk) {
    Add(c, x.file, CheckPlace::kFile, 0,
        "not enough memory to compile the key expression");
    return;
  }
  ExprCheck check;
  if (ex_Compile(h.expression, c.table.get(), x.code.get(), kExprSize,
                 &check) != kOk) {
    Add(c, x.file, CheckPlace::kFile, 0,
        "key expression " + h.expression +
            " does not compile for this table: " + check.message);
    if (check.code == kErrNotFound) {
      *foreign = "its key names a field this table lacks";
    }
    return;
  }
  std::vector<std::uint8_t> blank(c.table->record_length, ' ');
  BlankRecord(c.fields, blank.data());
  std::uint16_t type = 0;
  const ErrorCode rc = KeyTypeOf(c.table.get(), x.code.get(), h.type,
                                 blank.data(), &type, &x.date_text);
  if (rc == kErrNotNdx) {
    Add(c, x.file, CheckPlace::kFile, 0,
        "key expression " + h.expression + " gives " +
            std::string(KeyTypeWords(type)) + ", the header says " +
            (h.type == 'N' ? "numeric" : "character") + " keys");
    return;
  }
  if (rc != kOk) {
    Add(c, x.file, CheckPlace::kFile, 0,
        "key expression " + h.expression + " cannot be evaluated");
    return;
  }
  x.key_type = type;
  if (!x.numeric) {
    std::string text;
    std::string key;
    if (KeyOf(c.table.get(), x.code.get(), x.key_type, x.date_text,
              blank.data(), &text, &key) == kOk &&
        key.size() != x.key_length) {
      Add(c, x.file, CheckPlace::kFile, 0,
          "key expression " + h.expression + " gives keys of " +
              Plural(static_cast<std::int64_t>(key.size()), "character",
                     "characters") +
              ", the header says " + Text(x.key_length));
      *foreign = "its key length " + Text(x.key_length) + " is not the " +
                 Text(static_cast<std::int64_t>(key.size())) +
                 " its expression gives";
    }
  }
  x.compares = true;
}

// Walks index name and prepares its comparison with the records.
void WalkIndex(Check& c, const std::string& name, std::string* foreign) {
  auto x = std::make_unique<IndexCheck>();
  x->file = FileNameWithDefault(name, ".NDX");
  try {
    x->held.assign(static_cast<std::size_t>(c.records), 0);
    x->filed.assign(static_cast<std::size_t>(c.records), kNotFiled);
  } catch (const std::bad_alloc&) {
    Add(c, x->file, CheckPlace::kFile, 0,
        "not enough memory to compare the index with the records");
    x->held.clear();
    x->filed.clear();
  }
  // The key length and type are known only once the header is read: the
  // walk reads the header before its first visit.
  x->read_rc = NdxCheck(
      x->file, c.records,
      [](void* context, std::int32_t record, const std::uint8_t* key) {
        IndexCheck& i = *static_cast<IndexCheck*>(context);
        if (i.key_length == 0) {
          i.key_length = i.report.header.key_length;
          i.numeric = i.report.numeric;
        }
        FileEntry(context, record, key);
      },
      x.get(), &x->report);
  c.report->entries += x->report.entries;
  c.done += c.records;
  Tell(c);
  if (x->read_rc != kOk) {
    Add(c, x->file, CheckPlace::kFile, 0,
        "cannot be read: " + CodeWords(x->read_rc));
    c.indexes.push_back(std::move(x));
    return;
  }
  x->key_length = x->report.header.key_length;
  x->numeric = x->report.numeric;
  for (const NdxFinding& f : x->report.findings) {
    Add(c, x->file, f.page != 0 ? CheckPlace::kPage : CheckPlace::kFile, f.page,
        f.words);
  }
  if (x->report.walked) {
    if (x->report.beyond.count > 0) {
      Add(c, x->file, CheckPlace::kFile, 0,
          Plural(x->report.beyond.count, "entry names a record",
                 "entries name records") +
              " beyond the table's " + Text(c.records) + ": " +
              SampleText(x->report.beyond));
    }
    PrepareKey(c, *x, foreign);
    if (x->filed.empty()) x->compares = false;
  }
  c.indexes.push_back(std::move(x));
}

// Compares the key record r gives with the key x holds for it.
void CompareKey(Check& c, IndexCheck& x, std::int32_t r,
                const std::uint8_t* record) {
  if (KeyOf(c.table.get(), x.code.get(), x.key_type, x.date_text, record,
            &x.text, &x.key) != kOk) {
    SampleAdd(&x.unevaluable, r);
    return;
  }
  if (!x.numeric) x.key.resize(x.key_length, ' ');
  const std::uint64_t image =
      KeyImage(reinterpret_cast<const std::uint8_t*>(x.key.data()),
               x.numeric ? 8 : x.key_length, x.numeric);
  const auto slot = static_cast<std::size_t>(r - 1);
  if (x.filed[slot] == kNotFiled) {
    if (!x.report.header.unique || x.unique_keys.count(image) == 0) {
      SampleAdd(&x.missing, r);
    }
  } else if (x.held[slot] != image) {
    SampleAdd(&x.stale, r);
  }
}

void IndexVerdicts(Check& c, IndexCheck& x, std::string foreign) {
  if (!x.compares) {
    if (!foreign.empty()) {
      Add(c, x.file, CheckPlace::kFile, 0,
          "seems to be an index of another table: " + foreign);
    }
    return;
  }
  const auto list = [&](const RecordSample& s, std::string_view one,
                        std::string_view many) {
    if (s.count == 0) return;
    Add(c, x.file, CheckPlace::kFile, 0,
        Plural(s.count, one, many) + ": " + SampleText(s));
  };
  list(x.missing, "record is not in the index", "records are not in the index");
  list(x.twice, "record is in the index more than once",
       "records are in the index more than once");
  list(x.stale, "record stands under a key its values do not give (stale)",
       "records stand under keys their values do not give (stale)");
  list(x.unevaluable, "record gives no key", "records give no key");
  const std::int64_t astray = x.report.beyond.count + x.stale.count;
  if (foreign.empty() && x.report.entries > 0 &&
      astray * 2 > x.report.entries) {
    foreign = Text(astray) + " of its " + Text(x.report.entries) +
              " entries name no record of this table or another key";
  }
  if (!foreign.empty()) {
    Add(c, x.file, CheckPlace::kFile, 0,
        "seems to be an index of another table: " + foreign);
  }
}

// ---------------------------------------------------------------------------
// Records

struct FieldCheck {
  std::size_t field = 0;  // index into the fields
  std::uint16_t offset = 0;
  bool memo = false;
  RecordSample unreadable;       // values that do not read as the type
  RecordSample damaged;          // memo references to damaged memos
  const char* damage = nullptr;  // the first damage met
};

bool Blank(std::string_view s) {
  return s.find_first_not_of(' ') == std::string_view::npos;
}

// Whether a number stored as text reads: blanks around an optional sign,
// digits with at most one ".", and an optional exponent; blanks alone are
// the blank number.
bool NumberReads(std::string_view s) {
  std::size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return true;
  std::size_t end = s.find_last_not_of(' ') + 1;
  if (s[i] == '+' || s[i] == '-') ++i;
  bool digits = false;
  bool point = false;
  for (; i < end; ++i) {
    const char ch = s[i];
    if (ch >= '0' && ch <= '9') {
      digits = true;
    } else if (ch == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < end && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < end && (s[i] == '+' || s[i] == '-')) ++i;
    if (i == end) return false;
    while (i < end && s[i] >= '0' && s[i] <= '9') ++i;
  }
  return i == end;
}

bool DateReads(std::string_view s) {
  if (Blank(s)) return true;
  if (s.size() != 8) return false;
  int parts[3] = {0, 0, 0};
  const int widths[3] = {4, 2, 2};
  std::size_t at = 0;
  for (int p = 0; p < 3; ++p) {
    for (int k = 0; k < widths[p]; ++k, ++at) {
      if (s[at] < '0' || s[at] > '9') return false;
      parts[p] = parts[p] * 10 + (s[at] - '0');
    }
  }
  return DayFromParts(parts[0], parts[1], parts[2]) > 0;
}

// Whether the stored bytes read as the field's type. Types this reader
// does not know are taken as they are.
bool ValueReads(const DBFField& field, std::string_view s) {
  switch (field.type) {
    case 'N':
    case 'F':
      return NumberReads(s);
    case 'D':
      return DateReads(s);
    case 'L':
      return s.size() == 1 && std::string_view("TtFfYyNn? ").find(s[0]) !=
                                  std::string_view::npos;
    default:
      return true;
  }
}

std::string_view TypeWords(char type) {
  switch (type) {
    case 'N':
    case 'F':
      return "numbers";
    case 'D':
      return "dates";
    case 'L':
      return "logical values";
    default:
      return "memo references";
  }
}

void CheckFieldValue(Check& c, FieldCheck& fc, std::int32_t r,
                     const std::uint8_t* record) {
  const DBFField& field = c.fields[fc.field];
  const std::string_view s(reinterpret_cast<const char*>(record + fc.offset),
                           field.width);
  if (!fc.memo) {
    if (!ValueReads(field, s)) SampleAdd(&fc.unreadable, r);
    return;
  }
  std::uint64_t block = 0;
  if (!MemoBlockOf(s, &block)) {
    SampleAdd(&fc.unreadable, r);
    return;
  }
  if (block == 0 || !c.memo || c.memo->damage != nullptr) return;
  MemoInfo info;
  if (MemoStat(*c.memo, block, field.type, field.flags, &info) != kOk ||
      info.damage != nullptr) {
    if (fc.damage == nullptr) {
      fc.damage = info.damage != nullptr ? info.damage : "memo unreadable";
    }
    SampleAdd(&fc.damaged, r);
  }
}

void OpenMemo(Check& c, bool* memo_fields_checked) {
  *memo_fields_checked = false;
  if (!TableHasMemo(c.table->header, c.fields)) return;
  const ErrorCode rc =
      MemoOpenCompanion(c.table_file, c.table->header[0], &c.memo);
  const std::string dbt = ShownName(DbtNameFor(c.table_file));
  if (rc == kErrFileNotFound || rc == kErrPathNotFound) {
    Add(c, c.table_file, CheckPlace::kFile, 0,
        "memo file missing: no " + dbt + " or " +
            ShownName(FptNameFor(c.table_file)) + " beside the table");
  } else if (rc != kOk) {
    Add(c, c.table_file, CheckPlace::kFile, 0,
        "memo file cannot be opened: " + CodeWords(rc));
  } else if (c.memo->damage != nullptr) {
    Add(c, FileNameOf(c.memo->file), CheckPlace::kFile, 0, c.memo->damage);
  } else {
    *memo_fields_checked = true;
  }
}

std::string FieldLabel(const DBFField& f) {
  std::string label = "field ";
  label += f.name;
  label += " (";
  label += f.type;
  label += ' ';
  label += Text(f.width);
  if (f.decimals != 0) {
    label += '.';
    label += Text(f.decimals);
  }
  label += ')';
  return label;
}

// The records of the table, read once.
ErrorCode CheckRecords(Check& c) {
  bool memo_checked = false;
  OpenMemo(c, &memo_checked);
  std::vector<FieldCheck> fields;
  std::uint16_t offset = 1;
  for (std::size_t i = 0; i < c.fields.size(); ++i) {
    const DBFField& f = c.fields[i];
    FieldCheck fc;
    fc.field = i;
    fc.offset = offset;
    fc.memo = IsMemoType(f.type, c.table->header[0]);
    offset = static_cast<std::uint16_t>(offset + f.width);
    const bool checked = fc.memo || f.type == 'N' || f.type == 'F' ||
                         f.type == 'D' || f.type == 'L';
    if (f.width > 0 && checked) fields.push_back(fc);
  }
  RecordSample flags;
  std::vector<IndexCheck*> comparing;
  for (auto& x : c.indexes) {
    if (x->compares) comparing.push_back(x.get());
  }
  for (std::int32_t r = 1; r <= c.records; ++r) {
    const std::uint8_t* record = nullptr;
    const ErrorCode rc = DbfReadRecord(*c.table, r, &record);
    if (rc != kOk) {
      Add(c, c.table_file, CheckPlace::kRecord, r,
          "cannot be read: " + CodeWords(rc));
      return rc;
    }
    ++c.report->records;
    if (record[0] != ' ' && record[0] != '*') SampleAdd(&flags, r);
    for (FieldCheck& fc : fields) CheckFieldValue(c, fc, r, record);
    for (IndexCheck* x : comparing) CompareKey(c, *x, r, record);
    if (++c.done % kProgressStep == 0) Tell(c);
  }
  if (flags.count > 0) {
    Add(c, c.table_file, CheckPlace::kFile, 0,
        Plural(flags.count, "record has", "records have") +
            " a deletion flag other than blank and '*': " + SampleText(flags));
  }
  for (const FieldCheck& fc : fields) {
    const DBFField& f = c.fields[fc.field];
    if (fc.unreadable.count > 0) {
      Add(c, c.table_file, CheckPlace::kFile, 0,
          FieldLabel(f) + ": " +
              Plural(fc.unreadable.count, "value does", "values do") +
              " not read as " + std::string(TypeWords(f.type)) + ": " +
              SampleText(fc.unreadable));
    }
    if (fc.damaged.count > 0 && memo_checked) {
      Add(c, c.table_file, CheckPlace::kFile, 0,
          FieldLabel(f) + ": " +
              Plural(fc.damaged.count, "memo is", "memos are") + " damaged (" +
              fc.damage + "): " + SampleText(fc.damaged));
    }
  }
  return kOk;
}

// The records the file holds whole, at most the header's count; a finding
// when the two differ.
void CountRecords(Check& c) {
  const DBFTable& t = *c.table;
  std::int64_t size = 0;
  if (DosFileSize(t.file, &size) != 0) size = 0;
  const std::int64_t body = std::max<std::int64_t>(size - t.header_length, 0);
  std::int64_t whole = body / t.record_length;
  std::int64_t rest = body % t.record_length;
  if (rest == 1 && whole < t.record_count) {
    // One byte after the whole records: the end-of-file mark, or the
    // first byte of a record cut short.
    std::uint8_t last = 0;
    if (DosReadAt(t.file, size - 1, &last, 1) == 0 && last == 0x1A) rest = 0;
  }
  c.records = static_cast<std::int32_t>(
      std::min<std::int64_t>(std::max(t.record_count, 0), whole));
  if (whole < t.record_count) {
    Add(c, c.table_file, CheckPlace::kFile, 0,
        "header: " + Text(t.record_count) + " records, file: " + Text(whole));
    if (rest != 0) {
      Add(c, c.table_file, CheckPlace::kRecord, whole + 1,
          "cut short: " + Text(rest) + " of " + Text(t.record_length) +
              " bytes");
    }
  }
}

}  // namespace

std::string CheckFindingText(const CheckFinding& f) {
  std::string out = f.file;
  if (f.place == CheckPlace::kRecord) out += " record " + Text(f.number);
  if (f.place == CheckPlace::kPage) out += " page " + Text(f.number);
  return out + ": " + f.words;
}

ErrorCode CheckTable(std::string_view table,
                     const std::vector<std::string>& indexes,
                     CheckProgress progress, void* context,
                     CheckReport* report) {
  *report = CheckReport{};
  Check c;
  c.report = report;
  c.progress = progress;
  c.context = context;
  c.table_file = FileNameWithDefault(table, ".DBF");
  ErrorCode rc = DbfOpen(c.table_file, &c.table);
  if (rc == kOk) {
    DbfFieldListInfo info;
    rc = DbfReadFieldList(*c.table, &info, &c.fields);
    if (rc != kOk) (void)DbfClose(&c.table);
  }
  if (rc != kOk) {
    report->error_words = CodeWords(rc) + ": " + ShownName(c.table_file);
    return rc;
  }
  CountRecords(c);
  c.total = static_cast<std::int64_t>(c.records) *
            static_cast<std::int64_t>(1 + indexes.size());
  std::vector<std::string> foreign(indexes.size());
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    WalkIndex(c, indexes[i], &foreign[i]);
  }
  rc = CheckRecords(c);
  for (std::size_t i = 0; i < c.indexes.size(); ++i) {
    IndexVerdicts(c, *c.indexes[i], foreign[i]);
  }
  for (auto& x : c.indexes) ex_FreeStack(&x->code, kExprSize);
  if (c.memo) (void)MemoClose(&c.memo);
  (void)DbfClose(&c.table);
  (void)rc;  // a record that cannot be read is a finding
  return kOk;
}

}  // namespace virno
