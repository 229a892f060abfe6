// memo_cell.cpp - what a memo field of a record shows: MemoCellOf and
// MemoCellIn for the grid and the form (with the whole memo for the
// viewer), and MemoCellText, the text or mark a memo cell shows.
#include "table/table_int.h"

namespace virno {

namespace {

// Damage text when MemoRead fails; that failure also returns its code, unlike the other damage
// cases.
constexpr const char* kUnreadable = "memo file unreadable";
// Damage text when the field's stored bytes do not parse as a block number.
constexpr const char* kBadReference = "memo reference is not a block number";

}  // namespace

// Fills the cell for field n (1-based) of the area's current record. With whole, up to kMemoCap
// bytes go there; otherwise up to kMemoLineMax + 1 bytes go into wa->memo_bytes, which is enough
// to show one line.
ErrorCode MemoCellIn(int area, int n, MemoCell* cell, std::string* whole) {
  *cell = MemoCell{};
  if (whole != nullptr) whole->clear();
  if (area < 1 || area > kWorkAreas) return kErrDbfNotOpen;
  WorkArea* wa = g_table.WorkAreas[static_cast<std::size_t>(area - 1)].get();
  if (wa == nullptr || wa->table == nullptr) return kErrDbfNotOpen;
  if (n < 1 || static_cast<std::size_t>(n) > wa->fields.size()) {
    return kErrNotFound;
  }
  const auto i = static_cast<std::size_t>(n - 1);
  const DBFField& field = wa->fields[i];
  const std::uint8_t version = wa->table->header[0];
  if (!IsMemoType(field.type, version)) return kErrInvalidOperation;
  // No current record leaves the cell empty with kOk, as a block of 0 does.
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
  // A block reference with no memo file open is marked missing, not damaged.
  if (!wa->memo) {
    cell->mark = MemoMark::kMissing;
    return kOk;
  }
  // Field flags are Visual FoxPro's; in other tables byte 18 means nothing.
  const std::uint8_t flags = IsVisualFoxPro(version) ? field.flags : 0;
  std::string& bytes = whole != nullptr ? *whole : wa->memo_bytes;
  MemoInfo info;
  const ErrorCode rc =
      MemoRead(*wa->memo, block, field.type, flags,
               whole != nullptr ? kMemoCap : kMemoLineMax + 1, &bytes, &info);
  // The cell still shows damage, but the caller also gets the read's error code.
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
    const std::string_view text = bytes;
    // The first line only: "ab\r\ncd" shows "ab". With no CR or LF, npos makes min pick
    // kMemoLineMax.
    cell->text =
        text.substr(0, std::min(text.find_first_of("\r\n"), kMemoLineMax));
  }
  return kOk;
}

ErrorCode MemoCellOf(int n, MemoCell* cell) {
  return MemoCellIn(g_table.CurrentArea, n, cell);
}

std::string MemoCellText(const MemoCell& cell) {
  switch (cell.mark) {
    case MemoMark::kText:
      return DisplayText(cell.text);
    case MemoMark::kBinary:
      // A cut binary memo shows the fixed mark rather than its byte count.
      return cell.cut ? std::string(kMemoBinaryCutMark)
                      : "binary, " + GroupedDigits(cell.size) + " bytes";
    case MemoMark::kDamaged:
      return std::string(kMemoDamagedMark);
    case MemoMark::kMissing:
      return std::string(kMemoMissingMark);
    default:
      return {};
  }
}

}  // namespace virno
