// error.h - error codes, their messages, the global error state, HandleError
// with its fatal-error box and message line, and the error beep.
//
// Every engine operation stores its name in ErrorWhere, leaves the code of its
// outcome in LastError and, when that is not 0, calls HandleError. Whether
// HandleError ends the program (fatal box) or writes a message line depends on
// HaltOnError and ShowErrors, which callers switch around operations whose
// failure they handle themselves.
#ifndef VIRNO_ERROR_ERROR_H_
#define VIRNO_ERROR_ERROR_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace virno {

// A 16-bit error code. 0 success, -1 generic failure, 2..207 DOS, I/O and
// run-time codes stored unchanged, 501..548 engine codes.
enum [[nodiscard]] ErrorCode : std::int16_t {
  kOk = 0,
  kErrFailed = -1,
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrTooManyFiles = 4,
  kErrAccessDenied = 5,
  kErrInvalidHandle = 6,
  kErrDiskRead = 100,
  kErrInvalidOperation = 501,
  kErrEndOfFile = 502,
  kErrFieldCount = 503,
  kErrFieldNameOrType = 504,
  kOpenMark = 505,  // also the OpenMark of a properly open file descriptor
  kErrDbfNotOpen = 506,
  kErrGeneral = 507,
  kErrNotDbf = 508,
  kErrNotNdx = 509,
  kErrKeyNotFound = 510,
  kErrKeyNextFound = 511,
  kErrIndexEnd = 512,
  kErrIndexTop = 513,
  kErrMemory = 514,
  kErrNotFound = 515,
  kErrNotDbt = 516,
  kErrExpression = 517,
  kErrNdxNotOpen = 518,
  kErrDbtNotOpen = 519,
  kErrIllegalFieldName = 521,
  kErrMaxIndexes = 548,
};

constexpr std::size_t kMaxErrorWhere = 30;

struct ErrorState {
  ErrorCode LastError = kOk;    // outcome of the last engine operation
  ErrorCode ErrorStatus = kOk;  // copy of LastError taken by HandleError
  std::string ErrorWhere;       // operation in progress, at most 30 chars
  bool HaltOnError = true;      // HandleError shows the fatal box and ends
  bool ShowErrors = true;       // otherwise: message line and beep
  std::uint8_t ErrorRow = 1;    // 1-based row of the message line
  std::uint16_t BeepCount = 2;
  std::uint16_t BeepDuration = 200;   // milliseconds per tone and pause
  std::uint16_t BeepFrequency = 200;  // hertz

  // What the failing operation said about its failure: the file it concerns
  // and a line of words where the code alone means little. Both belong to
  // the code detail_code and are shown with LastError only while LastError
  // is that code. SetErrorWhere (the start of every engine operation)
  // clears them.
  ErrorCode detail_code = kOk;
  std::string detail_file;   // the file's name as it was opened; empty = none
  std::string detail_words;  // e.g. "version byte 0x7A is not a known DBF
                             // version"; empty = none

  // Registered by the table engine at start-up: the alias and the index names
  // list of the current work area for the fatal box. Returns false when the
  // current work area is empty (the lines then show nothing after "DBF: "
  // and "NDX: "). Null until registered.
  bool (*area_names)(std::string* alias, std::string* index_names) = nullptr;
};

extern ErrorState g_error;

// Puts every field back to its initial value (tests).
void ErrorReset();

// The message text of a code; every text but that of 0 begins and ends with
// a blank. Unknown codes give " DOS error  ".
std::string_view ErrorMessage(int code);

// ErrorWhere := where, cut to 30 characters; clears the error detail.
void SetErrorWhere(std::string_view where);

// LastError := code, with the file it concerns and words saying what is
// wrong (either may be empty) as its detail. Returns code. Does not call
// HandleError: the code travels back to the operation that reports it.
ErrorCode SetErrorDetail(ErrorCode code, std::string_view file,
                         std::string_view words);
// Forgets the detail.
void ClearErrorDetail();
// The file and the words that go with LastError: empty unless the detail
// was set for the code LastError now holds.
std::string_view ErrorFile();
std::string_view ErrorWords();
// The code's message without its surrounding blanks, followed by ": " and
// the file when LastError has one: "File Not Found: CUSTOMER.DBT".
std::string ErrorMessageWithFile(int code);

// Stores code in LastError and calls HandleError. Returns code.
ErrorCode RaiseError(ErrorCode code);

// ErrorStatus := LastError; then the fatal box (program ends with status 1),
// or the message line and beep, or nothing, as the flags say. Returns only
// when the program is not ended.
void HandleError();

// The error beep: BeepCount tones of BeepFrequency Hz, BeepDuration ms each,
// each followed by a pause of BeepDuration ms.
void Beep();

}  // namespace virno

#endif  // VIRNO_ERROR_ERROR_H_
