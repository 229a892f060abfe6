// browse_int.h - pieces shared by the files of the browse engine.
#ifndef VIRNO_BROWSE_BROWSE_INT_H_
#define VIRNO_BROWSE_BROWSE_INT_H_

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "browse/browse.h"

namespace virno {

// v kept to 0..255.
inline std::uint8_t ClampByte(int v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// The CRT window back on the whole screen (a read may leave it on the edit
// window of its last field).
void FullScreenWindow();

// The width bytes at offset of the current record of work area area; empty
// when the area has no current record.
std::string_view FieldTextOf(int area, std::uint16_t offset,
                             std::uint8_t width);

}  // namespace virno

#endif  // VIRNO_BROWSE_BROWSE_INT_H_
