// platform.cpp - the platform's start-up (reading the environment, seeding
// the BIOS data area), opening the console, the program's end on every
// path, and the in-process test harness around the headless console.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform_int.h"
#include "util/unicode.h"

namespace virno {

PlatformState g_platform;

namespace {

// Exit status used when the console cannot be opened.
constexpr int kConsoleFaultStatus = 2;

// Equipment word bits 4-5 (initial video mode) and EGA switch settings.
constexpr std::uint16_t kEquipColor80 = 0x20;
constexpr std::uint16_t kEquipMono80 = 0x30;
constexpr std::uint8_t kEgaSwitchesColor = 0x09;
constexpr std::uint8_t kEgaSwitchesMono = 0x0B;

// Reads "left,top,right,bottom" (four numbers 0..255); false when malformed.
bool ParseWindow(const char* text, std::uint8_t out[4]) {
  if (text == nullptr) {
    return false;
  }
  const char* p = text;
  // Each number must start with a digit and stay at most 255, with commas between and nothing
  // after: "0,1,79,24" gives 0, 1, 79 and 24. On failure out may be partly written, so the caller
  // zeroes it.
  for (int i = 0; i < 4; ++i) {
    if (*p < '0' || *p > '9') {
      return false;
    }
    int v = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + (*p++ - '0');
      if (v > 255) {
        return false;
      }
    }
    out[i] = static_cast<std::uint8_t>(v);
    if (i < 3 && *p++ != ',') {
      return false;
    }
  }
  return *p == '\0';
}

// Reads "COLSxROWS" (numbers up to 9999); false when malformed.
bool ParseSize(const char* text, int* cols, int* rows) {
  if (text == nullptr) {
    return false;
  }
  int v[2] = {0, 0};
  const char* p = text;
  for (int i = 0; i < 2; ++i) {
    if (*p < '0' || *p > '9') {
      return false;
    }
    // Each number stops at 9999 and the separator is x or X: "120X40" gives 120 columns and 40
    // rows.
    while (*p >= '0' && *p <= '9') {
      v[i] = v[i] * 10 + (*p++ - '0');
      if (v[i] > 9999) {
        return false;
      }
    }
    if (i == 0 && *p != 'x' && *p != 'X') {
      return false;
    }
    if (i == 0) {
      ++p;
    }
  }
  *cols = v[0];
  *rows = v[1];
  return *p == '\0';
}

// The machine as the BIOS leaves it after start: equipment word and EGA
// switches for a colour or monochrome 80-column screen, that mode set with a
// blank screen, an empty keyboard ring, the communication area from window.
void SeedMachine(bool monochrome, const std::uint8_t window[4]) {
  // The whole state is reset first. Head and tail both at the ring's start make it empty, and the
  // mode set last homes the cursor and sets its default shape.
  g_machine = MachineState{};
  SetBiosWord(kBiosEquipment, monochrome ? kEquipMono80 : kEquipColor80);
  SetBiosByte(kBiosEgaSwitches,
              monochrome ? kEgaSwitchesMono : kEgaSwitchesColor);
  SetBiosWord(kBiosKbdHead, kBiosKbdStart);
  SetBiosWord(kBiosKbdTail, kBiosKbdStart);
  for (int i = 0; i < 4; ++i) {
    SetBiosByte(static_cast<std::uint16_t>(kBiosCommArea + i), window[i]);
  }
  Int10SetMode(monochrome ? 7 : 3);
}

void ExitHandler() {
  PlatformFinish();
}

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0';
}

}  // namespace

void PlatformInit() {
  // The headless state is reset before the platform state. Only the headless console reads
  // VIRNO_SIZE; the terminal console starts from the default size.
  HeadlessReset();
  g_platform = PlatformState{};
  const char* console = std::getenv("VIRNO_CONSOLE");
  const bool headless =
      console != nullptr && std::strcmp(console, "headless") == 0;
  g_platform.console = headless ? &kHeadlessConsole : &kTerminalConsole;
  // A non-empty NO_COLOR forces monochrome; otherwise only the terminal console asks the terminal.
  g_platform.monochrome =
      EnvSet("NO_COLOR") || (!headless && !TerminalHasColors());
  std::uint8_t window[4] = {0, 0, 0, 0};
  if (!ParseWindow(std::getenv("VIRNO_WINDOW"), window)) {
    std::memset(window, 0, sizeof window);
  }
  SeedMachine(g_platform.monochrome, window);
  g_crt = CrtState{};
  const char* mouse = std::getenv("VIRNO_MOUSE");
  // The mouse is on unless VIRNO_MOUSE is exactly "0"; unset counts as on.
  g_platform.mouse = mouse == nullptr || std::strcmp(mouse, "0") != 0;
  int cols = kDefaultCols;
  int rows = kDefaultRows;
  if (headless && !ParseSize(std::getenv("VIRNO_SIZE"), &cols, &rows)) {
    cols = kDefaultCols;
    rows = kDefaultRows;
  }
  PlatformTerminalSize(cols, rows, true);
}

