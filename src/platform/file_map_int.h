// file_map_int.h - the state of the memory maps of files (file_map.cpp):
// the maps the bus-error guard knows, and the handler it replaced.
#ifndef VIRNO_PLATFORM_FILE_MAP_INT_H_
#define VIRNO_PLATFORM_FILE_MAP_INT_H_

#include <signal.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace virno {

constexpr int kFileMapSlots = 64;  // maps open at once

struct FileMapState {
  struct Slot {
    std::uintptr_t begin = 0;  // [begin, end) of a map; 0 = free slot
    std::uintptr_t end = 0;
    volatile sig_atomic_t damaged = 0;  // a touch met a byte the file no
                                        // longer has
  };
  std::array<Slot, kFileMapSlots> slots{};
  bool guard_installed = false;  // the bus-error handler is in place
  struct sigaction previous {};  // the handler found in place
  std::size_t page_size = 4096;
};

extern FileMapState g_file_maps;

}  // namespace virno

#endif  // VIRNO_PLATFORM_FILE_MAP_INT_H_
