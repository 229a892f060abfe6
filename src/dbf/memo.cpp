// memo.cpp - the memo files beside a table (dbf.h, memo section): which
// fields and tables have memos, the block number in a memo field, the
// companion file's name, opening it and reading its header, and reading one
// memo or only its size and kind: IsMemoType, IsVisualFoxPro, TableHasMemo,
// MemoBlockOf, DbtNameFor, FptNameFor, MemoCompanionNames, MemoOpen,
// MemoOpenCompanion, MemoClose, MemoRead, MemoStat.
//
// Every offset is computed in 64 bits from numbers checked against the
// file's size first, so that a lying block number, block size or length
// makes a memo damaged, never a read outside the file or a buffer larger
// than the bytes the file holds. There is no chain to follow in any of the
// three layouts: a memo is one run of bytes from its block, so a block or a
// length that would lead back into the header or past the end is where a
// memo "loops", and that is damage.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "dbf/dbf.h"

namespace virno {

namespace {

constexpr std::uint32_t kDbt3Block = 512;
constexpr std::uint64_t kBlockHeader = 8;
constexpr std::uint8_t kDbt4Mark[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr std::uint8_t kTextEnd = 0x1A;
constexpr std::uint8_t kBinaryFlag = 0x04;     // Visual FoxPro field flag
constexpr std::uint8_t kTableMemoFlag = 0x02;  // FoxPro table flags, byte 28
constexpr std::uint32_t kFptTextBlock = 1;
constexpr std::uint32_t kFptLastType = 2;
constexpr std::size_t kFirstScan = 512;      // first read of a dBASE III text
constexpr std::size_t kMaxScan = 64 * 1024;  // largest read of a text scan
// The first read at a memo's block takes this much, so that a short memo
// costs one read: its block header and its bytes together.
constexpr std::size_t kHeadRead = 512;
// A block number is at most this in any field: 10 digits, or 32 bits.
constexpr std::uint64_t kMaxBlock = 9999999999ull;

constexpr const char* kEmptyFile = "empty memo file";
constexpr const char* kShortFile = "memo file shorter than its header";
constexpr const char* kBlockSizeZero = "memo block size 0";
constexpr const char* kPastEnd = "memo reference past the end of the memo file";
constexpr const char* kInHeader =
    "memo reference inside the memo file's header";
constexpr const char* kLengthPastEnd =
    "memo length past the end of the memo file";
constexpr const char* kShortLength =
    "memo length shorter than its block header";
constexpr const char* kUnknownType = "unknown memo block type";

ErrorCode Done(int code) {
  g_error.LastError = static_cast<ErrorCode>(code);
  return g_error.LastError;
}

std::uint32_t Big32(const std::uint8_t* b) {
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 |
         std::uint32_t{b[2]} << 8 | b[3];
}

std::uint32_t Little32(const std::uint8_t* b) {
  return std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 |
         std::uint32_t{b[1]} << 8 | b[0];
}

std::uint16_t Big16(const std::uint8_t* b) {
  return static_cast<std::uint16_t>(b[0] << 8 | b[1]);
}

std::uint16_t Little16(const std::uint8_t* b) {
  return static_cast<std::uint16_t>(b[1] << 8 | b[0]);
}

bool IsFoxPro(std::uint8_t version) {
  return IsVisualFoxPro(version) || version == 0xF5;
}

bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}

// Offset of the "." that starts the extension of the base name; npos when
// the base name has none.
std::size_t ExtensionDot(std::string_view name) {
  const std::size_t base = name.size() - NamePart(name).size();
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot < base ? std::string_view::npos
                                                     : dot;
}

std::string_view Extension(std::string_view name) {
  const std::size_t dot = ExtensionDot(name);
  return dot == std::string_view::npos ? std::string_view()
                                       : name.substr(dot + 1);
}

// Where a memo's bytes lie in the file.
struct Place {
  std::int64_t data = 0;   // file offset of its first byte
  std::uint64_t size = 0;  // its bytes, bounded by the file (not for scan)
  bool scan = false;       // a dBASE III text: its end is the first 0x1A
  std::uint32_t type = kFptTextBlock;
  const char* damage = nullptr;
  std::int64_t head_at = 0;  // the bytes read first at the block
  std::size_t head_n = 0;
  std::array<std::uint8_t, kHeadRead> head;
};

// Reads the first bytes at offset at (as many as the file has, up to
// kHeadRead) into p's head. 100 when fewer than need are there.
int ReadHead(const MemoFile& m, std::uint64_t at, std::size_t need, Place* p) {
  p->head_at = static_cast<std::int64_t>(at);
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(
      kHeadRead, static_cast<std::uint64_t>(m.size) - at));
  const int dos =
      DosReadAtMost(m.file, p->head_at, p->head.data(), n, &p->head_n);
  if (dos != 0) return dos;
  return p->head_n < need ? static_cast<int>(kErrDiskRead) : 0;
}

// Reads up to n bytes at offset at into dst, from p's head when it holds
// them; *got receives the count.
int ReadBytes(const MemoFile& m, const Place& p, std::int64_t at,
              std::uint8_t* dst, std::size_t n, std::size_t* got) {
  if (at >= p.head_at && at + static_cast<std::int64_t>(n) <=
                             p.head_at + static_cast<std::int64_t>(p.head_n)) {
    std::memcpy(dst, p.head.data() + (at - p.head_at), n);
    *got = n;
    return 0;
  }
  return DosReadAtMost(m.file, at, dst, n, got);
}

// The same for exactly n bytes: 100 when fewer are there.
int ReadExactly(const MemoFile& m, const Place& p, std::int64_t at,
                std::uint8_t* dst, std::size_t n) {
  std::size_t got = 0;
  const int dos = ReadBytes(m, p, at, dst, n, &got);
  if (dos != 0) return dos;
  return got < n ? static_cast<int>(kErrDiskRead) : 0;
}

// Offset of block n of size bs, or false when it lies at or past the end.
bool BlockOffset(std::uint64_t n, std::uint32_t bs, std::uint64_t file_size,
                 std::uint64_t* at) {
  if (n > file_size / bs) return false;
  *at = n * bs;
  return *at < file_size;
}

// Finds memo block of m; the bytes of a sound memo and of a damaged one
// (what is there of it) end up in *p. A DOS code when a header read fails.
ErrorCode Locate(const MemoFile& m, std::uint64_t block, Place* p) {
  *p = Place{};
  if (block == 0) return kOk;
  if (m.damage != nullptr) {
    p->damage = m.damage;
    return kOk;
  }
  const auto size = static_cast<std::uint64_t>(m.size);
  const std::uint8_t* head = p->head.data();
  std::uint64_t at = 0;
  if (m.layout == MemoLayout::kFpt) {
    if (!BlockOffset(block, m.block_size, size, &at)) {
      p->damage = kPastEnd;
      return kOk;
    }
    if (at < kMemoHeaderSize) {
      p->damage = kInHeader;
      return kOk;
    }
    if (size - at < kBlockHeader) {
      p->damage = kPastEnd;
      return kOk;
    }
    const int dos = ReadHead(m, at, kBlockHeader, p);
    if (dos != 0) return static_cast<ErrorCode>(dos);
    p->type = Big32(head);
    p->data = static_cast<std::int64_t>(at + kBlockHeader);
    if (p->type > kFptLastType) {
      p->damage = kUnknownType;
      return kOk;
    }
    p->size = Big32(head + 4);
  } else {
    // A dBASE IV block header at the referenced block makes it a dBASE IV
    // memo, whatever the rest of the file is.
    bool dbt4 = false;
    if (BlockOffset(block, m.dbt4_block_size, size, &at) &&
        size - at >= kBlockHeader) {
      const int dos = ReadHead(m, at, kBlockHeader, p);
      if (dos != 0) return static_cast<ErrorCode>(dos);
      dbt4 = std::memcmp(head, kDbt4Mark, sizeof kDbt4Mark) == 0;
    }
    if (!dbt4) {
      if (!BlockOffset(block, kDbt3Block, size, &at)) {
        p->damage = kPastEnd;
        return kOk;
      }
      p->data = static_cast<std::int64_t>(at);
      p->scan = true;
      return kOk;
    }
    const std::uint32_t length = Little32(head + 4);
    p->data = static_cast<std::int64_t>(at + kBlockHeader);
    if (length < kBlockHeader) {
      p->damage = kShortLength;
      return kOk;
    }
    p->size = length - kBlockHeader;
  }
  const std::uint64_t there = size - static_cast<std::uint64_t>(p->data);
  if (p->size > there) {
    p->damage = kLengthPastEnd;
    p->size = there;
  }
  return kOk;
}

// Makes *data hold at least n bytes; false when the memory cannot be had.
// Bytes it already holds are not cleared: a buffer read into again and again
// is filled only where it grows.
bool Grow(std::string* data, std::size_t n) {
  if (data->size() >= n) return true;
  try {
    data->resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Whether bytes (some of a memo's first kMemoSniffSize) say the memo is not
// text: a NUL byte; in a field flagged binary also any other control byte
// but TAB, LF, FF and CR (the field may still hold text, such as the file
// name of a picture, but pictures and objects are full of controls).
bool NotText(const std::uint8_t* bytes, std::size_t n, bool flagged) {
  if (!flagged) return std::memchr(bytes, 0, n) != nullptr;
  return std::any_of(bytes, bytes + n, [](std::uint8_t b) {
    return b < 0x20 && b != '\t' && b != '\n' && b != '\f' && b != '\r';
  });
}

// Scans a dBASE III text from offset start up to its first 0x1A, the end of
// the file or kMemoCap + 1 bytes. Its first min(size, limit) bytes go to
// *data when data is not null; *binary tells whether its first
// kMemoSniffSize bytes are not text (NotText).
ErrorCode ScanText(const MemoFile& m, const Place& p, std::uint64_t limit,
                   bool flagged, std::string* data, MemoInfo* info,
                   bool* binary) {
  const std::int64_t start = p.data;
  std::unique_ptr<std::uint8_t[]> scratch;
  std::uint64_t total = 0;  // text bytes found so far
  std::int64_t pos = start;
  std::size_t chunk = kFirstScan;
  bool ended = false;
  for (;;) {
    const auto in_file = static_cast<std::uint64_t>(m.size - pos);
    const std::uint64_t in_cap = kMemoCap + 1 - total;
    const auto n = static_cast<std::size_t>(
        std::min<std::uint64_t>({chunk, in_file, in_cap}));
    if (n == 0) break;
    std::uint8_t* into = nullptr;
    if (data != nullptr && total < limit) {
      const auto held = static_cast<std::size_t>(total);
      if (!Grow(data, held + n)) return kErrMemory;
      into = reinterpret_cast<std::uint8_t*>(data->data()) + held;
    } else {
      if (!scratch) scratch.reset(new (std::nothrow) std::uint8_t[kMaxScan]);
      if (!scratch) return kErrMemory;
      into = scratch.get();
    }
    std::size_t got = 0;
    const int dos = ReadBytes(m, p, pos, into, n, &got);
    if (dos != 0) return static_cast<ErrorCode>(dos);
    const auto* end =
        static_cast<const std::uint8_t*>(std::memchr(into, kTextEnd, got));
    const std::size_t used =
        end != nullptr ? static_cast<std::size_t>(end - into) : got;
    if (total < kMemoSniffSize) {
      const auto look = static_cast<std::size_t>(
          std::min<std::uint64_t>(used, kMemoSniffSize - total));
      *binary = *binary || NotText(into, look, flagged);
    }
    total += used;
    pos += static_cast<std::int64_t>(got);
    if (end != nullptr) {
      ended = true;
      break;
    }
    if (got < n) break;  // the file is shorter than when it was opened
    chunk = std::min(chunk * 2, kMaxScan);
  }
  if (!ended && total > kMemoCap) {
    info->cut = true;
    total = kMemoCap;
  }
  info->size = total;
  if (data != nullptr) {
    data->resize(static_cast<std::size_t>(std::min(total, limit)));
  }
  return kOk;
}

// MemoRead without a buffer (data null) is MemoStat.
ErrorCode ReadMemo(const MemoFile& m, std::uint64_t block, char field_type,
                   std::uint8_t field_flags, std::uint64_t limit,
                   std::string* data, MemoInfo* info) {
  *info = MemoInfo{};
  if (m.OpenMark != kOpenMark) {
    if (data != nullptr) data->clear();
    return Done(kErrDbtNotOpen);
  }
  if (block != 0) ++m.lookups;
  Place p;
  ErrorCode rc = Locate(m, block, &p);
  if (rc != kOk) {
    if (data != nullptr) data->clear();
    return Done(rc);
  }
  info->damage = p.damage;
  info->block_type = p.type;
  limit = std::min(limit, kMemoCap);
  const bool flagged = (field_flags & kBinaryFlag) != 0;
  bool not_text = false;
  if (p.scan) {
    rc = ScanText(m, p, limit, flagged, data, info, &not_text);
    if (rc != kOk) {
      if (data != nullptr) data->clear();
      return Done(rc);
    }
  } else {
    info->size = p.size;
    info->cut = p.size > kMemoCap;
    const std::uint64_t want = std::min(p.size, limit);
    const auto sniff = static_cast<std::size_t>(
        std::min<std::uint64_t>(p.size, kMemoSniffSize));
    if (data != nullptr) {
      const auto n = static_cast<std::size_t>(want);
      if (!Grow(data, n)) {
        data->clear();
        return Done(kErrMemory);
      }
      const int dos =
          n == 0
              ? 0
              : ReadExactly(m, p, p.data,
                            reinterpret_cast<std::uint8_t*>(data->data()), n);
      data->resize(dos == 0 ? n : 0);
      if (dos != 0) return Done(dos);
    }
    if (data != nullptr && data->size() >= sniff) {
      not_text = NotText(reinterpret_cast<const std::uint8_t*>(data->data()),
                         sniff, flagged);
    } else if (sniff > 0) {
      std::uint8_t head[kMemoSniffSize];
      const int dos = ReadExactly(m, p, p.data, head, sniff);
      if (dos != 0) return Done(dos);
      not_text = NotText(head, sniff, flagged);
    }
  }
  // G, P, W and the dBASE B hold pictures, objects and blobs whatever their
  // bytes; an M field is what its bytes are, binary flag or not.
  const bool binary_field = field_type == 'G' || field_type == 'P' ||
                            field_type == 'W' || field_type == 'B';
  const bool binary_block = m.layout == MemoLayout::kFpt && !p.scan &&
                            p.damage == nullptr && p.type != kFptTextBlock;
  if (info->size == 0) {
    info->kind = MemoKind::kEmpty;
  } else if (binary_field || binary_block || not_text) {
    info->kind = MemoKind::kBinary;
  } else {
    info->kind = MemoKind::kText;
  }
  return Done(kOk);
}

}  // namespace

bool IsVisualFoxPro(std::uint8_t version) {
  return version >= 0x30 && version <= 0x32;
}

bool IsMemoType(char type, std::uint8_t version) {
  switch (type) {
    case 'M':
    case 'G':
    case 'P':
    case 'W':
      return true;
    case 'B':
      return !IsVisualFoxPro(version);
    default:
      return false;
  }
}

bool TableHasMemo(const std::array<std::uint8_t, 32>& header,
                  const std::vector<DBFField>& fields) {
  const std::uint8_t version = header[0];
  switch (version) {
    case 0x83:
    case 0x8B:
    case 0x8C:
    case 0xCB:
    case 0xF5:
      return true;
    default:
      break;
  }
  if (IsVisualFoxPro(version) && (header[28] & kTableMemoFlag) != 0) {
    return true;
  }
  return std::any_of(
      fields.begin(), fields.end(),
      [version](const DBFField& f) { return IsMemoType(f.type, version); });
}

bool MemoBlockOf(std::string_view stored, std::uint64_t* block) {
  *block = 0;
  if (stored.size() == 4) {
    *block = Little32(reinterpret_cast<const std::uint8_t*>(stored.data()));
    return true;
  }
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (!stored.empty() && blank(stored.front())) stored.remove_prefix(1);
  while (!stored.empty() && blank(stored.back())) stored.remove_suffix(1);
  std::uint64_t n = 0;
  for (char c : stored) {
    if (c < '0' || c > '9') return false;
    // Beyond any real block number the value stops growing; it is past the
    // end of every memo file either way.
    n = std::min(n * 10 + static_cast<std::uint64_t>(c - '0'), kMaxBlock + 1);
  }
  *block = n;
  return true;
}

std::string DbtNameFor(std::string_view table_name) {
  std::string name(table_name);
  const std::size_t dot = ExtensionDot(name);
  if (dot == std::string::npos) return name + ".DBT";
  // The third character of the extension becomes T, in the case of the
  // letter it replaces; a shorter extension gets the T appended, in the
  // case of its last letter.
  const std::size_t third = dot + 3;
  const char t = IsLower(name[std::min(third, name.size() - 1)]) ? 't' : 'T';
  if (third < name.size()) {
    name[third] = t;
  } else {
    name.push_back(t);
  }
  return name;
}

std::string FptNameFor(std::string_view table_name) {
  const std::size_t dot = ExtensionDot(table_name);
  if (dot == std::string_view::npos) return std::string(table_name) + ".FPT";
  if (!SameNoCase(Extension(table_name), "dbf")) return DbtNameFor(table_name);
  std::string name(table_name);
  const char kFpt[] = "fpt";
  for (std::size_t i = 0; i < 3; ++i) {
    char& c = name[dot + 1 + i];
    c = IsLower(c) ? kFpt[i] : static_cast<char>(kFpt[i] - 'a' + 'A');
  }
  return name;
}

std::vector<std::string> MemoCompanionNames(std::string_view table_name,
                                            std::uint8_t version) {
  std::vector<std::string> names = {DbtNameFor(table_name),
                                    FptNameFor(table_name)};
  if (IsFoxPro(version)) std::swap(names[0], names[1]);
  if (names[0] == names[1]) names.pop_back();
  return names;
}

ErrorCode MemoOpen(std::string_view name, std::uint8_t version,
                   std::unique_ptr<MemoFile>* memo) {
  memo->reset();
  std::unique_ptr<MemoFile> m(new (std::nothrow) MemoFile);
  if (!m) return Done(kErrMemory);
  int dos = DosOpen(name, &m->file);
  if (dos != 0) return Done(dos);
  std::array<std::uint8_t, kMemoHeaderSize> header{};
  std::size_t got = 0;
  dos = DosFileSize(m->file, &m->size);
  if (dos == 0) {
    dos = DosReadAtMost(m->file, 0, header.data(), header.size(), &got);
  }
  if (dos != 0) {
    (void)DosClose(&m->file);  // the read failure is what is reported
    return Done(dos);
  }
  if (got < kMemoHeaderSize) m->damage = got == 0 ? kEmptyFile : kShortFile;
  const std::string_view ext = Extension(m->file.path);
  const bool fpt =
      SameNoCase(ext, "fpt") || (!SameNoCase(ext, "dbt") && IsFoxPro(version));
  if (fpt) {
    m->layout = MemoLayout::kFpt;
    m->next_free = got >= 4 ? Big32(header.data()) : 0;
    m->block_size = got >= 8 ? Big16(&header[6]) : 0;
    if (m->block_size == 0 && m->damage == nullptr) m->damage = kBlockSizeZero;
  } else {
    m->next_free = got >= 4 ? Little32(header.data()) : 0;
    const std::uint16_t stored = got >= 22 ? Little16(&header[20]) : 0;
    m->dbt4_block_size = stored != 0 ? stored : kDbt3Block;
    // The first block after the header tells the file's layout; a file
    // without memos goes by the version byte's dBASE IV memo bit.
    const std::uint64_t first = (kMemoHeaderSize + m->dbt4_block_size - 1) /
                                m->dbt4_block_size * m->dbt4_block_size;
    std::uint8_t head[4];
    bool dbt4 = (version & 0x88) == 0x88;
    if (static_cast<std::uint64_t>(m->size) >= first + kBlockHeader &&
        DosReadAt(m->file, static_cast<std::int64_t>(first), head,
                  sizeof head) == 0) {
      dbt4 = std::memcmp(head, kDbt4Mark, sizeof kDbt4Mark) == 0;
    }
    m->layout = dbt4 ? MemoLayout::kDbt4 : MemoLayout::kDbt3;
    m->block_size = dbt4 ? m->dbt4_block_size : kDbt3Block;
  }
  m->OpenMark = kOpenMark;
  *memo = std::move(m);
  return Done(kOk);
}

ErrorCode MemoOpenCompanion(std::string_view table_name, std::uint8_t version,
                            std::unique_ptr<MemoFile>* memo) {
  memo->reset();
  for (const std::string& name : MemoCompanionNames(table_name, version)) {
    const ErrorCode rc = MemoOpen(name, version, memo);
    if (rc != kErrFileNotFound && rc != kErrPathNotFound) return rc;
  }
  return Done(kErrFileNotFound);
}

ErrorCode MemoClose(std::unique_ptr<MemoFile>* memo) {
  if (!*memo || (*memo)->OpenMark != kOpenMark) return Done(kErrDbtNotOpen);
  const int dos = DosClose(&(*memo)->file);
  (*memo)->OpenMark = 0;
  memo->reset();
  return Done(dos);
}

ErrorCode MemoRead(const MemoFile& memo, std::uint64_t block, char field_type,
                   std::uint8_t field_flags, std::uint64_t limit,
                   std::string* data, MemoInfo* info) {
  return ReadMemo(memo, block, field_type, field_flags, limit, data, info);
}

ErrorCode MemoStat(const MemoFile& memo, std::uint64_t block, char field_type,
                   std::uint8_t field_flags, MemoInfo* info) {
  return ReadMemo(memo, block, field_type, field_flags, 0, nullptr, info);
}

}  // namespace virno
