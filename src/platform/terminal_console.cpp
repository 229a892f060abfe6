// terminal_console.cpp - the console on a real terminal, through ncursesw.
// The only file of the program that includes curses.h.
//
// It takes the alternate screen, draws the 80 x 25 screen of the current
// mode at the top left (code page 437 mapped to Unicode, PC attributes to
// colours, or to underline / bold / reverse in monochrome mode 7), puts the
// terminal's cursor where the BIOS cursor is, and turns what the terminal
// sends into BIOS key words for the keyboard ring. It redraws only cells
// that changed since the last presentation, which happens whenever the
// program polls for a key or waits.
//
// The terminal is given back on every way out: the normal end and exit()
// through PlatformFinish; SIGTERM, SIGHUP, SIGINT, SIGQUIT and the crash
// signals by a handler that writes the terminal's reset sequence, restores
// the saved terminal modes and raises the signal again.
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform_int.h"

// After the project's headers: term.h defines macros named after terminal
// capabilities ("lines", "tone") that would rewrite their declarations.
#include <curses.h>
#include <term.h>
#undef lines
#undef tone

namespace virno {

namespace {

constexpr int kEscWaitMs = 50;  // a lone ESC is the Esc key after this
constexpr std::array<int, 9> kSignals = {
    SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
// PC colour number (black, blue, green, cyan, red, magenta, brown, grey) to
// the terminal's.
constexpr std::array<short, 8> kPcToCurses = {
    COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct TerminalState {
  SCREEN* screen = nullptr;
  volatile std::sig_atomic_t open = 0;  // curses has the terminal
  termios saved_modes{};                // the terminal's modes before
  std::string reset_bytes;  // resets attributes, shows the cursor, leaves
                            // the alternate screen (for signal handlers)
  std::array<struct sigaction, kSignals.size()> old_actions{};
  bool colors = false;  // colour pairs in use
  int color_count = 0;
  std::array<short, 128> pairs{};  // pair of (background << 4 | foreground)
  short next_pair = 1;
  std::array<std::uint8_t, kScreenBytes> shown{};  // cells on the terminal
  bool redraw_all = true;
  bool too_small = false;
  int cursor_visibility = -1;              // last curs_set value
  std::vector<TermKeySeq> described_keys;  // from the terminal's description
  std::string input;                       // bytes read, not yet decoded
};

TerminalState g_terminal;

std::string CapString(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) {
    return {};
  }
  return s;
}

// The key sequences the terminal's description names, for terminals whose
// keys differ from xterm's.
std::vector<TermKeySeq> DescribedKeys() {
  struct Cap {
    const char* name;
    TermKey key;
    int mods;
  };
  std::vector<Cap> caps = {
      {"kcuu1", TermKey::kUp, 0},          {"kcud1", TermKey::kDown, 0},
      {"kcub1", TermKey::kLeft, 0},        {"kcuf1", TermKey::kRight, 0},
      {"khome", TermKey::kHome, 0},        {"kend", TermKey::kEnd, 0},
      {"kpp", TermKey::kPgUp, 0},          {"knp", TermKey::kPgDn, 0},
      {"kich1", TermKey::kIns, 0},         {"kdch1", TermKey::kDel, 0},
      {"kPRV5", TermKey::kPgUp, kModCtrl}, {"kNXT5", TermKey::kPgDn, kModCtrl},
      {"kHOM5", TermKey::kHome, kModCtrl}, {"kEND5", TermKey::kEnd, kModCtrl},
      {"kLFT5", TermKey::kLeft, kModCtrl}, {"kRIT5", TermKey::kRight, kModCtrl},
  };
  static constexpr std::array<const char*, 12> kF = {
      "kf1", "kf2", "kf3", "kf4",  "kf5",  "kf6",
      "kf7", "kf8", "kf9", "kf10", "kf11", "kf12"};
  // Function keys 13-22 are Shift-F1..F10, 25-34 Ctrl-, 49-58 Alt-.
  static constexpr std::array<std::array<const char*, 10>, 3> kShiftedF = {{
      {"kf13", "kf14", "kf15", "kf16", "kf17", "kf18", "kf19", "kf20", "kf21",
       "kf22"},
      {"kf25", "kf26", "kf27", "kf28", "kf29", "kf30", "kf31", "kf32", "kf33",
       "kf34"},
      {"kf49", "kf50", "kf51", "kf52", "kf53", "kf54", "kf55", "kf56", "kf57",
       "kf58"},
  }};
  constexpr std::array<int, 3> kShiftedMods = {kModShift, kModCtrl, kModAlt};
  for (int n = 0; n < 12; ++n) {
    const auto key = static_cast<TermKey>(static_cast<int>(TermKey::kF1) + n);
    caps.push_back({kF[static_cast<std::size_t>(n)], key, 0});
    for (std::size_t m = 0; m < kShiftedF.size() && n < 10; ++m) {
      caps.push_back(
          {kShiftedF[m][static_cast<std::size_t>(n)], key, kShiftedMods[m]});
    }
  }
  std::vector<TermKeySeq> keys;
  for (const Cap& cap : caps) {
    std::string bytes = CapString(cap.name);
    if (!bytes.empty() && bytes[0] == '\x1B') {
      keys.push_back({std::move(bytes), TermKeyWord(cap.key, cap.mods)});
    }
  }
  std::string bytes = CapString("kcbt");
  if (!bytes.empty() && bytes[0] == '\x1B') {
    keys.push_back({std::move(bytes), kWordShiftTab});
  }
  return keys;
}

// Gives the terminal back from a signal handler: only write(2) and
// tcsetattr(3), which are safe there.
void OnSignal(int sig) {
  if (g_terminal.open) {
    g_terminal.open = 0;
    ssize_t ignored = ::write(STDOUT_FILENO, g_terminal.reset_bytes.data(),
                              g_terminal.reset_bytes.size());
    (void)ignored;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal.saved_modes);
  }
  std::raise(sig);  // default action, delivered when the handler returns
}

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], &action, &g_terminal.old_actions[i]);
  }
}

