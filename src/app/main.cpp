// main.cpp - the program's entry point: the subsystems' start-up in their
// fixed order, the usage text, and the open of the named table, whose
// failure ends in the fatal-error box.
//
//   virno TABLE [INDEX1,INDEX2,... | /U]
//
// Exit status: 0 normal end and usage text, 1 fatal error, 2 the console
// could not be set up, 3 the headless key script ran out.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "dbf/dbf.h"
#include "error/error.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace virno {
namespace {

// The table's file name: ".DBF" is added when the base name (after the last
// "/" or "\") has no ".".
std::string TableFileName(std::string_view name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::string_view base =
      slash == std::string_view::npos ? name : name.substr(slash + 1);
  std::string file(name);
  if (base.find('.') == std::string_view::npos) {
    file += ".DBF";
  }
  return file;
}

// Opens the table named on the command line and closes it again; a failure
// is fatal, reported at the location "tb_Use".
// TODO(table engine): open in work area 1 with tb_Use, with the index list
// of the command line, once the table engine exists.
void OpenNamedTable(std::string_view name) {
  SetErrorWhere("tb_Use");
  std::unique_ptr<DBFTable> table;
  const ErrorCode rc = DbfOpen(TableFileName(name), &table);
  if (rc != kOk) {
    g_error.LastError = rc;
    HandleError();
    return;
  }
  (void)DbfClose(&table);
}

void StartUp() {
  PlatformInit();  // the machine as the BIOS leaves it
  CrtInit();
  ErrorReset();
  VideoInit();
  ClearTrapKeys();
}

}  // namespace
}  // namespace virno

int main(int argc, char** argv) {
  using namespace virno;
  StartUp();
  if (argc < 2) {
    std::fputs(" This program browses DBF files.\n", stdout);
    std::fputs(" SYNTAX: VIRNO filenameofDBF [filenameofNDX]\n", stdout);
    PlatformExit(0);
  }
  PlatformOpenConsole();
  OpenNamedTable(argv[1]);
  PlatformExit(0);
}
