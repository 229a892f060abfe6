// keyseq_main.cpp - virno-keyfuzz, the key-sequence fuzzer: runs the whole
// program (normally the sanitizer build) headless with random key scripts on
// the demo table with its indexes, on the sound fixture tables, and on every
// case of the corpus of damaged files, and checks how each session ends.
//
//   virno-keyfuzz [--seconds N] [--seed S] [--jobs J] [--program PATH]
//                 [--out DIR] [--replay FILE]
//
// Defaults: 120 seconds (VIRNO_KEYFUZZ_SECONDS), a seed from the clock, two
// sessions at a time, build-asan/virno, findings into
// build-asan/keyfuzz-findings/. Run from the project root.
//
// The keys lean toward what breaks a browser: the command keys F1-F10, Alt-V,
// Shift-F3 and Shift-F6, the movement keys (alone and as type-ahead groups),
// Esc inside prompts, typed text with characters beyond ASCII (field names,
// numbers, dates, expressions whole and broken, long texts, characters code
// page 437 lacks), changes of the terminal's size (below the smallest
// size too) and the mouse.
//
// A session passes when it ends with status 0 (Esc), 3 (the script ran out)
// or 1 with the fatal line on standard error, with nothing else on standard
// error, every recorded screen a rectangle of cells, and every file
// under the table's folder as it was. The fatal box counts as a fault on a
// sound table (unless the random window was too low to browse in). A quarter
// of the sessions only move about, between two returns to the top (or the
// bottom) and the first column, whose screens must be the same. A crash,
// a sanitizer report, a hang (10 s) or anything else is a finding: its
// script is shortened while the fault stays, and written to the out folder
// as a file --replay takes (program arguments, environment, script).
//
// Exit status: 0 no finding, 1 findings, 2 bad usage or set-up.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testdata/bad_files.h"
#include "testdata/customer_sample.h"
#include "testdata/testdata.h"
#include "util/unicode.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSessionTimeoutSeconds = 10;

struct Options {
  double seconds = 120;
  std::uint64_t seed = 0;
  int jobs = 2;
  std::string program = "build-asan/virno";
  std::string out = "build-asan/keyfuzz-findings";
  std::string replay;
  std::string target;  // when set, the only target sessions run on
};

// What a session runs on.
struct Target {
  std::string name;                // for the report
  std::vector<std::string> args;   // program arguments
  std::string dir;                 // working directory
  std::string watch;               // folder whose files must not change
  bool sound = false;              // a sound table: no fatal box expected
  std::vector<std::string> words;  // names worth typing into prompts
};

struct Session {
  const Target* target = nullptr;
  std::vector<std::string> steps;  // script tokens
  std::vector<std::pair<std::string, std::string>> env;
  bool same_ends = false;  // the last two Snaps must show the same screen
};

struct Outcome {
  int status = -1;
  int signal = 0;
  bool timed_out = false;
  std::string err;
  std::string screens;
  std::string fault;  // empty: the session passed
};

// ---------------------------------------------------------------------------
// Files

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
    if (e.is_regular_file()) files[e.path().string()] = ReadAll(e.path());
  }
  return files;
}

// ---------------------------------------------------------------------------
// Random scripts

// Commands that ask for a text, and the others (menus, views, boxes).
const char* const kPromptKeys[] = {"F2", "F3", "F5", "F9", "S-F3"};
const char* const kCommandKeys[] = {"F1", "F4",  "F6",   "F7",
                                    "F8", "F10", "S-F6", "A-V"};
const char* const kMoveKeys[] = {
    "Up",     "Down",    "Left",   "Right",  "PgUp",   "PgDn",
    "Home",   "End",     "C-PgUp", "C-PgDn", "C-Home", "C-End",
    "C-Left", "C-Right", "Tab",    "S-Tab",  "Enter"};