void RestoreSignalHandlers() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], &g_terminal.old_actions[i], nullptr);
  }
}

bool Monochrome() {
  return g_machine.mode == 7 || !g_terminal.colors;
}

// Colour pair for a PC foreground (0..15) and background (0..7), made the
// first time it is needed; pair 0 (the terminal's default) when they ran out.
short PairFor(int fg, int bg) {
  short& pair = g_terminal.pairs[static_cast<std::size_t>(bg << 4 | fg)];
  if (pair == 0 && g_terminal.next_pair < COLOR_PAIRS) {
    short cfg = kPcToCurses[static_cast<std::size_t>(fg & 7)];
    if ((fg & 8) && g_terminal.color_count >= 16) {
      cfg = static_cast<short>(cfg + 8);
    }
    pair = g_terminal.next_pair++;
    init_pair(pair, cfg, kPcToCurses[static_cast<std::size_t>(bg)]);
  }
  return pair;
}

// Terminal rendition of a PC attribute byte. *blank is set for the
// monochrome attributes that show nothing.
void RenditionOf(std::uint8_t attr, attr_t* rendition, short* pair,
                 bool* blank) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;  // the blink bit is not shown
  *rendition = A_NORMAL;
  *pair = 0;
  *blank = false;
  if (!Monochrome()) {
    *pair = PairFor(fg, bg);
    if ((fg & 8) && g_terminal.color_count < 16) {
      *rendition = A_BOLD;
    }
    return;
  }
  // The monochrome adapter: 00h and 08h invisible, 70h reverse, foreground
  // 1 on black underlined, bit 3 intense.
  if ((fg & 7) == 0 && bg == 0) {
    *blank = true;
    return;
  }
  if (fg & 8) {
    *rendition |= A_BOLD;
  }
  if (bg == 7 && (fg & 7) == 0) {
    *rendition |= A_REVERSE;
  } else if ((fg & 7) == 1 && bg == 0) {
    *rendition |= A_UNDERLINE;
  }
}