void PlatformTerminalSize(int cols, int rows, bool at_open) {
  g_platform.term_cols = cols;
  g_platform.term_rows = rows;
  // Below the minimum the machine keeps its size. At open it takes at least the minimum and
  // pending matches it, so no resize waits.
  g_platform.too_small = cols < kMinCols || rows < kMinRows;
  if (g_platform.too_small) {
    if (at_open) {
      SetVideoSize(std::max(cols, kMinCols), std::max(rows, kMinRows));
      g_platform.pending_cols = g_machine.cols;
      g_platform.pending_rows = g_machine.rows;
    }
    return;
  }
  // Larger terminals are served at most kMaxCols x kMaxRows. Later changes queue one kWordResize
  // event, and resize_queued blocks a second until PlatformApplyResize runs.
  g_platform.pending_cols = std::min(cols, kMaxCols);
  g_platform.pending_rows = std::min(rows, kMaxRows);
  if (at_open) {
    SetVideoSize(cols, rows);
    return;
  }
  const bool differs = g_platform.pending_cols != g_machine.cols ||
                       g_platform.pending_rows != g_machine.rows;
  if (differs && !g_platform.resize_queued) {
    g_platform.resize_queued = true;
    KbdEnqueueEvent(KeyEvent{.word = kWordResize});
  }
}

bool PlatformApplyResize() {
  // Cleared even when the size already matches, so the next change can queue again.
  g_platform.resize_queued = false;
  if (g_platform.pending_cols == g_machine.cols &&
      g_platform.pending_rows == g_machine.rows) {
    return false;
  }
  SetVideoSize(g_platform.pending_cols, g_platform.pending_rows);
  return true;
}

std::string NoticeText(int cols, int rows) {
  const std::string notice = "VIRNO needs " + std::to_string(kMinCols) + " x " +
                             std::to_string(kMinRows) + "; this terminal is " +
                             std::to_string(cols) + " x " +
                             std::to_string(rows) + ".";
  std::string text;
  for (int row = 0; row < rows; ++row) {
    std::string line = row == 0 ? notice : std::string();
    // Each row is padded or cut to exactly cols characters; a negative cols counts as 0.
    line.resize(static_cast<std::size_t>(std::max(cols, 0)), ' ');
    text += line + "\n";
  }
  return text;
}

void PlatformOpenConsole() {
  if (g_platform.console_open || g_platform.console == nullptr) {
    return;
  }
  // atexit is registered once, so PlatformFinish also runs on the exit below when the console
  // fails to open.
  if (!g_platform.exit_handler_set) {
    g_platform.exit_handler_set = true;
    std::atexit(ExitHandler);
  }
  if (!g_platform.console->open()) {
    std::exit(kConsoleFaultStatus);
  }
  g_platform.console_open = true;
}

void PlatformPresent() {
  if (g_platform.console_open) {
    g_platform.console->present();
  }
}

void PlatformFinish() {
  // finished makes later calls do nothing, so an explicit finish followed by the atexit handler
  // closes the console only once.
  if (g_platform.finished) {
    return;
  }
  g_platform.finished = true;
  if (g_platform.console_open) {
    if (g_platform.console == &kHeadlessConsole) {
      g_platform.console->snap();  // the final screen
    }
    g_platform.console->close();
    g_platform.console_open = false;
  }
  std::fflush(stdout);
}

void PlatformExit(int status) {
  PlatformFinish();
  std::exit(status);
}

void PlatformExitShowing(int status, std::string_view line) {
  // Set before PlatformFinish so the console's close sees it; the line then goes to stderr with
  // each character passed through ShownChar.
  g_platform.show_screen_on_close = true;
  PlatformFinish();
  if (!line.empty()) {
    std::string text;
    for (const char32_t c : DecodeUtf8Text(line)) {
      AppendUtf8(ShownChar(c), &text);
    }
    text += "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
  std::exit(status);
}

void PlatformResetForTests() {
  HeadlessReset();
  // exit_handler_set survives the reset because the atexit registration stays in force, and a new
  // one would register the handler again.
  const bool handler = g_platform.exit_handler_set;
  g_platform = PlatformState{};
  g_platform.exit_handler_set = handler;
  const std::uint8_t window[4] = {0, 0, 0, 0};
  SeedMachine(false, window);
  g_crt = CrtState{};
}

// ---------------------------------------------------------------------------
// Test harness

bool HeadlessStartForTests(std::string_view script, std::string* error) {
  PlatformResetForTests();
  CrtInit();
  std::vector<KeyStep> steps;
  std::string fault;
  // error may be null; a script that fails to parse leaves the console closed.
  if (!ParseKeyScript(script, &steps, &fault)) {
    if (error != nullptr) {
      *error = fault;
    }
    return false;
  }
  g_headless.steps = std::move(steps);
  g_headless.in_process = true;
  g_platform.console = &kHeadlessConsole;
  g_platform.console_open = kHeadlessConsole.open();
  return g_platform.console_open;
}

std::string ScreenLine(int row) {
  // Rows count from 1. Padding cells are skipped so a wide character appears once, and a cell's
  // mark follows its character.
  if (row < 1 || row > g_machine.rows) {
    return {};
  }
  std::string line;
  for (int col = 0; col < g_machine.cols; ++col) {
    const Cell& cell = *VideoCell(row - 1, col);
    if (cell.flags & kCellPadding) {
      continue;
    }
    AppendUtf8(ShownChar(cell.ch), &line);
    if (cell.mark != 0) {
      AppendUtf8(cell.mark, &line);
    }
  }
  return line;
}

std::string ScreenText() {
  // While the terminal is too small, the text is the notice instead of the cells.
  if (g_platform.too_small) {
    return NoticeText(g_platform.term_cols, g_platform.term_rows);
  }
  std::string text;
  for (int row = 1; row <= g_machine.rows; ++row) {
    text += ScreenLine(row);
    text += '\n';
  }
  return text;
}

std::uint8_t ScreenAttrAt(int col, int row) {
  // Column and row count from 1; outside the screen the attribute reads 0.
  const Cell* cell = VideoCell(row - 1, col - 1);
  return cell != nullptr ? cell->attr : 0;
}

const std::vector<std::string>& HeadlessSnaps() {
  return g_headless.snaps;
}

}  // namespace virno
