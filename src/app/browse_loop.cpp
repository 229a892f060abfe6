// browse_loop.cpp - the program and its outermost control: the shell's
// state, RunProgram (start-up, usage text, opening the table, the window
// from the BIOS communication area and its write-back, the close),
// NormaliseWindow and RunBrowseLoop, which hands the table to the grid and
// the key that ended it to GridCommand until the user leaves.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "app/app.h"
#include "browse/browse.h"
#include "entry/entry.h"
#include "error/error.h"
#include "platform/platform.h"
#include "table/table.h"

namespace virno {

AppState g_app;

void AppReset() {
  g_app = AppState{};
}

namespace {

constexpr int kMinWidth = 20;       // right - left at least
constexpr int kMinHeight = 4;       // bottom - top at least
constexpr int kRightHalfLeft = 39;  // a window too wide for its left edge

// The communication area's window is taken when it is at least this big;
// else the whole screen is used.
constexpr int kAreaMinWidth = 30;
constexpr int kAreaMinHeight = 4;

void StartUp() {
  ErrorReset();
  VideoInit();
  ClearTrapKeys();
  EntryReset();
  TableInit();
  BrowseReset();
  AppReset();
}

void EmptyTable() {
  CrtClrScr();
  (void)PressAnyKeyBox(10, 16, "Database is empty. No records to Browse.");
  RestoreScreen(g_app.StartScreen);
}

// The window the grid is drawn in: the layout's, or while the double view
// is on, rows 12 to 24 of its columns when its top lies above row 12.
void SetGridWindow(const BrowseLayout& layout) {
  int top = layout.top;
  int bottom = layout.bottom;
  if (g_browse.RedrawHook != nullptr && top < kDoubleViewTop) {
    top = kDoubleViewTop;
    bottom = kScreenRows - 1;
  }
  SetBrowseWindow(top, layout.left, bottom, layout.right, layout.frame);
}

}  // namespace

std::string DatabaseTitle() {
  std::string title = " Database: " + g_app.alias + " ";
  if (!g_app.index_names.empty()) {
    title += "  Indexes: " + g_app.index_names + " ";
  }
  const WorkArea* wa = CurrentWorkArea();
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
  right = std::min(right, kScreenCols - 1);
  bottom = std::min(bottom, kScreenRows - 1);
  if (right < left + kMinWidth) {
    right = left + kMinWidth;
    if (right > kScreenCols - 1) {
      left = kRightHalfLeft;
      right = kScreenCols - 1;
    }
  }
  // At least five rows, so that the grid has a header and a record row.
  if (bottom < top + kMinHeight) {
    bottom = top + kMinHeight;
    if (bottom > kScreenRows - 1) {
      top = kScreenRows - 1 - kMinHeight;
      bottom = kScreenRows - 1;
    }
  }
}

bool RunBrowseLoop(BrowseLayout& layout) {
  WorkArea* wa = CurrentWorkArea();
  if (!g_app.names_split && wa != nullptr) {
    g_app.alias = wa->alias.substr(0, 10);
    SplitIndexNames();
    g_app.names_split = true;
  }
  DetectVideo();
  SaveScreen(g_app.StartScreen);
  g_app.start_saved = true;
  int left = layout.left;
  int top = layout.top;
  int right = layout.right;
  int bottom = layout.bottom;
  NormaliseWindow(left, top, right, bottom);
  layout.left = static_cast<std::uint8_t>(left);
  layout.top = static_cast<std::uint8_t>(top);
  layout.right = static_cast<std::uint8_t>(right);
  layout.bottom = static_cast<std::uint8_t>(bottom);

  bool done = false;
  while (!done) {
    for (int k = kKeyF1; k <= kKeyF10; ++k) {
      AddTrapKey(static_cast<KeyCode>(k));
    }
    for (int k = kKeyShiftF1; k <= kKeyShiftF1 + 9; ++k) {
      AddTrapKey(static_cast<KeyCode>(k));
    }
    AddGridField("", false);
    if (!g_app.FieldsText.empty()) {
      std::string failed;
      SetGridFields(g_app.FieldsText, &failed);
    }
    SetGridWindow(layout);
    if (g_screen.VideoMode != 7) SetColorSlots(layout.colours);
    layout.title = DatabaseTitle().substr(0, kScreenCols);
    g_browse.TitleText = layout.title;
    g_browse.KeyLineText = layout.keyLine;
    if (RecordCountAsNumber() < 1) {
      EmptyTable();
      return false;
    }
    BrowseGrid(ShowCommandMenu);
    const bool halt = g_error.HaltOnError;
    g_error.HaltOnError = false;
    g_error.ShowErrors = false;
    done = GridCommand(layout, g_app.StartScreen);
    g_error.HaltOnError = halt;
  }
  RestoreScreen(g_app.StartScreen);
  return true;
}

int RunProgram(int argc, const char* const* argv) {
  StartUp();
  if (argc >= 1 && std::string_view(argv[0]) == "--check") {
    return RunCheck(argc - 1, argv + 1);
  }
  if (argc < 1) {
    std::fputs(" This program browses DBF files.\n", stdout);
    std::fputs(" SYNTAX: VIRNO filenameofDBF [filenameofNDX]\n", stdout);
    return 0;
  }
  PlatformOpenConsole();
  std::string_view indexes = argc >= 2 ? argv[1] : "";
  if (indexes == "/U" || indexes == "/u") {
    indexes = {};
  }
  tb_Use(argv[0], nullptr, indexes);

  int area[4];
  for (int i = 0; i < 4; ++i) {
    area[i] = BiosByte(static_cast<std::uint16_t>(kBiosCommArea + i));
  }
  if (area[2] - area[0] < kAreaMinWidth || area[3] - area[1] < kAreaMinHeight) {
    const int whole[4] = {0, 0, kScreenCols - 1, kScreenRows - 1};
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
