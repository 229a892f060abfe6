// video.cpp - the display adapter and its mode as the BIOS data area tells
// them, direct writes of character/attribute cells into video memory,
// frames, scrolling and clearing rectangles through interrupt 10h, writing
// inside the CRT window, saving and restoring the screen, and the hardware
// cursor.
//
// No write leaves the cells of the screen, whatever the coordinates: runs of
// cells are cut at both ends, and frame cells off the screen are dropped.
// Every text goes through the platform's cell writer (CellRun), so wide
// characters take two cells and none is ever cut in two.
//
// The painter stack keeps what is open over the view so that the screen can
// be painted again at a new size; a saved screen remembers how far the stack
// reached, and restoring it closes what was opened since.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "screen/screen.h"
#include "util/unicode.h"

namespace virno {

ScreenState g_screen;

namespace {

constexpr std::uint8_t kCursorHidden = 0x20;  // bit 5 of the start line

bool IsFortyColumnMode(int mode) {
  return mode == 0 || mode == 1 || mode == 4 || mode == 5;
}

// Equipment bits 4-5 for a mode; 0 for a mode the BIOS does not know.
std::uint16_t EquipmentBitsFor(int mode) {
  if (mode == 0 || mode == 1) {
    return 0x10;
  }
  if ((mode >= 2 && mode <= 6) || (mode >= 13 && mode <= 16)) {
    return 0x20;
  }
  return mode == 7 ? 0x30 : 0;
}

// Calls interrupt 10h function 00h for mode; on an EGA that keeps the
// contents of video memory unless clear is asked for.
void BiosSetMode(int mode, bool clear) {
  auto value = static_cast<std::uint8_t>(mode);
  if (!clear && g_screen.AdapterKind == kAdapterEga) {
    value |= 0x80;
  }
  Int10SetMode(value);
}

// Linear cell number (1-based) of (col, row); wide enough for any int pair.
long long CellNumber(int col, int row) {
  return (static_cast<long long>(row) - 1) * VideoCols() + col;
}

long long ScreenCells() {
  return static_cast<long long>(VideoCols()) * VideoRows();
}

// Writes one frame cell when (x, y) is on the screen.
void FrameCell(int x, int y, char32_t ch, std::uint8_t attr) {
  if (x < 1 || x > VideoCols() || y < 1 || y > VideoRows()) {
    return;
  }
  CellRun run{.row = y - 1,
              .col = x - 1,
              .left = x - 1,
              .right = x - 1,
              .bottom = y - 1,
              .attr = attr};
  RunChar(run, CharWidth(ch) == 1 ? ch : U' ');
}

void SetCursorHidden(bool hidden) {
  std::uint8_t row;
  std::uint8_t col;
  std::uint8_t start;
  std::uint8_t end;
  Int10GetCursor(&row, &col, &start, &end);
  start = hidden ? (start | kCursorHidden) : (start & ~kCursorHidden);
  Int10SetCursorShape(start, end);
}

}  // namespace

void ScreenReset() {
  g_screen = ScreenState{};
}

int ScreenWidth() {
  return VideoCols();
}

int ScreenHeight() {
  return VideoRows();
}

int ShiftX() {
  return (ScreenWidth() - kLayoutCols) / 2;
}

int ShiftY() {
  return (ScreenHeight() - kLayoutRows) / 2;
}

void VideoInit() {
  DetectVideo();
  if (g_screen.VideoMode != 3 && g_screen.VideoMode != 7) {
    SetVideoMode(3, false);
  }
}

void DetectVideo() {
  const int bits = (BiosWord(kBiosEquipment) >> 4) & 3;
  if (bits == 3) {
    g_screen.VideoMode = 7;
    g_screen.AdapterKind = kAdapterMono;
  } else if (bits == 2) {
    g_screen.VideoMode = 3;
    g_screen.AdapterKind =
        (BiosByte(kBiosEgaSwitches) & 0x0F) == 0 ? kAdapterCga : kAdapterEga;
  } else {
    g_screen.VideoMode = 0;
  }
  g_screen.VideoSeg = kSegMono;
  g_screen.VideoOff = g_screen.VideoMode == 7 ? 0x0000 : 0x8000;
  if (g_screen.AdapterKind == kAdapterCga) {
    g_screen.SnowCheck = true;
  }
  g_screen.ScreenCols = static_cast<std::uint16_t>(
      IsFortyColumnMode(g_screen.VideoMode) ? 40 : VideoCols());
  g_screen.VideoPage = 0;
}

void SetVideoMode(std::uint16_t mode, bool clear) {
  const std::uint16_t bits = EquipmentBitsFor(mode);
  if (bits != 0) {
    SetBiosWord(kBiosEquipment, static_cast<std::uint16_t>(
                                    (BiosWord(kBiosEquipment) & ~0x30) | bits));
    BiosSetMode(mode, clear);
    DetectVideo();
  } else {
    // A mode the BIOS does not know: set again the one the equipment word
    // describes.
    DetectVideo();
    BiosSetMode(g_screen.VideoMode, clear);
  }
}

void WaitRetrace() {
  while (PortIn(kStatusPort) & 0x08) {
  }
  while (!(PortIn(kStatusPort) & 0x08)) {
  }
}

void WriteCells(int col, int row, int count, const Cell* cells) {
  if (count <= 0) {
    return;
  }
  if (g_screen.SnowCheck) {
    WaitRetrace();
  }
  const long long first = CellNumber(col, row);
  const long long from = std::max(first, 1LL);
  const long long to = std::min(first + count - 1, ScreenCells());
  const int cols = VideoCols();
  for (long long n = from; n <= to; ++n) {
    const auto r = static_cast<int>((n - 1) / cols);
    const auto c = static_cast<int>((n - 1) % cols);
    *VideoCell(r, c) = cells[n - first];
  }
  const auto first_row = static_cast<int>((from - 1) / cols);
  const auto last_row = static_cast<int>((to - 1) / cols);
  for (int r = first_row; r <= last_row; ++r) {
    RepairRow(r);
  }
}

void WriteAttrString(int col, int row, std::uint8_t attr, std::string_view s) {
  if (s.empty()) {
    return;
  }
  if (g_screen.SnowCheck) {
    WaitRetrace();
  }
  // Columns left of the screen or beyond it count on from row to row.
  const long long n = CellNumber(col, row);
  const int cols = VideoCols();
  long long start = n;
  std::size_t skip = 0;
  if (n < 1) {
    // Cells before the first one take their share of the text.
    long long before = 1 - n;
    std::size_t i = 0;
    while (i < s.size() && before > 0) {
      char32_t c = 0;
      const int len = DecodeUtf8(s, i, &c);
      before -= len > 0 ? CharWidth(c) : 1;
      i += len > 0 ? static_cast<std::size_t>(len) : 1;
    }
    skip = i;
    start = 1 - before;
  }
  if (start > ScreenCells() || skip >= s.size()) {
    return;
  }
  CellRun run{.row = static_cast<int>((start - 1) / cols),
              .col = static_cast<int>((start - 1) % cols),
              .left = 0,
              .right = cols - 1,
              .bottom = VideoRows() - 1,
              .wrap = true,
              .attr = attr};
  RunText(run, s.substr(skip));
}

int WriteClippedText(int col, int row, int right, std::uint8_t attr,
                     std::string_view s) {
  right = std::min(right, VideoCols());
  if (row < 1 || row > VideoRows() || col > right) {
    return col;
  }
  std::size_t i = 0;
  int x = col;
  while (x < 1 && i < s.size()) {
    char32_t c = 0;
    const int len = DecodeUtf8(s, i, &c);
    x += len > 0 ? CharWidth(c) : 1;
    i += len > 0 ? static_cast<std::size_t>(len) : 1;
  }
  if (x > right) {
    return x;
  }
  const int start = std::max(col, 1);
  CellRun run{.row = row - 1,
              .col = start - 1,
              .left = start - 1,
              .right = right - 1,
              .bottom = row - 1,
              .attr = attr};
  for (; run.col < x - 1;) {
    RunChar(run, U' ');  // the rest of a wide character cut by the edge
  }
  run = CellRun{.row = row - 1,
                .col = x - 1,
                .left = x - 1,
                .right = right - 1,
                .bottom = row - 1,
                .attr = attr};
  RunText(run, s.substr(i));
  return run.full ? right + 1 : run.col + 1;
}

void DrawFrame(int x1, int y1, int x2, int y2, std::uint8_t attr,
               FrameChars frame) {
  char32_t f[8] = {U' ', U' ', U' ', U' ', U' ', U' ', U' ', U' '};
  const std::u32string chars = DecodeUtf8Text(frame);
  for (std::size_t i = 0; i < 8 && i < chars.size(); ++i) {
    f[i] = chars[i];
  }
  const bool snow = g_screen.SnowCheck;
  if (snow) {
    WaitRetrace();
  }
  FrameCell(x1, y1, f[0], attr);
  FrameCell(x1, y2, f[6], attr);
  FrameCell(x2, y1, f[2], attr);
  FrameCell(x2, y2, f[4], attr);
  if (snow) {
    WaitRetrace();
  }
  // Edges run only over the part that can be on the screen, so that huge
  // coordinates cost nothing.
  const long long w = static_cast<long long>(x2) - x1 - 1;
  const long long cols = VideoCols();
  const long long rows = VideoRows();
  for (long long i = std::max(1LL, 1LL - x1); i <= std::min(w, cols - x1);
       ++i) {
    if (snow && i % 10 == 0) {
      WaitRetrace();
    }
    FrameCell(static_cast<int>(x1 + i), y1, f[1], attr);
    FrameCell(static_cast<int>(x1 + i), y2, f[5], attr);
  }
  if (snow) {
    WaitRetrace();
  }
  const long long h = static_cast<long long>(y2) - y1 - 1;
  for (long long j = std::max(1LL, 1LL - y1); j <= std::min(h, rows - y1);
       ++j) {
    if (snow && j % 10 == 0) {
      WaitRetrace();
    }
    FrameCell(x1, static_cast<int>(y1 + j), f[3], attr);
    FrameCell(x2, static_cast<int>(y1 + j), f[7], attr);
  }
}

void ScrollRect(const Rect& r, int lines, std::uint8_t attr) {
  auto clamp = [](int v, int hi) {
    return static_cast<std::uint8_t>(std::clamp(v, 0, hi));
  };
  const int count = std::min(lines < 0 ? -lines : lines, 255);
  Int10Scroll(lines < 0, static_cast<std::uint8_t>(count), attr,
              clamp(r.top - 1, 255), clamp(r.left - 1, 255),
              clamp(r.bottom - 1, 255), clamp(r.right - 1, 255));
}

void MakeRect(Rect& r, std::uint8_t x1, std::uint8_t y1, std::uint8_t x2,
              std::uint8_t y2) {
  r.left = x1;
  r.top = y1;
  r.right = x2;
  r.bottom = y2;
}

std::uint8_t WindowLeft() {
  return static_cast<std::uint8_t>(g_crt.win_left + 1);
}
std::uint8_t WindowTop() {
  return static_cast<std::uint8_t>(g_crt.win_top + 1);
}
std::uint8_t WindowRight() {
  return static_cast<std::uint8_t>(g_crt.win_right + 1);
}
std::uint8_t WindowBottom() {
  return static_cast<std::uint8_t>(g_crt.win_bottom + 1);
}

void WriteInWindow(int col, int row, std::uint8_t attr, std::string_view s) {
  const long long x = static_cast<long long>(WindowLeft()) + col - 1;
  const long long y = static_cast<long long>(WindowTop()) + row - 1;
  // A text needs a row for every cell at worst: one starting further above
  // the screen never reaches it.
  if (x > WindowRight() || x < 1 || s.empty() || y > WindowBottom() ||
      y < 1 - static_cast<long long>(s.size())) {
    return;
  }
  // Rows above the screen take their share of the text and write nothing.
  CellRun run{.row = static_cast<int>(y - 1),
              .col = static_cast<int>(x - 1),
              .left = WindowLeft() - 1,
              .right = WindowRight() - 1,
              .bottom = WindowBottom() - 1,
              .wrap = true,
              .attr = attr};
  RunText(run, s);
}

void SaveScreen(ScreenImage& image) {
  image.cursor_x = CrtWhereX();
  image.cursor_y = CrtWhereY();
  image.cols = VideoCols();
  image.rows = VideoRows();
  image.cells = g_machine.cells;
  image.painters = g_screen.painters.size();
  image.resizes = g_screen.resizes;
}

void RestoreScreen(const ScreenImage& image) {
  if (g_screen.painters.size() > image.painters) {
    g_screen.painters.resize(image.painters);
  }
  if (image.cols == VideoCols() && image.rows == VideoRows() &&
      image.resizes == g_screen.resizes &&
      image.cells.size() == g_machine.cells.size()) {
    g_machine.cells = image.cells;
  } else if (g_screen.view_painter != nullptr) {
    RepaintScreen();
  } else {
    // No view to paint: what the image and the screen share.
    const int cols = std::min(image.cols, VideoCols());
    const int rows = std::min(image.rows, VideoRows());
    std::fill(g_machine.cells.begin(), g_machine.cells.end(), Cell{});
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        *VideoCell(r, c) =
            image.cells[static_cast<std::size_t>(r * image.cols + c)];
      }
      RepairRow(r);
    }
  }
  CrtGotoXY(image.cursor_x, image.cursor_y);
}

