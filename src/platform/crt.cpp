// crt.cpp - the CRT unit: a text window over the screen of the current mode,
// the cursor, writing text with TextAttr, key waiting and reading (an
// extended key is read as 0 and then its scan code), tones and delays. The
// cursor is the BIOS cursor of page 0; window corners are 0-based absolute.
#include "platform/platform.h"

namespace virno {

CrtState g_crt;

namespace {

// How long one poll of the console may wait for input while a program polls
// the keyboard in a loop, and while CrtReadKey waits.
constexpr int kKeyPollMs = 10;
constexpr int kReadKeyWaitMs = 50;
constexpr unsigned kBellHz = 800;
constexpr unsigned kBellMs = 200;

// The cell at (row, col), 0-based; null off the screen (the BIOS cursor may
// have been put anywhere).
std::uint8_t* CellAt(int row, int col) {
  if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) {
    return nullptr;
  }
  return ScreenMemory() + (row * kScreenCols + col) * 2;
}

void PutCell(int row, int col, std::uint8_t ch) {
  if (std::uint8_t* cell = CellAt(row, col)) {
    cell[0] = ch;
    cell[1] = g_crt.TextAttr;
  }
}

void SetCursor(int row, int col) {
  Int10SetCursorPos(static_cast<std::uint8_t>(row),
                    static_cast<std::uint8_t>(col));
}

// Moves the cursor to the next line of the window, scrolling the window up
// one line when the cursor is on its bottom line.
void LineFeed() {
  if (g_machine.cursor_row >= g_crt.win_bottom) {
    Int10Scroll(true, 1, g_crt.TextAttr, g_crt.win_top, g_crt.win_left,
                g_crt.win_bottom, g_crt.win_right);
    SetCursor(g_crt.win_bottom, g_machine.cursor_col);
  } else {
    SetCursor(g_machine.cursor_row + 1, g_machine.cursor_col);
  }
}

bool ConsoleOpen() {
  return g_platform.console != nullptr && g_platform.console_open;
}

}  // namespace

void CrtInit() {
  g_crt = CrtState{};
  g_crt.LastMode = g_machine.mode;
  g_crt.win_left = 0;
  g_crt.win_top = 0;
  g_crt.win_right = kScreenCols - 1;
  g_crt.win_bottom = kScreenRows - 1;
  g_crt.TextAttr = 0x07;
}

void CrtWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > kScreenCols || y2 > kScreenRows || x1 > x2 ||
      y1 > y2) {
    return;
  }
  g_crt.win_left = static_cast<std::uint8_t>(x1 - 1);
  g_crt.win_top = static_cast<std::uint8_t>(y1 - 1);
  g_crt.win_right = static_cast<std::uint8_t>(x2 - 1);
  g_crt.win_bottom = static_cast<std::uint8_t>(y2 - 1);
  SetCursor(g_crt.win_top, g_crt.win_left);
}

int CrtWhereX() {
  return g_machine.cursor_col - g_crt.win_left + 1;
}

int CrtWhereY() {
  return g_machine.cursor_row - g_crt.win_top + 1;
}

void CrtGotoXY(int x, int y) {
  const int col = g_crt.win_left + x - 1;
  const int row = g_crt.win_top + y - 1;
  if (x < 1 || y < 1 || col > g_crt.win_right || row > g_crt.win_bottom) {
    return;
  }
  SetCursor(row, col);
}

void CrtClrScr() {
  Int10Scroll(true, 0, g_crt.TextAttr, g_crt.win_top, g_crt.win_left,
              g_crt.win_bottom, g_crt.win_right);
  SetCursor(g_crt.win_top, g_crt.win_left);
}

void CrtClrEol() {
  const int row = g_machine.cursor_row;
  for (int col = g_machine.cursor_col; col <= g_crt.win_right; ++col) {
    PutCell(row, col, ' ');
  }
}

void CrtWrite(std::string_view s) {
  for (const char c : s) {
    switch (c) {
      case '\r':
        SetCursor(g_machine.cursor_row, g_crt.win_left);
        break;
      case '\n':
        LineFeed();
        break;
      case '\b':
        if (g_machine.cursor_col > g_crt.win_left) {
          SetCursor(g_machine.cursor_row, g_machine.cursor_col - 1);
        }
        break;
      case '\a':
        if (ConsoleOpen()) {
          g_platform.console->tone(kBellHz, kBellMs);
        }
        break;
      default: {
        PutCell(g_machine.cursor_row, g_machine.cursor_col,
                static_cast<std::uint8_t>(c));
        if (g_machine.cursor_col >= g_crt.win_right) {
          SetCursor(g_machine.cursor_row, g_crt.win_left);
          LineFeed();
        } else {
          SetCursor(g_machine.cursor_row, g_machine.cursor_col + 1);
        }
      }
    }
  }
}

void CrtWriteLn(std::string_view s) {
  CrtWrite(s);
  CrtWrite("\r\n");
}

bool CrtKeyPressed() {
  if (g_crt.scan_pending || !KbdRingEmpty()) {
    return true;
  }
  if (ConsoleOpen()) {
    g_platform.console->poll(kKeyPollMs);
  }
  return !KbdRingEmpty();
}

std::uint8_t CrtReadKey() {
  if (g_crt.scan_pending) {
    g_crt.scan_pending = false;
    return g_crt.pending_scan;
  }
  std::uint16_t word = 0;
  while (!KbdRingPop(&word)) {
    if (!ConsoleOpen()) {
      return 0;  // nothing can ever arrive
    }
    g_platform.console->poll(kReadKeyWaitMs);
  }
  const auto ch = static_cast<std::uint8_t>(word & 0xFF);
  const auto scan = static_cast<std::uint8_t>(word >> 8);
  if (ch == 0 && scan != 0) {
    g_crt.scan_pending = true;
    g_crt.pending_scan = scan;
  }
  return ch;
}

void CrtSound(unsigned hz) {
  g_machine.tone_hz = hz;
  if (ConsoleOpen()) {
    g_platform.console->tone(hz, 0);
  }
}

void CrtNoSound() {
  g_machine.tone_hz = 0;
}

void CrtDelay(unsigned ms) {
  if (ConsoleOpen()) {
    g_platform.console->delay(ms);
  }
}

}  // namespace virno
