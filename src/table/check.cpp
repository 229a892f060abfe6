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
#include <bit>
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
  std::string file;                    // the name as given, ".NDX" added
  std::vector<CheckFinding> findings;  // reported after the table's
  std::string length_note;             // the key length is not the expression's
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
  return std::string(NamePart(file));
}

void Add(Check& c, const std::string& file, CheckWhat what, CheckPlace place,
         std::int64_t number, std::string words) {
  c.report->findings.push_back(
      {ShownName(file), what, place, number, std::move(words)});
}

// The message of an error code without the blanks around it.
std::string CodeWords(ErrorCode code) {
  std::string_view m = TrimRightBlanks(ErrorMessage(code));
  while (!m.empty() && m.front() == ' ') m.remove_prefix(1);
  return std::string(m);
}

void Add(IndexCheck& x, CheckWhat what, CheckPlace place, std::int64_t number,
         std::string words) {
  x.findings.push_back(
      {ShownName(x.file), what, place, number, std::move(words)});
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
    Add(x, CheckWhat::kIndexKey, CheckPlace::kFile, 0,
        "not enough memory to compile the key expression");
    return;
  }
  ExprCheck check;
  if (ex_Compile(h.expression, c.table.get(), x.code.get(), kExprSize,
                 &check) != kOk) {
    Add(x, CheckWhat::kIndexKey, CheckPlace::kFile, 0,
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
    Add(x, CheckWhat::kIndexKey, CheckPlace::kFile, 0,
        "key expression " + h.expression + " gives " +
            std::string(KeyTypeWords(type)) + ", the header says " +
            (h.type == 'N' ? "numeric" : "character") + " keys");
    return;
  }
  if (rc != kOk) {
    Add(x, CheckWhat::kIndexKey, CheckPlace::kFile, 0,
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
      // Not a fault by itself: a key whose text varies in length (TRIM) is
      // stored at the length of the first one. It tells, with keys that
      // do not match, that the index was made for another table.
      x.length_note = "its key length " + Text(x.key_length) + " is not the " +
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
    Add(*x, CheckWhat::kIndexEntries, CheckPlace::kFile, 0,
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
    Add(*x, CheckWhat::kIndexFile, CheckPlace::kFile, 0,
        "cannot be read: " + CodeWords(x->read_rc));
    c.indexes.push_back(std::move(x));
    return;
  }
  x->key_length = x->report.header.key_length;
  x->numeric = x->report.numeric;
  for (const NdxFinding& f : x->report.findings) {
    Add(*x, CheckWhat::kIndexTree,
        f.page != 0 ? CheckPlace::kPage : CheckPlace::kFile, f.page, f.words);
  }
  if (x->report.walked) {
    if (x->report.beyond.count > 0) {
      Add(*x, CheckWhat::kIndexEntries, CheckPlace::kFile, 0,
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

void IndexVerdicts(IndexCheck& x, std::string foreign) {
  if (!x.compares) {
    if (!foreign.empty()) {
      Add(x, CheckWhat::kForeign, CheckPlace::kFile, 0,
          "seems to be an index of another table: " + foreign);
    }
    return;
  }
  const auto list = [&](const RecordSample& s, std::string_view one,
                        std::string_view many) {
    if (s.count == 0) return;
    Add(x, CheckWhat::kIndexEntries, CheckPlace::kFile, 0,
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
    if (!x.length_note.empty()) foreign += ", and " + x.length_note;
  }
  if (!foreign.empty()) {
    Add(x, CheckWhat::kForeign, CheckPlace::kFile, 0,
        "seems to be an index of another table: " + foreign);
  }
}

// ---------------------------------------------------------------------------
// Records

// How a field's values are checked: the type's reader decides; the usual
// numbers, dates and logical values are first tried by a quick test that
// accepts only what that reader surely reads.
enum class ValueKind : std::uint8_t { kNumber, kDate, kLogical, kMemo, kOther };

struct FieldCheck {
  std::size_t field = 0;  // index into the fields
  std::uint16_t offset = 0;
  std::uint16_t width = 0;
  ValueKind kind = ValueKind::kOther;
  RecordSample unreadable;       // values that do not read as the type
  RecordSample damaged;          // memo references to damaged memos
  const char* damage = nullptr;  // the first damage met
};

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHigh = 0x8080808080808080ull;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;

// The high bit of each byte of word that equals c.
std::uint64_t BytesEqual(std::uint64_t word, std::uint8_t c) {
  const std::uint64_t x = word ^ (kOnes * c);
  return ~(((x & kLow7) + kLow7) | x) & kHigh;
}

// The high bit of each byte of word that is not a digit.
std::uint64_t NotDigits(std::uint64_t word) {
  const std::uint64_t t = word ^ (kOnes * '0');  // a digit becomes 0..9
  return ((t + kOnes * 0x76) | t) & kHigh;
}

// One bit per byte (bit i for byte i) from the high bits of flags.
std::uint32_t ByteBits(std::uint64_t flags) {
  return static_cast<std::uint32_t>(
      (((flags >> 7) & kOnes) * 0x0102040810204080ull) >> 56);
}

std::uint64_t LoadWord(const std::uint8_t* p) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);
  }
  return word;
}

// The classes of the bytes of a number, as high bits per byte: a byte that
// is none of blank, digit, sign, point is "other".
struct NumberBytes {
  std::uint64_t blank = 0;
  std::uint64_t sign = 0;  // '-' or '+'
  std::uint64_t point = 0;
  std::uint64_t other = 0;  // neither digit nor any of the above
  std::uint64_t digit = 0;
};

NumberBytes ClassifyNumber(std::uint64_t word, std::uint64_t field) {
  NumberBytes b;
  const std::uint64_t not_digit = NotDigits(word) & field;
  b.blank = BytesEqual(word, ' ') & field;
  b.sign = (BytesEqual(word, '-') | BytesEqual(word, '+')) & field;
  b.point = BytesEqual(word, '.') & field;
  b.other = not_digit & ~(b.blank | b.sign | b.point);
  b.digit = field & ~not_digit;
  return b;
}

// The high bits of the first n bytes of a word (n <= 8).
std::uint64_t FieldBytes(std::size_t n) {
  return n >= 8 ? kHigh : kHigh & ((std::uint64_t{1} << (8 * n)) - 1);
}

// Whether a number field of at most 16 bytes surely reads: blanks, an
// optional sign, digits with at most one point (at least one digit), and
// nothing after them; judged without a branch per byte. False says only
// that the type's reader must tell (trailing blanks, an exponent, a comma,
// a fault). REQUIRES: 8 bytes (16 for n > 8) can be read at p; n <= 16.
bool NumberSurelyReads(const std::uint8_t* p, std::size_t n) {
  const NumberBytes lo = ClassifyNumber(LoadWord(p), FieldBytes(n));
  NumberBytes hi;
  if (n > 8) hi = ClassifyNumber(LoadWord(p + 8), FieldBytes(n - 8));
  // One bit per byte for the blanks and the signs.
  const std::uint32_t blank = ByteBits(lo.blank) | ByteBits(hi.blank) << 8;
  const std::uint32_t sign = ByteBits(lo.sign) | ByteBits(hi.sign) << 8;
  // The blanks a run from byte 0 (blank + 1 is then the byte after it), a
  // sign only there, at most one point (a mask with one bit at most has
  // mask & (mask - 1) clear), a digit.
  return (lo.other | hi.other) == 0 && (blank & (blank + 1)) == 0 &&
         (sign == 0 || sign == blank + 1) && (lo.point & (lo.point - 1)) == 0 &&
         (hi.point & (hi.point - 1)) == 0 && (lo.point == 0 || hi.point == 0) &&
         (lo.digit | hi.digit) != 0;
}

// Whether a date of 8 bytes surely reads: YYYYMMDD with a year from 1, a
// month 1..12 and a day 1..28. REQUIRES: n == 8.
bool DateSurelyReads(const std::uint8_t* p) {
  if (NotDigits(LoadWord(p)) != 0) return false;
  const auto digit = [p](int i) { return p[i] - '0'; };
  const int year = digit(0) * 1000 + digit(1) * 100 + digit(2) * 10 + digit(3);
  const int month = digit(4) * 10 + digit(5);
  const int day = digit(6) * 10 + digit(7);
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= 28;
}

bool LogicalSurelyReads(std::uint8_t b) {
  switch (b) {
    case 'T':
    case 't':
    case 'F':
    case 'f':
    case 'Y':
    case 'y':
    case 'N':
    case 'n':
    case '?':
    case ' ':
      return true;
    default:
      return false;
  }
}

// The type's own reader: whether the value of record (the whole record
// image) reads. A NULL value reads.
bool ValueReads(const Check& c, const FieldCheck& fc,
                const std::uint8_t* record, FieldValue* value) {
  *value = FieldValue{};
  const DBFField& field = c.fields[fc.field];
  ReadField(field, record + fc.offset, NullFlagsOf(c.fields, record), value);
  return value->null || !value->malformed;
}

void CheckMemoValue(Check& c, FieldCheck& fc, std::int32_t r,
                    const std::uint8_t* record) {
  FieldValue value;
  if (!ValueReads(c, fc, record, &value)) {
    SampleAdd(&fc.unreadable, r);
    return;
  }
  if (value.null || value.block == 0 || !c.memo || c.memo->damage != nullptr) {
    return;
  }
  const DBFField& field = c.fields[fc.field];
  MemoInfo info;
  if (MemoStat(*c.memo, value.block, field.type, field.flags, &info) != kOk ||
      info.damage != nullptr) {
    if (fc.damage == nullptr) {
      fc.damage = info.damage != nullptr ? info.damage : "memo unreadable";
    }
    SampleAdd(&fc.damaged, r);
  }
}

// The values of one field in records [begin, end) of a window (record
// begin at bytes first + begin * length is record r + begin): each tried
// by the quick test of the field's kind, else (and when the test cannot
// tell) by the type's reader. The record the end of the file cuts is said
// to be cut: its missing bytes read as blanks and are not faults of their
// own.
template <ValueKind kKind>
void CheckValues(Check& c, FieldCheck& fc, std::int32_t r,
                 const std::uint8_t* first, std::size_t length,
                 std::int32_t begin, std::int32_t end, bool quick) {
  FieldValue value;
  const std::uint8_t* record = first + static_cast<std::size_t>(begin) * length;
  for (std::int32_t i = begin; i < end; ++i, record += length) {
    const std::uint8_t* bytes = record + fc.offset;
    bool sure = false;
    if constexpr (kKind == ValueKind::kNumber) {
      sure = quick && NumberSurelyReads(bytes, fc.width);
    } else if constexpr (kKind == ValueKind::kDate) {
      sure = quick && DateSurelyReads(bytes);
    } else if constexpr (kKind == ValueKind::kLogical) {
      sure = quick && LogicalSurelyReads(bytes[0]);
    }
    if (sure || r + i == c.table->cut_record) continue;
    if constexpr (kKind == ValueKind::kMemo) {
      CheckMemoValue(c, fc, r + i, record);
    } else if (!ValueReads(c, fc, record, &value)) {
      SampleAdd(&fc.unreadable, r + i);
    }
  }
}

// Checks the values of one field in count records from record r on, whose
// images stand length bytes apart from first.
void CheckField(Check& c, FieldCheck& fc, std::int32_t r,
                const std::uint8_t* first, std::size_t length,
                std::int32_t count) {
  const auto values = [&](auto check, bool quick) {
    // A number's quick test loads 8 or 16 bytes from the value's start:
    // the values for which they lie in the window take it.
    std::int32_t loadable = count;
    if (fc.kind == ValueKind::kNumber) {
      const std::size_t load = fc.width > 8 ? 16 : 8;
      const std::size_t window = static_cast<std::size_t>(count) * length;
      loadable = fc.offset + load <= window
                     ? std::min<std::int32_t>(
                           count, static_cast<std::int32_t>(
                                      (window - fc.offset - load) / length + 1))
                     : 0;
    }
    check(c, fc, r, first, length, 0, loadable, quick);
    check(c, fc, r, first, length, loadable, count, false);
  };
  switch (fc.kind) {
    case ValueKind::kNumber:
      values(CheckValues<ValueKind::kNumber>, fc.width <= 16);
      break;
    case ValueKind::kDate:
      values(CheckValues<ValueKind::kDate>, fc.width == 8);
      break;
    case ValueKind::kLogical:
      values(CheckValues<ValueKind::kLogical>, true);
      break;
    case ValueKind::kMemo:
      values(CheckValues<ValueKind::kMemo>, false);
      break;
    case ValueKind::kOther:
      values(CheckValues<ValueKind::kOther>, false);
      break;
  }
}

void OpenMemo(Check& c, bool* memo_fields_checked) {
  *memo_fields_checked = false;
  if (!TableHasMemo(c.table->header, c.fields)) return;
  const ErrorCode rc =
      MemoOpenCompanion(c.table_file, c.table->header[0], &c.memo);
  const std::string dbt = ShownName(DbtNameFor(c.table_file));
  if (rc == kErrFileNotFound || rc == kErrPathNotFound) {
    Add(c, c.table_file, CheckWhat::kMemo, CheckPlace::kFile, 0,
        "memo file missing: no " + dbt + " or " +
            ShownName(FptNameFor(c.table_file)) + " beside the table");
  } else if (rc != kOk) {
    Add(c, c.table_file, CheckWhat::kMemo, CheckPlace::kFile, 0,
        "memo file cannot be opened: " + CodeWords(rc));
  } else if (c.memo->damage != nullptr) {
    Add(c, FileNameOf(c.memo->file), CheckWhat::kMemo, CheckPlace::kFile, 0,
        c.memo->damage);
  } else {
    *memo_fields_checked = true;
  }
}

// "field AMOUNT (Numeric 8.2)".
std::string FieldLabel(const DBFField& f) {
  std::string label = "field ";
  label += f.name;
  label += " (";
  label += FieldTypeOf(f).name;
  label += ' ';
  label += Text(f.width);
  if (f.decimals != 0) {
    label += '.';
    label += Text(f.decimals);
  }
  label += ')';
  return label;
}

// The fields whose values are checked, and how: every field shown but
// text, whose bytes are whatever they are.
std::vector<FieldCheck> FieldChecks(const Check& c) {
  std::vector<FieldCheck> fields;
  for (std::size_t i = 0; i < c.fields.size(); ++i) {
    const DBFField& f = c.fields[i];
    if (f.width == 0 || !FieldShown(f)) continue;
    FieldCheck fc;
    fc.field = i;
    fc.offset = c.table->offsets[i];
    fc.width = f.width;
    switch (FieldTypeOf(f).kind) {
      case StoredAs::kCharacter:
        continue;
      case StoredAs::kNumeric:
      case StoredAs::kFloat:
        fc.kind = ValueKind::kNumber;
        break;
      case StoredAs::kDate:
        fc.kind = ValueKind::kDate;
        break;
      case StoredAs::kLogical:
        fc.kind = ValueKind::kLogical;
        break;
      default:
        fc.kind = IsMemoType(f.type, c.table->header[0]) ? ValueKind::kMemo
                                                         : ValueKind::kOther;
        break;
    }
    fields.push_back(fc);
  }
  return fields;
}

// The records of the table, read once: each window the record window
// holds is gone through in place.
ErrorCode CheckRecords(Check& c) {
  bool memo_checked = false;
  OpenMemo(c, &memo_checked);
  std::vector<FieldCheck> fields = FieldChecks(c);
  RecordSample flags;
  std::vector<IndexCheck*> comparing;
  for (auto& x : c.indexes) {
    if (x->compares) comparing.push_back(x.get());
  }
  const std::size_t length = c.table->record_length;
  for (std::int32_t r = 1; r <= c.records;) {
    const std::uint8_t* record = nullptr;
    const ErrorCode rc = DbfReadRecord(*c.table, r, &record);
    if (rc != kOk) {
      Add(c, c.table_file, CheckWhat::kRecordRead, CheckPlace::kRecord, r,
          "cannot be read: " + CodeWords(rc));
      return rc;
    }
    const RecordWindow& w = c.table->window;
    const std::int32_t last = std::min<std::int32_t>(
        c.records, static_cast<std::int32_t>(std::min<std::int64_t>(
                       std::int64_t{w.first} + w.count - 1, INT32_MAX)));
    const std::int32_t count = std::max(last - r + 1, 1);
    for (FieldCheck& fc : fields) {
      CheckField(c, fc, r, record, length, count);
    }
    for (std::int32_t i = 0; i < count; ++i, ++r, record += length) {
      ++c.report->records;
      if (record[0] != ' ' && record[0] != '*') SampleAdd(&flags, r);
      for (IndexCheck* x : comparing) CompareKey(c, *x, r, record);
      if (++c.done % kProgressStep == 0) Tell(c);
    }
  }
  if (flags.count > 0) {
    Add(c, c.table_file, CheckWhat::kDeletionFlag, CheckPlace::kFile, 0,
        Plural(flags.count, "record has", "records have") +
            " a deletion flag other than blank and '*': " + SampleText(flags));
  }
  for (const FieldCheck& fc : fields) {
    const std::string label = FieldLabel(c.fields[fc.field]);
    if (fc.unreadable.count > 0) {
      Add(c, c.table_file, CheckWhat::kValue, CheckPlace::kFile, 0,
          label + ": " +
              Plural(fc.unreadable.count, "value does", "values do") +
              " not read as its type: " + SampleText(fc.unreadable));
    }
    if (fc.damaged.count > 0 && memo_checked) {
      Add(c, c.table_file, CheckWhat::kMemo, CheckPlace::kFile, 0,
          label + ": " + Plural(fc.damaged.count, "memo is", "memos are") +
              " damaged (" + fc.damage + "): " + SampleText(fc.damaged));
    }
  }
  return kOk;
}

// The engine's findings about the header, the descriptors and the size.
void CheckStructure(Check& c) {
  std::vector<DbfFinding> findings;
  DbfCheckStructure(*c.table, &findings);
  for (DbfFinding& f : findings) {
    if (f.kind == DbfFindingKind::kCutRecord) {
      // "record 9 is cut short: ..." is said of record 9: "cut short: ...".
      const std::string prefix = "record " + Text(c.table->cut_record) + " is ";
      if (f.words.rfind(prefix, 0) == 0) f.words.erase(0, prefix.size());
      Add(c, c.table_file, CheckWhat::kStructure, CheckPlace::kRecord,
          c.table->cut_record, std::move(f.words));
    } else {
      Add(c, c.table_file, CheckWhat::kStructure, CheckPlace::kFile, 0,
          std::move(f.words));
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
  g_error.LastError = kOk;
  ClearErrorDetail();
  ErrorCode rc = DbfOpen(c.table_file, &c.table);
  if (rc != kOk) {
    report->error_words = ErrorMessageWithFile(rc);
    if (ErrorFile().empty())
      report->error_words += ": " + ShownName(c.table_file);
    if (!ErrorWords().empty()) {
      report->error_words += ": " + std::string(ErrorWords());
    }
    return rc;
  }
  c.fields = c.table->fields;
  c.records = std::max(c.table->record_count, 0);
  CheckStructure(c);
  c.total = static_cast<std::int64_t>(c.records) *
            static_cast<std::int64_t>(1 + indexes.size());
  std::vector<std::string> foreign(indexes.size());
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    WalkIndex(c, indexes[i], &foreign[i]);
  }
  rc = CheckRecords(c);
  for (std::size_t i = 0; i < c.indexes.size(); ++i) {
    IndexVerdicts(*c.indexes[i], foreign[i]);
  }
  for (auto& x : c.indexes) {
    for (CheckFinding& f : x->findings) {
      report->findings.push_back(std::move(f));
    }
    ex_FreeStack(&x->code, kExprSize);
  }
  if (c.memo) (void)MemoClose(&c.memo);
  (void)DbfClose(&c.table);
  (void)rc;  // a record that cannot be read is a finding
  return kOk;
}

}  // namespace virno
