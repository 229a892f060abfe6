// code_page_box.cpp - the code-page command (F11): CodePageBox lists the
// code pages with the one in use marked, and the page chosen becomes the
// page of every table's text until the program ends.
//
// The box stands where the command menu stands in the 80 x 25 layout, moved
// with the middle of the screen; it is in the painter stack while it is
// open, so that a change of the screen's size draws it again.
#include <algorithm>
#include <vector>

#include "app/app.h"
#include "browse/browse.h"
#include "entry/entry.h"
#include "table/table.h"
#include "util/unicode.h"

namespace virno {

namespace {

constexpr std::uint8_t kBoxFrame = 0x1F;   // white on blue
constexpr std::uint8_t kBoxText = 0x1E;    // yellow on blue
constexpr std::uint8_t kTitleText = 0x4E;  // yellow on red
constexpr std::uint8_t kHighlight = 0x70;  // black on grey; reverse in mode 7

// The box's frame in the 80 x 25 layout: kRows items between its lines.
constexpr int kTop = 3;
constexpr int kLeft = 11;
constexpr int kRight = 69;
constexpr int kRows = 17;
constexpr int kBottom = kTop + kRows + 1;
constexpr int kInner = kRight - kLeft - 1;  // cells of an item
constexpr int kNameCells = 18;              // the name's column
constexpr int kWheelItems = 3;

constexpr std::string_view kInUseMark = "√";

// The pages listed: every known page, and the page in use when a .cpg file
// named one only iconv knows.
std::vector<CodePage> ListedPages() {
  std::vector<CodePage> pages;
  for (std::uint16_t id = 0; id < kKnownCodePageCount; ++id) {
    pages.push_back(CodePage{id});
  }
  const CodePage in_use = TableCodePage().page;
  if (in_use.id >= kKnownCodePageCount) pages.push_back(in_use);
  return pages;
}

// " √ cp1252            Windows Western European", kInner cells.
std::string ItemText(CodePage page, bool in_use) {
  const CodePageInfo info = CodePageInfoOf(page);
  std::string text = " ";
  text += in_use ? kInUseMark : " ";
  text += " ";
  text += info.name;
  const int pad = std::max(3 + kNameCells - TextCells(text), 1);
  text.append(static_cast<std::size_t>(pad), ' ');
  text += info.description;
  text = FitToCells(text, kInner);
  text.append(static_cast<std::size_t>(kInner - TextCells(text)), ' ');
  return text;
}

// The first item shown so that the highlighted one shows.
int TopFor(int selected, int top, int count) {
  top = std::min(top, selected);
  top = std::max(top, selected - kRows + 1);
  return std::clamp(top, 0, std::max(count - kRows, 0));
}

void DrawBox() {
  const std::vector<CodePage> pages = ListedPages();
  const CodePage in_use = TableCodePage().page;
  const int dx = ShiftX();
  const int dy = ShiftY();
  tb_PushColors();
  g_entry.Colors.FrameColor = kBoxFrame;
  Box(static_cast<std::uint8_t>(kTop + dy),
      static_cast<std::uint8_t>(kLeft + dx),
      static_cast<std::uint8_t>(kBottom + dy),
      static_cast<std::uint8_t>(kRight + dx), kDoubleFrame);
  tb_PopColors();
  WriteClipped(kTop + dy, 34 + dx, kTitleText, " Code Page ");
  const int count = static_cast<int>(pages.size());
  for (int r = 0; r < kRows; ++r) {
    const int i = g_app.page_list_top + r;
    const bool item = i < count;
    const std::string text =
        item ? ItemText(pages[static_cast<std::size_t>(i)],
                        pages[static_cast<std::size_t>(i)] == in_use)
             : std::string(static_cast<std::size_t>(kInner), ' ');
    WriteClipped(kTop + 1 + r + dy, kLeft + 1 + dx,
                 i == g_app.page_list_selected ? kHighlight : kBoxText, text);
  }
  WriteClipped(kBottom + dy, 27 + dx, kTitleText, " Enter-Choose  ESC-Cancel ");
}

void PaintBox(const Painter& /*self*/) {
  DrawBox();
}

// The item under the screen cell (col, row), 1-based: its index; -1 on the
// frame, -2 outside the box.
int ItemAt(int col, int row, int count) {
  const int x = col - 1 - ShiftX();
  const int y = row - 1 - ShiftY();
  if (x < kLeft || x > kRight || y < kTop || y > kBottom) return -2;
  if (x == kLeft || x == kRight || y == kTop || y == kBottom) return -1;
  const int i = g_app.page_list_top + y - kTop - 1;
  return i < count ? i : -1;
}

}  // namespace

bool CodePageBox() {
  const std::vector<CodePage> pages = ListedPages();
  const int count = static_cast<int>(pages.size());
  const auto in_use =
      std::find(pages.begin(), pages.end(), TableCodePage().page);
  g_app.page_list_selected = static_cast<int>(in_use - pages.begin());
  g_app.page_list_top = TopFor(g_app.page_list_selected,
                               g_app.page_list_selected - kRows / 2, count);
  PushPainter(Painter{.paint = PaintBox});
  const std::size_t depth = g_screen.painters.size();
  DrawBox();
  int chosen = -1;
  bool done = false;
  while (!done) {
    KeyCode key = 0;
    while (!GetKey(key)) {
    }
    int& selected = g_app.page_list_selected;
    int scroll = 0;  // items the wheel moves the list by
    switch (key) {
      case kKeyResize:
        RepaintScreen();
        continue;
      case kKeyWheelUp:
        scroll = -kWheelItems;
        break;
      case kKeyWheelDown:
        scroll = kWheelItems;
        break;
      case kKeyEnter:
        chosen = selected;
        done = true;
        break;
      case kKeyEsc:
        done = true;
        break;
      case kKeyClick: {
        const int i = ItemAt(g_screen.mouse_col, g_screen.mouse_row, count);
        if (i >= 0) chosen = i;
        done = i != -1;  // on an item it is chosen; outside the box, none
        break;
      }
      default: {
        const int moved = ListMove(key, selected, count, kRows - 1);
        if (moved >= 0) selected = moved;
        break;
      }
    }
    if (scroll != 0) {
      g_app.page_list_top = std::clamp(g_app.page_list_top + scroll, 0,
                                       std::max(count - kRows, 0));
      selected = std::clamp(selected, g_app.page_list_top,
                            g_app.page_list_top + kRows - 1);
    }
    g_app.page_list_top = TopFor(selected, g_app.page_list_top, count);
    if (!done) DrawBox();
  }
  if (g_screen.painters.size() >= depth) {
    g_screen.painters.resize(depth - 1);
  }
  if (chosen < 0) return false;
  SetTableCodePage(pages[static_cast<std::size_t>(chosen)]);
  return true;
}

}  // namespace virno
