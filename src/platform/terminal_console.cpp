// terminal_console.cpp - the console on a real terminal, through ncursesw.
// The only file of the program that includes curses.h.
//
// It takes the alternate screen, gives the screen the terminal's size, draws
// its cells (PC attributes as colours, or as underline / bold / reverse in
// monochrome mode 7), puts the terminal's cursor where the BIOS cursor is,
// and turns what the terminal sends into key events for the keyboard ring:
// keys, typed characters, the mouse (SGR reports, unless the mouse is off)
// and changes of the terminal's size. It redraws only cells that changed
// since the last presentation, which happens whenever the program polls for
// a key or waits. A cell never sends a control character: cells hold none,
// and a character whose width the terminal's C library sees otherwise than
// the program shows as U+FFFD. Below the smallest size the notice shows
// instead of the screen. A terminal that cannot move its cursor (TERM=dumb,
// an unknown TERM) is refused with a message.
//
// The terminal is given back on every way out: the normal end and exit()
// through PlatformFinish; SIGTERM, SIGHUP, SIGINT, SIGQUIT and the crash
// signals by a handler that writes the terminal's reset sequence, restores
// the saved terminal modes and raises the signal again.
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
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
  std::vector<Cell> shown;  // cells on the terminal, the screen's size
  int shown_cols = 0;
  bool redraw_all = true;
  bool notice_shown = false;
  std::string mouse_off;       // the sequence that ends mouse reports; empty
                               // while they are off
  int cursor_visibility = -1;  // last curs_set value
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

// The character to draw for a cell, and the cells the terminal will give
// it: the cell's own, or U+FFFD where the terminal's C library would see
// another width than the program.
char32_t DrawnChar(const Cell& cell, int* width) {
  char32_t ch = ShownChar(cell.ch);
  *width = CharWidth(ch);
  if (*width == 0) {
    ch = kReplacementChar;
    *width = 1;
  }
  if (ch >= 0x80 && ::wcwidth(static_cast<wchar_t>(ch)) != *width) {
    ch = kReplacementChar;
  }
  return ch;
}

void DrawCell(int row, int col, const Cell& cell) {
  attr_t rendition;
  short pair;
  bool blank;
  RenditionOf(cell.attr, &rendition, &pair, &blank);
  int width = 1;
  char32_t glyph = blank ? U' ' : DrawnChar(cell, &width);
  const bool wide_drawn = width == 2 && glyph != kReplacementChar;
  if (width == 2 && glyph == kReplacementChar) {
    width = 1;  // its second cell is drawn as a blank of its own
  }
  wchar_t text[3] = {static_cast<wchar_t>(glyph), L'\0', L'\0'};
  if (!blank && cell.mark != 0 && glyph == ShownChar(cell.ch) &&
      ::wcwidth(static_cast<wchar_t>(cell.mark)) == 0) {
    text[1] = static_cast<wchar_t>(cell.mark);
  }
  cchar_t c;
  setcchar(&c, text, rendition, pair, nullptr);
  // Writing without moving the cursor: the bottom-right cell never wraps or
  // scrolls the terminal.
  mvwadd_wchnstr(stdscr, row, col, &c, 1);
  if ((cell.flags & kCellWide) && !wide_drawn) {
    const wchar_t space[2] = {L' ', L'\0'};
    setcchar(&c, space, rendition, pair, nullptr);
    mvwadd_wchnstr(stdscr, row, col + 1, &c, 1);
  }
}

void SetCursorVisibility(int visibility) {
  if (visibility != g_terminal.cursor_visibility) {
    curs_set(visibility);
    g_terminal.cursor_visibility = visibility;
  }
}

void ShowNotice(int rows, int cols) {
  const std::string text = NoticeText(cols, rows);
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, text.c_str(),
             static_cast<int>(std::min(text.find('\n'), text.size())));
  SetCursorVisibility(0);
  wrefresh(stdscr);
  g_terminal.notice_shown = true;
}

void TerminalPresent() {
  if (!g_terminal.open) {
    return;
  }
  if (g_platform.too_small) {
    ShowNotice(g_platform.term_rows, g_platform.term_cols);
    return;
  }
  if (g_terminal.notice_shown) {
    g_terminal.notice_shown = false;
    werase(stdscr);
    g_terminal.redraw_all = true;
  }
  const int cols = VideoCols();
  const int rows = VideoRows();
  auto& shown = g_terminal.shown;
  if (shown.size() != g_machine.cells.size() || g_terminal.shown_cols != cols) {
    shown.assign(g_machine.cells.size(), Cell{});
    g_terminal.shown_cols = cols;
    g_terminal.redraw_all = true;
    werase(stdscr);
  }
  // Only what the terminal has room for is drawn.
  const int draw_cols = std::min(cols, g_platform.term_cols);
  const int draw_rows = std::min(rows, g_platform.term_rows);
  for (int row = 0; row < draw_rows; ++row) {
    for (int col = 0; col < draw_cols; ++col) {
      const auto i = static_cast<std::size_t>(row * cols + col);
      const Cell& cell = g_machine.cells[i];
      if (!g_terminal.redraw_all && shown[i] == cell) {
        continue;
      }
      shown[i] = cell;
      if (cell.flags & kCellPadding) {
        continue;  // drawn with its wide character
      }
      if ((cell.flags & kCellWide) && col + 1 >= draw_cols) {
        DrawCell(row, col, Cell{.attr = cell.attr});
        continue;
      }
      DrawCell(row, col, cell);
    }
  }
  g_terminal.redraw_all = false;
  const bool hidden = (g_machine.cursor_start & 0x20) != 0 ||
                      g_machine.cursor_row >= draw_rows ||
                      g_machine.cursor_col >= draw_cols;
  if (!hidden) {
    wmove(stdscr, g_machine.cursor_row, g_machine.cursor_col);
  }
  SetCursorVisibility(hidden ? 0 : 1);
  wnoutrefresh(stdscr);
  doupdate();
}

