// machine.cpp - the emulated PC: the BIOS data area, text video memory, the
// CGA status port and the interrupt 10h video functions.
#include <algorithm>
#include <cstring>

#include "platform/platform.h"

namespace virno {

MachineState g_machine;

namespace {

// Offset of the 80 x 25 text screen of a mode inside g_machine.video.
std::size_t ScreenOffsetOf(std::uint8_t mode) {
  return mode == 7 ? 0 : 0x8000;
}

void BlankCells(std::uint8_t* cell, int count, std::uint8_t attr) {
  for (int i = 0; i < count; ++i) {
    cell[2 * i] = ' ';
    cell[2 * i + 1] = attr;
  }
}

}  // namespace

std::uint8_t BiosByte(std::uint16_t offset) {
  return g_machine.bios[offset & 0xFF];
}

std::uint16_t BiosWord(std::uint16_t offset) {
  return static_cast<std::uint16_t>(BiosByte(offset) | BiosByte(offset + 1)
                                                           << 8);
}

void SetBiosByte(std::uint16_t offset, std::uint8_t value) {
  g_machine.bios[offset & 0xFF] = value;
}

void SetBiosWord(std::uint16_t offset, std::uint16_t value) {
  SetBiosByte(offset, static_cast<std::uint8_t>(value & 0xFF));
  SetBiosByte(static_cast<std::uint16_t>(offset + 1),
              static_cast<std::uint8_t>(value >> 8));
}

std::uint8_t* VideoAt(std::uint16_t segment, std::uint16_t offset) {
  const std::size_t base = segment == kSegColor ? 0x8000 : 0;
  return &g_machine.video[(base + offset) & 0xFFFF];
}

std::uint8_t* ScreenMemory() {
  return &g_machine.video[ScreenOffsetOf(g_machine.mode)];
}

std::uint8_t PortIn(std::uint16_t port) {
  if (port != kStatusPort) {
    return 0xFF;
  }
  g_machine.status ^= 0x08;
  return g_machine.status;
}

void Int10SetMode(std::uint8_t mode) {
  const bool keep = (mode & 0x80) != 0;
  g_machine.mode = mode & 0x7F;
  SetBiosByte(kBiosVideoMode, g_machine.mode);
  if (!keep) {
    BlankCells(ScreenMemory(), kScreenRows * kScreenCols, 0x07);
  }
  g_machine.cursor_row = 0;
  g_machine.cursor_col = 0;
  // The BIOS's default underline cursor: lines 6-7 of the 8-line colour cell,
  // 11-12 of the 14-line monochrome cell.
  g_machine.cursor_start = g_machine.mode == 7 ? 11 : 6;
  g_machine.cursor_end = g_machine.mode == 7 ? 12 : 7;
}

void Int10SetCursorShape(std::uint8_t start, std::uint8_t end) {
  g_machine.cursor_start = start;
  g_machine.cursor_end = end;
}

void Int10SetCursorPos(std::uint8_t row, std::uint8_t col) {
  g_machine.cursor_row = row;
  g_machine.cursor_col = col;
}

void Int10GetCursor(std::uint8_t* row, std::uint8_t* col, std::uint8_t* start,
                    std::uint8_t* end) {
  *row = g_machine.cursor_row;
  *col = g_machine.cursor_col;
  *start = g_machine.cursor_start;
  *end = g_machine.cursor_end;
}

void Int10Scroll(bool up, std::uint8_t lines, std::uint8_t attr,
                 std::uint8_t top, std::uint8_t left, std::uint8_t bottom,
                 std::uint8_t right) {
  bottom = std::min<std::uint8_t>(bottom, kScreenRows - 1);
  right = std::min<std::uint8_t>(right, kScreenCols - 1);
  if (top > bottom || left > right) {
    return;
  }
  const int height = bottom - top + 1;
  const int width = right - left + 1;
  if (lines == 0 || lines > height) {
    lines = static_cast<std::uint8_t>(height);
  }
  std::uint8_t* screen = ScreenMemory();
  auto row_at = [&](int row) {
    return screen + (row * kScreenCols + left) * 2;
  };
  const int keep = height - lines;
  for (int i = 0; i < keep; ++i) {
    const int to = up ? top + i : bottom - i;
    const int from = up ? to + lines : to - lines;
    std::memmove(row_at(to), row_at(from), static_cast<std::size_t>(width) * 2);
  }
  for (int i = keep; i < height; ++i) {
    BlankCells(row_at(up ? top + i : bottom - i), width, attr);
  }
}

}  // namespace virno