void DrawCell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  attr_t rendition;
  short pair;
  bool blank;
  RenditionOf(attr, &rendition, &pair, &blank);
  const char32_t glyph = (blank || ch == 0) ? U' ' : Cp437ToUnicode(ch);
  const wchar_t text[2] = {static_cast<wchar_t>(glyph), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, rendition, pair, nullptr);
  // Writing without moving the cursor: the bottom-right cell never wraps or
  // scrolls the terminal.
  mvwadd_wchnstr(stdscr, row, col, &cell, 1);
}

void SetCursorVisibility(int visibility) {
  if (visibility != g_terminal.cursor_visibility) {
    curs_set(visibility);
    g_terminal.cursor_visibility = visibility;
  }
}

void ShowTooSmall(int rows, int cols) {
  const std::string notice = "VIRNO needs 80 x 25; this terminal is " +
                             std::to_string(cols) + " x " +
                             std::to_string(rows) + ".";
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, notice.c_str(), cols);
  SetCursorVisibility(0);
  wrefresh(stdscr);
}

void TerminalPresent() {
  if (!g_terminal.open) {
    return;
  }
  int rows = 0;
  int cols = 0;
  getmaxyx(stdscr, rows, cols);
  if (rows < kScreenRows || cols < kScreenCols) {
    ShowTooSmall(rows, cols);
    g_terminal.too_small = true;
    return;
  }
  if (g_terminal.too_small) {
    g_terminal.too_small = false;
    werase(stdscr);
    g_terminal.redraw_all = true;
  }
  const std::uint8_t* screen = ScreenMemory();
  auto& shown = g_terminal.shown;
  for (std::size_t i = 0; i < kScreenBytes; i += 2) {
    if (g_terminal.redraw_all || shown[i] != screen[i] ||
        shown[i + 1] != screen[i + 1]) {
      const int cell = static_cast<int>(i / 2);
      DrawCell(cell / kScreenCols, cell % kScreenCols, screen[i],
               screen[i + 1]);
      shown[i] = screen[i];
      shown[i + 1] = screen[i + 1];
    }
  }
  g_terminal.redraw_all = false;
  const bool hidden = (g_machine.cursor_start & 0x20) != 0 ||
                      g_machine.cursor_row >= kScreenRows ||
                      g_machine.cursor_col >= kScreenCols;
  if (!hidden) {
    wmove(stdscr, g_machine.cursor_row, g_machine.cursor_col);
  }
  SetCursorVisibility(hidden ? 0 : 1);
  wnoutrefresh(stdscr);
  doupdate();
}

// Reads what the terminal sent, waiting up to wait_ms for the first byte;
// false when nothing came.
bool ReadInput(int wait_ms) {
  wtimeout(stdscr, wait_ms);
  int c = wgetch(stdscr);
  if (c == ERR) {
    return false;
  }
  wtimeout(stdscr, 0);
  for (; c != ERR; c = wgetch(stdscr)) {
    if (c == KEY_RESIZE) {
      g_terminal.redraw_all = true;
    } else if (c >= 0 && c <= 0xFF) {
      g_terminal.input.push_back(static_cast<char>(c));
    }
  }
  return true;
}

void Decode(bool more_may_follow) {
  std::vector<std::uint16_t> words;
  const std::size_t used = DecodeTerminalKeys(
      g_terminal.input, more_may_follow, g_terminal.described_keys, &words);
  g_terminal.input.erase(0, more_may_follow ? used : g_terminal.input.size());
  for (const std::uint16_t w : words) {
    KbdEnqueue(w);
  }
}

void TerminalPoll(int wait_ms) {
  if (!g_terminal.open) {
    return;
  }
  TerminalPresent();
  if (!ReadInput(wait_ms)) {
    return;
  }
  Decode(true);
  // A sequence cut off: its rest follows at once, or it was a lone Esc.
  while (!g_terminal.input.empty()) {
    if (!ReadInput(kEscWaitMs)) {
      Decode(false);
      break;
    }
    Decode(true);
  }
  if (g_terminal.redraw_all) {
    TerminalPresent();
  }
}

void TerminalTone(unsigned hz, unsigned /*ms*/) {
  if (g_terminal.open && hz != 0) {
    beep();
  }
}

void TerminalDelay(unsigned ms) {
  if (g_terminal.open) {
    TerminalPresent();
    napms(static_cast<int>(ms));
  }
}

