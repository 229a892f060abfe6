// dos.cpp - DOS file services over POSIX: files opened for reading only,
// positioned reads, DOS error codes, name resolution that tolerates the case
// of names typed for a case-insensitive file system, the files of a folder
// by extension; the date and time, the free space of the current drive, and
// the "can it be opened" test.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/dos_codes.h"
#include "platform/platform.h"
#include "util/util.h"

namespace virno {

namespace {

// FileNameOf cuts a file's name to this many characters for display.
constexpr std::size_t kMaxFileNameShown = 78;

// True when stat succeeds on the path, whether it names a file, a folder or anything else.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Only the bytes 'a' to 'z' change, so bytes of multi-byte UTF-8 characters stay as they are.
std::string UpperAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return s;
}

// The entry of directory dir whose name equals name but for case; the first
// in byte order when several do. Empty when none.
std::string FindNoCase(const std::string& dir, std::string_view name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) {
    return {};
  }
  std::string found;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view entry = e->d_name;
    // Keeping the least name in byte order makes the result the same whatever order readdir gives
    // the entries.
    if (SameNoCase(entry, name) && (found.empty() || entry < found)) {
      found = entry;
    }
  }
  ::closedir(d);
  return found;
}

// Matches each component of path in its directory, keeping the spelling of
// a component that exists as written. Empty when a component has no match.
std::string ResolveComponents(const std::string& path) {
  // An absolute path keeps its leading slash, so its first component is joined without another
  // one. A relative path starts empty, so FindNoCase searches ".". For example, with
  // "DATA/Foo.txt" missing as written but "data" present, done becomes "data", then "data/Foo.txt"
  // or its own matched spelling.
  std::string done = path.starts_with('/') ? "/" : "";
  std::size_t pos = done.size();
  // Using <= lets the last component, which has no slash after it, be handled. Empty parts from
  // "//" or a trailing slash are skipped.
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos) {
      end = path.size();
    }
    const std::string part = path.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty()) {
      continue;
    }
    const std::string dir = done;
    std::string next =
        dir.empty() || dir.ends_with('/') ? dir + part : dir + "/" + part;
    if (!Exists(next)) {
      const std::string match = FindNoCase(dir, part);
      if (match.empty()) {
        return {};
      }
      next =
          dir.empty() || dir.ends_with('/') ? dir + match : dir + "/" + match;
    }
    done = next;
  }
  return done;
}

}  // namespace

// Lists every entry but "." and "..", sorted in byte order. The list is empty when the folder
// cannot be opened.
std::vector<std::string> DosListFolder(std::string_view folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.empty() ? "." : std::string(folder).c_str());
  if (d == nullptr) {
    return names;
  }
  while (const dirent* e = ::readdir(d)) {
    const std::string_view entry = e->d_name;
    if (entry != "." && entry != "..") {
      names.emplace_back(entry);
    }
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> DosListFiles(std::string_view dir,
                                      std::string_view extension) {
  const std::string folder = dir.empty() ? "." : std::string(dir);
  std::vector<std::string> names;
  for (std::string& name : DosListFolder(dir)) {
    const std::string_view view = name;
    // A name must be longer than the extension, so a file named exactly like the extension is left
    // out. The extension is compared without case.
    if (view.size() <= extension.size() ||
        !SameNoCase(view.substr(view.size() - extension.size()), extension)) {
      continue;
    }
    struct stat st;
    // stat follows symbolic links, so a link to a regular file is listed too.
    const std::string path = folder + "/" + name;
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

// Any errno not listed here becomes kDosReadError.
int DosErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return kDosOk;
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kDosAccessDenied;
    case EBADF:
      return kDosInvalidHandle;
    case ENOMEM:
      return kDosOutOfMemory;
    case EIO:
      return kDosReadFault;
    default:
      return kDosReadError;
  }
}

// Tries the name with slashes for backslashes, then that name all in upper case, then a match
// component by component. When none exists, the name is returned exactly as given.
std::string DosResolveName(std::string_view name) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty()) {
    return std::string(name);
  }
  if (Exists(path)) {
    return path;
  }
  const std::string upper = UpperAscii(path);
  if (Exists(upper)) {
    return upper;
  }
  const std::string matched = ResolveComponents(path);
  return matched.empty() ? std::string(name) : matched;
}

// *file is written only on success. Its name keeps the caller's spelling, while path holds the
// resolved one.
int DosOpen(std::string_view name, DosFile* file) {
  DosFile opened;
  opened.name = std::string(name);
  opened.path = DosResolveName(name);
  const int fd = ::open(opened.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return DosErrorFromErrno(errno);
  }
  struct stat st;
  // A failed fstat is also reported as access denied.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kDosAccessDenied;  // DOS refuses to open a directory as a file
  }
  opened.fd = fd;
  *file = std::move(opened);
  return kDosOk;
}

