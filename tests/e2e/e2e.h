// e2e.h - scripted sessions of the real program: build/virno (of the same
// build) runs headless with a key script, arguments and environment; the
// harness collects its exit status, standard output and error, and the
// screens it recorded, and compares screens with golden files.
//
//   e2e::Result r = e2e::Run({.args = {"people.dbf"}, .keys = "Down Snap
//   Esc"}); EXPECT_EQ(r.status, 0); EXPECT_EQ(e2e::Row(r.screens[0], 3),
//   "..."); EXPECT_TRUE(e2e::MatchesGolden(r, "people_down"));
//
// A golden file, tests/e2e/golden/<name>.txt, holds the screens in the form
// of VIRNO_SCREEN (one line per row, then "--", per screen) and is reviewed
// like code. VIRNO_UPDATE_GOLDEN=1 rewrites golden files from the
// sessions instead of comparing.
#ifndef VIRNO_TESTS_E2E_E2E_H_
#define VIRNO_TESTS_E2E_E2E_H_

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace virno::e2e {

struct Session {
  std::vector<std::string> args;  // the command line after the program name
  std::string keys;               // VIRNO_KEYS; empty: no keys at all
  // Further environment, e.g. {"NO_COLOR", "1"}, {"VIRNO_WINDOW", ...} or
  // {"VIRNO_SIZE", "132x43"}. VIRNO_CONSOLE, VIRNO_SCREEN and VIRNO_KEYS
  // are set by the harness; NO_COLOR, VIRNO_WINDOW, VIRNO_SIZE and
  // VIRNO_MOUSE are taken only from here.
  std::vector<std::pair<std::string, std::string>> env;
  std::string dir;           // working directory; empty: the project root
  int timeout_seconds = 30;  // then the program is killed
};

struct Result {
  int status = -1;  // exit status; -1 when it did not exit normally
  int signal = 0;   // the signal that ended it, 0 if none
  bool timed_out = false;
  std::string out;                   // standard output
  std::string err;                   // standard error
  std::vector<std::string> screens;  // each: one line per row, each ending
                                     // "\n"
};

// The program under test: build/virno of this build.
std::string ProgramPath();
// Runs one session and waits for its end.
Result Run(const Session& session);
// Row row (1-based) of a screen, without its line end.
std::string Row(const std::string& screen, int row);
// The screens of r against tests/e2e/golden/<name>.txt; with
// VIRNO_UPDATE_GOLDEN=1 the file is written instead.
::testing::AssertionResult MatchesGolden(const Result& r,
                                         const std::string& name);
// Runs a session that must end normally: status 0, nothing on standard error.
Result RunOk(const Session& session);
// n times the key name key, each followed by a blank ("Down Down ").
std::string Repeat(const std::string& key, int n);

}  // namespace virno::e2e

#endif  // VIRNO_TESTS_E2E_E2E_H_
