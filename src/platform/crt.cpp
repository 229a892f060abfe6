// crt.cpp - the CRT unit: a text window over the screen of the current mode,
// the cursor, writing text with TextAttr, key waiting and reading (an
// extended key is read as 0 and then its scan code), tones and delays. The
// cursor is the BIOS cursor of page 0; window corners are 0-based absolute.
#include "platform/platform.h"
#include "util/unicode.h"

namespace virno {

CrtState g_crt;

namespace {

// How long one poll of the console may wait for input while a program polls
// the keyboard in a loop, and while CrtReadKey waits.
constexpr int kKeyPollMs = 10;
constexpr int kReadKeyWaitMs = 50;
constexpr unsigned kBellHz = 800;
constexpr unsigned kBellMs = 200;

// A run of one row at the cursor, up to the window's right edge.
CellRun RunAtCursor() {
  return CellRun{.row = g_machine.cursor_row,
                 .col = g_machine.cursor_col,
                 .left = g_crt.win_left,
                 .right = g_crt.win_right,
                 .bottom = g_machine.cursor_row,
                 .attr = g_crt.TextAttr};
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
  g_crt.win_right = static_cast<std::uint8_t>(VideoCols() - 1);
  g_crt.win_bottom = static_cast<std::uint8_t>(VideoRows() - 1);
  g_crt.TextAttr = 0x07;
}

void CrtWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > VideoCols() || y2 > VideoRows() || x1 > x2 ||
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
  CellRun run = RunAtCursor();
  while (!run.full && run.col <= run.right) {
    RunChar(run, U' ');
  }
}

void CrtWrite(std::string_view s) {
  int last_row = -1;  // the cell of the character written last, for a
  int last_col = -1;  // zero-width character that follows it
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t c = 0;
    const int n = DecodeUtf8(s, i, &c);
    if (n <= 0) {
      c = kReplacementChar;
      ++i;
    } else {
      i += static_cast<std::size_t>(n);
    }
    const int width = CharWidth(c);
    if (c == '\r' || c == '\n' || c == '\b' || c == '\a') {
      last_row = -1;
    }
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
        CellRun run = RunAtCursor();
        if (width == 0) {
          run.last_row = last_row;
          run.last_col = last_col;
          RunChar(run, c);
          break;
        }
        if (g_machine.cursor_col <= g_crt.win_right &&
            g_machine.cursor_col + width - 1 > g_crt.win_right) {
          // A wide character at the window's edge goes on the next line.
          while (!run.full && run.col <= run.right) {
            RunChar(run, U' ');
          }
          SetCursor(g_machine.cursor_row, g_crt.win_left);
          LineFeed();
          run = RunAtCursor();
        }
        RunChar(run, c);
        last_row = g_machine.cursor_row;
        last_col = g_machine.cursor_col;
        if (g_machine.cursor_col + width > g_crt.win_right) {
          SetCursor(g_machine.cursor_row, g_crt.win_left);
          LineFeed();
        } else {
          SetCursor(g_machine.cursor_row, g_machine.cursor_col + width);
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
  KeyEvent event;
  while (!KbdRingPopEvent(&event)) {
    if (!ConsoleOpen()) {
      g_crt.last_event = KeyEvent{};
      return 0;  // nothing can ever arrive
    }
    g_platform.console->poll(kReadKeyWaitMs);
  }
  g_crt.last_event = event;
  const std::uint16_t word = event.word;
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
