// memo_cell.cpp - what a memo field of the current record shows:
// MemoCellOf, for the grid and the form.
#include "table/table_int.h"

namespace virno {

namespace {

constexpr const char* kUnreadable = "memo file unreadable";
constexpr const char* kBadReference = "memo reference is not a block number";

}  // namespace

ErrorCode MemoCellOf(int n, MemoCell* cell) {
  *cell = MemoCell{};
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr) return kErrDbfNotOpen;
  if (n < 1 || static_cast<std::size_t>(n) > wa->fields.size()) {
    return kErrNotFound;
  }
  const auto i = static_cast<std::size_t>(n - 1);
  const DBFField& field = wa->fields[i];
  const std::uint8_t version = wa->table->header[0];
  if (!IsMemoType(field.type, version)) return kErrInvalidOperation;
  if (wa->record_number == 0 || wa->saved.empty()) return kOk;
  const std::string_view stored(
      reinterpret_cast<const char*>(wa->saved.data()) + wa->table->offsets[i],
      field.width);
  std::uint64_t block = 0;
  if (!MemoBlockOf(stored, &block)) {
    cell->mark = MemoMark::kDamaged;
    cell->damage = kBadReference;
    return kOk;
  }
  if (block == 0) return kOk;
  if (!wa->memo) {
    cell->mark = MemoMark::kMissing;
    return kOk;
  }
  // Field flags are Visual FoxPro's; in other tables byte 18 means nothing.
  const std::uint8_t flags = IsVisualFoxPro(version) ? field.flags : 0;
  MemoInfo info;
  const ErrorCode rc = MemoRead(*wa->memo, block, field.type, flags,
                                kMemoLineMax + 1, &wa->memo_bytes, &info);
  if (rc != kOk) {
    cell->mark = MemoMark::kDamaged;
    cell->damage = kUnreadable;
    return rc;
  }
  cell->size = info.size;
  cell->cut = info.cut;
  if (info.damage != nullptr) {
    cell->mark = MemoMark::kDamaged;
    cell->damage = info.damage;
  } else if (info.kind == MemoKind::kBinary) {
    cell->mark = MemoMark::kBinary;
  } else if (info.kind == MemoKind::kText) {
    cell->mark = MemoMark::kText;
    const std::string_view bytes = wa->memo_bytes;
    cell->text =
        bytes.substr(0, std::min(bytes.find_first_of("\r\n"), kMemoLineMax));
  }
  return kOk;
}

}  // namespace virno
