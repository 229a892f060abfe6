// keyecho.cpp - a small program on the console the environment chooses: a
// framed screen that lists the key code of every key read (with "char" for
// a typed character, "ext" for an extended key) until q is typed. The tmux
// smoke tests drive it to see keys decoded and the screen drawn on a real
// terminal.
//
//   virno_keyecho                 show keys until q
//   virno_keyecho --raise SIGNAL  draw the screen, then raise TERM, HUP,
//                                 INT, SEGV or ABRT, or call exit(5) for
//                                 EXIT
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "error/error.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "util/unicode.h"

int main(int argc, char** argv) {
  using namespace virno;
  PlatformInit();
  CrtInit();
  ErrorReset();
  VideoInit();
  PlatformOpenConsole();
  DrawFrame(1, 1, 80, 25, 0x1E, kDoubleFrame);
  WriteAttrString(3, 1, 0x1E, " keyecho üÜß ");
  CrtWindow(3, 3, 78, 23);
  g_crt.TextAttr = 0x0E;
  if (argc == 3 && std::strcmp(argv[1], "--raise") == 0) {
    const std::string name = argv[2];
    const int sig = name == "TERM"   ? SIGTERM
                    : name == "HUP"  ? SIGHUP
                    : name == "INT"  ? SIGINT
                    : name == "SEGV" ? SIGSEGV
                                     : SIGABRT;
    PlatformPresent();
    if (name == "EXIT") {
      std::exit(5);
    }
    std::raise(sig);
  }
  CrtWriteLn("ready");
  for (;;) {
    KeyCode code = 0;
    bool is_char = false;
    char32_t typed = 0;
    if (!GetKey(code, &is_char, &typed)) {
      continue;
    }
    if (code == 'q' && is_char) {
      break;
    }
    std::string line =
        "KEY " + std::to_string(code) + (is_char ? " char" : " ext");
    if (typed >= 0x80) {
      line.append(" ").append(Utf8Of(typed));
    }
    if (IsEventKey(code)) {
      line.append(" at ")
          .append(std::to_string(g_screen.mouse_col))
          .append(",")
          .append(std::to_string(g_screen.mouse_row));
    }
    CrtWriteLn(line);
  }
  PlatformExit(0);
}