const char* const kOtherKeys[] = {
    "Ins", "Del", "Bksp", "F11", "F12", "S-F1", "S-F2", "S-F4", "S-F5", "S-F7",
    "S-F8", "S-F9", "S-F10", "C-F1", "C-F5", "C-F10", "A-F1", "A-F9", "A-D",
    "A-T", "A-X", "C-A", "C-D", "C-F", "C-S", "C-X", "C-Y", "C-W", "C-Q", "C-C",
    "C-Z",
    // copy and find (the export, which writes a file, is left out)
    "A-C", "A-R", "S-F12", "\"/\"", "\"n\"", "\"N\""};
const char* const kTexts[] = {
    "0",
    "1",
    "-5",
    "6",
    "12",
    "999",
    "2147483647",
    "99999999999999999999",
    "1.5",
    "-3.67",
    "1E3",
    "A",
    "a",
    "Z",
    "M\xC3\x9C",
    "\xC3\xA4",
    "01/01/90",
    "9/9/97",
    "02/29/00",
    "13/45/99",
    "  /  /  ",
    "NAME",
    "CITY",
    "AMOUNT",
    "name,city",
    "NAME,NOSUCH",
    "DELETED()",
    ".T.",
    ".F.",
    "NAME = 'A'",
    "AMOUNT > 100 .AND. .NOT. DELETED()",
    "UPPER(NAME) = 'M'",
    "CITY = 'BOSTON' .OR. AMOUNT < 0",
    "CTOD('01/01/90') < DATE()",
    "SUBSTR(NAME,2,3) $ 'ARE'",
    "VAL(STR(AMOUNT,10,2)) > 0",
    "RECNO() > 3",
    "NAME = ",
    "((",
    "'",
    "\"",
    ")",
    "NAME = 'X' .AND.",
    "1/0 > 1",
    "REPLICATE('X',300) = NAME",
    "IIF(AMOUNT > 0, .T., .F.)",
    "#",
    "=",
};

// A typed text: a word of the table, a text of the list, or random
// characters (code page 437 above 127 included), as a quoted script token.
std::string RandomText(std::mt19937_64& rng, const Target& t) {
  std::string text;
  const int kind = static_cast<int>(rng() % 10);
  if (kind < 3 && !t.words.empty()) {
    text = t.words[rng() % t.words.size()];
  } else if (kind < 7) {
    text = kTexts[rng() % std::size(kTexts)];
  } else {
    const int n = kind == 9 ? static_cast<int>(rng() % 300)
                            : static_cast<int>(rng() % 12);
    for (int i = 0; i < n; ++i) {
      const int c = static_cast<int>(rng() % 4 == 0 ? 128 + rng() % 128
                                                    : 32 + rng() % 95);
      if (c < 128) {
        text.push_back(static_cast<char>(c));
      } else {
        // The UTF-8 form of a code page 437 character above 127: Latin-1
        // letters of the code page, typed as U+00C0..U+00FF where they
        // exist; the others are typed by their own Unicode characters.
        static const char* const kHigh[] = {
            "\xC3\x87", "\xC3\xBC", "\xC3\xA9", "\xC3\xA2", "\xC3\xA4",
            "\xC3\xA0", "\xC3\xA5", "\xC3\xA7", "\xC3\xAA", "\xC3\xAB",
            "\xC3\xA8", "\xC3\xAF", "\xC3\xAE", "\xC3\xAC", "\xC3\x84",
            "\xC3\x85", "\xC3\x89", "\xC3\xA6", "\xC3\x86", "\xC3\xB4",
            "\xC3\xB6", "\xC3\xB2", "\xC3\xBB", "\xC3\xB9", "\xC3\xBF",
            "\xC3\x96", "\xC3\x9C", "\xC2\xA2", "\xC2\xA3", "\xC2\xA5",
            "\xE2\x82\xA7", "\xC6\x92", "\xC3\xA1", "\xC3\xAD", "\xC3\xB3",
            "\xC3\xBA", "\xC3\xB1", "\xC3\x91", "\xC2\xAA", "\xC2\xBA",
            "\xC2\xBF", "\xE2\x94\x80", "\xE2\x95\x90", "\xE2\x96\x88",
            "\xCE\xB1", "\xC3\x9F", "\xCF\x80", "\xC2\xB1", "\xC2\xB0",
            "\xC2\xB7", "\xE2\x96\xA0", "\xC2\xA0",
            // Characters code page 437 lacks: wide, emoji, a mark, bidi.
            "\xE6\xBC\xA2", "\xF0\x9F\x98\x80", "\xCC\x81", "\xC5\x99",
            "\xE2\x80\xAE"};
        text += kHigh[static_cast<std::size_t>(c) % std::size(kHigh)];
      }
    }
  }
  std::string token = "\"";
  for (const char ch : text) {
    if (ch == '"' || ch == '\\') token.push_back('\\');
    token.push_back(ch);
  }
  return token + "\"";
}

