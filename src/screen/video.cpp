// video.cpp - the display adapter and its mode as the BIOS data area tells
// them, direct writes of character/attribute cells into video memory,
// frames, scrolling and clearing rectangles through interrupt 10h, writing
// inside the CRT window, saving and restoring the screen, and the hardware
// cursor.
//
// No write leaves the 2000 cells of the screen, whatever the coordinates:
// runs of cells are cut at both ends, and frame cells off the screen are
// dropped.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "screen/screen.h"

namespace virno {

ScreenState g_screen;

namespace {

constexpr int kScreenCells = kScreenRows * kScreenCols;  // 2000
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
  return (static_cast<long long>(row) - 1) * g_screen.ScreenCols + col;
}

std::uint8_t* CellAddress(long long n) {
  return VideoAt(g_screen.VideoSeg,
                 static_cast<std::uint16_t>(g_screen.VideoOff + 2 * (n - 1)));
}

// Writes one frame cell when (x, y) is on the screen.
void FrameCell(int x, int y, std::uint8_t ch, std::uint8_t attr) {
  const long long n = CellNumber(x, y);
  if (x < 1 || x > g_screen.ScreenCols || y < 1 || n > kScreenCells) {
    return;
  }
  std::uint8_t* cell = CellAddress(n);
  cell[0] = ch;
  cell[1] = attr;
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
  g_screen.ScreenCols = IsFortyColumnMode(g_screen.VideoMode) ? 40 : 80;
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

void WriteCells(int col, int row, int count, const std::uint8_t* cells) {
  if (count <= 0) {
    return;
  }
  if (g_screen.SnowCheck) {
    WaitRetrace();
  }
  const long long first = CellNumber(col, row);
  const long long from = std::max(first, 1LL);
  const long long to =
      std::min(first + count - 1, static_cast<long long>(kScreenCells));
  for (long long n = from; n <= to; ++n) {
    const std::uint8_t* src = cells + 2 * (n - first);
    std::uint8_t* cell = CellAddress(n);
    cell[0] = src[0];
    cell[1] = src[1];
  }
}

void WriteAttrString(int col, int row, std::uint8_t attr, std::string_view s) {
  if (s.empty()) {
    return;
  }
  std::vector<std::uint8_t> cells(s.size() * 2);
  for (std::size_t i = 0; i < s.size(); ++i) {
    cells[2 * i] = static_cast<std::uint8_t>(s[i]);
    cells[2 * i + 1] = attr;
  }
  WriteCells(col, row,
             static_cast<int>(std::min<std::size_t>(s.size(), 0x7FFFFFFF)),
             cells.data());
}

void DrawFrame(int x1, int y1, int x2, int y2, std::uint8_t attr,
               FrameChars frame) {
  std::uint8_t f[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  for (std::size_t i = 0; i < 8 && i < frame.size(); ++i) {
    f[i] = static_cast<std::uint8_t>(frame[i]);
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
  for (long long i = std::max(1LL, 1LL - x1); i <= std::min(w, 80LL - x1);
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
  for (long long j = std::max(1LL, 1LL - y1); j <= std::min(h, 50LL - y1);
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
  long long x = static_cast<long long>(WindowLeft()) + col - 1;
  if (x > WindowRight()) {
    return;
  }
  long long y = static_cast<long long>(WindowTop()) + row - 1;
  std::size_t p = 0;
  // Rows above the screen take their share of the text and write nothing.
  while (p < s.size() && y <= WindowBottom()) {
    const std::size_t n = std::min<std::size_t>(
        static_cast<std::size_t>(WindowRight() - x + 1), s.size() - p);
    if (y >= 1) {
      WriteAttrString(static_cast<int>(x), static_cast<int>(y), attr,
                      s.substr(p, n));
    }
    p += n;
    x = WindowLeft();
    ++y;
  }
}

void SaveScreen(ScreenImage& image) {
  const std::uint16_t segment = g_crt.LastMode == 7 ? kSegMono : kSegColor;
  image[0] = static_cast<std::uint8_t>(CrtWhereX());
  image[1] = static_cast<std::uint8_t>(CrtWhereY());
  std::memcpy(image.data() + 2, VideoAt(segment, 0), kScreenBytes);
}

void RestoreScreen(const ScreenImage& image) {
  const std::uint16_t segment = g_crt.LastMode == 7 ? kSegMono : kSegColor;
  std::memcpy(VideoAt(segment, 0), image.data() + 2, kScreenBytes);
  CrtGotoXY(image[0], image[1]);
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
