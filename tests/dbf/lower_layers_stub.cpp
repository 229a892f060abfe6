// lower_layers_stub.cpp - a minimal stand-in for the few functions of the
// platform and error layers that the DBF and values-buffer tests need, used
// only until those layers are in the build. Test binaries only.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "error/error.h"
#include "platform/platform.h"

namespace virno {

// Holds the process-wide error state the code under test links against; this definition gives it
// storage.
ErrorState g_error;

namespace {

// Maps an errno value onto the integer codes these functions return; any errno not listed becomes
// 100.
int FromErrno(int err) {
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

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Each component as written, else a case-insensitive match in its folder.
std::string Resolve(const std::string& name) {
  // A name that already exists is returned as written, with no directory scanning.
  if (Exists(name)) return name;
  std::string done;
  std::size_t at = 0;
  // The loop runs while at <= size so the last component after the final slash is also handled; at
  // becomes size + 1 to end it.
  while (at <= name.size()) {
    std::size_t slash = name.find('/', at);
    if (slash == std::string::npos) slash = name.size();
    std::string part = name.substr(at, slash - at);
    // For the first component the folder searched is "/" for an absolute name and "." otherwise;
    // after that it is the prefix resolved so far.
    std::string folder = done.empty() ? (name[0] == '/' ? "/" : ".") : done;
    std::string next = done + part;
    // Empty parts (a leading or doubled slash) and components that exist as written are kept
    // unchanged.
    if (!part.empty() && !Exists(next)) {
      if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
          // The first case-insensitive match in readdir order wins; with no match the part is kept
          // as written, so the open that follows fails and reports the mapped errno.
          if (strcasecmp(e->d_name, part.c_str()) == 0) {
            next = done + e->d_name;
            break;
          }
        }
        closedir(d);
      }
    }
    // A slash is put back only when another component follows, so "a/b" resolves to two parts
    // joined by one slash.
    done = next + (slash < name.size() ? "/" : "");
    at = slash + 1;
  }
  return done;
}

}  // namespace

std::string DosResolveName(std::string_view name) {
  return Resolve(std::string(name));
}

int DosOpen(std::string_view name, DosFile* file) {
  std::string path = Resolve(std::string(name));
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return FromErrno(errno);
  file->fd = fd;
  // name keeps what the caller passed and path the resolved spelling.
  file->name = std::string(name);
  file->path = path;
  return 0;
}

int DosReadAtMost(const DosFile& file, std::int64_t offset, void* buf,
                  std::size_t n, std::size_t* got) {
  *got = 0;
  auto* p = static_cast<char*>(buf);
  // pread may return fewer bytes than asked, so it is called again at the advanced offset; a
  // return of 0 at end of file stops the loop with *got short of n.
  while (*got < n) {
    ssize_t r = pread(file.fd, p + *got, n - *got,
                      static_cast<off_t>(offset) + static_cast<off_t>(*got));
    if (r < 0) return FromErrno(errno);
    if (r == 0) break;
    *got += static_cast<std::size_t>(r);
  }
  return 0;
}

int DosReadAt(const DosFile& file, std::int64_t offset, void* buf,
              std::size_t n) {
  std::size_t got = 0;
  int rc = DosReadAtMost(file, offset, buf, n, &got);
  if (rc != 0) return rc;
  // A short read without an error is reported as code 100.
  return got == n ? 0 : 100;
}

int DosClose(DosFile* file) {
  // fd is set to -1 after closing, so a second close returns 6 instead of closing again.
  if (file->fd < 0) return 6;
  close(file->fd);
  file->fd = -1;
  return 0;
}

}  // namespace virno