template <std::size_t N>
std::string Pick(std::mt19937_64& rng, const char* const (&list)[N]) {
  return list[rng() % N];
}

std::vector<std::string> RandomScript(std::mt19937_64& rng, const Target& t) {
  std::vector<std::string> steps;
  const int length = 3 + static_cast<int>(rng() % 120);
  while (static_cast<int>(steps.size()) < length) {
    const int r = static_cast<int>(rng() % 100);
    if (r < 18) {  // a prompt, usually answered, sometimes left with Esc
      steps.push_back(Pick(rng, kPromptKeys));
      const int answer = static_cast<int>(rng() % 10);
      if (answer < 7) {
        steps.push_back(RandomText(rng, t));
        steps.push_back(rng() % 5 == 0 ? "Esc" : "Enter");
      } else if (answer < 9) {
        steps.push_back("Esc");
      }
    } else if (r < 30) {  // Esc after these often ends the program
      steps.push_back(Pick(rng, kCommandKeys));
    } else if (r < 65) {
      steps.push_back(Pick(rng, kMoveKeys));
    } else if (r < 72) {  // type-ahead
      std::string group = "[";
      for (int n = 1 + static_cast<int>(rng() % 20); n > 0; --n) {
        group += " " + Pick(rng, kMoveKeys);
      }
      steps.push_back(group + " ]");
    } else if (r < 82) {
      steps.push_back(RandomText(rng, t));
    } else if (r < 89) {
      steps.push_back(Pick(rng, kOtherKeys));
    } else if (r < 92) {  // the terminal: its size and the mouse
      const int what = static_cast<int>(rng() % 4);
      if (what == 0) {
        steps.push_back("Resize:" + std::to_string(60 + rng() % 200) + "x" +
                        std::to_string(18 + rng() % 60));
      } else if (what == 1) {
        steps.push_back(rng() % 2 == 0 ? "WheelUp" : "WheelDown");
      } else {
        steps.push_back("Click:" + std::to_string(1 + rng() % 260) + "," +
                        std::to_string(1 + rng() % 80));
      }
    } else if (r < 99) {
      steps.push_back("Snap");
    } else {
      steps.push_back("Esc");
    }
  }
  return steps;
}

// Movement keys only, then Ctrl-PgUp (or Ctrl-PgDn) and Ctrl-Home, a Snap,
// more movement keys, the same two keys and a Snap again: going to the top
// (or bottom) and the first column must show the same screen whatever the
// moves before it. At least one move comes first.
std::vector<std::string> ReturnScript(std::mt19937_64& rng) {
  std::vector<std::string> steps;
  auto moves = [&](int most) {
    for (int n = static_cast<int>(rng() % static_cast<unsigned>(most)); n > 0;
         --n) {
      if (rng() % 6 == 0) {
        std::string group = "[";
        for (int k = 1 + static_cast<int>(rng() % 20); k > 0; --k) {
          group += " " + Pick(rng, kMoveKeys);
        }
        steps.push_back(group + " ]");
      } else {
        steps.push_back(Pick(rng, kMoveKeys));
      }
    }
  };
  const std::string anchor = rng() % 2 == 0 ? "C-PgUp" : "C-PgDn";
  moves(30);
  // A table may open with a notice that takes the first key; that key must
  // not be the anchor.
  if (steps.empty()) steps.push_back(Pick(rng, kMoveKeys));
  steps.insert(steps.end(), {anchor, "C-Home", "Snap"});
  moves(60);
  steps.insert(steps.end(), {anchor, "C-Home", "Snap", "Esc"});
  return steps;
}

