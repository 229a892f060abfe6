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

int main(int argc, char** argv) {
  using namespace virno;
  PlatformInit();
  CrtInit();
  ErrorReset();
  VideoInit();
  PlatformOpenConsole();
  DrawFrame(1, 1, 80, 25, 0x1E, kDoubleFrame);
  WriteAttrString(3, 1, 0x1E, " keyecho \x81\x9A\xE1 ");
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
    if (!GetKey(code, &is_char)) {
      continue;
    }
    if (code == 'q' && is_char) {
      break;
    }
    CrtWriteLn("KEY " + std::to_string(code) + (is_char ? " char" : " ext"));
  }
  PlatformExit(0);
}
