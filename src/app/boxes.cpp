// boxes.cpp - the boxes the commands talk through: MessageBox,
// PressAnyKeyBox, NoticeBox (and the notice left for the next view,
// ShowPendingNotice), PromptBox, and the command menu ShowCommandMenu with
// the key a click on it picks.
//
// Boxes are placed where the 80 x 25 layout puts them, moved with the middle
// of a screen of another size (ShiftX, ShiftY); a prompt whose field is
// wider than its box grows with the screen's width, on both sides. Every
// box is kept on the screen: a box that would reach past an edge is moved
// inside (or its text cut), and the words written on a frame line ("Press
// Any Key", "ESC to Cancel") stay between the box's corners. Each box
// enters the screen's painter stack, so that it is painted again when the
// screen changes size.
#include <algorithm>
#include <vector>

#include "app/app.h"
#include "browse/browse.h"
#include "entry/entry.h"
#include "platform/platform.h"
#include "util/unicode.h"

namespace virno {

namespace {

constexpr std::uint8_t kBoxFrame = 0x1F;   // white on blue
constexpr std::uint8_t kBoxText = 0x1E;    // yellow on blue
constexpr std::uint8_t kAlertText = 0x4E;  // yellow on red

constexpr std::string_view kPressAnyKey = "Press Any Key";
constexpr int kNoticeWidth = 60;  // cells a line of a notice takes at most
constexpr std::string_view kEscToCancel = "ESC to Cancel";

// The command menu's box in the 80 x 25 layout (rows, columns of its frame).
constexpr int kMenuTop = 6;
constexpr int kMenuLeft = 11;
constexpr int kMenuBottom = 22;
constexpr int kMenuRight = 69;
constexpr int kMenuRightKeys = 42;  // column of the right-hand key names

// The column at which word starts on a frame line: wanted, kept inside the
// columns first .. last; *word is cut to fit them.
int InsideFrame(int wanted, int first, int last, std::string* word) {
  const int room = std::max(last - first + 1, 0);
  if (TextCells(*word) > room) {
    *word = FitToCells(*word, room);
  }
  return std::clamp(wanted, first,
                    std::max(last - TextCells(*word) + 1, first));
}

// The position of a one-line box of text asked for at (row, col) of the
// 80 x 25 layout: moved with the middle of the screen, then so that the box
// (one row and column around the text) is on the screen; the text cut to
// the screen's width.
void PlaceOneLine(int* row, int* col, std::string* text) {
  const int room = ScreenWidth() - 2;
  if (TextCells(*text) > room) {
    *text = FitToCells(*text, room);
  }
  *row = std::clamp(*row + ShiftY(), 1, ScreenHeight() - 2);
  *col = std::clamp(*col + ShiftX(), 1,
                    std::max(ScreenWidth() - 1 - TextCells(*text), 1));
}

// Draws the message box of text at (row, col), already placed.
void DrawMessage(int row, int col, std::string_view text) {
  tb_PushColors();
  g_entry.Colors.FrameColor = kBoxFrame;
  g_entry.Colors.Standard = kBoxText;
  Box(static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(col - 1),
      static_cast<std::uint8_t>(row + 1),
      static_cast<std::uint8_t>(std::min(col + TextCells(text), 255)),
      kDoubleFrame);
  SayAt(row, col, text);
  tb_PopColors();
}

// Draws the "Press Any Key" box of text asked for at (row, col) of the
// layout.
void DrawPressAnyKey(int row, int col, std::string_view asked) {
  std::string text(asked);
  PlaceOneLine(&row, &col, &text);
  DrawMessage(row, col, text);
  std::string word(kPressAnyKey);
  const int cells = TextCells(text);
  const int at = InsideFrame(col + cells / 2 - 6, col, col + cells - 1, &word);
  WriteClipped(row + 1, at, kAlertText, word);
}

void PaintMessage(const Painter& self) {
  std::string text = self.text;
  int row = self.row;
  int col = self.col;
  PlaceOneLine(&row, &col, &text);
  DrawMessage(row, col, text);
}

void PaintPressAnyKey(const Painter& self) {
  DrawPressAnyKey(self.row, self.col, self.text);
}

// Waits for a key for a box that says "Press Any Key": a click counts, the
// wheel does not; a change of the screen's size paints the screen again.
KeyCode WaitForAnyKey() {
  KeyCode key = 0;
  while (true) {
    while (!GetKey(key)) {
    }
    if (key == kKeyResize) {
      RepaintScreen();
    } else if (key != kKeyWheelUp && key != kKeyWheelDown) {
      return key;
    }
  }
}

// Where a prompt sits and how wide it is on this screen.
struct PromptPlace {
  int row = 0;        // of the label and the field's first row
  int col = 0;        // of the label
  int label_end = 0;  // the field's first column
  int w = 1;          // the columns the field wraps at
  int shown = 1;      // cells of its first row
  int bottom = 0;     // the bottom frame line
  int right = 0;      // the right frame line
  int cancel_at = 0;  // where "ESC to Cancel" wants to start
};

// The prompt's place for a field of width characters asked for at (row,
// col) of the layout with the label, EditWidth being edit_width. On 80
// columns: the field wraps at 75 - its first column (or at edit_width when
// the label reaches near it), and the box is moved up when its rows would
// reach below the screen. On a wider screen the box moves with the middle,
// and a field wider than its box takes the extra columns, half on each side.
PromptPlace PlacePrompt(int row, int col, int width, std::string_view label,
                        int edit_width) {
  PromptPlace p;
  const int label_cells = TextCells(label);
  col = std::clamp(col, 1, kLayoutCols - 2);
  const int label_end = col + label_cells;
  int w = edit_width;
  const bool fixed_right = label_end + 3 < edit_width;
  if (fixed_right) {
    w = 75 - label_end;
  }
  w = std::max(w, 1);
  const int w80 = w;
  if (fixed_right) {
    w = std::max(w + ScreenWidth() - kLayoutCols, 1);
  }
  const int growth = std::min(width, w) - std::min(width, w80);
  const int right80 = label_end + std::min(width, w80);
  p.col = std::clamp(col + ShiftX() - growth / 2, 1, ScreenWidth() - 2);
  p.label_end = p.col + label_cells;
  p.w = w;
  const int rows = width / w + (width % w > 0 ? 1 : 0);
  p.row = std::clamp(row + ShiftY(), 1, std::max(ScreenHeight() - 1 - rows, 1));
  p.bottom = std::min(p.row + rows, ScreenHeight() - 1);
  p.shown = std::min(width, w);
  p.right = p.label_end + p.shown;
  p.cancel_at = right80 / 2 - 1 + ShiftX();
  return p;
}

void DrawPrompt(const PromptPlace& p, std::string_view label) {
  Box(static_cast<std::uint8_t>(p.row - 1),
      static_cast<std::uint8_t>(p.col - 1), static_cast<std::uint8_t>(p.bottom),
      static_cast<std::uint8_t>(std::min(p.right, 255)), kDoubleFrame);
  WriteClipped(p.row, p.col, kBoxText, label);
  std::string word(kEscToCancel);
  const int at = InsideFrame(p.cancel_at, p.col, p.right - 1, &word);
  WriteClipped(p.bottom, at, kAlertText, word);
}

// The painter of an open prompt: its box and label at this screen's size
// (the field is drawn by the prompt's read).
void PaintPrompt(const Painter& self) {
  DrawPrompt(PlacePrompt(self.row, self.col, self.width, self.text, self.arg),
             self.text);
}

// The lines of a notice: its text broken at "\n" and wrapped at blanks so
// that no line is wider than cells (a word wider than that is cut).
std::vector<std::string> NoticeLines(std::string_view text, int cells) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view rest = text.substr(start, end - start);
    do {
      std::string line;
      while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        const std::string_view word = rest.substr(0, blank);
        const std::string with =
            line.empty() ? std::string(word) : line + " " + std::string(word);
        if (!line.empty() && TextCells(with) > cells) break;
        line = FitToCells(with, cells);
        rest = blank == std::string_view::npos ? std::string_view()
                                               : rest.substr(blank + 1);
      }
      lines.push_back(line);
    } while (!rest.empty());
    start = end + 1;
  }
  return lines;
}