std::vector<std::pair<std::string, std::string>> RandomEnv(
    std::mt19937_64& rng) {
  std::vector<std::pair<std::string, std::string>> env;
  if (rng() % 5 == 0) env.emplace_back("NO_COLOR", "1");
  if (rng() % 6 == 0) {
    std::string w;
    for (int i = 0; i < 4; ++i) {
      w += (i ? "," : "") +
           std::to_string(rng() % 3 == 0 ? rng() % 256 : rng() % 80);
    }
    env.emplace_back("VIRNO_WINDOW", w);
  }
  if (rng() % 4 == 0) {
    env.emplace_back("VIRNO_SIZE", std::to_string(70 + rng() % 190) + "x" +
                                       std::to_string(20 + rng() % 60));
  }
  return env;
}

std::string Script(const std::vector<std::string>& steps) {
  std::string s;
  for (const std::string& step : steps) s += (s.empty() ? "" : " ") + step;
  return s;
}

// ---------------------------------------------------------------------------
// Running sessions

// A session under way.
struct Running {
  Session session;
  std::map<std::string, std::string> before;  // the watched files at start
  pid_t pid = -1;
  Clock::time_point start;
  std::string work;  // temporary folder of its output files
};

Running Start(const Options& o, const Session& s) {
  Running run;
  run.session = s;
  run.before = Snapshot(s.target->watch);
  char tmpl[] = "/tmp/virno_keyfuzz_XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return run;
  run.work = tmpl;
  run.start = Clock::now();
  const std::string program = fs::absolute(o.program).string();
  const std::string script = Script(s.steps);
  run.pid = ::fork();
  if (run.pid == 0) {
    for (const char* name :
         {"NO_COLOR", "VIRNO_WINDOW", "VIRNO_SIZE", "VIRNO_MOUSE"}) {
      ::unsetenv(name);
    }
    ::setenv("VIRNO_CONSOLE", "headless", 1);
    ::setenv("VIRNO_SCREEN", (run.work + "/screens.txt").c_str(), 1);
    ::setenv("VIRNO_KEYS", script.c_str(), 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=1:exitcode=86", 1);
    ::setenv("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1:exitcode=87",
             1);
    for (const auto& [name, value] : s.env) {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    const int err =
        ::open((run.work + "/err.txt").c_str(), O_WRONLY | O_CREAT, 0600);
    if (in < 0 || out < 0 || err < 0 || ::chdir(s.target->dir.c_str()) != 0) {
      ::_exit(125);
    }
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& a : s.target->args) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  return run;
}

// Whether every screen of a VIRNO_SCREEN file is a rectangle of cells:
// rows of the same number of cells (a wide character counting for two),
// each character one a terminal shows as itself (never a control).
bool ScreensWellFormed(const std::string& file) {
  std::istringstream in(file);
  int lines = 0;
  int width = -1;
  for (std::string line; std::getline(in, line);) {
    if (line == "--") {
      if (lines == 0) return false;
      lines = 0;
      width = -1;
      continue;
    }
    ++lines;
    for (const char32_t c : virno::DecodeUtf8Text(line)) {
      if (virno::ShownChar(c) != c) return false;
    }
    const int cells = virno::TextCells(line);
    if (width >= 0 && cells != width) return false;
    width = cells;
  }
  return lines == 0;
}

// The fault of a finished session; empty when it passed.
std::string Judge(const Session& s, const Outcome& o) {
  if (o.timed_out) return "hang";
  if (o.signal != 0) return "signal " + std::to_string(o.signal);
  if (o.err.find("Sanitizer") != std::string::npos ||
      o.err.find("runtime error") != std::string::npos) {
    return "sanitizer";
  }
  if (o.status != 0 && o.status != 1 && o.status != 3) {
    return "status " + std::to_string(o.status);
  }
  if (!ScreensWellFormed(o.screens)) return "malformed screen record";
  const bool fatal_line = o.err.rfind("virno: FATAL ERROR ", 0) == 0 &&
                          o.err.find('\n') == o.err.size() - 1;
  if (o.status == 1 && !fatal_line) return "status 1 without the fatal line";
  if (o.status == 0 && !o.err.empty()) return "standard error at a normal end";
  if (o.status == 3 && o.err != "virno: key script ran out\n") {
    return "standard error when the script ran out";
  }
  if (o.status == 1 && s.target->sound &&
      o.err.find(" in SetBrowseWindow") == std::string::npos) {
    return "fatal box on a sound table";
  }
  if (s.same_ends && o.status == 0) {
    // The screens of the last two Snaps; the last screen of all is the one
    // the program leaves at its end.
    std::vector<std::string> screens(1);
    std::istringstream in(o.screens);
    for (std::string line; std::getline(in, line);) {
      if (line == "--") {
        screens.emplace_back();
      } else {
        screens.back() += line + "\n";
      }
    }
    if (screens.size() >= 4 &&
        screens[screens.size() - 4] != screens[screens.size() - 3]) {
      return "the same keys showed another screen";
    }
  }
  return {};
}

// Whether the session has ended (killed when it ran too long); when it has,
// *o tells how, judged.
bool Poll(Running& run, Outcome* o) {
  int wstatus = 0;
  bool timed_out = false;
  if (::waitpid(run.pid, &wstatus, WNOHANG) == 0) {
    if (Clock::now() - run.start <
        std::chrono::seconds(kSessionTimeoutSeconds)) {
      return false;
    }
    ::kill(run.pid, SIGKILL);
    ::waitpid(run.pid, &wstatus, 0);
    timed_out = true;
  }
  *o = Outcome{};
  o->timed_out = timed_out;
  if (WIFEXITED(wstatus)) o->status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus) && !timed_out) o->signal = WTERMSIG(wstatus);
  o->err = ReadAll(run.work + "/err.txt");
  o->screens = ReadAll(run.work + "/screens.txt");
  fs::remove_all(run.work);
  o->fault = Judge(run.session, *o);
  if (o->fault.empty() && Snapshot(run.session.target->watch) != run.before) {
    o->fault = "a file changed";
  }
  return true;
}

