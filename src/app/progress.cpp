// progress.cpp - the progress line of long operations, one for all of them:
// BeginProgress and CommandProgress for an export and a find, WalkProgress
// for the table layer's walks (a filter being set, a movement or a seek
// across many rejected records), and EndWalkCommand, which puts the view
// back when such a walk was stopped.
#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "browse/browse.h"
#include "table/table.h"
#include "util/unicode.h"
#include "util/util.h"

namespace virno {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProgressRow = 12;  // the progress line's box in the layout
constexpr int kProgressCol = 14;
constexpr int kRedrawMs = 100;

}  // namespace

void BeginProgress(std::string_view what, std::int64_t done) {
  g_app.progress_what = std::string(what);
  g_app.progress_start = Clock::now();
  g_app.progress_base = done;
  g_app.progress_shown = false;
}

bool CommandProgress(void* /*context*/, std::int64_t done, std::int64_t total) {
  const Clock::time_point now = Clock::now();
  const auto elapsed = now - g_app.progress_start;
  if (elapsed < std::chrono::milliseconds(g_app.progress_delay_ms)) {
    return false;
  }
  if (g_app.progress_shown &&
      now - g_app.progress_drawn < std::chrono::milliseconds(kRedrawMs)) {
    return false;
  }
  const int share = total > 0 ? static_cast<int>(std::clamp<std::int64_t>(
                                    done * 100 / total, 0, 100))
                              : 0;
  const double seconds = std::chrono::duration<double>(elapsed).count();
  const auto rate =
      seconds > 0
          ? static_cast<std::int64_t>(
                static_cast<double>(done - g_app.progress_base) / seconds)
          : 0;
  char line[96];
  // Fixed widths, so that each redraw covers the one before.
  std::snprintf(
      line, sizeof line, ": %3d%%  %13s records/s  Esc cancels", share,
      GroupedDigits(static_cast<std::uint64_t>(std::max<std::int64_t>(rate, 0)))
          .c_str());
  const std::string text = g_app.progress_what + line;
  if (!g_app.progress_shown) {
    MessageBox(kProgressRow, kProgressCol, text);
    g_app.progress_shown = true;
  } else {
    UpdateMessageBox(text);
  }
  g_app.progress_drawn = now;
  KeyCode key = 0;
  bool stop = false;
  while (!stop && GetKey(key)) {
    stop = key == kKeyEsc;
    if (key == kKeyResize) RepaintScreen();
  }
  return stop;
}

bool WalkProgress(ProgressEvent event, std::int64_t done, std::int64_t total) {
  if (event == ProgressEvent::kEnd) {
    if (g_app.walk_active && g_app.progress_shown) {
      RestoreScreen(g_app.walk_screen);
    }
    g_app.walk_active = false;
    g_app.progress_shown = false;
    return false;
  }
  if (!g_app.walk_active) {
    // The walk has gone on for a first stretch: from here it may show.
    g_app.walk_active = true;
    SaveScreen(g_app.walk_screen);
    BeginProgress(g_app.walk_what.empty() ? "Reading records"
                                          : std::string_view(g_app.walk_what),
                  done);
  }
  return CommandProgress(nullptr, done, total);
}

TablePosition BeginWalkCommand(std::string_view what) {
  g_table.cancelled = false;
  g_app.walk_what = std::string(what);
  return SavePosition();
}

bool EndWalkCommand(const TablePosition& start, std::string_view notice) {
  g_app.walk_what.clear();
  if (!g_table.cancelled) {
    return false;
  }
  g_table.cancelled = false;
  RestorePosition(start);
  g_browse.notice = std::string(notice);
  if (!g_app.in_form) {
    g_browse.resume = true;  // the grid keeps its rows
    g_browse.resume_column = GridCurrentColumn();
  }
  return true;
}

}  // namespace virno
