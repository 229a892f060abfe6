// boxes.cpp - the boxes the commands talk through: MessageBox,
// PressAnyKeyBox, PromptBox, and the command menu ShowCommandMenu.
//
// Every box is kept on the screen: a box that would reach past an edge is
// moved inside (or its text cut), and the words written on a frame line
// ("Press Any Key", "ESC to Cancel") stay between the box's corners.
#include <algorithm>

#include "app/app.h"
#include "browse/browse.h"
#include "entry/entry.h"
#include "platform/platform.h"

namespace virno {

namespace {

constexpr std::uint8_t kBoxFrame = 0x1F;   // white on blue
constexpr std::uint8_t kBoxText = 0x1E;    // yellow on blue
constexpr std::uint8_t kAlertText = 0x4E;  // yellow on red

constexpr std::string_view kPressAnyKey = "Press Any Key";
constexpr std::string_view kEscToCancel = "ESC to Cancel";

// The column at which word starts on a frame line: wanted, kept inside the
// columns first .. last; *word is cut to fit them.
int InsideFrame(int wanted, int first, int last, std::string_view* word) {
  const int room = std::max(last - first + 1, 0);
  if (static_cast<int>(word->size()) > room) {
    *word = word->substr(0, static_cast<std::size_t>(room));
  }
  return std::clamp(wanted, first, last - static_cast<int>(word->size()) + 1);
}

// The position of a one-line box of text: row and column moved so that the
// box (one row and column around the text) is on the screen; the text cut
// to the screen's width.
void PlaceOneLine(int* row, int* col, std::string_view* text) {
  const int room = kScreenCols - 2;
  if (static_cast<int>(text->size()) > room) {
    *text = text->substr(0, static_cast<std::size_t>(room));
  }
  *row = std::clamp(*row, 1, kScreenRows - 2);
  *col = std::clamp(*col, 1, kScreenCols - 1 - static_cast<int>(text->size()));
}

struct MenuRow {
  std::string_view text;   // 57 characters: the width inside the box
  std::string_view left;   // key name at column 13
  std::string_view right;  // key name at column 42
};

constexpr MenuRow kMenuRows[] = {
    {" F1- Menu of Commands         SF1-                       ", "F1", "SF1"},
    {" F2- Go to record number      SF2-                       ", "F2", "SF2"},
    {" F3- Seek based on Index      SF3- Select Display Fields ", "F3", "SF3"},
    {" F4- Show Index expression    SF4-                       ", "F4", "SF4"},
    {" F5- Select Primary Index     SF5-                       ", "F5", "SF5"},
    {" F6- Toggle Edit/Browse View  SF6- Toggle Double View    ", "F6", "SF6"},
    {" F7- Prev Record              SF7-                       ", "F7", "SF7"},
    {" F8- Next Record              ctrD-                      ", "F8", "ctrD"},
    {" F9- Set Filter Expression    ctrPgUp- Go TOP            ", "F9",
     "ctrPgUp"},
    {" F10-                         ctrPgDn- Go BOTTOM         ", "F10",
     "ctrPgDn"},
    {" ctrHOME- Go First Field      ctrEND- Go Last Field      ", "ctrHOME",
     "ctrEND"},
};

}  // namespace

void MessageBox(int row, int col, std::string_view text) {
  PlaceOneLine(&row, &col, &text);
  tb_PushColors();
  g_entry.Colors.FrameColor = kBoxFrame;
  g_entry.Colors.Standard = kBoxText;
  Box(static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(col - 1),
      static_cast<std::uint8_t>(row + 1),
      static_cast<std::uint8_t>(col + static_cast<int>(text.size())),
      kDoubleFrame);
  SayAt(row, col, text);
  tb_PopColors();
}

KeyCode PressAnyKeyBox(int row, int col, std::string_view text) {
  PlaceOneLine(&row, &col, &text);
  MessageBox(row, col, text);
  std::string_view word = kPressAnyKey;
  const int at = InsideFrame(col + static_cast<int>(text.size()) / 2 - 6, col,
                             col + static_cast<int>(text.size()) - 1, &word);
  WriteClipped(row + 1, at, kAlertText, word);
  KeyCode key = 0;
  while (!GetKey(key)) {
  }
  return key;
}

std::string PromptBox(int row, int col, int width, std::string_view label,
                      std::string_view default_text, int cursor) {
  const std::uint16_t edit_width = g_entry.EditWidth;
  col = std::clamp(col, 1, kScreenCols - 2);
  const int label_end = col + static_cast<int>(label.size());
  int w = edit_width;
  if (label_end + 3 < edit_width) {
    w = 75 - label_end;
  }
  w = std::max(w, 1);
  width = std::clamp(width, 1, static_cast<int>(kMaxText));
  const int rows = width / w + (width % w > 0 ? 1 : 0);
  // The box is moved up when its rows would reach below the screen.
  row = std::clamp(row, 1, std::max(kScreenRows - 1 - rows, 1));
  const int bottom = std::min(row + rows, kScreenRows - 1);
  const int shown = std::min(width, w);
  const int right = label_end + shown;
  Box(static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(col - 1),
      static_cast<std::uint8_t>(bottom),
      static_cast<std::uint8_t>(std::min(right, 255)), kDoubleFrame);
  g_app.prompt_top = row - 1;
  g_app.prompt_bottom = bottom;
  WriteClipped(row, col, kBoxText, label);
  std::string_view word = kEscToCancel;
  const int at = InsideFrame(right / 2 - 1, col, right - 1, &word);
  WriteClipped(bottom, at, kAlertText, word);

  g_entry.CursorAtEndDefault = true;
  g_entry.EditWidth = static_cast<std::uint16_t>(w);
  std::string value(default_text);
  NewTextField(row, label_end, value, static_cast<std::uint8_t>(width), 0,
               std::string(static_cast<std::size_t>(width), 'X'));
  g_entry.StartCursor = cursor;
  ReadFields(0);
  CrtWindow(1, 1, kScreenCols, kScreenRows);
  g_entry.CursorAtEndDefault = false;
  g_entry.StartCursor = -1;
  std::string result;
  g_app.prompt_cancelled = g_entry.LastExitKey == kKeyEsc;
  if (g_app.prompt_cancelled) {
    g_entry.LastExitKey = 0;
  } else {
    result = value;
  }
  g_entry.EditWidth = edit_width;
  return result;
}

void ShowCommandMenu() {
  ColorSet& c = g_entry.Colors;
  c.FrameColor = kBoxFrame;
  Box(6, 11, 18, 69, kDoubleFrame);
  c.Standard = kAlertText;
  SayAt(6, 32, " BROWSE Commands ");
  int row = 7;
  for (const MenuRow& r : kMenuRows) {
    c.Standard = kBoxText;
    SayAt(row, 12, r.text);
    c.Standard = kBoxFrame;
    SayAt(row, 13, r.left);
    SayAt(row, 42, r.right);
    ++row;
  }
  c.Standard = kAlertText;
  SayAt(18, 33, " Select Command ");
}

}  // namespace virno