// Runs one session to its end.
Outcome RunOne(const Options& opt, const Session& s) {
  Running run = Start(opt, s);
  Outcome o;
  while (!Poll(run, &o)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return o;
}

// Whether steps [at, at + chunk) may be dropped. A session that compares
// the screens of its last two Snaps keeps each Snap with the two keys that
// lead to it, its Esc, and its first step (the key a notice at the opening
// may take): without them the comparison would judge other keys than the
// ones that failed.
bool MayDrop(const Session& s, std::size_t at, std::size_t chunk) {
  if (!s.same_ends) return true;
  if (at == 0) return false;
  for (std::size_t i = at; i < at + chunk; ++i) {
    if (s.steps[i] == "Esc") return false;
    for (std::size_t ahead = 0; ahead <= 2; ++ahead) {
      if (i + ahead < s.steps.size() && s.steps[i + ahead] == "Snap") {
        return false;
      }
    }
  }
  return true;
}

// Shortens the script while the session still fails the same way: drops
// runs of steps, halving their length, as long as any drop keeps the fault.
Session Shorten(const Options& opt, Session s, const std::string& fault,
                Clock::time_point deadline) {
  for (std::size_t chunk = s.steps.size() / 2; chunk >= 1; chunk /= 2) {
    for (std::size_t at = 0; at + chunk <= s.steps.size();) {
      if (Clock::now() > deadline) return s;
      if (!MayDrop(s, at, chunk)) {
        ++at;
        continue;
      }
      Session shorter = s;
      shorter.steps.erase(
          shorter.steps.begin() + static_cast<long>(at),
          shorter.steps.begin() + static_cast<long>(at + chunk));
      if (RunOne(opt, shorter).fault == fault) {
        s = shorter;
      } else {
        at += chunk;
      }
    }
  }
  return s;
}

// The reproducer file: what --replay reads.
std::string Reproducer(const Session& s, const Outcome& o) {
  std::string text = "# fault: " + o.fault + "\n";
  std::string args;
  for (const std::string& a : s.target->args) args += " '" + a + "'";
  text += "# arguments:" + args + "\n";
  text += "target " + s.target->name + "\n";
  for (const auto& [name, value] : s.env) {
    text += "env " + name + "=" + value + "\n";
  }
  if (s.same_ends) text += "same-ends\n";
  text += "keys " + Script(s.steps) + "\n";
  text += "# standard error:\n";
  std::istringstream err(o.err);
  for (std::string line; std::getline(err, line);) text += "#   " + line + "\n";
  return text;
}

// ---------------------------------------------------------------------------
// Targets

bool AddCorpus(const std::string& root, std::vector<Target>* targets,
               std::string* error) {
  const std::string corpus = root + "/corpus";
  if (::mkdir(corpus.c_str(), 0755) != 0 ||
      !virno::testdata::WriteBadFiles(corpus, error)) {
    return false;
  }
  for (const virno::testdata::BadFileCase& c :
       virno::testdata::BadFileCases()) {
    targets->push_back({c.name,
                        c.args,
                        corpus,
                        corpus,
                        false,
                        {"NAME", "CITY", "AMOUNT", "JOINED", "ACTIVE", "UNAME",
                         "CITYNAME", "name3", "OTHER"}});
  }
  return true;
}

bool AddSample(const std::string& root, std::vector<Target>* targets,
               std::string* error) {
  const std::string sample = root + "/sample";
  if (::mkdir(sample.c_str(), 0755) != 0 ||
      !virno::testdata::WriteCustomerSample(sample, error)) {
    return false;
  }
  const std::vector<std::string> words = {
      "NAME",    "CITY",  "STATE",    "AMOUNT",   "SINCE",
      "ACTIVE",  "NOTES", "CUSTNAME", "custcity", "CUSTDATE",
      "CUSTAMT", "Anna",  "BOSTON",   "Smith"};
  targets->push_back({"sample",
                      {"CUSTOMER", "CUSTNAME,CUSTCITY,CUSTDATE,CUSTAMT"},
                      sample,
                      sample,
                      true,
                      words});
  targets->push_back({"sample_by_amount",
                      {"customer", "custamt,custdate"},
                      sample,
                      sample,
                      true,
                      words});
  targets->push_back(
      {"sample_natural", {"CUSTOMER"}, sample, sample, true, words});
  return true;
}

// The sound fixture tables made by other programs, browsed in place.
void AddFixtures(std::vector<Target>* targets) {
  const std::string base = "tests/data/";
  if (!fs::exists(base)) return;
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> words;
  } fixtures[] = {
      {"people",
       {base + "generated/people.dbf",
        base + "generated/people_name.ndx," + base +
            "generated/people_amount.ndx," + base +
            "generated/people_birth.ndx," + base +
            "generated/people_upper.ndx"},
       {"NAME", "AMOUNT", "BIRTH", "people_upper"}},
      {"wide150", {base + "generated/wide150.dbf"}, {"C001", "N002"}},
      {"charset437", {base + "generated/charset437.dbf"}, {"HIGH"}},
      {"ndx_date",
       {base + "real/dbd-xbase/ndx-date.dbf",
        base + "real/dbd-xbase/ndx-date.ndx"},
       {"12/12/97", "9/9/97"}},
      {"xbasej",
       {base + "real/xbasej/class.dbf",
        base + "real/xbasej/classId.ndx," + base + "real/xbasej/TchrClass.ndx"},
       {"classId", "TchrClass"}},
  };
  for (const auto& f : fixtures) {
    if (!fs::exists(f.args[0])) continue;
    targets->push_back({f.name, f.args, fs::current_path().string(),
                        fs::path(f.args[0]).parent_path().string(), true,
                        f.words});
  }
  // The damaged fixtures.
  for (const char* bad : {"generated/corrupt_trunc.dbf",
                          "real/infused-dbf/dbase_83_missing_memo.dbf"}) {
    targets->push_back({bad,
                        {base + bad},
                        fs::current_path().string(),
                        fs::path(base + bad).parent_path().string(),
                        false,
                        {}});
  }
}