// Draws the notice of text in the middle of the screen.
void DrawNotice(std::string_view text) {
  const int room = std::max(std::min(kNoticeWidth, ScreenWidth() - 4), 1);
  std::vector<std::string> lines = NoticeLines(text, room);
  const int max_lines = std::max(ScreenHeight() - 4, 1);
  if (static_cast<int>(lines.size()) > max_lines) {
    lines.resize(static_cast<std::size_t>(max_lines));
  }
  int width = TextCells(kPressAnyKey) + 2;
  for (const std::string& line : lines) {
    width = std::max(width, TextCells(line));
  }
  const int n = static_cast<int>(lines.size());
  const int row = std::max((ScreenHeight() - n) / 2, 1);
  const int col = std::max((ScreenWidth() - width) / 2, 1);
  tb_PushColors();
  const bool clear = g_entry.ClearBoxes;
  g_entry.Colors.FrameColor = kBoxFrame;
  g_entry.Colors.Standard = kBoxText;
  g_entry.ClearBoxes = true;  // blank between and beside the lines
  g_entry.Colors.BoxFill = kBoxText;
  Box(static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(col - 2),
      static_cast<std::uint8_t>(std::min(row + n, 255)),
      static_cast<std::uint8_t>(std::min(col + width + 1, 255)), kDoubleFrame);
  for (int i = 0; i < n; ++i) {
    WriteClipped(row + i, col, kBoxText, lines[static_cast<std::size_t>(i)]);
  }
  g_entry.ClearBoxes = clear;
  tb_PopColors();
  std::string word(kPressAnyKey);
  const int at = InsideFrame(col + (width - TextCells(word)) / 2, col,
                             col + width - 1, &word);
  WriteClipped(row + n, at, kAlertText, word);
}

