// out_file.cpp - the files an export writes (OutFile: a temporary file
// beside the target, renamed to it when complete, removed otherwise) and
// the terminal's clipboard sequence (ClipboardSequence,
// PlatformCopyToClipboard).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/platform.h"
#include "util/util.h"

namespace virno {

namespace {

// Remembers the temporary file for the way out (PlatformFinish, a signal).
void NoteUnfinished(const std::string& path) {
  // The path sits in a fixed array so the signal handler can read it without allocating. A path
  // that doesn't fit with its terminating zero leaves the slot empty.
  auto& slot = g_platform.unfinished_output;
  slot.fill('\0');
  if (path.size() < slot.size()) {
    std::memcpy(slot.data(), path.data(), path.size());
  }
}

// After the removal the default action is restored and the signal raised again, so the process
// ends as that signal would have ended it.
void RemoveUnfinishedOnSignal(int sig) {
  if (g_platform.unfinished_output[0] != '\0') {
    ::unlink(g_platform.unfinished_output.data());
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

bool PathExists(std::string_view name) {
  struct stat st;
  return ::lstat(std::string(name).c_str(), &st) == 0;
}

bool OutFileOpen(std::string_view target, OutFile* out) {
  *out = OutFile{};
  out->target = std::string(target);
  const std::size_t slash = out->target.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "" : out->target.substr(0, slash + 1);
  const std::string base =
      slash == std::string::npos ? out->target : out->target.substr(slash + 1);
  // A hidden name in the target's own folder keeps the later rename on one file system:
  // "out/a.txt" gives "out/.a.txt.virno-" plus six characters from mkstemp.
  std::string name = folder + "." + base + ".virno-XXXXXX";
  out->fd = ::mkstemp(name.data());
  if (out->fd < 0) {
    out->error = errno;
    return false;
  }
  out->temp = name;
  NoteUnfinished(name);
  return true;
}

void OutFileToStandardOutput(OutFile* out) {
  *out = OutFile{};
  out->fd = STDOUT_FILENO;
}

bool OutFileWrite(OutFile* out, std::string_view bytes) {
  if (out->fd < 0 || out->error != 0) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(out->fd, bytes.data(), bytes.size());
    // Interrupted writes are retried and short writes go on with the rest; a zero-byte write
    // counts as EIO. The first error sticks, and later writes do nothing.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      out->error = n < 0 ? errno : EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool OutFileCommit(OutFile* out) {
  if (out->temp.empty()) return out->error == 0;  // standard output
  if (out->error == 0) {
    // mkstemp makes the file owner-only; umask can only be read by setting it, so it is set and
    // put back, and the file gets 0666 less the mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(out->fd, 0666 & ~mask) != 0) {
      out->error = errno;
    }
  }
  if (::close(out->fd) != 0 && out->error == 0) out->error = errno;
  out->fd = -1;
  if (out->error == 0 &&
      ::rename(out->temp.c_str(), out->target.c_str()) != 0) {
    out->error = errno;
  }
  // On any error the temporary file is removed and the target is left untouched.
  if (out->error != 0) ::unlink(out->temp.c_str());
  out->temp.clear();
  NoteUnfinished("");
  return out->error == 0;
}

void OutFileAbandon(OutFile* out) {
  if (out->temp.empty()) return;
  if (out->fd >= 0) ::close(out->fd);
  out->fd = -1;
  ::unlink(out->temp.c_str());
  out->temp.clear();
  NoteUnfinished("");
}

std::string OutFileErrorText(const OutFile& out) {
  return out.error != 0 ? std::strerror(out.error) : "";
}

void OutFileCatchSignals() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    std::signal(sig, RemoveUnfinishedOnSignal);
  }
}

std::string ClipboardSequence(std::string_view utf8) {
  // An OSC 52 sequence: selection c, the text in Base64, ended by BEL.
  std::string sequence = "\x1B]52;c;";
  AppendBase64(utf8, &sequence);
  sequence.push_back('\a');
  return sequence;
}

void PlatformCopyToClipboard(std::string_view utf8) {
  if (g_platform.console_open && g_platform.console->clipboard != nullptr) {
    g_platform.console->clipboard(ClipboardSequence(utf8));
  }
}

}  // namespace virno