// How the sessions on a target ended so far.
struct FatalOnly {
  long sessions = 0;
  long fatal = 0;  // = sessions while every one ended in the fatal box
};

// Half the sessions go to the sound tables, half to the damaged ones. A
// damaged target whose every session (three or more) ended in the fatal box
// fails before any key counts, so it is chosen a twentieth as often.
const Target* ChooseTarget(std::mt19937_64& rng,
                           const std::vector<Target>& targets,
                           const std::map<const Target*, FatalOnly>& seen) {
  bool sound = rng() % 2 == 0;
  // With --target only one kind may be there.
  if (std::none_of(targets.begin(), targets.end(),
                   [&](const Target& t) { return t.sound == sound; })) {
    sound = !sound;
  }
  std::vector<std::pair<const Target*, double>> pool;
  double total = 0;
  for (const Target& t : targets) {
    if (t.sound != sound) continue;
    const auto it = seen.find(&t);
    const bool dead = it != seen.end() && it->second.fatal >= 3 &&
                      it->second.fatal == it->second.sessions;
    pool.emplace_back(&t, dead ? 0.05 : 1.0);
    total += pool.back().second;
  }
  double pick = std::uniform_real_distribution<double>(0, total)(rng);
  for (const auto& [t, weight] : pool) {
    if (pick < weight) return t;
    pick -= weight;
  }
  return pool.back().first;
}

