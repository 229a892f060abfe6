// headless_console.cpp - the console without a terminal. Keys come from a
// key script (VIRNO_KEYS, or a string given by a test), screens go to a file
// (VIRNO_SCREEN) or, in a test, into memory; delays and tones take no time.
//
// A key of the script outside a group is delivered only when the program
// polls an empty keyboard, so that a script means the same whatever the
// program looks ahead; a group enters the keyboard at once. When the program
// waits for a key after the script ran out, the screen is recorded and the
// program ends with status 3.
//
// The terminal is VIRNO_SIZE (80x25 unless set) and changes size at each
// Resize step; while it is smaller than the program runs at, the notice is
// what Snap records, and the keys delivered meanwhile are dropped as a
// terminal's would be. Mouse steps are dropped when the mouse is off.
#include <cstdlib>

#include "platform/platform_int.h"

namespace virno {

HeadlessState g_headless;

namespace {

constexpr int kScriptRanOutStatus = 3;

// Reports a fault of the console's set-up on standard error.
void SetupFault(const std::string& what) {
  std::fprintf(stderr, "virno: %s\n", what.c_str());
}

bool HeadlessOpen() {
  if (g_headless.in_process) {
    return true;  // the test harness has set the script
  }
  const char* keys = std::getenv("VIRNO_KEYS");
  std::string error;
  if (!ParseKeyScript(keys ? keys : "", &g_headless.steps, &error)) {
    SetupFault("VIRNO_KEYS: " + error);
    return false;
  }
  const char* screen = std::getenv("VIRNO_SCREEN");
  if (screen != nullptr && *screen != '\0') {
    g_headless.screen_file = std::fopen(screen, "w");
    if (g_headless.screen_file == nullptr) {
      SetupFault(std::string("VIRNO_SCREEN: cannot write ") + screen);
      return false;
    }
  }
  return true;
}

void HeadlessClose() {
  if (g_headless.screen_file != nullptr) {
    std::fclose(g_headless.screen_file);
    g_headless.screen_file = nullptr;
  }
}

void HeadlessPresent() {}

void HeadlessSnap() {
  if (g_headless.in_process) {
    g_headless.snaps.push_back(ScreenText());
  } else if (g_headless.screen_file != nullptr) {
    WriteScreenRecord(g_headless.screen_file);
  }
}

void HeadlessPoll(int /*wait_ms*/) {
  if (!KbdRingEmpty()) {
    return;
  }
  while (g_headless.next < g_headless.steps.size()) {
    const KeyStep& step = g_headless.steps[g_headless.next++];
    if (step.kind == KeyStep::kSnap) {
      HeadlessSnap();
      continue;
    }
    if (step.kind == KeyStep::kResize) {
      PlatformTerminalSize(step.cols, step.rows);
      if (!KbdRingEmpty()) {
        return;
      }
      continue;
    }
    bool delivered = false;
    for (const KeyEvent& event : step.events) {
      const bool mouse = event.word == kWordClick ||
                         event.word == kWordWheelUp ||
                         event.word == kWordWheelDown;
      if ((mouse && !g_platform.mouse) || g_platform.too_small) {
        continue;
      }
      KbdEnqueueEvent(event);
      delivered = true;
    }
    if (delivered) {
      return;
    }
  }
  PlatformExitShowing(kScriptRanOutStatus, "virno: key script ran out");
}

void HeadlessTone(unsigned /*hz*/, unsigned /*ms*/) {}

void HeadlessDelay(unsigned /*ms*/) {}

}  // namespace

const Console kHeadlessConsole = {
    "headless",   HeadlessOpen, HeadlessClose, HeadlessPresent,
    HeadlessPoll, HeadlessTone, HeadlessDelay, HeadlessSnap,
};

void HeadlessReset() {
  HeadlessClose();
  g_headless = HeadlessState{};
}

void WriteScreenRecord(std::FILE* file) {
  const std::string text = ScreenText();
  std::fwrite(text.data(), 1, text.size(), file);
  std::fputs("--\n", file);
  std::fflush(file);
}

}  // namespace virno
