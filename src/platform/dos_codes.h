// dos_codes.h - the DOS error codes the platform layer's file functions
// return (dos.cpp, file_map.cpp); 0 is success.
#ifndef VIRNO_PLATFORM_DOS_CODES_H_
#define VIRNO_PLATFORM_DOS_CODES_H_

namespace virno {

constexpr int kDosOk = 0;
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosTooManyFiles = 4;
constexpr int kDosAccessDenied = 5;
constexpr int kDosInvalidHandle = 6;
constexpr int kDosOutOfMemory = 8;
constexpr int kDosReadError = 100;
constexpr int kDosReadFault = 161;

}  // namespace virno

#endif  // VIRNO_PLATFORM_DOS_CODES_H_