// The terminal's size now, handed to the platform.
void TakeTerminalSize() {
  int rows = 0;
  int cols = 0;
  getmaxyx(stdscr, rows, cols);
  if (rows != g_platform.term_rows || cols != g_platform.term_cols) {
    g_terminal.redraw_all = true;
    werase(stdscr);
  }
  PlatformTerminalSize(cols, rows);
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
      TakeTerminalSize();
    } else if (c >= 0 && c <= 0xFF) {
      g_terminal.input.push_back(static_cast<char>(c));
    }
  }
  return true;
}

void Decode(bool more_may_follow) {
  std::vector<KeyEvent> events;
  const std::size_t used = DecodeTerminalKeys(
      g_terminal.input, more_may_follow, g_terminal.described_keys, &events);
  g_terminal.input.erase(0, more_may_follow ? used : g_terminal.input.size());
  for (const KeyEvent& e : events) {
    KbdEnqueueEvent(e);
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

// Whether the terminal named by TERM can move its cursor, asked of its
// description; *known is false when it has none.
bool CanAddressCursor(bool* known) {
  int err = 0;
  *known = setupterm(nullptr, STDOUT_FILENO, &err) == OK;
  if (!*known) {
    return false;
  }
  const char* cup = tigetstr("cup");
  const bool can = cup != nullptr && cup != reinterpret_cast<char*>(-1) &&
                   tigetflag("hc") <= 0;
  del_curterm(cur_term);
  return can;
}

bool TerminalOpen() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    std::fputs(
        "virno: standard input and output must be a terminal "
        "(VIRNO_CONSOLE=headless runs without one)\n",
        stderr);
    return false;
  }
  bool known = false;
  if (!CanAddressCursor(&known)) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr,
                 known ? "virno: the terminal type \"%s\" cannot move its "
                         "cursor; run VIRNO in a terminal such as xterm\n"
                       : "virno: the terminal type \"%s\" is unknown; set "
                         "TERM to your terminal's type, e.g. xterm\n",
                 term ? term : "");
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
  g_terminal.notice_shown = false;
  g_terminal.shown.clear();
  werase(stdscr);
  int rows = 0;
  int cols = 0;
  getmaxyx(stdscr, rows, cols);
  PlatformTerminalSize(cols, rows, true);
  g_terminal.mouse_off.clear();
  if (g_platform.mouse) {
    // Button presses and the wheel, reported in the SGR form.
    std::fputs("\x1B[?1000h\x1B[?1006h", stdout);
    std::fflush(stdout);
    g_terminal.mouse_off = "\x1B[?1006l\x1B[?1000l";
  }
  g_terminal.reset_bytes = g_terminal.mouse_off + g_terminal.reset_bytes;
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

// Prints the screen's rows with their colours on the normal screen, as
// much of each as the terminal is wide.
void PrintScreen() {
  std::string out;
  const int cols = std::min(VideoCols(), std::max(g_platform.term_cols, 1));
  for (int row = 0; row < VideoRows(); ++row) {
    int current = -1;
    for (int col = 0; col < cols; ++col) {
      const Cell& cell = *VideoCell(row, col);
      if (cell.flags & kCellPadding) {
        continue;
      }
      if (cell.attr != current) {
        current = cell.attr;
        out += PrintedRendition(cell.attr);
      }
      attr_t rendition;
      short pair;
      bool blank;
      RenditionOf(cell.attr, &rendition, &pair, &blank);
      int width = 1;
      const char32_t glyph = DrawnChar(cell, &width);
      if (blank || ((cell.flags & kCellWide) && col + 1 >= cols)) {
        out += ' ';
      } else {
        AppendUtf8(glyph, &out);
        if ((cell.flags & kCellWide) && glyph == kReplacementChar) {
          out += ' ';
        }
      }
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
  if (!g_terminal.mouse_off.empty()) {
    std::fputs(g_terminal.mouse_off.c_str(), stdout);
    std::fflush(stdout);
  }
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
