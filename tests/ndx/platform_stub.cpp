// platform_stub.cpp - a stand-in for the DOS file services the NDX tests
// need, used only until the platform layer is in the build.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace virno {

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
      return 4;
    case EACCES:
      return 5;
    default:
      return 100;
  }
}

int DosOpen(std::string_view name, DosFile* file) {
  std::string path(name);
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return DosErrorFromErrno(errno);
  file->fd = fd;
  file->name = path;
  file->path = path;
  return 0;
}

int DosReadAt(const DosFile& file, std::int64_t offset, void* buf,
              std::size_t n) {
  ssize_t got = ::pread(file.fd, buf, n, static_cast<off_t>(offset));
  if (got < 0) return DosErrorFromErrno(errno);
  return static_cast<std::size_t>(got) == n ? 0 : 100;
}

int DosFileSize(const DosFile& file, std::int64_t* size) {
  struct stat st;
  if (::fstat(file.fd, &st) != 0) return DosErrorFromErrno(errno);
  *size = st.st_size;
  return 0;
}

int DosClose(DosFile* file) {
  if (file->fd < 0) return 6;
  int rc = ::close(file->fd);
  file->fd = -1;
  return rc == 0 ? 0 : DosErrorFromErrno(errno);
}

}  // namespace virno