// Reads until n bytes arrive or the file ends, retrying reads cut short by a signal. A short
// result at the end of the file is not an error here, and *got tells how many bytes were read.
int DosReadAtMost(const DosFile& file, std::int64_t offset, void* buf,
                  std::size_t n, std::size_t* got) {
  *got = 0;
  if (file.fd < 0) {
    return kDosInvalidHandle;
  }
  if (offset < 0) {
    return kDosReadError;
  }
  auto* out = static_cast<std::uint8_t*>(buf);
  while (*got < n) {
    const std::int64_t at = offset + static_cast<std::int64_t>(*got);
    std::size_t want = n - *got;
    // The test hook fails a read that reaches a byte of the file at or after
    // fail_reads_from, as a bad sector would.
    const std::int64_t fault = g_platform.fail_reads_from;
    std::int64_t size = 0;
    // The hook applies only when fault lies inside the file. With fault 100, offset 90, n 20 and
    // size 200, the first pass trims want to 10 and reads them. The next pass has at 100 and fails
    // with EIO, with *got left at 10.
    if (fault >= 0 && at + static_cast<std::int64_t>(want) > fault &&
        DosFileSize(file, &size) == kDosOk && fault < size) {
      if (at >= fault) {
        g_platform.read_errno = EIO;
        return kDosReadFault;
      }
      want = static_cast<std::size_t>(fault - at);
    }
    const ssize_t r =
        ::pread(file.fd, out + *got, want, static_cast<off_t>(at));
    if (r < 0) {
      if (errno == EINTR) {
        continue;
      }
      g_platform.read_errno = errno;
      return errno == EBADF ? kDosInvalidHandle : kDosReadFault;
    }
    if (r == 0) {
      break;
    }
    *got += static_cast<std::size_t>(r);
  }
  return kDosOk;
}

// Unlike DosReadAtMost, a read that ends early, before n bytes, counts as kDosReadError.
int DosReadAt(const DosFile& file, std::int64_t offset, void* buf,
              std::size_t n) {
  std::size_t got = 0;
  const int rc = DosReadAtMost(file, offset, buf, n, &got);
  if (rc != kDosOk) {
    return rc;
  }
  return got == n ? kDosOk : kDosReadError;
}

int DosFileSize(const DosFile& file, std::int64_t* size) {
  struct stat st;
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0) {
    return kDosInvalidHandle;
  }
  *size = static_cast<std::int64_t>(st.st_size);
  return kDosOk;
}

// fd is set to -1 even when close fails, so a second DosClose returns kDosInvalidHandle.
int DosClose(DosFile* file) {
  if (file->fd < 0) {
    return kDosInvalidHandle;
  }
  const int rc = ::close(file->fd);
  file->fd = -1;
  return rc == 0 ? kDosOk : DosErrorFromErrno(errno);
}

// Empty until a read has recorded an errno; the value is not cleared here.
std::string DosReadErrorText() {
  return g_platform.read_errno == 0
             ? std::string()
             : std::string(std::strerror(g_platform.read_errno));
}

std::string FileNameOf(const DosFile& file) {
  return file.name.substr(0, kMaxFileNameShown);
}

// Opens the name as given, without DosResolveName, and closes it at once.
bool DosCanOpen(std::string_view name) {
  const std::string path(name);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  ::close(fd);
  return true;
}

// Counts the bytes free to an unprivileged user as blocks available times fragment size. Returns
// -1 when statvfs fails.
std::int64_t DosDiskFree() {
  struct statvfs vfs;
  if (::statvfs(".", &vfs) != 0) {
    return -1;
  }
  return static_cast<std::int64_t>(vfs.f_bavail) *
         static_cast<std::int64_t>(vfs.f_frsize);
}

DosDateTime DosNow() {
  // A fixed clock set on g_platform is returned as it is.
  if (g_platform.clock_fixed) {
    return g_platform.fixed_clock;
  }
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  ::localtime_r(&ts.tv_sec, &tm);
  DosDateTime now;
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted here.
  now.year = tm.tm_year + 1900;
  now.month = tm.tm_mon + 1;
  now.day = tm.tm_mday;
  now.weekday = tm.tm_wday;
  now.hour = tm.tm_hour;
  now.minute = tm.tm_min;
  now.second = tm.tm_sec;
  // Nanoseconds become hundredths by dividing by ten million; 456,789,000 ns gives 45.
  now.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return now;
}

}  // namespace virno
