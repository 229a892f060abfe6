// machine.cpp - the emulated PC: the BIOS data area, the screen's grid of
// cells with its size, the cell writer every text goes through, the CGA
// status port and the interrupt 10h video functions.
#include <algorithm>

#include "platform/platform.h"
#include "util/unicode.h"

namespace virno {

// The single machine all functions here read and write: the BIOS data bytes, the cell grid and its
// size, the cursor, the mode and the status byte.
MachineState g_machine;

namespace {

const Cell kBlank{};

// Row-major: row r, column c sits at r * cols + c. Nothing is checked here; callers test with
// OnScreen or stay inside the grid.
Cell& CellRef(int row, int col) {
  return g_machine.cells[static_cast<std::size_t>(row) *
                             static_cast<std::size_t>(g_machine.cols) +
                         static_cast<std::size_t>(col)];
}

bool OnScreen(int row, int col) {
  return row >= 0 && row < g_machine.rows && col >= 0 && col < g_machine.cols;
}

// Covers columns left .. right inclusive; each cell keeps only attr, losing its character, mark
// and flags.
void BlankCells(int row, int left, int right, std::uint8_t attr) {
  for (int col = left; col <= right; ++col) {
    CellRef(row, col) = Cell{.attr = attr};
  }
}

// Writes one cell of the run: a character of width 1 or 2, or a blank.
// Halves of wide characters it overwrites become blanks.
void PutCell(int row, int col, char32_t ch, int width, std::uint8_t attr) {
  if (!OnScreen(row, col)) {
    return;
  }
  Cell& first = CellRef(row, col);
  // Fast path: neither this cell nor its right neighbour belongs to a wide character, so no other
  // cell needs repair.
  if (width == 1 && first.flags == 0 &&
      (col + 1 >= g_machine.cols || CellRef(row, col + 1).flags == 0)) {
    first = Cell{.ch = ch, .attr = attr};  // no wide character around
    return;
  }
  // Writing over the right half of a wide character would strand its left half, so that half
  // becomes a blank in its old colour.
  if ((first.flags & kCellPadding) && col > 0) {
    Cell& wide = CellRef(row, col - 1);
    wide = Cell{.attr = wide.attr};
  }
  first = Cell{.ch = ch,
               .attr = attr,
               .flags = width == 2 ? kCellWide : std::uint8_t{0}};
  int end = col + 1;
  if (width == 2) {
    if (col + 1 < g_machine.cols) {
      CellRef(row, col + 1) =
          Cell{.ch = 0, .attr = attr, .flags = kCellPadding};
      end = col + 2;
    } else {
      first = Cell{.attr = attr};  // the screen's edge: never half of one
    }
  }
  // The cell just past the write may be the right half of a wide character whose left half was
  // overwritten. Example: a wide character at columns 4-5 with 'a' written at 4 leaves 'a' at 4
  // and a blank at 5.
  if (end < g_machine.cols && (CellRef(row, end).flags & kCellPadding)) {
    Cell& orphan = CellRef(row, end);
    orphan = Cell{.attr = orphan.attr};
  }
}

// Puts the cells at the two edges of columns left .. right of a row back in
// order after the cells between were moved or blanked: inside, the cells
// are in order already; a wide character can only have been cut at an edge.
void RepairEdges(int row, int left, int right) {
  const auto blank = [&](int col) {
    Cell& cell = CellRef(row, col);
    cell = Cell{.attr = cell.attr};
  };
  const auto wide = [&](int col) {
    return col >= 0 && col < g_machine.cols &&
           (CellRef(row, col).flags & kCellWide) != 0;
  };
  const auto padding = [&](int col) {
    return col >= 0 && col < g_machine.cols &&
           (CellRef(row, col).flags & kCellPadding) != 0;
  };
  // Only cells at or beside an edge can hold half a wide character. A wide cell with no padding
  // after it, or padding with no wide cell before it, is blanked and keeps its colour.
  for (const int col : {left - 1, left, right, right + 1}) {
    if (col < 0 || col >= g_machine.cols) {
      continue;
    }
    if (wide(col) && !padding(col + 1)) {
      blank(col);
    } else if (padding(col) && !wide(col - 1)) {
      blank(col);
    }
  }
}

// Moves the run to the start of its next row; false when there is none.
bool NextRow(CellRun& run) {
  if (!run.wrap || run.row >= run.bottom) {
    run.full = true;
    return false;
  }
  ++run.row;
  run.col = run.left;
  return true;
}

}  // namespace

std::uint8_t BiosByte(std::uint16_t offset) {
  // Only the low byte of the offset is used, so 0x041E and 0x1E name the same byte.
  return g_machine.bios[offset & 0xFF];
}

std::uint16_t BiosWord(std::uint16_t offset) {
  // Little-endian, low byte at offset. A word at 0xFF takes its high byte from 0x00 through the
  // same masking.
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

int VideoCols() {
  return g_machine.cols;
}

int VideoRows() {
  return g_machine.rows;
}

Cell* VideoCell(int row, int col) {
  return OnScreen(row, col) ? &CellRef(row, col) : nullptr;
}

void SetVideoSize(int cols, int rows) {
  cols = std::clamp(cols, kMinCols, kMaxCols);
  rows = std::clamp(rows, kMinRows, kMaxRows);
  // The cell count is compared too, so a grid not yet allocated gets one even when cols and rows
  // already match.
  if (cols == g_machine.cols && rows == g_machine.rows &&
      g_machine.cells.size() == static_cast<std::size_t>(cols * rows)) {
    return;
  }
  const int old_cols = g_machine.cols;
  const int old_rows = g_machine.rows;
  // The overlapping top-left block is copied and new cells start blank; cutting columns can split
  // a wide character, so every row is repaired afterwards.
  std::vector<Cell> cells(static_cast<std::size_t>(cols * rows), kBlank);
  for (int row = 0; row < std::min(rows, old_rows); ++row) {
    for (int col = 0; col < std::min(cols, old_cols); ++col) {
      cells[static_cast<std::size_t>(row * cols + col)] =
          g_machine.cells[static_cast<std::size_t>(row * old_cols + col)];
    }
  }
  g_machine.cells = std::move(cells);
  g_machine.cols = cols;
  g_machine.rows = rows;
  for (int row = 0; row < rows; ++row) {
    RepairRow(row);
  }
  g_machine.cursor_row =
      static_cast<std::uint8_t>(std::min<int>(g_machine.cursor_row, rows - 1));
  g_machine.cursor_col =
      static_cast<std::uint8_t>(std::min<int>(g_machine.cursor_col, cols - 1));
  // A window that covered the whole old screen follows the new size, so a full 80x25 window
  // becomes 0,0,99,29 at 100x30. Any other window is clipped, keeping left <= right and top <=
  // bottom.
  const bool whole = g_crt.win_left == 0 && g_crt.win_top == 0 &&
                     g_crt.win_right == old_cols - 1 &&
                     g_crt.win_bottom == old_rows - 1;
  if (whole) {
    g_crt.win_right = static_cast<std::uint8_t>(cols - 1);
    g_crt.win_bottom = static_cast<std::uint8_t>(rows - 1);
  } else {
    g_crt.win_right =
        static_cast<std::uint8_t>(std::min<int>(g_crt.win_right, cols - 1));
    g_crt.win_bottom =
        static_cast<std::uint8_t>(std::min<int>(g_crt.win_bottom, rows - 1));
    g_crt.win_left = std::min(g_crt.win_left, g_crt.win_right);
    g_crt.win_top = std::min(g_crt.win_top, g_crt.win_bottom);
  }
}

void RunChar(CellRun& run, char32_t c) {
  if (run.full) {
    return;
  }
  if (c >= 0x20 && c < 0x7F && run.col <= run.right) {
    // Printable ASCII: one cell, shown as itself.
    PutCell(run.row, run.col, c, 1, run.attr);
    run.last_row = run.row;
    run.last_col = run.col;
    if (++run.col > run.right) {
      NextRow(run);
    }
    return;
  }
  const int width = CharWidth(c);
  // A zero-width character becomes the mark of the last written cell. A cell keeps only its first
  // mark, and with no such cell the character is dropped.
  if (width == 0) {
    if (run.last_row >= 0 && OnScreen(run.last_row, run.last_col)) {
      Cell& cell = CellRef(run.last_row, run.last_col);
      const char32_t mark = ShownChar(c);
      if (cell.mark == 0 && CharWidth(mark) == 0) {
        cell.mark = mark;
      }
    }
    return;
  }
  // Example: a width-2 character at run.right pads that column with a space and moves on a row; in
  // a one-column run it still does not fit, and the run ends. last_row = -1 keeps marks off the
  // padding.
  if (run.col + width - 1 > run.right) {
    // The character would cross the run's right edge: blanks up to it.
    for (; run.col <= run.right; ++run.col) {
      PutCell(run.row, run.col, U' ', 1, run.attr);
    }
    run.last_row = -1;
    if (!NextRow(run) || run.col + width - 1 > run.right) {
      run.full = true;
      return;
    }
  }
  PutCell(run.row, run.col, ShownChar(c), width, run.attr);
  run.last_row = run.row;
  run.last_col = run.col;
  run.col += width;
  if (run.col > run.right) {
    NextRow(run);
  }
}

void RunText(CellRun& run, std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size() && !run.full) {
    char32_t c = 0;
    const int n = DecodeUtf8(utf8, i, &c);
    // Each undecodable byte becomes one replacement character, and decoding resumes at the next
    // byte.
    if (n <= 0) {
      RunChar(run, kReplacementChar);
      ++i;
    } else {
      RunChar(run, c);
      i += static_cast<std::size_t>(n);
    }
  }
}

// Walks the row from the left: a wide cell followed by padding is kept and both are skipped, and a
// stray wide or padding cell is blanked with its colour kept.
void RepairRow(int row) {
  if (row < 0 || row >= g_machine.rows) {
    return;
  }
  for (int col = 0; col < g_machine.cols; ++col) {
    Cell& cell = CellRef(row, col);
    if (cell.flags & kCellWide) {
      if (col + 1 < g_machine.cols &&
          (CellRef(row, col + 1).flags & kCellPadding)) {
        ++col;
      } else {
        cell = Cell{.attr = cell.attr};
      }
    } else if (cell.flags & kCellPadding) {
      cell = Cell{.attr = cell.attr};
    }
  }
}

std::uint8_t PortIn(std::uint16_t port) {
  if (port != kStatusPort) {
    return 0xFF;
  }
  // Each read of the status port flips bit 0x08, so code waiting for that bit to change sees it
  // change; other ports read 0xFF.
  g_machine.status ^= 0x08;
  return g_machine.status;
}

void Int10SetMode(std::uint8_t mode) {
  // Bit 7 asks to keep the screen and is stripped before the mode is stored in the machine and the
  // BIOS area; either way the cursor goes home.
  const bool keep = (mode & 0x80) != 0;
  g_machine.mode = mode & 0x7F;
  SetBiosByte(kBiosVideoMode, g_machine.mode);
  if (!keep) {
    std::fill(g_machine.cells.begin(), g_machine.cells.end(), kBlank);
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
  // Bottom and right are clipped to the screen, and a window starting beyond them does nothing.
  const int last_row = std::min<int>(bottom, g_machine.rows - 1);
  const int last_col = std::min<int>(right, g_machine.cols - 1);
  if (top > last_row || left > last_col) {
    return;
  }
  const int height = last_row - top + 1;
  int count = lines;
  // A count of 0, or one above the height, blanks the whole window.
  if (count == 0 || count > height) {
    count = height;
  }
  const int keep = height - count;
  // Scrolling up copies from the top down and scrolling down from the bottom up, so every source
  // row is read before it is overwritten. Example: up by 1 over rows 2..5 copies 3 to 2, 4 to 3
  // and 5 to 4, then blanks 5.
  for (int i = 0; i < keep; ++i) {
    const int to = up ? top + i : last_row - i;
    const int from = up ? to + count : to - count;
    std::copy_n(&CellRef(from, left), last_col - left + 1, &CellRef(to, left));
  }
  for (int i = keep; i < height; ++i) {
    BlankCells(up ? top + i : last_row - i, left, last_col, attr);
  }
  // Moving only columns left .. right can split wide characters at those edges.
  for (int row = top; row <= last_row; ++row) {
    RepairEdges(row, left, last_col);
  }
}

}  // namespace virno
