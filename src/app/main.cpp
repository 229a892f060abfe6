// main.cpp - the program's entry point: the platform and CRT as the machine
// leaves them, then the program itself (app.h).
//
//   virno [--no-mouse] [--date-format mdy|dmy|ymd|classic] [--codepage NAME]
//         [--] TABLE [INDEX1,INDEX2,... | /U | /u]
//   virno [OPTIONS] --check TABLE [INDEX1,INDEX2,...]
//   virno [OPTIONS] --export TABLE [OPTIONS]
//   virno --help
//
// Exit status: 0 normal end, usage text and empty table; 1 fatal error; 2
// the console could not be set up, or an option the program does not take
// (or without its value); 3 the headless key script ran out.
// --check: 0 nothing wrong, 1 something wrong, 2 the table cannot be read.
// --export: 0 written, 1 bad input or a failed export.
#include "app/app.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  virno::PlatformInit();
  virno::CrtInit();
  virno::PlatformExit(virno::RunProgram(argc - 1, argv + 1));
}