// ---------------------------------------------------------------------------

bool ParseOptions(int argc, char** argv, Options* o) {
  if (const char* s = std::getenv("VIRNO_KEYFUZZ_SECONDS")) {
    o->seconds = std::atof(s);
  }
  o->seed = static_cast<std::uint64_t>(
      std::chrono::system_clock::now().time_since_epoch().count());
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const std::string v = argv[++i];
    if (a == "--seconds") {
      o->seconds = std::atof(v.c_str());
    } else if (a == "--seed") {
      o->seed = std::strtoull(v.c_str(), nullptr, 10);
    } else if (a == "--jobs") {
      o->jobs = std::max(1, std::atoi(v.c_str()));
    } else if (a == "--program") {
      o->program = v;
    } else if (a == "--out") {
      o->out = v;
    } else if (a == "--replay") {
      o->replay = v;
    } else if (a == "--target") {
      o->target = v;
    } else {
      return false;
    }
  }
  return true;
}

// Runs the session of a reproducer file on the target of that name.
int Replay(const Options& opt, const std::vector<Target>& targets) {
  std::ifstream in(opt.replay);
  if (!in) {
    std::fprintf(stderr, "virno-keyfuzz: cannot read %s\n", opt.replay.c_str());
    return 2;
  }
  Session s;
  for (std::string line; std::getline(in, line);) {
    const std::size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string rest =
        blank == std::string::npos ? "" : line.substr(blank + 1);
    if (word == "keys") s.steps = {rest};
    if (word == "same-ends") s.same_ends = true;
    if (word == "env") {
      const std::size_t eq = rest.find('=');
      s.env.emplace_back(rest.substr(0, eq), rest.substr(eq + 1));
    }
    for (const Target& t : targets) {
      if (word == "target" && t.name == rest) s.target = &t;
    }
  }
  if (s.target == nullptr) {
    std::fprintf(stderr, "virno-keyfuzz: no such target in %s\n",
                 opt.replay.c_str());
    return 2;
  }
  const Outcome o = RunOne(opt, s);
  std::printf("status %d, signal %d%s: %s\n%s", o.status, o.signal,
              o.timed_out ? ", timed out" : "",
              o.fault.empty() ? "passed" : o.fault.c_str(), o.err.c_str());
  return o.fault.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, &opt)) {
    std::fputs(
        "usage: virno-keyfuzz [--seconds N] [--seed S] [--jobs J] "
        "[--program PATH] [--out DIR] [--replay FILE] [--target NAME]\n",
        stderr);
    return 2;
  }
  if (!fs::exists(opt.program)) {
    std::fprintf(stderr, "virno-keyfuzz: no program %s\n", opt.program.c_str());
    return 2;
  }
  const std::string root = virno::testdata::MakeTempDir("virno_keyfuzz");
  std::vector<Target> targets;
  std::string error;
  if (root.empty() || !AddSample(root, &targets, &error) ||
      !AddCorpus(root, &targets, &error)) {
    std::fprintf(stderr, "virno-keyfuzz: %s\n", error.c_str());
    if (!root.empty()) virno::testdata::RemoveTree(root);
    return 2;
  }
  AddFixtures(&targets);
  if (!opt.target.empty()) {
    std::erase_if(targets,
                  [&](const Target& t) { return t.name != opt.target; });
    if (targets.empty()) {
      std::fprintf(stderr, "virno-keyfuzz: no target %s\n", opt.target.c_str());
      virno::testdata::RemoveTree(root);
      return 2;
    }
  }
  if (!opt.replay.empty()) {
    const int status = Replay(opt, targets);
    virno::testdata::RemoveTree(root);
    return status;
  }
  std::printf("virno-keyfuzz: seed %llu, %zu targets, %.0f s, %d jobs\n",
              static_cast<unsigned long long>(opt.seed), targets.size(),
              opt.seconds, opt.jobs);
  std::fflush(stdout);

  std::mt19937_64 rng(opt.seed);
  const auto deadline =
      Clock::now() +
      std::chrono::milliseconds(static_cast<long>(opt.seconds * 1000));
  std::vector<Running> running;
  std::map<int, long> by_status;
  long sessions = 0;
  std::vector<std::pair<Session, Outcome>> failures;
  std::map<std::string, bool> fault_seen;  // one finding per target and fault
  std::map<const Target*, FatalOnly> fatal_only;
  while (Clock::now() < deadline || !running.empty()) {
    while (Clock::now() < deadline &&
           static_cast<int>(running.size()) < opt.jobs) {
      Session s;
      s.target = ChooseTarget(rng, targets, fatal_only);
      s.same_ends = rng() % 4 == 0;
      s.steps = s.same_ends ? ReturnScript(rng) : RandomScript(rng, *s.target);
      s.env = RandomEnv(rng);
      running.push_back(Start(opt, s));
    }
    for (std::size_t i = 0; i < running.size();) {
      Outcome o;
      if (!Poll(running[i], &o)) {
        ++i;
        continue;
      }
      ++sessions;
      ++by_status[o.status];
      FatalOnly& f = fatal_only[running[i].session.target];
      f.fatal = (f.sessions == f.fatal && o.status == 1) ? f.fatal + 1 : 0;
      ++f.sessions;
      if (!o.fault.empty()) failures.emplace_back(running[i].session, o);
      running.erase(running.begin() + static_cast<long>(i));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  std::printf("virno-keyfuzz: %ld sessions (", sessions);
  for (const auto& [status, n] : by_status) {
    std::printf(" status %d: %ld", status, n);
  }
  std::printf(" ), %zu failed\n", failures.size());
  int written = 0;
  for (auto& [session, outcome] : failures) {
    const std::string key = session.target->name + ": " + outcome.fault;
    if (fault_seen[key] || written >= 10) continue;
    fault_seen[key] = true;
    const Session shorter = Shorten(opt, session, outcome.fault,
                                    Clock::now() + std::chrono::seconds(60));
    fs::create_directories(opt.out);
    const std::string file =
        opt.out + "/finding-" + std::to_string(++written) + ".txt";
    std::ofstream(file) << Reproducer(shorter, outcome);
    std::printf("FINDING %s -> %s\n  keys: %s\n", key.c_str(), file.c_str(),
                Script(shorter.steps).c_str());
  }
  virno::testdata::RemoveTree(root);
  return failures.empty() ? 0 : 1;
}
