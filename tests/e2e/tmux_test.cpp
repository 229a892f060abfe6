// Smoke tests on a real terminal: the programs run inside a tmux session of
// 80 x 25, driven with send-keys and read with capture-pane. Skipped when
// tmux is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e.h"
#include "tables.h"
#include "util/unicode.h"

namespace virno {
namespace {

using e2e::Has;

// Runs a shell command; its standard output.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) {
    return out;
  }
  std::array<char, 4096> buf;
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) {
    out.append(buf.data(), n);
  }
  ::pclose(p);
  return out;
}

class TmuxSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "tmux is not installed: real-terminal smoke test skipped";
    }
    socket_ = "virno-e2e-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override {
    if (!socket_.empty()) {
      Cmd("kill-server 2>/dev/null");
    }
  }
  std::string Cmd(const std::string& args) {
    return Shell("tmux -L " + socket_ + " " + args);
  }
  // Starts a shell of cols x rows in a new tmux server.
  void Start(int cols, int rows) {
    Cmd("-f /dev/null new-session -d -s e2e -x " + std::to_string(cols) +
        " -y " + std::to_string(rows) + " 'env -i PATH=/usr/bin:/bin " +
        "TERM=tmux-256color LANG=C.UTF-8 HOME=/tmp sh'");
  }
  void Type(const std::string& line) {
    Cmd("send-keys -t e2e -l '" + line + "'");
    Cmd("send-keys -t e2e Enter");
  }
  std::string Capture(bool escapes = false) {
    return Cmd(std::string("capture-pane -p -t e2e") + (escapes ? " -e" : ""));
  }
  // Waits until the pane shows text; the pane then.
  std::string WaitFor(const std::string& text, int seconds = 10) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string pane;
    while (std::chrono::steady_clock::now() < end) {
      pane = Capture();
      if (pane.find(text) != std::string::npos) {
        return pane;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the pane never showed \"" << text << "\":\n" << pane;
    return pane;
  }
  // Waits until a pane variable has a value.
  void WaitForVar(const std::string& name, const std::string& value) {
    for (int i = 0; i < 200 && Var(name) != value; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(Var(name), value);
  }
  std::string Var(const std::string& name) {
    std::string v = Cmd("display -p -t e2e '#{" + name + "}'");
    while (!v.empty() && v.back() == '\n') {
      v.pop_back();
    }
    return v;
  }
  // Starts command in the pane from a script (an interactive shell may drop
  // the rest of a line after a child's signal) that afterwards reports its
  // exit status and whether the terminal modes came back unchanged, and
  // ends with the returned marker; does not wait.
  std::string StartChecked(const std::string& command) {
    script_ = "/tmp/" + socket_ + ".sh";
    const std::string done = "DONE-" + std::to_string(++runs_);
    FILE* f = std::fopen(script_.c_str(), "w");
    std::fprintf(f,
                 "ulimit -c 0\nS=$(stty -g)\n%s\necho EXIT=$?\n"
                 "[ \"$(stty -g)\" = \"$S\" ] && echo TTY=SAME\necho %s\n",
                 command.c_str(), done.c_str());
    std::fclose(f);
    Type("clear; sh " + script_);
    return done;
  }
  // StartChecked, then waits for the report.
  std::string RunChecked(const std::string& command) {
    const std::string pane = WaitFor(StartChecked(command));
    std::remove(script_.c_str());
    return pane;
  }
  // Waits until the pane no longer shows text; the pane then.
  std::string WaitForNo(const std::string& text, int seconds = 10) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string pane;
    while (std::chrono::steady_clock::now() < end) {
      pane = Capture();
      if (pane.find(text) == std::string::npos) {
        return pane;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the pane still shows \"" << text << "\":\n" << pane;
    return pane;
  }
  // Line row (1-based) of a captured pane.
  static std::string PaneLine(const std::string& pane, int row) {
    return e2e::Row(pane, row);
  }

  std::string socket_;
  std::string script_;
  int runs_ = 0;
};

std::string Keyecho() {
  return std::string(VIRNO_BINARY_DIR) + "/virno_keyecho";
}

TEST_F(TmuxSession, FatalBoxShowsAndTheTerminalIsRestored) {
  Start(80, 25);
  const std::string pane = RunChecked("cd " VIRNO_SOURCE_DIR " && " +
                                      e2e::ProgramPath() + " NOSUCH");
  EXPECT_NE(pane.find("FATAL ERROR"), std::string::npos) << pane;
  EXPECT_NE(pane.find("  2  File Not Found"), std::string::npos) << pane;
  EXPECT_NE(pane.find("tb_Use"), std::string::npos) << pane;
  EXPECT_NE(
      pane.find(
          "virno: FATAL ERROR 2 File Not Found: NOSUCH.DBF in tb_Use\nEXIT=1\n"
          "TTY=SAME"),
      std::string::npos)
      << pane;
  EXPECT_EQ(Var("alternate_on"), "0");
  EXPECT_EQ(Var("cursor_flag"), "1");
  // The box keeps its colours on the normal screen: white on cyan.
  const std::string colours = Capture(true);
  EXPECT_NE(colours.find("46m"), std::string::npos) << colours;
}

TEST_F(TmuxSession, KeysAreDecodedAndUnknownSequencesDoNoHarm) {
  Start(80, 25);
  Type(Keyecho());
  WaitFor("ready");
  // The bottom-right cell is drawn without scrolling the terminal: the
  // frame's last row ends the pane and its first row still starts it. The
  // pane may be captured while the screen is still being drawn, so wait for
  // that row first.
  std::string bottom = "╚";
  for (int i = 0; i < 78; ++i) {
    bottom += "═";
  }
  bottom += "╝\n";
  std::string pane = WaitFor(bottom);
  EXPECT_EQ(Var("alternate_on"), "1");
  EXPECT_NE(pane.find("╔═ keyecho üÜß ═══"), std::string::npos) << pane;
  EXPECT_TRUE(pane.ends_with(bottom)) << pane;
  EXPECT_TRUE(pane.starts_with("╔═ keyecho")) << pane;
  Cmd("send-keys -t e2e F3 S-F6 C-PgDn Up");
  Cmd("send-keys -t e2e -l \"$(printf '\\033[99;9~')\"");  // no key
  Cmd("send-keys -t e2e -l 'xü'");
  Cmd("send-keys -t e2e M-t C-d BTab F12 Escape");
  pane = WaitFor("KEY 27 char");
  const std::string expected =
      "KEY 188 ext|KEY 216 ext|KEY 245 ext|KEY 199 ext|KEY 120 char|"
      "KEY 0 char ü|KEY 147 ext|KEY 4 char|KEY 142 ext|KEY 134 ext|"
      "KEY 27 char|";
  std::string seen;
  for (std::size_t at = pane.find("KEY "); at != std::string::npos;
       at = pane.find("KEY ", at + 1)) {
    const std::size_t end = pane.find_first_of("║\n", at);
    std::string line = pane.substr(at, end - at);
    while (!line.empty() && line.back() == ' ') {
      line.pop_back();
    }
    seen += line + "|";
  }
  EXPECT_EQ(seen, expected) << pane;
  Cmd("send-keys -t e2e q");
  WaitForVar("alternate_on", "0");
}

TEST_F(TmuxSession, SmallTerminalShowsANoticeUntilItGrows) {
  Start(60, 20);
  Type(Keyecho());
  WaitFor("VIRNO needs 80 x 24; this terminal is 60 x 20.");
  Cmd("resize-window -t e2e -x 80 -y 25");
  const std::string pane = WaitFor("ready");
  EXPECT_NE(pane.find("╔═ keyecho"), std::string::npos) << pane;
  Cmd("send-keys -t e2e q");
}

TEST_F(TmuxSession, SignalsAndExitGiveTheTerminalBack) {
  Start(80, 25);
  struct Case {
    const char* name;
    int status;
  };
  const Case cases[] = {
      {"TERM", 143}, {"HUP", 129},  {"INT", 130},
      {"SEGV", 139}, {"ABRT", 134}, {"EXIT", 5},  // exit() from anywhere
  };
  for (const Case& c : cases) {
    std::string command = Keyecho();
    command.append(" --raise ").append(c.name);
    const std::string pane = RunChecked(command);
    EXPECT_NE(pane.find("EXIT=" + std::to_string(c.status) + "\nTTY=SAME"),
              std::string::npos)
        << c.name << ":\n"
        << pane;
    EXPECT_EQ(Var("alternate_on"), "0") << c.name;
    EXPECT_EQ(Var("cursor_flag"), "1") << c.name;
  }
}

TEST_F(TmuxSession, BrowsesTheSampleWithTheKeysATerminalSends) {
  Start(80, 25);
  const std::string done =
      StartChecked("cd " VIRNO_SOURCE_DIR "/samples && " + e2e::ProgramPath() +
                   " CUSTOMER CUSTNAME,CUSTCITY,CUSTDATE,CUSTAMT");
  std::string pane = WaitFor("Database: CUSTOMER");
  EXPECT_EQ(Var("alternate_on"), "1");
  EXPECT_EQ(PaneLine(pane, 1),
            "╔════════════════════ Database: CUSTOMER   Index: CUSTNAME ═════ "
            "REC  264/1000 ╗");
  EXPECT_TRUE(PaneLine(pane, 3).starts_with("║  Andre Adams  ")) << pane;
  // Arrows move the current row.
  Cmd("send-keys -t e2e Down Down");
  WaitFor("REC  716/1000");
  // F1 shows the command menu and Esc, sent alone, closes it.
  Cmd("send-keys -t e2e F1");
  WaitFor("BROWSE Commands");
  Cmd("send-keys -t e2e Escape");
  pane = WaitForNo("BROWSE Commands");
  EXPECT_NE(pane.find("REC  716/1000"), std::string::npos) << pane;
  // Ctrl-PgDn: the last screenful, the last record on the bottom row.
  Cmd("send-keys -t e2e C-PgDn");
  WaitFor("REC   73/1000");
  // The terminal may show the frame before the rows below it: the last row
  // is waited for as well.
  pane = WaitFor("║  Zoe Zimmer ");
  EXPECT_NE(pane.find("REC   73/1000"), std::string::npos) << pane;
  EXPECT_TRUE(PaneLine(pane, 3).starts_with("║  Zoe ")) << pane;
  EXPECT_TRUE(PaneLine(pane, 24).starts_with("║  Zoe Zimmer ")) << pane;
  // F2 asks for a record number; Enter goes there.
  Cmd("send-keys -t e2e F2");
  WaitFor("Record Number:");
  Cmd("send-keys -t e2e -l 500");
  Cmd("send-keys -t e2e Enter");
  pane = WaitFor("REC  500/1000");
  EXPECT_EQ(pane.find("Record Number:"), std::string::npos) << pane;
  // Shift-F6: the double view, and off again; Tab and Shift-Tab scroll.
  Cmd("send-keys -t e2e S-F6");
  pane = WaitFor("NAME:      ");
  Cmd("send-keys -t e2e S-F6");
  WaitForNo("NAME:      ");
  Cmd("send-keys -t e2e Tab Tab Tab Tab Tab Tab");
  WaitFor("║  CITY------");
  Cmd("send-keys -t e2e BTab BTab BTab BTab BTab BTab");
  WaitFor("║  NAME------");
  // F6: the form; Esc ends the program and gives the terminal back.
  Cmd("send-keys -t e2e F6");
  WaitFor("F6-Browse F7-Prev");
  Cmd("send-keys -t e2e Escape");
  pane = WaitFor(done);
  std::remove(script_.c_str());
  EXPECT_NE(pane.find("EXIT=0\nTTY=SAME\n" + done), std::string::npos) << pane;
  EXPECT_EQ(Var("alternate_on"), "0");
  EXPECT_EQ(Var("cursor_flag"), "1");
}

// A terminal that cannot move its cursor, or one of an unknown type, is
// refused with status 2 and a line that says why; nothing is drawn.
TEST_F(TmuxSession, TerminalsThatCannotMoveTheCursorAreRefused) {
  Start(80, 25);
  struct Case {
    const char* term;
    const char* words;
  };
  const Case cases[] = {
      {"dumb", "virno: the terminal type \"dumb\" cannot move its cursor"},
      {"no-such-terminal",
       "virno: the terminal type \"no-such-terminal\" is unknown"},
  };
  for (const Case& c : cases) {
    const std::string pane =
        RunChecked(std::string("cd " VIRNO_SOURCE_DIR "/samples && TERM=") +
                   c.term + " " + e2e::ProgramPath() + " CUSTOMER");
    EXPECT_NE(pane.find(c.words), std::string::npos) << pane;
    EXPECT_NE(pane.find("EXIT=2\nTTY=SAME"), std::string::npos) << pane;
    EXPECT_EQ(pane.find("Database:"), std::string::npos) << pane;
    EXPECT_EQ(Var("alternate_on"), "0");
  }
}

// The sample on terminals of 200 x 60 and 80 x 24: the grid fills the
// terminal and follows it when it changes size; the terminal is given back
// as it was.
TEST_F(TmuxSession, FillsTheTerminalAndFollowsItsSize) {
  struct Case {
    int cols, rows;
    int then_cols, then_rows;  // resize-window to this
  };
  const Case cases[] = {{200, 60, 80, 24}, {80, 24, 132, 43}};
  const std::string base = socket_;
  for (const Case& c : cases) {
    // A server of its own for each size: one just killed may still hold
    // the socket.
    socket_ = base + "-" + std::to_string(c.cols);
    Start(c.cols, c.rows);
    const std::string done =
        StartChecked("cd " VIRNO_SOURCE_DIR "/samples && " +
                     e2e::ProgramPath() + " CUSTOMER CUSTNAME");
    std::string pane = WaitFor("Database: CUSTOMER");
    pane = WaitFor("═╝\n");
    EXPECT_TRUE(PaneLine(pane, c.rows).starts_with("╚")) << pane;
    EXPECT_TRUE(PaneLine(pane, c.rows).ends_with("╝")) << pane;
    EXPECT_EQ(TextCells(PaneLine(pane, 1)), c.cols) << pane;
    EXPECT_TRUE(PaneLine(pane, c.rows - 1).starts_with("║  ")) << pane;
    Cmd("resize-window -t e2e -x " + std::to_string(c.then_cols) + " -y " +
        std::to_string(c.then_rows));
    for (int i = 0; i < 200; ++i) {
      pane = Capture();
      if (PaneLine(pane, c.then_rows).starts_with("╚") &&
          TextCells(PaneLine(pane, 1)) == c.then_cols) {
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(PaneLine(pane, c.then_rows).starts_with("╚")) << pane;
    EXPECT_TRUE(PaneLine(pane, c.then_rows).ends_with("╝")) << pane;
    EXPECT_EQ(TextCells(PaneLine(pane, 1)), c.then_cols) << pane;
    EXPECT_TRUE(Has(PaneLine(pane, 3), "Andre Adams")) << pane;
    Cmd("send-keys -t e2e Escape");
    pane = WaitFor(done);
    std::remove(script_.c_str());
    EXPECT_NE(pane.find("EXIT=0\nTTY=SAME\n" + done), std::string::npos)
        << pane;
    EXPECT_EQ(Var("alternate_on"), "0");
    EXPECT_EQ(Var("cursor_flag"), "1");
    Cmd("kill-server 2>/dev/null");
  }
}

// Raw SGR mouse reports written to the pane reach the program as clicks and
// wheel turns; mouse reporting is off again when it ends.
TEST_F(TmuxSession, MouseReportsFromTheTerminal) {
  Start(80, 25);
  const std::string done =
      StartChecked("cd " VIRNO_SOURCE_DIR "/samples && " + e2e::ProgramPath() +
                   " CUSTOMER CUSTNAME");
  WaitFor("REC  264/1000");
  EXPECT_EQ(Var("mouse_sgr_flag"), "1");
  const auto report = [&](int button, int col, int row) {
    Cmd("send-keys -t e2e -l \"$(printf '\\033[<" + std::to_string(button) +
        ";" + std::to_string(col) + ";" + std::to_string(row) + "M')\"");
  };
  report(0, 40, 6);  // a click on the fourth record
  WaitFor("REC  728/1000");
  report(65, 40, 6);  // the wheel: three records down
  std::string pane = WaitFor("REC  113/1000");
  EXPECT_TRUE(PaneLine(pane, 3).starts_with("║  Andre Dalton ")) << pane;
  report(0, 33, 25);  // "F1-Menu"
  WaitFor("BROWSE Commands");
  report(0, 20, 9);  // its F2 line
  WaitFor("Record Number:");
  report(0, 2, 2);  // outside the prompt: cancelled
  WaitForNo("Record Number:");
  report(0, 46, 25);  // "ESC-End"
  pane = WaitFor(done);
  std::remove(script_.c_str());
  EXPECT_NE(pane.find("EXIT=0\nTTY=SAME\n" + done), std::string::npos) << pane;
  EXPECT_EQ(Var("mouse_sgr_flag"), "0");
  EXPECT_EQ(Var("mouse_standard_flag"), "0");
}

// Prompts on a real terminal: Home and Left move the cursor, Ctrl-Y clears
// to the end, and what is typed replaces the answer offered.
TEST_F(TmuxSession, PromptsEditLikeALineEditor) {
  Start(80, 25);
  const std::string done =
      StartChecked("cd " VIRNO_SOURCE_DIR "/samples && " + e2e::ProgramPath() +
                   " CUSTOMER CUSTNAME");
  WaitFor("REC  264/1000");
  Cmd("send-keys -t e2e F2");
  WaitFor("Record Number:");
  Cmd("send-keys -t e2e -l 12");
  Cmd("send-keys -t e2e Home");
  Cmd("send-keys -t e2e -l 9");
  Cmd("send-keys -t e2e Left");  // edits; the prompt stays
  std::string pane = WaitFor("Record Number: 912");
  Cmd("send-keys -t e2e Enter");
  WaitFor("REC  912/1000");
  // A seek, then the same prompt again: Left and Ctrl-Y cut the answer
  // offered to its first word.
  Cmd("send-keys -t e2e F3");
  WaitFor("Search Key:");
  Cmd("send-keys -t e2e -l 'RITA NIELSEN'");
  Cmd("send-keys -t e2e Enter");
  pane = WaitFor("REC ");
  WaitForNo("Search Key:");
  Cmd("send-keys -t e2e F3");
  WaitFor("Search Key: RITA NIELSEN");
  Cmd("send-keys -t e2e Left Left Left Left Left Left Left C-y");
  WaitForNo("NIELSEN");
  Cmd("send-keys -t e2e Enter");
  pane = WaitForNo("Search Key:");
  pane = WaitFor("║  Rita Brown ");
  EXPECT_TRUE(PaneLine(pane, 3).starts_with("║  Rita Brown ")) << pane;
  // A filter, then another typed over the one offered.
  Cmd("send-keys -t e2e F9");
  WaitFor("Search Filter:");
  Cmd("send-keys -t e2e -l 'AMOUNT > 18000'");
  Cmd("send-keys -t e2e Enter");
  WaitForNo("Search Filter:");
  Cmd("send-keys -t e2e F9");
  WaitFor("Search Filter: AMOUNT > 18000");
  Cmd("send-keys -t e2e -l 'AMOUNT < 0'");
  WaitFor("Search Filter: AMOUNT < 0 ");
  Cmd("send-keys -t e2e Enter");
  pane = WaitForNo("Search Filter:");
  EXPECT_TRUE(Has(PaneLine(pane, 3), "      -")) << pane;
  Cmd("send-keys -t e2e Escape");
  pane = WaitFor(done);
  std::remove(script_.c_str());
  EXPECT_NE(pane.find("EXIT=0\nTTY=SAME\n" + done), std::string::npos) << pane;
  EXPECT_EQ(Var("alternate_on"), "0");
}

// A UTF-8 table and a cp1252 table on a real terminal: each shows its own
// letters, a filter typed on the keyboard finds them, and the code-page
// command reads the cp1252 table in another page at once.
TEST_F(TmuxSession, Utf8AndCp1252TablesShowTheirLetters) {
  Start(80, 25);
  const std::string variants =
      VIRNO_SOURCE_DIR "/tests/data/variants/generated";
  std::string done =
      StartChecked(e2e::ProgramPath() + " " + variants + "/gdal_utf8.dbf");
  std::string pane = WaitFor("Database: GDAL_UTF8  utf-8 (declared)");
  EXPECT_TRUE(PaneLine(pane, 3).starts_with("║  Łódź ")) << pane;
  EXPECT_TRUE(PaneLine(pane, 4).starts_with("║  Příbram ")) << pane;
  EXPECT_TRUE(PaneLine(pane, 5).starts_with("║  Győr ")) << pane;
  Cmd("send-keys -t e2e F9");
  WaitFor("Search Filter:");
  Cmd("send-keys -t e2e -l \"name = 'Győr'\"");
  WaitFor("Search Filter: name = 'Győr'");
  Cmd("send-keys -t e2e Enter");
  pane = WaitForNo("Search Filter:");
  EXPECT_TRUE(PaneLine(pane, 3).starts_with("║  Győr ")) << pane;
  EXPECT_EQ(PaneLine(pane, 4), "║" + std::string(78, ' ') + "║") << pane;
  Cmd("send-keys -t e2e Escape");
  pane = WaitFor(done);
  EXPECT_NE(pane.find("EXIT=0\nTTY=SAME\n" + done), std::string::npos) << pane;

  done = StartChecked(e2e::ProgramPath() + " " + variants + "/shp_cp1252.dbf");
  pane = WaitFor("Database: SHP_CP1252  cp1252 (declared)");
  EXPECT_TRUE(PaneLine(pane, 3).starts_with("║  Zürich ")) << pane;
  EXPECT_TRUE(PaneLine(pane, 4).starts_with("║  Besançon – “quoted” ")) << pane;
  EXPECT_TRUE(PaneLine(pane, 5).starts_with("║  Œuvre € 100‰ ")) << pane;
  // F11, Home: code page 437, the first of the list.
  Cmd("send-keys -t e2e F11");
  WaitFor("Code Page");
  Cmd("send-keys -t e2e Home Enter");
  pane = WaitFor("cp437 (chosen)");
  EXPECT_TRUE(PaneLine(pane, 3).starts_with("║  Zⁿrich ")) << pane;
  Cmd("send-keys -t e2e Escape");
  pane = WaitFor(done);
  std::remove(script_.c_str());
  EXPECT_NE(pane.find("EXIT=0\nTTY=SAME\n" + done), std::string::npos) << pane;
  EXPECT_EQ(Var("alternate_on"), "0");
}

// Find, next and previous on a real terminal, and a cell copied through
// OSC 52 into tmux's own clipboard (set-clipboard on).
TEST_F(TmuxSession, FindsNextAndPreviousAndCopiesACell) {
  Start(80, 25);
  Cmd("set -g set-clipboard on");
  const std::string done =
      StartChecked("cd " VIRNO_SOURCE_DIR "/tests/data/generated && " +
                   e2e::ProgramPath() + " people.dbf people_name.ndx");
  WaitFor("REC  8/12");
  // people_name.ndx orders the records 8 11 5 2 4 1 12 9 10 3 7 6.
  Cmd("send-keys -t e2e /");
  WaitFor("Find:");
  Cmd("send-keys -t e2e -l smith");
  Cmd("send-keys -t e2e Enter");
  std::string pane = WaitFor("REC  1/12");
  EXPECT_EQ(pane.find("Find:"), std::string::npos) << pane;
  Cmd("send-keys -t e2e n");
  WaitFor("REC 12/12");
  Cmd("send-keys -t e2e N");
  WaitFor("REC  1/12");
  Cmd("send-keys -t e2e F12");
  WaitFor("REC 12/12");
  Cmd("send-keys -t e2e S-F12");
  WaitFor("REC  1/12");
  Cmd("send-keys -t e2e n n");
  pane = WaitFor("Not found: smith");
  EXPECT_NE(pane.find("REC 12/12"), std::string::npos) << pane;
  // The next key puts the key line back.
  Cmd("send-keys -t e2e Tab");
  WaitFor("F1-Menu  ESC-End");
  // Ctrl-F asks again with the last text offered; what is typed replaces
  // it. The search goes on from the current record, in the index's order.
  Cmd("send-keys -t e2e C-f");
  WaitFor("Find: smith");
  Cmd("send-keys -t e2e -l Lówer");
  Cmd("send-keys -t e2e Enter");
  WaitFor("Not found: Lówer");
  Cmd("send-keys -t e2e C-f");
  WaitFor("Find: Lówer");
  Cmd("send-keys -t e2e -l Lower");
  Cmd("send-keys -t e2e Enter");
  WaitFor("REC 10/12");
  // Alt-C: the cell found (FIRST of record 10) on tmux's clipboard.
  Cmd("send-keys -t e2e M-c");
  WaitFor("Copied FIRST, 5 characters");
  for (int i = 0; i < 100 && Cmd("show-buffer 2>/dev/null") != "lower"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(Cmd("show-buffer 2>/dev/null"), "lower");
  Cmd("send-keys -t e2e Escape");
  pane = WaitFor(done);
  std::remove(script_.c_str());
  EXPECT_NE(pane.find("EXIT=0\nTTY=SAME\n" + done), std::string::npos) << pane;
}

}  // namespace
}  // namespace virno