void TerminalSnap() {}

// Chooses a UTF-8 character type so that the code page's symbols can be
// shown, keeping the user's locale when it already is one.
void UseUtf8Locale() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
  }
}

bool TerminalOpen() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::fputs(
        "virno: standard input and output must be a terminal "
        "(VIRNO_CONSOLE=headless runs without one)\n",
        stderr);
    return false;
  }
  UseUtf8Locale();
  ::tcgetattr(STDIN_FILENO, &g_terminal.saved_modes);
  g_terminal.screen = newterm(nullptr, stdout, stdin);
  if (g_terminal.screen == nullptr) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "virno: cannot use the terminal type \"%s\"\n",
                 term ? term : "");
    return false;
  }
  set_term(g_terminal.screen);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  g_terminal.colors = !g_platform.monochrome && has_colors();
  if (g_terminal.colors) {
    start_color();
    g_terminal.color_count = COLORS;
  }
  g_terminal.pairs.fill(0);
  g_terminal.next_pair = 1;
  g_terminal.reset_bytes =
      CapString("sgr0") + CapString("cnorm") + CapString("rmcup");
  g_terminal.described_keys = DescribedKeys();
  g_terminal.input.clear();
  g_terminal.redraw_all = true;
  g_terminal.cursor_visibility = -1;
  werase(stdscr);
  g_terminal.open = 1;
  InstallSignalHandlers();
  TerminalPresent();
  return true;
}

// SGR-like sequence for attr on the normal screen, through the terminal's
// own capabilities.
std::string PrintedRendition(std::uint8_t attr) {
  std::string seq = CapString("sgr0");
  attr_t rendition;
  short pair;
  bool blank;
  RenditionOf(attr, &rendition, &pair, &blank);
  if (rendition & A_BOLD) {
    seq += CapString("bold");
  }
  if (rendition & A_UNDERLINE) {
    seq += CapString("smul");
  }
  if (rendition & A_REVERSE) {
    seq += CapString("rev");
  }
  if (!Monochrome()) {
    const std::string setaf = CapString("setaf");
    const std::string setab = CapString("setab");
    const int fg = attr & 0x0F;
    int cfg = kPcToCurses[static_cast<std::size_t>(fg & 7)];
    if ((fg & 8) && g_terminal.color_count >= 16) {
      cfg += 8;
    }
    const int cbg = kPcToCurses[static_cast<std::size_t>((attr >> 4) & 7)];
    if (!setaf.empty() && !setab.empty()) {
      seq += tiparm(setaf.c_str(), cfg);
      seq += tiparm(setab.c_str(), cbg);
    }
  }
  return seq;
}

// Prints the screen's 25 rows with their colours on the normal screen.
void PrintScreen() {
  std::string out;
  const std::uint8_t* screen = ScreenMemory();
  for (int row = 0; row < kScreenRows; ++row) {
    int current = -1;
    for (int col = 0; col < kScreenCols; ++col) {
      const std::uint8_t* cell = screen + (row * kScreenCols + col) * 2;
      if (cell[1] != current) {
        current = cell[1];
        out += PrintedRendition(cell[1]);
      }
      attr_t rendition;
      short pair;
      bool blank;
      RenditionOf(cell[1], &rendition, &pair, &blank);
      out += blank ? std::string(" ")
                   : Cp437ToUtf8(std::string(1, static_cast<char>(cell[0])));
    }
    out += CapString("sgr0");
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

void TerminalClose() {
  if (!g_terminal.open) {
    return;
  }
  RestoreSignalHandlers();
  TerminalPresent();
  endwin();
  g_terminal.open = 0;
  if (g_platform.show_screen_on_close) {
    PrintScreen();
  }
  delscreen(g_terminal.screen);
  g_terminal.screen = nullptr;
}

}  // namespace

const Console kTerminalConsole = {
    "terminal",   TerminalOpen, TerminalClose, TerminalPresent,
    TerminalPoll, TerminalTone, TerminalDelay, TerminalSnap,
};

bool TerminalHasColors() {
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
    return false;
  }
  const int colors = tigetnum("colors");
  del_curterm(cur_term);
  return colors >= 8;
}

}  // namespace virno
