// platform.cpp - the platform's start-up (reading the environment, seeding
// the BIOS data area), opening the console, the program's end on every
// path, and the in-process test harness around the headless console.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform_int.h"

namespace virno {

PlatformState g_platform;

namespace {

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

// The machine as the BIOS leaves it after start: equipment word and EGA
// switches for a colour or monochrome 80 x 25 screen, that mode set with a
// blank screen, an empty keyboard ring, the communication area from window.
void SeedMachine(bool monochrome, const std::uint8_t window[4]) {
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
  HeadlessReset();
  g_platform = PlatformState{};
  const char* console = std::getenv("VIRNO_CONSOLE");
  const bool headless =
      console != nullptr && std::strcmp(console, "headless") == 0;
  g_platform.console = headless ? &kHeadlessConsole : &kTerminalConsole;
  g_platform.monochrome =
      EnvSet("NO_COLOR") || (!headless && !TerminalHasColors());
  std::uint8_t window[4] = {0, 0, 0, 0};
  if (!ParseWindow(std::getenv("VIRNO_WINDOW"), window)) {
    std::memset(window, 0, sizeof window);
  }
  SeedMachine(g_platform.monochrome, window);
  g_crt = CrtState{};
}

void PlatformOpenConsole() {
  if (g_platform.console_open || g_platform.console == nullptr) {
    return;
  }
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
  g_platform.show_screen_on_close = true;
  PlatformFinish();
  if (!line.empty()) {
    const std::string text = Cp437ToUtf8(line) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
  std::exit(status);
}

void PlatformResetForTests() {
  HeadlessReset();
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
  if (row < 1 || row > kScreenRows) {
    return {};
  }
  const std::uint8_t* cells = ScreenMemory() + (row - 1) * kScreenCols * 2;
  std::string bytes(kScreenCols, ' ');
  for (int col = 0; col < kScreenCols; ++col) {
    bytes[static_cast<std::size_t>(col)] = static_cast<char>(cells[col * 2]);
  }
  return Cp437ToUtf8(bytes);
}

std::string ScreenText() {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    text += ScreenLine(row);
    text += '\n';
  }
  return text;
}

std::uint8_t ScreenAttrAt(int col, int row) {
  if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) {
    return 0;
  }
  return ScreenMemory()[((row - 1) * kScreenCols + col - 1) * 2 + 1];
}

const std::vector<std::string>& HeadlessSnaps() {
  return g_headless.snaps;
}

}  // namespace virno
