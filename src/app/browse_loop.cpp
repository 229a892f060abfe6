// browse_loop.cpp - the program and its outermost control: the shell's
// state, RunProgram (start-up, usage text, opening the table, the window
// from the BIOS communication area and its write-back, the close),
// NormaliseWindow and RunBrowseLoop, which hands the table to the grid and
// the key that ended it to GridCommand until the user leaves; and the view
// painter that draws the current view again when the screen changes size.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "app/app.h"
#include "browse/browse.h"
#include "entry/entry.h"
#include "error/error.h"
#include "platform/platform.h"
#include "table/table.h"
#include "util/unicode.h"

namespace virno {

AppState g_app;

void AppReset() {
  g_app = AppState{};
}

namespace {

constexpr int kMinWidth = 20;        // right - left at least
constexpr int kMinHeight = 4;        // bottom - top at least
constexpr int kRightPartWidth = 40;  // right - left of a window that did not
                                     // fit right of its left edge

// The communication area's window is taken when it is at least this big;
// else the whole screen is used.
constexpr int kAreaMinWidth = 30;
constexpr int kAreaMinHeight = 4;

void StartUp() {
  UtilReset();
  ErrorReset();
  VideoInit();
  ClearTrapKeys();
  EntryReset();
  TableInit();
  BrowseReset();
  AppReset();
}

// The message, then the structure view: a table without records still
// shows what it holds.
void EmptyTable() {
  CrtClrScr();
  (void)PressAnyKeyBox(10, 16, "Database is empty. No records to Browse.");
  ShowStructure();
  RestoreScreen(g_app.StartScreen);
}

// The window the grid is drawn in: the layout's, or while the double view
// is on, the rows from DoubleViewTop() to the bottom of its columns when
// its top lies above that row.
void SetGridWindow(const BrowseLayout& layout) {
  int top = layout.top;
  int bottom = layout.bottom;
  if (g_browse.RedrawHook != nullptr && top < DoubleViewTop()) {
    top = DoubleViewTop();
    bottom = ScreenHeight() - 1;
  }
  SetBrowseWindow(top, layout.left, bottom, layout.right, layout.frame);
}

// The layout's window for the screen as it is now: the whole screen when it
// was asked for, else the window asked for, normalised.
void FitLayout(BrowseLayout& layout) {
  int left = g_app.asked_window[0];
  int top = g_app.asked_window[1];
  int right = g_app.asked_window[2];
  int bottom = g_app.asked_window[3];
  if (g_app.whole_screen) {
    left = 0;
    top = 0;
    right = ScreenWidth() - 1;
    bottom = ScreenHeight() - 1;
  }
  NormaliseWindow(left, top, right, bottom);
  layout.left = static_cast<std::uint8_t>(left);
  layout.top = static_cast<std::uint8_t>(top);
  layout.right = static_cast<std::uint8_t>(right);
  layout.bottom = static_cast<std::uint8_t>(bottom);
}

// The view painter while the browse loop runs: the grid (in the double view
// with the form's frame around it) or the form view, laid out anew for the
// screen's size. The form view opened from the double view keeps the grid
// below it, as it was drawn. While no grid runs (a command asks something),
// the record pointer stays where the command has it.
void PaintView() {
  if (g_app.layout == nullptr) {
    return;
  }
  BrowseLayout& layout = *g_app.layout;
  FitLayout(layout);
  const bool double_view = g_browse.RedrawHook != nullptr;
  tb_PushColors();
  if (g_app.in_form && !double_view) {
    DrawFormScreen(g_app.form_title, g_app.form_key_line);
    DoubleViewPaint();
    tb_PopColors();
    return;
  }
  if (double_view) {
    // The form's frame around the grid.
    void (*hook)() = g_browse.RedrawHook;
    g_browse.RedrawHook = nullptr;
    DrawFormScreen(g_app.form_title, g_app.form_key_line);
    g_browse.RedrawHook = hook;
  }
  tb_PopColors();
  SetGridWindow(layout);
  GridState& s = g_browse.grid;
  if (s.ColCount == 0 && !s.running) {
    return;  // no grid drawn yet
  }
  if (s.running) {
    RepaintGrid(s);
    return;
  }
  // The grid as it was when it last ran, with its columns; the record
  // pointer goes back where the command has it.
  WorkArea* wa = CurrentWorkArea();
  const std::int32_t record = CurrentRecordNumber();
  const bool eof = wa != nullptr && wa->eof;
  const bool bof = wa != nullptr && wa->bof;
  const bool found = g_table.FoundFlag;
  if (!g_app.FieldsText.empty()) {
    std::string failed;
    SetGridFields(g_app.FieldsText, &failed);
  }
  RepaintGrid(s);
  AddGridField("", false);
  if (record != 0) {
    tb_Go(record);
  } else {
    NoCurrentRecord();
  }
  if (wa != nullptr) {
    wa->eof = eof;
    wa->bof = bof;
  }
  g_table.FoundFlag = found;
}

}  // namespace

std::string DatabaseTitle() {
  std::string title = " Database: " + g_app.alias + " ";
  // What the table itself says is odd about it (a version byte of no known
  // family, a file shorter than its header says), before the indexes.
  const WorkArea* wa = CurrentWorkArea();
  if (wa != nullptr && wa->table != nullptr) {
    for (const std::string& notice : DbfNotices(*wa->table)) {
      title += " " + notice + " ";
    }
  }
  if (const std::string page = CodePageTitle(); !page.empty()) {
    title += " " + page + " ";
  }
  // Where the view stands: the controlling index (the first of the names)
  // and the filter in force.
  if (!g_app.index_names.empty()) {
    title +=
        "  Index: " + g_app.index_names.substr(0, g_app.index_names.find(',')) +
        " ";
  }
  if (wa != nullptr && !wa->filter_text.empty()) {
    title += "  Filter: " + DisplayText(wa->filter_text) + " ";
  }
  if (wa != nullptr && wa->memo_state == MemoFileState::kMissing) {
    title += "  memo file missing ";
  } else if (wa != nullptr && wa->memo_state == MemoFileState::kUnreadable) {
    title += "  memo file unreadable ";
  } else if (wa != nullptr && wa->memo_state == MemoFileState::kDamaged) {
    title += "  memo file damaged ";
  }
  return title;
}

void NormaliseWindow(int& left, int& top, int& right, int& bottom) {
  if (left > right) {
    std::swap(left, right);
  }
  if (top > bottom) {
    std::swap(top, bottom);
  }
  const int last_col = ScreenWidth() - 1;
  const int last_row = ScreenHeight() - 1;
  right = std::min(right, last_col);
  bottom = std::min(bottom, last_row);
  if (right < left + kMinWidth) {
    right = left + kMinWidth;
    if (right > last_col) {
      left = last_col - kRightPartWidth;
      right = last_col;
    }
  }
  // At least five rows, so that the grid has a header and a record row.
  if (bottom < top + kMinHeight) {
    bottom = top + kMinHeight;
    if (bottom > last_row) {
      top = last_row - kMinHeight;
      bottom = last_row;
    }
  }
}

bool RunBrowseLoop(BrowseLayout& layout) {
  WorkArea* wa = CurrentWorkArea();
  if (!g_app.names_split && wa != nullptr) {
    g_app.alias = wa->alias.substr(0, 10);
    SplitIndexNames();
    g_app.names_split = true;
    // Said once, over the first view: indexes that do not look as if they
    // belong to the table.
    g_app.notice = IndexWarnings();
  }
  DetectVideo();
  SaveScreen(g_app.StartScreen);
  g_app.start_saved = true;
  g_app.asked_window = {layout.left, layout.top, layout.right, layout.bottom};
  g_app.whole_screen = layout.left == 0 && layout.top == 0 &&
                       layout.right == ScreenWidth() - 1 &&
                       layout.bottom == ScreenHeight() - 1;
  g_app.layout = &layout;
  FitLayout(layout);
  g_screen.view_painter = PaintView;
  g_browse.menu_click = MenuClickKey;
  g_browse.drawn_hook = ShowPendingNotice;
  // Long walks show their progress and stop on Esc while the view is up.
  g_table.progress = WalkProgress;

  bool done = false;
  while (!done) {
    for (int k = kKeyF1; k <= kKeyF10; ++k) {
      AddTrapKey(static_cast<KeyCode>(k));
    }
    for (int k = kKeyShiftF1; k <= kKeyShiftF1 + 9; ++k) {
      AddTrapKey(static_cast<KeyCode>(k));
    }
    AddTrapKey(kKeyF11);
    // Export, copy and find.
    for (const KeyCode k : kTakeOutKeys) {
      AddTrapKey(k);
    }
    AddGridField("", false);
    if (!g_app.FieldsText.empty()) {
      std::string failed;
      SetGridFields(g_app.FieldsText, &failed);
    }
    SetGridWindow(layout);
    if (g_screen.VideoMode != 7) SetColorSlots(layout.colours);
    layout.title = FitWithEllipsis(DatabaseTitle(), ScreenWidth());
    if (g_browse.RedrawHook != nullptr) {
      // The double view's form frame names the index and filter as well.
      g_app.form_title = DatabaseTitle();
      WriteFormTitle(g_app.form_title);
    }
    g_browse.TitleText = layout.title;
    g_browse.KeyLineText = layout.keyLine;
    if (RecordCountAsNumber() < 1) {
      EmptyTable();
      g_screen.view_painter = nullptr;
      g_browse.drawn_hook = nullptr;
      g_table.progress = nullptr;
      g_app.layout = nullptr;
      return false;
    }
    BrowseGrid(ShowCommandMenu);
    const bool halt = g_error.HaltOnError;
    g_error.HaltOnError = false;
    g_error.ShowErrors = false;
    done = GridCommand(layout, g_app.StartScreen);
    g_error.HaltOnError = halt;
  }
  g_screen.view_painter = nullptr;
  g_browse.drawn_hook = nullptr;
  g_table.progress = nullptr;
  g_app.layout = nullptr;
  RestoreScreen(g_app.StartScreen);
  return true;
}

namespace {

// The options, after the usage lines the program prints without arguments.
void PrintUsage(std::FILE* out) {
  std::fputs(
      " This program browses DBF files.\n"
      " SYNTAX: VIRNO filenameofDBF [filenameofNDX]\n"
      "\n"
      "  virno [OPTIONS] TABLE [INDEX1,INDEX2,...]\n"
      "    --codepage NAME      read the table's text in that code page\n"
      "    --date-format mdy|dmy|ymd|classic\n"
      "                         how dates show and typed dates are read\n"
      "    --no-mouse           leave the mouse to the terminal\n"
      "  virno [OPTIONS] --check TABLE [INDEX1,INDEX2,...]\n"
      "  virno [OPTIONS] --export TABLE [--index NAME[,NAME...]]\n"
      "        [--filter EXPR] [--fields A,B,...] [--format csv|tsv|jsonl]\n"
      "        [--codepage NAME] [--no-deleted] [-o FILE]\n",
      out);
}

}  // namespace

int RunProgram(int argc, const char* const* argv) {
  StartUp();
  // Options come first, in any order: --no-mouse leaves the mouse to the
  // terminal; --date-format NAME chooses how dates show and how typed ones
  // are read; --codepage NAME reads every table in that code page. "--"
  // ends them (a table whose name starts with "--"). --check and --export
  // take the rest of the line as theirs.
  while (argc >= 1 && std::string_view(argv[0]).starts_with("--")) {
    const std::string_view option = argv[0];
    const char* value = argc >= 2 ? argv[1] : nullptr;
    bool takes_value = false;
    if (option == "--") {
      --argc;
      ++argv;
      break;
    }
    if (option == "--check") {
      return RunCheck(argc - 1, argv + 1);
    }
    if (option == "--export") {
      return RunExport(argc - 1, argv + 1);
    }
    if (option == "--help") {
      PrintUsage(stdout);
      return 0;
    }
    if (option == "--no-mouse") {
      g_platform.mouse = false;
    } else if (option == "--date-format") {
      DateFormat format{};
      if (value == nullptr || !DateFormatNamed(value, &format)) {
        std::fputs("virno: --date-format takes mdy, dmy, ymd or classic\n",
                   stderr);
        return 2;
      }
      SetDateFormat(format);
      takes_value = true;
    } else if (option == "--codepage") {
      const std::optional<CodePage> page =
          value != nullptr ? ParseCodePageName(value) : std::nullopt;
      if (!page) {
        if (value == nullptr) {
          std::fputs("virno: --codepage needs a code page", stderr);
        } else {
          std::fprintf(stderr, "virno: unknown code page %s", value);
        }
        std::fprintf(stderr, "; the names accepted are:\n%s",
                     CodePageNameList().c_str());
        return 2;
      }
      SetTableCodePage(*page);
      takes_value = true;
    } else {
      std::fprintf(stderr, "virno: unknown option %.*s\n",
                   static_cast<int>(option.size()), option.data());
      PrintUsage(stderr);
      return 2;
    }
    const int used = takes_value ? 2 : 1;
    argc -= used;
    argv += used;
  }
  if (argc < 1) {
    std::fputs(" This program browses DBF files.\n", stdout);
    std::fputs(" SYNTAX: VIRNO filenameofDBF [filenameofNDX]\n", stdout);
    return 0;
  }
  PlatformOpenConsole();
  std::string indexes = argc >= 2 ? argv[1] : "";
  if (indexes == "/U" || indexes == "/u") {
    indexes.clear();
  }
  // An index list typed with blanks around its commas and not quoted comes
  // in pieces ("NAME," "CITY"): a piece ending or starting with a comma
  // joins the next one.
  for (int i = 2; i < argc && !indexes.empty(); ++i) {
    const std::string_view next = argv[i];
    if (!TrimBlanks(indexes).ends_with(',') && !next.starts_with(',')) {
      break;
    }
    indexes += ",";
    indexes += next;
  }
  tb_Use(argv[0], nullptr, indexes);

  int area[4];
  for (int i = 0; i < 4; ++i) {
    area[i] = BiosByte(static_cast<std::uint16_t>(kBiosCommArea + i));
  }
  if (area[2] - area[0] < kAreaMinWidth || area[3] - area[1] < kAreaMinHeight) {
    const int whole[4] = {0, 0, ScreenWidth() - 1, ScreenHeight() - 1};
    for (int i = 0; i < 4; ++i) {
      area[i] = whole[i];
      SetBiosByte(static_cast<std::uint16_t>(kBiosCommArea + i),
                  static_cast<std::uint8_t>(whole[i]));
    }
  }
  BrowseLayout layout;
  layout.left = static_cast<std::uint8_t>(area[0]);
  layout.top = static_cast<std::uint8_t>(area[1]);
  layout.right = static_cast<std::uint8_t>(area[2]);
  layout.bottom = static_cast<std::uint8_t>(area[3]);
  g_entry.BrowseStyle = true;
  if (!RunBrowseLoop(layout)) {
    return 0;  // an empty table: nothing more is done
  }
  const std::uint8_t corners[4] = {layout.left, layout.top, layout.right,
                                   layout.bottom};
  for (int i = 0; i < 4; ++i) {
    SetBiosByte(static_cast<std::uint16_t>(kBiosCommArea + i), corners[i]);
  }
  tb_UnUse();
  CursorOn();
  return 0;
}

}  // namespace virno
