// dbt_memo.cpp - the DBT memo file beside a table with memo fields:
// DbtOpen, DbtClose, DbtNameFor.
//
// Memo contents are never read: a memo field shows the block number stored
// in the record. Opening the memo file only proves that it is there and
// holds its whole 512-byte header block.
#include <algorithm>
#include <array>
#include <new>

#include "dbf/dbf.h"

namespace virno {

namespace {

constexpr std::size_t kDbtHeaderSize = 512;

ErrorCode Done(int code) {
  g_error.LastError = static_cast<ErrorCode>(code);
  return g_error.LastError;
}

bool IsLower(char c) {
  return c >= 'a' && c <= 'z';
}

}  // namespace

ErrorCode DbtOpen(std::string_view name, std::unique_ptr<DBTMemo>* memo) {
  memo->reset();
  std::unique_ptr<DBTMemo> m(new (std::nothrow) DBTMemo);
  if (!m) return Done(kErrMemory);
  int dos = DosOpen(name, &m->file);
  if (dos != 0) return Done(dos);
  std::array<std::uint8_t, kDbtHeaderSize> header;
  dos = DosReadAt(m->file, 0, header.data(), header.size());
  if (dos != 0) {
    (void)DosClose(&m->file);  // the read failure is what is reported
    return Done(dos);
  }
  m->OpenMark = kOpenMark;
  *memo = std::move(m);
  return Done(kOk);
}

ErrorCode DbtClose(std::unique_ptr<DBTMemo>* memo) {
  if (!*memo || (*memo)->OpenMark != kOpenMark) return Done(kErrDbtNotOpen);
  int dos = DosClose(&(*memo)->file);
  (*memo)->OpenMark = 0;
  memo->reset();
  return Done(dos);
}

std::string DbtNameFor(std::string_view table_name) {
  std::string name(table_name);
  std::size_t base = name.find_last_of("/\\");
  base = base == std::string::npos ? 0 : base + 1;
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < base) return name + ".DBT";
  // The third character of the extension becomes T, in the case of the
  // letter it replaces; a shorter extension gets the T appended, in the
  // case of its last letter.
  std::size_t third = dot + 3;
  char t = IsLower(name[std::min(third, name.size() - 1)]) ? 't' : 'T';
  if (third < name.size()) {
    name[third] = t;
  } else {
    name.push_back(t);
  }
  return name;
}

}  // namespace virno
