// colors.cpp - the colour state of the layer (the current colour set and its
// stack of ten), attributes from colour numbers, boxes, text at a screen
// position, cursor placement; and the layer's state with its reset.
#include <algorithm>

#include "entry/entry.h"
#include "entry/entry_int.h"
#include "error/error.h"
#include "platform/platform.h"

namespace virno {

EntryState g_entry;

void EntryReset() {
  g_entry = EntryState{};
}

// ---------------------------------------------------------------------------
// CRT window and wrapped output

CrtPlace SaveCrtPlace() {
  CrtPlace place;
  place.left = g_crt.win_left;
  place.top = g_crt.win_top;
  place.right = g_crt.win_right;
  place.bottom = g_crt.win_bottom;
  place.row = g_machine.cursor_row;
  place.col = g_machine.cursor_col;
  return place;
}

void RestoreCrtPlace(const CrtPlace& place) {
  CrtWindow(place.left + 1, place.top + 1, place.right + 1, place.bottom + 1);
  Int10SetCursorPos(place.row, place.col);
}

int WrapRight(int col) {
  const int width = std::max<int>(g_entry.EditWidth, 1);
  return std::min(col + width - 1, ScreenWidth());
}

void WriteWrapped(int col, int row, std::uint8_t attr, std::string_view s) {
  g_crt.TextAttr = attr;
  if (col < 1 || col > ScreenWidth() || row < 1 || row > ScreenHeight()) {
    return;
  }
  const CrtPlace saved = SaveCrtPlace();
  CrtWindow(col, row, WrapRight(col), ScreenHeight());
  WriteInWindow(1, 1, attr, s);
  RestoreCrtPlace(saved);
}

int AdjustedRow(int row) {
  return g_entry.AdjustCoords ? row + 1 : row;
}

int AdjustedCol(int col) {
  return g_entry.AdjustCoords ? col + 1 : col;
}

// ---------------------------------------------------------------------------
// Colours

void tb_PushColors() {
  if (g_entry.color_depth >= kColorStackDepth) {
    SetErrorWhere("tb_PushColors");
    HandleError();
    return;
  }
  g_entry.color_stack[static_cast<std::size_t>(g_entry.color_depth)] =
      g_entry.Colors;
  ++g_entry.color_depth;
}

void tb_PopColors() {
  if (g_entry.color_depth < 1) {
    SetErrorWhere("tb_PopColors");
    HandleError();
    return;
  }
  --g_entry.color_depth;
  g_entry.Colors =
      g_entry.color_stack[static_cast<std::size_t>(g_entry.color_depth)];
}

std::uint8_t SelectionAttr(std::uint8_t attr) {
  return static_cast<std::uint8_t>(((attr & 0x07) << 4) | ((attr >> 4) & 0x07));
}

std::uint8_t MakeAttr(std::uint8_t fore, std::uint8_t back) {
  return static_cast<std::uint8_t>((back << 4) | (fore & 0x0F));
}

void SetColors(std::uint8_t standard, std::uint8_t get) {
  g_entry.Colors.Standard = standard;
  g_entry.Colors.GetColor = get;
}

void SetColorSlots(const ColorSlots& slots) {
  ColorSet& c = g_entry.Colors;
  c.Standard = slots[0];
  c.GetColor = slots[1];
  c.ActiveGet = slots[2];
  c.FrameColor = slots[3];
  c.Custom1 = slots[4];
  c.Custom2 = slots[5];
  c.Custom3 = slots[6];
}

// ---------------------------------------------------------------------------
// Boxes and text

void Box(std::uint8_t top, std::uint8_t left, std::uint8_t bottom,
         std::uint8_t right, FrameChars frame) {
  const CrtPlace saved = SaveCrtPlace();
  g_crt.TextAttr = g_entry.Colors.BoxFill;
  // Only the part of the rectangle that is on the screen is cleared: a
  // window request reaching past it would be refused by CRT, and clearing
  // the window then in force would wipe cells outside the box.
  const int x1 = left + 1;
  const int y1 = top + 1;
  const int x2 = std::min(right + 1, ScreenWidth());
  const int y2 = std::min(bottom + 1, ScreenHeight());
  if (g_entry.ClearBoxes && x1 <= x2 && y1 <= y2) {
    CrtWindow(x1, y1, x2, y2);
    CrtClrScr();
  }
  g_crt.TextAttr = g_entry.Colors.FrameColor;
  CrtWindow(1, 1, ScreenWidth(), ScreenHeight());
  DrawFrame(left + 1, top + 1, right + 1, bottom + 1, g_entry.Colors.FrameColor,
            frame.empty() ? "        " : frame);
  RestoreCrtPlace(saved);
}

void SayAt(int row, int col, std::string_view s) {
  WriteWrapped(AdjustedCol(col), AdjustedRow(row), g_entry.Colors.Standard, s);
}

void OutputAt(int col, int row) {
  CrtGotoXY(col, row);
}

}  // namespace virno
