// main.cpp - the program's entry point: the platform and CRT as the machine
// leaves them, then the program itself (app.h).
//
//   virno [--no-mouse] [--date-format mdy|dmy|ymd|classic] [--codepage NAME]
//         TABLE [INDEX1,INDEX2,... | /U | /u]
//   virno --check TABLE [INDEX1,INDEX2,...]
//
// Exit status: 0 normal end, usage text and empty table; 1 fatal error; 2
// the console could not be set up; 3 the headless key script ran out.
// --check: 0 nothing wrong, 1 something wrong, 2 the table cannot be read.
#include "app/app.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  virno::PlatformInit();
  virno::CrtInit();
  virno::PlatformExit(virno::RunProgram(argc - 1, argv + 1));
}
