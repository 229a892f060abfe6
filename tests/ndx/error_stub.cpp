// error_stub.cpp - a stand-in for the error state the NDX tests need, used
// only until the error layer is in the build.
#include "error/error.h"

namespace virno {

ErrorState g_error;

void ErrorReset() { g_error = ErrorState{}; }

}  // namespace virno
