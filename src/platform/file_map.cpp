// file_map.cpp - memory maps of files opened for reading: DosMapFile,
// DosUnmapFile, DosReleaseMapped, DosMapDamaged, and the guard that keeps a
// shortened file from ending the program.
//
// Touching a mapped byte that the file no longer has raises SIGBUS. The
// guard, installed with the first map, looks the address up among the maps
// of g_file_maps: inside one, it puts a page of zeros over the page touched
// (so the touch reads zeros and the program goes on) and marks the map
// damaged; elsewhere it hands the signal to the handler that was there
// before (or to the default action, which ends the program as before).
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos_codes.h"
#include "platform/file_map_int.h"

namespace virno {

FileMapState g_file_maps;

namespace {

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (FileMapState::Slot& slot : g_file_maps.slots) {
    if (slot.begin == 0 || address < slot.begin || address >= slot.end) {
      continue;
    }
    const std::uintptr_t page = address & ~(g_file_maps.page_size - 1);
    void* zeros =
        ::mmap(reinterpret_cast<void*>(page), g_file_maps.page_size, PROT_READ,
               MAP_PRIVATE | MAP_FIXED | MAP_ANONYMOUS, -1, 0);
    if (zeros != MAP_FAILED) {
      slot.damaged = 1;
      return;  // the touch is made again and reads zeros
    }
    break;
  }
  const struct sigaction& before = g_file_maps.previous;
  if ((before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction != nullptr) {
    before.sa_sigaction(signal, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal);
  } else {
    // The default action, when the touch is made again.
    ::signal(SIGBUS, SIG_DFL);
  }
}

void InstallGuard() {
  if (g_file_maps.guard_installed) return;
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page > 0) g_file_maps.page_size = static_cast<std::size_t>(page);
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGBUS, &action, &g_file_maps.previous) == 0) {
    g_file_maps.guard_installed = true;
  }
}

}  // namespace

int DosMapFile(const DosFile& file, std::size_t size, FileMap* map) {
  *map = FileMap{};
  if (size == 0) return 0;
  if (file.fd < 0) return kDosInvalidHandle;
  if (g_platform.fail_reads_from >= 0) return kDosAccessDenied;
  InstallGuard();
  if (!g_file_maps.guard_installed) return kDosAccessDenied;
  int slot = -1;
  for (int i = 0; i < kFileMapSlots && slot < 0; ++i) {
    if (g_file_maps.slots[static_cast<std::size_t>(i)].begin == 0) slot = i;
  }
  if (slot < 0) return kDosTooManyFiles;
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.fd, 0);
  if (p == MAP_FAILED) {
    return errno == ENOMEM  ? kDosOutOfMemory
           : errno == EBADF ? kDosInvalidHandle
                            : kDosAccessDenied;
  }
  FileMapState::Slot& s = g_file_maps.slots[static_cast<std::size_t>(slot)];
  s.damaged = 0;
  s.end = reinterpret_cast<std::uintptr_t>(p) + size;
  s.begin = reinterpret_cast<std::uintptr_t>(p);
  map->base = static_cast<const std::uint8_t*>(p);
  map->size = size;
  map->slot = slot;
  return 0;
}

void DosUnmapFile(FileMap* map) {
  if (map->base == nullptr) return;
  ::munmap(const_cast<std::uint8_t*>(map->base), map->size);
  if (map->slot >= 0 && map->slot < kFileMapSlots) {
    FileMapState::Slot& s =
        g_file_maps.slots[static_cast<std::size_t>(map->slot)];
    s.begin = 0;
    s.end = 0;
    s.damaged = 0;
  }
  *map = FileMap{};
}

void DosReleaseMapped(const FileMap& map, std::size_t offset, std::size_t n) {
  if (map.base == nullptr || offset >= map.size) return;
  const std::size_t page = g_file_maps.page_size;
  const std::size_t first = (offset + page - 1) / page * page;
  const std::size_t last =
      std::min(offset + n, map.size) / page * page;  // one past, whole pages
  if (last <= first) return;
  ::madvise(const_cast<std::uint8_t*>(map.base) + first, last - first,
            MADV_DONTNEED);
}

bool DosMapDamaged(const FileMap& map) {
  return map.slot >= 0 && map.slot < kFileMapSlots &&
         g_file_maps.slots[static_cast<std::size_t>(map.slot)].damaged != 0;
}

}  // namespace virno
