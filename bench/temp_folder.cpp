// temp_folder.cpp - removal of a benchmark's temporary folder at exit and
// on the signals that end a process. The removal runs inside a signal
// handler, so it uses only calls that are safe there: kill, waitpid, open,
// getdents64, unlinkat, rmdir, close, and a path kept in static storage.
#include "temp_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace virno::bench {
namespace {

char g_folder[PATH_MAX];  // empty: nothing to remove
pid_t g_owner = 0;        // the process that may remove it
bool g_installed = false;
volatile sig_atomic_t g_child = 0;  // the child to stop first; 0 none

// The layout getdents64 fills.
struct DirEntry64 {
  std::uint64_t inode;
  std::int64_t next;
  unsigned short length;
  unsigned char type;
  char name[1];
};

// Unlinks the files of the folder open as dir; the number unlinked.
int UnlinkFiles(int dir) {
  alignas(8) char buffer[4096];
  int unlinked = 0;
  for (;;) {
    const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const auto* e = reinterpret_cast<const DirEntry64*>(buffer + at);
      const bool dots =
          e->name[0] == '.' &&
          (e->name[1] == 0 || (e->name[1] == '.' && e->name[2] == 0));
      if (!dots && ::unlinkat(dir, e->name, 0) == 0) ++unlinked;
      at += e->length;
    }
  }
  return unlinked;
}

void RemoveNow() {
  if (g_folder[0] == 0 || ::getpid() != g_owner) return;
  const pid_t child = g_child;
  if (child > 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    g_child = 0;
  }
  // Entries unlinked while the folder is read may hide others from the same
  // reading: read it again until a reading unlinks nothing.
  for (int pass = 0; pass < 16; ++pass) {
    const int dir = ::open(g_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) break;
    const int unlinked = UnlinkFiles(dir);
    ::close(dir);
    if (unlinked == 0) break;
  }
  ::rmdir(g_folder);
  g_folder[0] = 0;
}

void OnSignal(int signal) {
  RemoveNow();
  // The handler was reset on entry (SA_RESETHAND): the signal now does what
  // it would have done.
  ::raise(signal);
}

}  // namespace

void RemoveFolderAtEnd(const std::string& folder) {
  if (folder.empty() || folder.size() >= sizeof g_folder) return;
  std::memcpy(g_folder, folder.c_str(), folder.size() + 1);
  g_owner = ::getpid();
  if (g_installed) return;
  g_installed = true;
  std::atexit(RemoveNow);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT}) {
    ::sigaction(s, &action, nullptr);
  }
}

void WatchChild(int pid) {
  g_child = pid;
}

}  // namespace virno::bench
