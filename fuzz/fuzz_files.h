// fuzz_files.h - what the fuzz targets share: writing an input or a seed to
// a file, since the readers under test take file names.
#ifndef VIRNO_FUZZ_FUZZ_FILES_H_
#define VIRNO_FUZZ_FUZZ_FILES_H_

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace virno::fuzz {

// Writes size bytes to path (replacing the file); false when it cannot.
inline bool WriteFile(const std::string& path, const void* data,
                      std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && written;
}

// Writes each seed (file name, bytes) into dir; a failure is reported on
// standard error and the other seeds are still written.
inline void WriteSeedFiles(
    const std::string& dir,
    const std::vector<std::pair<std::string, std::string>>& seeds) {
  for (const auto& [name, bytes] : seeds) {
    if (!WriteFile(dir + "/" + name, bytes.data(), bytes.size())) {
      std::fprintf(stderr, "cannot write the seed %s/%s\n", dir.c_str(),
                   name.c_str());
    }
  }
}

}  // namespace virno::fuzz

#endif  // VIRNO_FUZZ_FUZZ_FILES_H_