void PaintNotice(const Painter& self) {
  DrawNotice(self.text);
}

struct MenuRow {
  std::string_view text;   // 57 characters: the width inside the box
  std::string_view left;   // key name at column 13
  std::string_view right;  // key name at column 42
  KeyCode left_key;
  KeyCode right_key;
};

constexpr MenuRow kMenuRows[] = {
    {" F1- Menu of Commands         SF1-                       ", "F1", "SF1",
     kKeyF1, kKeyShiftF1},
    {" F2- Go to record number      SF2-                       ", "F2", "SF2",
     kKeyF2, kKeyShiftF1 + 1},
    {" F3- Seek based on Index      SF3- Select Display Fields ", "F3", "SF3",
     kKeyF3, kKeyShiftF3},
    {" F4- Show Index expression    SF4-                       ", "F4", "SF4",
     kKeyF4, kKeyShiftF3 + 1},
    {" F5- Select Primary Index     SF5-                       ", "F5", "SF5",
     kKeyF5, kKeyShiftF3 + 2},
    {" F6- Toggle Edit/Browse View  SF6- Toggle Double View    ", "F6", "SF6",
     kKeyF6, kKeyShiftF6},
    {" F7- Prev Record              SF7-                       ", "F7", "SF7",
     kKeyF7, kKeyShiftF6 + 1},
    {" F8- Next Record              ctrD-                      ", "F8", "ctrD",
     kKeyF8, kKeyCtrlD},
    {" F9- Set Filter Expression    ctrPgUp- Go TOP            ", "F9",
     "ctrPgUp", kKeyF9, kKeyCtrlPgUp},
    {" F10- Show table structure    ctrPgDn- Go BOTTOM         ", "F10",
     "ctrPgDn", kKeyF10, kKeyCtrlPgDn},
    {" ctrHOME- Go First Field      ctrEND- Go Last Field      ", "ctrHOME",
     "ctrEND", kKeyCtrlHome, kKeyCtrlEnd},
    {" F11- Choose Code Page        AltV- View memo or text    ", "F11", "AltV",
     kKeyF11, kKeyAltV},
    {" altE- Export View to File    /- Find Text (or ctrF)     ", "altE", "/",
     kKeyAltE, '/'},
    {" altC- Copy Cell              altR- Copy Record          ", "altC",
     "altR", kKeyAltC, kKeyAltR},
    {" F12- Find Next (or n)        SF12- Find Previous (or N) ", "F12", "SF12",
     kKeyF12, kKeyShiftF12},
};

}  // namespace

void MessageBox(int row, int col, std::string_view text) {
  PushPainter(Painter{.paint = PaintMessage,
                      .row = row,
                      .col = col,
                      .text = std::string(text)});
  PaintMessage(g_screen.painters.back());
}

void UpdateMessageBox(std::string_view text) {
  if (g_screen.painters.empty() ||
      g_screen.painters.back().paint != PaintMessage) {
    return;
  }
  Painter& p = g_screen.painters.back();
  p.text = std::string(text);
  PaintMessage(p);
}

KeyCode PressAnyKeyBox(int row, int col, std::string_view text) {
  PushPainter(Painter{.paint = PaintPressAnyKey,
                      .row = row,
                      .col = col,
                      .text = std::string(text)});
  DrawPressAnyKey(row, col, text);
  return WaitForAnyKey();
}

KeyCode NoticeBox(std::string_view text) {
  PushPainter(Painter{.paint = PaintNotice, .text = std::string(text)});
  DrawNotice(text);
  return WaitForAnyKey();
}

void ShowPendingNotice() {
  if (g_app.notice.empty()) {
    return;
  }
  const std::string text = std::move(g_app.notice);
  g_app.notice.clear();
  ScreenImage screen;
  SaveScreen(screen);
  (void)NoticeBox(text);
  RestoreScreen(screen);
}