void PushPainter(const Painter& painter) {
  g_screen.painters.push_back(painter);
}

void PopPainter() {
  if (!g_screen.painters.empty()) {
    g_screen.painters.pop_back();
  }
}

void RepaintScreen() {
  const std::uint8_t left = g_crt.win_left;
  const std::uint8_t top = g_crt.win_top;
  const std::uint8_t right = g_crt.win_right;
  const std::uint8_t bottom = g_crt.win_bottom;
  const std::uint8_t row = g_machine.cursor_row;
  const std::uint8_t col = g_machine.cursor_col;
  const std::uint8_t attr = g_crt.TextAttr;
  std::fill(g_machine.cells.begin(), g_machine.cells.end(), Cell{});
  if (g_screen.view_painter != nullptr) {
    g_screen.view_painter();
  }
  // A painter may open entries of its own while it paints; only those that
  // were open before are painted.
  const std::size_t count = g_screen.painters.size();
  for (std::size_t i = 0; i < count && i < g_screen.painters.size(); ++i) {
    const Painter p = g_screen.painters[i];
    if (p.paint != nullptr) {
      p.paint(p);
    }
  }
  CrtWindow(1, 1, VideoCols(), VideoRows());
  CrtWindow(left + 1, top + 1, right + 1, bottom + 1);
  Int10SetCursorPos(row, col);
  g_crt.TextAttr = attr;
}

void CursorOn() {
  SetCursorHidden(false);
}

void CursorOff() {
  SetCursorHidden(true);
}

CursorInfo GetCursorInfo() {
  std::uint8_t row;
  std::uint8_t col;
  CursorInfo info;
  Int10GetCursor(&row, &col, &info.start, &info.end);
  info.col = static_cast<std::uint16_t>(col + 1);
  info.row = static_cast<std::uint16_t>(row + 1);
  return info;
}

}  // namespace virno
