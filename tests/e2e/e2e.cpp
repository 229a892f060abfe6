// e2e.cpp - the scripted-session harness: runs the program in a child
// process with its output in temporary files.
#include "e2e.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace virno::e2e {

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Splits a VIRNO_SCREEN file into its screens.
std::vector<std::string> SplitScreens(const std::string& file) {
  std::vector<std::string> screens;
  std::string current;
  std::istringstream in(file);
  // A screen is kept only once its closing "--" line is read, so an empty file gives no screens.
  // For example, "a\nb\n--\n" gives the one screen "a\nb\n".
  for (std::string line; std::getline(in, line);) {
    if (line == "--") {
      screens.push_back(current);
      current.clear();
    } else {
      current += line + "\n";
    }
  }
  return screens;
}

// Writes screens back in the form SplitScreens reads, so splitting the result returns the same
// screens.
std::string JoinScreens(const std::vector<std::string>& screens) {
  std::string file;
  for (const std::string& s : screens) {
    file += s + "--\n";
  }
  return file;
}

// In the child: the environment of the session, then the program.
[[noreturn]] void Exec(const Session& s, const fs::path& work) {
  // Clears these first so none of them reaches the program from the test's own environment. Only
  // what the harness and the session set below is seen.
  for (const char* name :
       {"NO_COLOR", "VIRNO_WINDOW", "VIRNO_KEYS", "VIRNO_SCREEN",
        "VIRNO_CONSOLE", "VIRNO_SIZE", "VIRNO_MOUSE"}) {
    ::unsetenv(name);
  }
  ::setenv("VIRNO_CONSOLE", "headless", 1);
  ::setenv("VIRNO_SCREEN", (work / "screens.txt").c_str(), 1);
  ::setenv("VIRNO_KEYS", s.keys.c_str(), 1);
  // Set after the harness values, so an entry here for VIRNO_KEYS, VIRNO_SCREEN or VIRNO_CONSOLE
  // replaces the harness one.
  for (const auto& [name, value] : s.env) {
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  const std::string dir = s.dir.empty() ? VIRNO_SOURCE_DIR : s.dir;
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open((work / "out.txt").c_str(), O_WRONLY | O_CREAT, 0600);
  const int err = ::open((work / "err.txt").c_str(), O_WRONLY | O_CREAT, 0600);
  // Exit code 125 marks a failure to set up the child, and 127 below a failed execv. Either one
  // shows in Result::status.
  if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) {
    ::_exit(125);
  }
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  const std::string program = ProgramPath();
  std::vector<char*> argv;
  // argv[0] is the program path, then the session arguments, then the null pointer that execv
  // needs to end the list.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : s.args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

}  // namespace

std::string ProgramPath() {
  return std::string(VIRNO_BINARY_DIR) + "/virno";
}

Result Run(const Session& session) {
  Result r;
  // mkdtemp replaces the XXXXXX in place, so tmpl then names the new folder.
  char tmpl[] = "/tmp/virno_e2e_XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary folder";
    return r;
  }
  const fs::path work = tmpl;
  const pid_t pid = ::fork();
  if (pid == 0) {
    Exec(session, work);
  }
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::seconds(session.timeout_seconds);
  // WNOHANG makes waitpid return 0 while the child runs, so the harness polls every 5 ms. With
  // timeout_seconds = 30, a child still running 30 s after the start is killed with SIGKILL. It is
  // then reaped, timed_out is set, and signal becomes 9.
  while (::waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &wstatus, 0);
      r.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by a signal leaves status at -1 and sets only signal.
  if (WIFEXITED(wstatus)) {
    r.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    r.signal = WTERMSIG(wstatus);
  }
  // The output is read before remove_all deletes the folder.
  r.out = ReadFile(work / "out.txt");
  r.err = ReadFile(work / "err.txt");
  r.screens = SplitScreens(ReadFile(work / "screens.txt"));
  fs::remove_all(work);
  return r;
}

std::string Row(const std::string& screen, int row) {
  std::istringstream in(screen);
  std::string line;
  // Lines count from 1, so a row of 0, a negative row or one past the last line gives "".
  for (int i = 1; std::getline(in, line); ++i) {
    if (i == row) {
      return line;
    }
  }
  return {};
}

Result RunOk(const Session& session) {
  Result r = Run(session);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return r;
}

// For n <= 0 the result is empty.
std::string Repeat(const std::string& key, int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) {
    keys += key + " ";
  }
  return keys;
}

::testing::AssertionResult MatchesGolden(const Result& r,
                                         const std::string& name) {
  const fs::path path =
      fs::path(VIRNO_SOURCE_DIR) / "tests" / "e2e" / "golden" / (name + ".txt");
  const std::string actual = JoinScreens(r.screens);
  const char* update = std::getenv("VIRNO_UPDATE_GOLDEN");
  // In update mode the file is written from this run and nothing is compared, so the check always
  // passes.
  if (update != nullptr && std::string(update) == "1") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << actual;
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  if (!fs::exists(path)) {
    return ::testing::AssertionFailure()
           << "no golden file " << path << " (VIRNO_UPDATE_GOLDEN=1 writes it)";
  }
  const std::vector<std::string> golden = SplitScreens(ReadFile(path));
  // Checks run from coarse to fine: the number of screens, then the rows of each screen, then each
  // row. The first difference found is reported, with screens numbered from 1.
  if (golden.size() != r.screens.size()) {
    return ::testing::AssertionFailure()
           << name << ": " << r.screens.size() << " screens, golden file has "
           << golden.size();
  }
  for (std::size_t s = 0; s < golden.size(); ++s) {
    const auto lines = [](const std::string& screen) {
      return static_cast<int>(std::count(screen.begin(), screen.end(), '\n'));
    };
    if (lines(golden[s]) != lines(r.screens[s])) {
      return ::testing::AssertionFailure()
             << name << ": screen " << s + 1 << " has " << lines(r.screens[s])
             << " rows, golden " << lines(golden[s]);
    }
    for (int row = 1; row <= lines(golden[s]); ++row) {
      const std::string want = Row(golden[s], row);
      const std::string got = Row(r.screens[s], row);
      if (want != got) {
        return ::testing::AssertionFailure()
               << name << ": screen " << s + 1 << ", row " << row
               << "\n  golden: |" << want << "|\n  actual: |" << got << "|";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace virno::e2e