std::string PromptBox(int row, int col, int width, std::string_view label,
                      std::string_view default_text, int cursor) {
  const std::uint16_t edit_width = g_entry.EditWidth;
  width = std::clamp(width, 1, static_cast<int>(kMaxText));
  PushPainter(Painter{.paint = PaintPrompt,
                      .row = row,
                      .col = col,
                      .width = width,
                      .arg = edit_width,
                      .text = std::string(label)});
  const std::size_t depth = g_screen.painters.size();
  std::string value(default_text);
  bool resumed = false;
  while (true) {
    const PromptPlace p = PlacePrompt(row, col, width, label, edit_width);
    if (!resumed) {
      DrawPrompt(p, label);
    }
    g_app.prompt_top = p.row - 1 - ShiftY();
    g_app.prompt_bottom = p.bottom - ShiftY();
    g_entry.CursorAtEndDefault = true;
    g_entry.EditWidth = static_cast<std::uint16_t>(p.w);
    NewTextField(p.row, p.label_end, value, static_cast<std::uint8_t>(width), 0,
                 std::string(static_cast<std::size_t>(width), 'X'));
    if (EntryField* field = CurrentLastField()) {
      field->LineEditing = true;
    }
    if (resumed) {
      g_entry.Resume = g_entry.LastEdit;
    } else {
      g_entry.StartCursor = cursor;
    }
    ReadFields(0);
    g_entry.StartCursor = -1;
    g_entry.Resume = EditResume{};
    CrtWindow(1, 1, ScreenWidth(), ScreenHeight());
    g_entry.CursorAtEndDefault = false;
    g_entry.EditWidth = edit_width;
    const KeyCode key = g_entry.LastExitKey;
    if (key == kKeyResize) {
      RepaintScreen();
      resumed = true;
      continue;
    }
    if (key == kKeyClick) {
      const int x = g_screen.mouse_col - 1;
      const int y = g_screen.mouse_row - 1;
      const bool inside =
          x >= p.col - 1 && x <= p.right && y >= p.row - 1 && y <= p.bottom;
      if (inside) {
        resumed = true;
        continue;
      }
      g_entry.LastExitKey = kKeyEsc;  // a click outside the box
    } else if (key == kKeyWheelUp || key == kKeyWheelDown) {
      resumed = true;
      continue;
    }
    break;
  }
  if (g_screen.painters.size() >= depth) {
    g_screen.painters.resize(depth - 1);
  }
  std::string result;
  g_app.prompt_cancelled = g_entry.LastExitKey == kKeyEsc;
  if (g_app.prompt_cancelled) {
    g_entry.LastExitKey = 0;
  } else {
    result = value;
  }
  return result;
}

int ListMove(KeyCode key, int selected, int count, int page) {
  switch (key) {
    case kKeyUp:
      return std::max(selected - 1, 0);
    case kKeyDown:
      return std::min(selected + 1, count - 1);
    case kKeyPgUp:
      return std::max(selected - page, 0);
    case kKeyPgDn:
      return std::min(selected + page, count - 1);
    case kKeyHome:
    case kKeyCtrlPgUp:
      return 0;
    case kKeyEnd:
    case kKeyCtrlPgDn:
      return count - 1;
    default:
      return -1;
  }
}

void ShowCommandMenu() {
  ColorSet& c = g_entry.Colors;
  const int dx = ShiftX();
  const int dy = ShiftY();
  c.FrameColor = kBoxFrame;
  Box(static_cast<std::uint8_t>(kMenuTop + dy),
      static_cast<std::uint8_t>(kMenuLeft + dx),
      static_cast<std::uint8_t>(kMenuBottom + dy),
      static_cast<std::uint8_t>(kMenuRight + dx), kDoubleFrame);
  c.Standard = kAlertText;
  SayAt(kMenuTop + dy, 32 + dx, " BROWSE Commands ");
  int row = kMenuTop + 1 + dy;
  for (const MenuRow& r : kMenuRows) {
    c.Standard = kBoxText;
    SayAt(row, kMenuLeft + 1 + dx, r.text);
    c.Standard = kBoxFrame;
    SayAt(row, kMenuLeft + 2 + dx, r.left);
    SayAt(row, kMenuRightKeys + dx, r.right);
    ++row;
  }
  c.Standard = kAlertText;
  SayAt(kMenuBottom + dy, 33 + dx, " Select Command ");
}

KeyCode MenuClickKey(int col, int row) {
  const int x = col - 1 - ShiftX();
  const int y = row - 1 - ShiftY();
  if (x < kMenuLeft || x > kMenuRight || y < kMenuTop || y > kMenuBottom) {
    return kKeyEsc;  // outside the menu: it closes
  }
  const int k = y - kMenuTop - 1;
  if (k < 0 || k >= static_cast<int>(std::size(kMenuRows)) || x == kMenuLeft ||
      x == kMenuRight) {
    return 0;
  }
  const MenuRow& r = kMenuRows[static_cast<std::size_t>(k)];
  return x < kMenuRightKeys - 1 ? r.left_key : r.right_key;
}

}  // namespace virno
