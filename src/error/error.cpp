// error.cpp - error codes and their messages, the global error state,
// HandleError with the fatal-error box and the message line, and the error
// beep.
//
// The fatal box ends the program as a failure: once the box is on the
// screen the terminal is given back, one line "virno: FATAL ERROR <code>
// <message>[: <file>] in <location>[: <words>]" goes to standard error, and
// the exit status is 1. The file and the words are the error's detail
// (SetErrorDetail): the file the failure concerns and what is wrong with it.
#include "error/error.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "util/util.h"

namespace virno {

ErrorState g_error;

namespace {

constexpr int kFatalStatus = 1;
constexpr std::uint8_t kFatalAttr = 0x3F;  // white on cyan
constexpr unsigned kMessagePauseMs = 1000;
// The window size the fatal box was laid out for.
constexpr int kLayoutCols = 80;
constexpr int kLayoutRows = 25;

struct Message {
  int code;
  std::string_view text;
};

constexpr Message kMessages[] = {
    {0, ""},
    {-1, " Operation Failed "},
    {2, " File Not Found "},
    {3, " Path Not Found "},
    {4, " Too Many Open Files "},
    {5, " File Access Denied "},
    {6, " Invalid File Handle "},
    {12, " Invalid File Access Code "},
    {15, " Invalid Drive Number "},
    {16, " Cannot Remove Current Directory "},
    {17, " Cannot Rename Across Drives "},
    {100, " Disk Read Error "},
    {101, " Disk Write Error "},
    {102, " File Not Assigned "},
    {103, " File Not Open "},
    {104, " File Not Open For Input "},
    {105, " File Not Open For Output "},
    {106, " Invalid Numeric Format "},
    {150, " Disk Is Write-Protected "},
    {151, " Unknown Unit "},
    {152, " Drive Not Ready "},
    {153, " Unknown Command "},
    {154, " CRC Error In Data "},
    {155, " Bad Drive Request Structure Length "},
    {156, " Disk Seek Error "},
    {157, " Unknown Media Type "},
    {158, " Sector Not Found "},
    {159, " Printer Out Of Paper "},
    {160, " Device Write Fault "},
    {161, " Device Read Fault "},
    {200, " Division By Zero "},
    {201, " Range Check Error "},
    {202, " Stack Overflow Error "},
    {203, " Heap Overflow Error "},
    {204, " Invalid Pointer Operation "},
    {205, " Floating Point Overflow "},
    {206, " Floating Point Underflow "},
    {207, " Invalid Floating Point Operation "},
    {501, " Invalid Operation "},
    {502, " End of File Reached "},
    {503, " Number of Fields Out of Range for DBF "},
    {504, " Invalid Field Name or Type "},
    {505, " Value of ID for Properly Opened File "},
    {506, " DBF File Not properly Opened "},
    {507, " General Error Condition "},
    {508, " File not in .DBF format "},
    {509, " File not in .NDX format "},
    {510, " Key not found or .NDX file empty "},
    {511, " Key not found, but next was located "},
    {512, " At end of index file "},
    {513, " At top of index file "},
    {514, " Memory Allocation Error "},
    {515, " Not Found "},
    {516, " File not in .DBT format or corrupt "},
    {517, " Error with expression in ex_evaluate "},
    {518, " NDX File Not properly Opened "},
    {519, " DBT File Not properly Opened "},
    {520, " Record meeting condition Reached "},
    {521, " Illegal character in field name "},
    {522, " Field type must be MCNL or D "},
    {523, " DField width out of range "},
    {524, " Number of decimal placs out of range "},
    {525, " No match on join field "},
    {526, " Record number out of range "},
    {540, " File/record locked "},
    {541, " File/record locked by self "},
    {542, " Rec locked by self "},
    {543, " DBF locked by self "},
    {544, " NrRecs bytes locked by self "},
    {545, " File/record never locked by self "},
    {546, " File/record not locked "},
    {547, " Illegal locking action "},
    {548, " Maximum number of indexes open "},
};

// The message without the blanks around it.
std::string_view Bare(std::string_view message) {
  const std::size_t first = message.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = message.find_last_not_of(' ');
  return message.substr(first, last - first + 1);
}

// The code right-aligned in three characters, a blank and its message; with
// the file of the detail after the message ("  2  File Not Found: X.DBT").
std::string CodeAndMessage(int code, std::string_view file) {
  char number[16];
  std::snprintf(number, sizeof number, "%3d", code);
  std::string line = std::string(number) + " ";
  const std::string_view message = ErrorMessage(code);
  if (file.empty()) return line + std::string(message);
  line += message.substr(0, message.find_last_not_of(' ') + 1);
  return line + ": " + std::string(file);
}

// Writes a line of the box at column of row (window-relative), or further
// left when it would not fit there, cut to the window's width.
void BoxLine(int row, int column, int width, std::string_view text) {
  text = text.substr(0, std::min<std::size_t>(
                            text.size(), static_cast<std::size_t>(width)));
  const int start =
      std::min(column, width + 1 - static_cast<int>(text.size()));
  CrtGotoXY(std::max(start, 1), row);
  CrtWriteLn(std::string(text));
}

// The fatal box: the whole CRT window in white on cyan with the work area's
// names, "FATAL ERROR", the code with its message and the file it concerns,
// the words that say what is wrong, and the location, placed as on an
// 80 x 25 window and moved with the window's middle.
void ShowFatalBox() {
  std::string alias;
  std::string index_names;
  if (g_error.area_names == nullptr ||
      !g_error.area_names(&alias, &index_names)) {
    alias.clear();
    index_names.clear();
  }
  const int dx = (g_crt.win_right - g_crt.win_left + 1 - kLayoutCols) / 2;
  const int dy = (g_crt.win_bottom - g_crt.win_top + 1 - kLayoutRows) / 2;
  const int width = g_crt.win_right - g_crt.win_left + 1;
  g_crt.TextAttr = kFatalAttr;
  CrtClrScr();
  CrtGotoXY(32 + dx, 7 + dy);
  CrtWriteLn("DBF: " + alias);
  CrtGotoXY(32 + dx, 8 + dy);
  CrtWriteLn("NDX: " + index_names);
  CrtGotoXY(32 + dx, 10 + dy);
  CrtWriteLn("FATAL ERROR");
  std::string line = CodeAndMessage(g_error.LastError, ErrorFile());
  if (static_cast<int>(line.size()) > width) {
    line = CodeAndMessage(g_error.LastError, NamePart(ErrorFile()));
  }
  BoxLine(12 + dy, 32 + dx, width, line);
  if (!ErrorWords().empty()) BoxLine(13 + dy, 32 + dx, width, ErrorWords());
  CrtGotoXY(40 + dx - static_cast<int>(g_error.ErrorWhere.size() / 2), 14 + dy);
  CrtWriteLn(g_error.ErrorWhere);
  CrtGotoXY(1, g_crt.win_bottom - g_crt.win_top);
}

// "virno: FATAL ERROR <code> <message>[: <file>][ in <location>][: <words>]"
std::string FatalLine() {
  std::string line = "virno: FATAL ERROR " + std::to_string(g_error.LastError);
  const std::string message = ErrorMessageWithFile(g_error.LastError);
  if (!message.empty()) line += " " + message;
  if (!g_error.ErrorWhere.empty()) {
    line += " in " + g_error.ErrorWhere;
  }
  if (!ErrorWords().empty()) {
    line += ": ";
    line += ErrorWords();
  }
  return line;
}

void ShowMessageLine() {
  const int x = CrtWhereX();
  const int y = CrtWhereY();
  CrtGotoXY(10, g_error.ErrorRow);
  CrtWriteLn(CodeAndMessage(g_error.LastError, ErrorFile()));
  Beep();
  CrtDelay(kMessagePauseMs);
  CrtGotoXY(x, y);
}

}  // namespace

void ErrorReset() {
  g_error = ErrorState{};
}

std::string_view ErrorMessage(int code) {
  for (const Message& m : kMessages) {
    if (m.code == code) {
      return m.text;
    }
  }
  return " DOS error  ";
}

void SetErrorWhere(std::string_view where) {
  g_error.ErrorWhere = std::string(where.substr(0, kMaxErrorWhere));
  ClearErrorDetail();
}

ErrorCode SetErrorDetail(ErrorCode code, std::string_view file,
                         std::string_view words) {
  g_error.LastError = code;
  g_error.detail_code = code;
  g_error.detail_file = std::string(file);
  g_error.detail_words = std::string(words);
  return code;
}

void ClearErrorDetail() {
  g_error.detail_code = kOk;
  g_error.detail_file.clear();
  g_error.detail_words.clear();
}

std::string_view ErrorFile() {
  if (g_error.LastError == kOk || g_error.detail_code != g_error.LastError) {
    return {};
  }
  return g_error.detail_file;
}

std::string_view ErrorWords() {
  if (g_error.LastError == kOk || g_error.detail_code != g_error.LastError) {
    return {};
  }
  return g_error.detail_words;
}

std::string ErrorMessageWithFile(int code) {
  std::string text(Bare(ErrorMessage(code)));
  if (code == g_error.LastError && !ErrorFile().empty()) {
    text += ": ";
    text += ErrorFile();
  }
  return text;
}

ErrorCode RaiseError(ErrorCode code) {
  g_error.LastError = code;
  HandleError();
  return code;
}

void HandleError() {
  g_error.ErrorStatus = g_error.LastError;
  if (g_error.LastError == kOk) {
    return;
  }
  if (g_error.HaltOnError) {
    ShowFatalBox();
    PlatformExitShowing(kFatalStatus, FatalLine());
  }
  if (g_error.ShowErrors) {
    ShowMessageLine();
  }
}

void Beep() {
  for (unsigned i = 0; i < g_error.BeepCount; ++i) {
    CrtSound(g_error.BeepFrequency);
    CrtDelay(g_error.BeepDuration);
    CrtNoSound();
    CrtDelay(g_error.BeepDuration);
  }
}

}  // namespace virno
