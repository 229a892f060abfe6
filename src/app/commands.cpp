// commands.cpp - the function-key commands of the grid and the form view:
// GridCommand and FormCommand, FormView, and the commands themselves (go to
// record, seek, key expression, controlling index, filter, grid fields,
// double view) with SelectIndexByName, SplitIndexNames, SetGridFields and
// DoubleViewPaint.
//
// Each command that asks something saves the screen first and puts it back
// when it ends. The commands run with BrowseStyle off, so that prompts edit
// as text fields do.
#include <algorithm>
#include <charconv>

#include "app/app.h"
#include "browse/browse.h"
#include "entry/entry.h"
#include "error/error.h"
#include "expr/expr.h"
#include "ndx/ndx.h"
#include "table/table.h"
#include "util/unicode.h"

namespace virno {

namespace {

// The keys the command menu of GridCommand and the form view accepts.
const KeySet kMenuKeys =
    MakeKeySet({kKeyCtrlD, kKeyEsc, kKeyCtrlPgUp, 186, 187, 188, 189, 190, 191,
                192, 193, 194, 195, 211, 212, 213, 214, 215, 216, 217, 218, 219,
                220, kKeyCtrlPgDn, kKeyF11, kKeyAltV,
                // export, copy and find
                kKeyAltE, kKeyAltC, kKeyAltR, kKeyF12, kKeyShiftF12, '/',
                kKeyCtrlF, 'n', 'N'});

// Keys the form view's read ends on besides the usual exit keys.
const KeySet kFormExitKeys = MakeKeySet(
    {kKeyCtrlD, kKeyCtrlPgUp, kKeyCtrlPgDn, kKeyF11, kKeyAltV});

constexpr int kFilterWidth = 240;
constexpr int kWheelFields = 3;  // fields the wheel scrolls the form by

// Where a command asks and where it answers: the prompt's top-left corner
// and the message box's, in the 80 x 25 layout.
struct Place {
  int row = 10;
  int col = 10;
  int message_row = 13;
  int message_col = 13;
};

constexpr Place kFormPlace{};

// Below the grid window's top: on the whole screen that moves with the
// middle like every box; a window of its own keeps the prompt at its place.
Place GridPlace(const BrowseLayout& layout) {
  const int top = layout.top - (g_app.whole_screen ? 0 : ShiftY());
  return {.row = top + 3, .col = 10, .message_row = top + 6, .message_col = 13};
}

std::string Trimmed(std::string_view s) {
  return std::string(TrimRightBlanks(s));
}

// A whole text as a 32-bit integer (leading blanks and a sign allowed);
// false when it is not one.
bool ParseRecordNumber(std::string_view text, std::int32_t* n) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), *n);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// The message box of a command at its place, moved below (or above) the
// prompt just asked when it would cover it: the prompt is asked again at
// once and would hide the message.
void CommandMessage(const Place& at, std::string_view text) {
  const int last = ScreenHeight() - 1 - ShiftY();  // in the layout's rows
  int row = std::clamp(at.message_row, 1, last - 1);
  if (row + 1 >= g_app.prompt_top && row - 1 <= g_app.prompt_bottom) {
    row = g_app.prompt_bottom + 3 <= last ? g_app.prompt_bottom + 2
                                          : g_app.prompt_top - 2;
  }
  MessageBox(row, at.message_col, text);
}

// The typed text as the table's bytes; false (and the message saying what
// cannot be written) when a character has no byte.
bool TableBytes(const Place& at, std::string_view typed, std::string* bytes) {
  char32_t unmapped = 0;
  if (EngineText(typed, bytes, &unmapped)) {
    return true;
  }
  CommandMessage(at, UnwritableText(unmapped));
  return false;
}

// Runs command with the screen saved, and puts the screen back after it.
template <typename Command>
void WithSavedScreen(Command command) {
  ScreenImage screen;
  SaveScreen(screen);
  command();
  RestoreScreen(screen);
}

void GoToRecord(const Place& at) {
  std::string text;
  do {
    g_error.ErrorStatus = kOk;
    std::int32_t n = 0;
    bool valid = false;
    do {
      text = Trimmed(PromptBox(at.row, at.col, 10, "Record Number: ", text));
      valid =
          ParseRecordNumber(text, &n) && n > 0 && n <= RecordCountAsNumber();
    } while (!text.empty() && !valid);
    if (valid) {
      tb_Go(n);
    }
    if (g_error.ErrorStatus != kOk) {
      CommandMessage(at, "Invalid Record Number");
    }
  } while (g_error.ErrorStatus != kOk);
}

// The key type of the controlling index; kKeyCharacter without one.
std::uint16_t ControllingKeyType() {
  const WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || wa->order < 1 || wa->order > kMaxIndexes) {
    return kKeyCharacter;
  }
  return wa->key_types[wa->order - 1u];
}

// What a seek that found no key of the typed text says, left for the view
// it leads to: where it stands instead.
std::string SeekNotFoundWords(std::string_view typed) {
  const bool text_key = ControllingKeyType() == kKeyCharacter;
  std::string words = text_key
                          ? "No key begins with '" + std::string(typed) + "'"
                          : "No key equals " + std::string(typed);
  return words +
         (IsEof() ? ": every key comes before it" : ": showing the next key");
}

// F3. Without a controlling index there is nothing to seek in: the box says
// how to choose one. A key for an index of upper-case keys is upper-cased
// first; a key that no key begins with leaves the record pointer on the next
// greater key and a notice saying so.
void Seek(const Place& at) {
  const WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || wa->order == 0) {
    (void)PressAnyKeyBox(10, 24, "No index in use: F5 chooses one");
    return;
  }
  std::string& text = g_app.seek_text;
  bool again = false;
  do {
    g_error.ErrorStatus = kOk;
    text = Trimmed(PromptBox(at.row, at.col, 46, "Search Key: ", text));
    if (text.empty()) {
      return;  // nothing to look for
    }
    std::string key;
    if (!TableBytes(at, text, &key)) {
      again = true;
      continue;
    }
    const TablePosition walk = BeginWalkCommand("Seeking");
    if (ControllingKeyType() == kKeyNumeric) {
      tb_Seek(NumericFieldValue(key));
    } else {
      tb_Seek(ControllingKeyIsUpper() ? UpperTableText(key) : key);
    }
    if (EndWalkCommand(walk, "Seek cancelled")) {
      return;
    }
    again = g_error.ErrorStatus != kOk;
    if (again) {
      CommandMessage(at, "Search Key Not Found");
    } else if (!g_table.FoundFlag) {
      g_app.notice = SeekNotFoundWords(text);
    }
  } while (again);
}

// The name of the controlling index; empty without one.
std::string ControllingName() {
  const WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || wa->order < 1 || wa->order > g_app.index_count) {
    return {};
  }
  return g_app.IndexNames[wa->order - 1u];
}

void ShowKeyExpression() {
  const WorkArea* wa = CurrentWorkArea();
  NdxHeaderInfo info;
  if (wa == nullptr || wa->order < 1 || wa->order > kMaxIndexes ||
      !wa->indexes[wa->order - 1u] ||
      NdxInfo(*wa->indexes[wa->order - 1u], &info) != kOk) {
    (void)PressAnyKeyBox(10, 33, "No Index Active");
    return;
  }
  const std::string expression =
      DisplayText(info.expression.substr(0, kNdxExpressionSize));
  (void)PromptBox(10, 8, static_cast<int>(kNdxExpressionSize),
                  "KeyExpr for " + ControllingName() + ": ", expression);
}

// The words of a fault for a message box: its first letter in upper case,
// as the other boxes write.
std::string BoxWords(std::string words) {
  if (!words.empty() && words[0] >= 'a' && words[0] <= 'z') {
    words[0] = static_cast<char>(words[0] - 'a' + 'A');
  }
  return words;
}

// F9. The filter in force stays until a valid one replaces it: Esc leaves it,
// an empty answer removes it, and a text that does not compile, or that no
// record passes, is shown again as typed, with the cursor at its fault. A new
// filter puts the view on its first accepted record in the current order;
// the filter removed or given again leaves the record where it is.
void Filter(const Place& at) {
  const WorkArea* wa = CurrentWorkArea();
  const std::string before = wa != nullptr ? wa->filter_text : std::string();
  std::string text = DisplayText(before);
  int cursor = -1;
  for (;;) {
    g_error.ErrorStatus = kOk;
    text = Trimmed(PromptBox(at.row, at.col, kFilterWidth,
                             "Search Filter: ", text, cursor));
    cursor = -1;
    if (g_app.prompt_cancelled) {
      return;
    }
    std::string filter;
    if (!TableBytes(at, text, &filter)) {
      continue;
    }
    ExprCheck check;
    SetFilter(filter, &check);
    if (g_error.ErrorStatus != kOk) {
      // The words quote the table's bytes (a name, a number as typed).
      CommandMessage(at, check.message.empty()
                             ? "Invalid Filter Expression"
                             : BoxWords(DisplayText(check.message)));
      cursor = TypedCharsBefore(text, check.position);
      continue;
    }
    if (text.empty()) {
      return;  // the filter removed: the record stays
    }
    // One walk to the first accepted record says whether the filter accepts
    // any; a new filter starts the view there, the same filter given again
    // goes back to the record it stood on. Esc during the walk keeps the
    // filter and the view as they were.
    const std::int32_t saved = wa != nullptr ? wa->record_number : 0;
    const TablePosition walk = BeginWalkCommand("Setting the filter");
    tb_GoTop();
    const bool any = wa != nullptr && wa->record_number != 0;
    if (EndWalkCommand(walk, "Filter cancelled: the filter before stays")) {
      SetFilter(before);
      return;
    }
    if (!any) {
      // A filter that hides every record is not kept.
      SetFilter(before);
      if (saved != 0) tb_Go(saved);
      CommandMessage(at, "No Record Matches Filter");
      continue;
    }
    if (filter == before && saved != 0) {
      tb_Go(saved);
    }
    return;
  }
}

void ChooseFields(const BrowseLayout& layout) {
  std::string text = DisplayText(g_app.FieldsText);
  std::string failed;
  do {
    g_error.ErrorStatus = kOk;
    text = UpperCase(TrimRightBlanks(
        PromptBox(GridPlace(layout).row, 10, 46, "Fields: ", text)));
    std::string names;
    if (!TableBytes(GridPlace(layout), text, &names)) {
      g_error.ErrorStatus = kErrFailed;
      continue;
    }
    g_app.PendingFields = names;
    SetGridFields(names, &failed);
    if (g_error.ErrorStatus != kOk) {
      CommandMessage(GridPlace(layout), "Invalid field " + DisplayText(failed));
    }
  } while (g_error.ErrorStatus != kOk);
  g_app.FieldsText = g_app.PendingFields;
}

// The viewer on the form's field the read ended on; a type it cannot show
// beeps.
void ViewFormField() {
  const int k = g_entry.CurrentFieldNo;
  const std::vector<int>& fields = g_browse.form_fields;
  ColumnDescription info;
  info.work_area = g_table.CurrentArea;
  if (k < 1 || static_cast<std::size_t>(k) > fields.size()) {
    Beep();
    return;
  }
  info.field_number = fields[static_cast<std::size_t>(k - 1)];
  if (!ViewColumn(info)) Beep();
}

void SwitchDoubleView(const ScreenImage& start) {
  if (g_browse.RedrawHook == nullptr) {
    g_app.form_title = DatabaseTitle();
    DrawFormScreen(g_app.form_title, g_app.form_key_line);
    g_browse.RedrawHook = DoubleViewPaint;
    g_browse.FirstFormField = 1;
    DoubleViewPaint();
  } else {
    g_browse.RedrawHook = nullptr;
    RestoreScreen(start);
  }
}

// F11. The page chosen shows at once: the titles name it, and the view,
// the grid or the form, is drawn again in it.
void ChooseCodePage() {
  bool chosen = false;
  WithSavedScreen([&] { chosen = CodePageBox(); });
  if (!chosen) {
    return;
  }
  g_app.form_title = DatabaseTitle();
  if (g_app.layout != nullptr) {
    g_app.layout->title = FitToCells(DatabaseTitle(), ScreenWidth());
    g_browse.TitleText = g_app.layout->title;
  }
  RepaintScreen();
}

// The command menu for GridCommand and the form view: the key chosen; Esc
// and F1 close the menu and count as no key at all (0).
KeyCode MenuChoice() {
  const KeyCode key = WaitForMenuKey(ShowCommandMenu, kMenuKeys, MenuClickKey);
  g_entry.LastExitKey = key;
  return key == kKeyEsc || key == kKeyF1 ? KeyCode{0} : key;
}

// Runs the commands both views share; false when key is none of them.
bool SharedCommand(KeyCode key, const Place& at) {
  const bool in_form = g_app.in_form;
  switch (key) {
    case kKeyAltE:
      WithSavedScreen(ExportDialog);
      if (!in_form) {
        g_browse.resume = true;
        g_browse.resume_column = GridCurrentColumn();
      }
      return true;
    case kKeyAltC:
    case kKeyAltR:
      CopyToClipboard(key == kKeyAltR, in_form);
      return true;
    case '/':
    case kKeyCtrlF:
      FindCommand(true, true, in_form);
      return true;
    case kKeyF12:
    case 'n':
      FindCommand(false, true, in_form);
      return true;
    case kKeyShiftF12:
    case 'N':
      FindCommand(false, false, in_form);
      return true;
    case kKeyF2:
      WithSavedScreen([&] { GoToRecord(at); });
      return true;
    case kKeyF3:
      WithSavedScreen([&] { Seek(at); });
      return true;
    case kKeyF4:
      WithSavedScreen(ShowKeyExpression);
      return true;
    case kKeyF5:
      WithSavedScreen(ChooseIndex);
      return true;
    case kKeyF9:
      WithSavedScreen([&] { Filter(at); });
      return true;
    case kKeyF11:
      ChooseCodePage();
      return true;
    default:
      return false;
  }
}

}  // namespace

void SplitIndexNames() {
  const WorkArea* wa = CurrentWorkArea();
  std::string_view text =
      wa != nullptr ? std::string_view(wa->index_names) : "";
  g_app.index_names = std::string(text);
  g_app.index_count = 0;
  if (TrimRightBlanks(text).empty()) {
    return;
  }
  while (g_app.index_count < kMaxIndexNames && !text.empty()) {
    const std::size_t comma = text.find(',');
    g_app.IndexNames[static_cast<std::size_t>(g_app.index_count++)] =
        std::string(text.substr(0, std::min(comma, kIndexNameLength)));
    text = comma == std::string_view::npos ? std::string_view()
                                           : text.substr(comma + 1);
  }
  g_app.index_names = g_app.IndexNames[0];
  for (int n = 1; n < g_app.index_count; ++n) {
    g_app.index_names += "," + g_app.IndexNames[static_cast<std::size_t>(n)];
  }
}

bool SelectIndexByName(std::string_view name) {
  int found = -1;
  for (int n = 0; n < g_app.index_count && found < 0; ++n) {
    if (g_app.IndexNames[static_cast<std::size_t>(n)] == name) {
      found = n;
    }
  }
  if (found < 0) {
    return false;
  }
  g_app.index_names = g_app.IndexNames[static_cast<std::size_t>(found)];
  for (int n = 0; n < g_app.index_count; ++n) {
    if (n != found) {
      g_app.index_names += "," + g_app.IndexNames[static_cast<std::size_t>(n)];
    }
  }
  SetOrder(found + 1);
  g_app.form_title = DatabaseTitle();
  return true;
}

void SetGridFields(std::string_view list, std::string* failed) {
  std::size_t comma = 0;
  failed->clear();
  g_error.ErrorStatus = kOk;
  if (TrimBlanks(list).empty()) {
    AddGridField("", false);  // no names: every field
    return;
  }
  do {
    comma = list.find(',');
    // Blanks around a name are no part of it; an empty piece names nothing
    // (an empty name would empty the list).
    const std::string_view piece = TrimBlanks(list.substr(0, comma));
    list = comma == std::string_view::npos ? std::string_view()
                                           : list.substr(comma + 1);
    if (piece.empty()) continue;
    *failed = std::string(piece);
    AddGridField(piece, false);
  } while (comma != std::string_view::npos && g_error.ErrorStatus == kOk);
}

void DoubleViewPaint() {
  SelectFieldList(2);
  PaintForm();
  ClearFieldList();
  SelectFieldList(1);
}

bool GridCommand(BrowseLayout& layout, const ScreenImage& start) {
  const bool style = g_entry.BrowseStyle;
  g_entry.BrowseStyle = false;
  KeyCode key = g_entry.LastExitKey;
  if (key == kKeyF1) {
    key = MenuChoice();
  }
  bool end = false;
  if (!SharedCommand(key, GridPlace(layout))) {
    switch (key) {
      case kKeyF6:
        FormView();
        if (g_browse.RedrawHook == nullptr) {
          RestoreScreen(start);
        }
        end = g_entry.LastExitKey == kKeyEsc;
        break;
      case kKeyShiftF3:
        WithSavedScreen([&] { ChooseFields(layout); });
        break;
      case kKeyShiftF6:
        SwitchDoubleView(start);
        break;
      case kKeyF10:
        ShowStructure();
        break;
      case kKeyEnter:
      case kKeyEsc:
        end = true;
        break;
      default:
        break;
    }
  }
  g_entry.BrowseStyle = style;
  return end;
}

void FormView() {
  g_app.form_title = DatabaseTitle();
  g_app.in_form = true;
  DrawFormScreen(g_app.form_title, g_app.form_key_line);
  g_browse.FirstFormField = 1;
  AddKeys(kFormExitKeys, g_entry.ExitKeys);
  bool done = false;
  while (!done) {
    PaintForm();
    ShowPendingNotice();
    ShowNotice(ScreenHeight() - 1);
    for (const KeyCode k : kTakeOutKeys) AddTrapKey(k);
    ReadFields(0);
    ClearTrapKeys();
    ClearNotice();
    CrtWindow(1, 1, ScreenWidth(), ScreenHeight());
    const bool halt = g_error.HaltOnError;
    g_error.HaltOnError = false;
    g_error.ShowErrors = false;
    g_entry.StartField = static_cast<std::uint8_t>(
        std::clamp<int>(g_entry.CurrentFieldNo, 1, 255));
    done = FormCommand();
    g_error.HaltOnError = halt;
    if (g_app.form_found_field != 0) {
      // A find landed on this field: its page shows, and it is current.
      const int field = g_app.form_found_field;
      g_app.form_found_field = 0;
      if (FormOrdinalOf(field) == 0 || field >= g_browse.FormNextField) {
        g_browse.FirstFormField = field;
        ClearFormArea();
      }
      g_entry.StartField =
          static_cast<std::uint8_t>(std::clamp(FormOrdinalOf(field), 1, 255));
    }
  }
  g_app.in_form = false;
  RemoveKeys(kFormExitKeys, g_entry.ExitKeys);
}

namespace {

// A movement of the form: Esc during a long walk leaves the record where it
// was.
template <typename Move>
void MoveInForm(Move move) {
  const TablePosition walk = BeginWalkCommand("Moving");
  move();
  (void)EndWalkCommand(walk, "Cancelled: the record stays");
}

}  // namespace

bool FormCommand() {
  KeyCode key = g_entry.LastExitKey;
  if (key == kKeyClick) {
    // An item of the key line acts as its key; any other click does nothing.
    key = KeyLineClick(g_screen.mouse_col, g_screen.mouse_row);
    if (key == 0) {
      return false;
    }
    g_entry.LastExitKey = key;
  }
  if (key == kKeyF1) {
    key = MenuChoice();
    if (key == 0) {
      return false;  // the menu was closed: back to the form
    }
  }
  if (SharedCommand(key, kFormPlace)) {
    if (key == kKeyF5 || key == kKeyF9) {
      g_app.form_title = DatabaseTitle();
      WriteFormTitle(g_app.form_title);
    }
    if (key == kKeyF9 && !Accept()) {
      GoToAcceptedRecord(false);
    }
    return false;
  }
  const WorkArea* wa = CurrentWorkArea();
  const int count = wa != nullptr ? static_cast<int>(wa->fields.size()) : 0;
  BrowseState& b = g_browse;
  if ((key == kKeyEnter && g_entry.TrapFired) || key == kKeyAltV) {
    ViewFormField();  // Enter on a memo, Alt-V on any field
    return false;
  }
  switch (key) {
    case kKeyResize:
      RepaintScreen();
      return false;
    case kKeyWheelDown:
      if (b.FormNextField <= count) {
        b.FirstFormField = std::min(b.FirstFormField + kWheelFields, count);
        ClearFormArea();
      }
      return false;
    case kKeyWheelUp:
      if (b.FirstFormField > 1) {
        b.FirstFormField = std::max(b.FirstFormField - kWheelFields, 1);
        ClearFormArea();
      }
      return false;
    case kKeyF7:
      MoveInForm([] { tb_Skip(-1); });
      return false;
    case kKeyF8:
      MoveInForm([] { tb_Skip(1); });
      return false;
    case kKeyShiftF1:
    case kKeyShiftF1 + 1:
    case kKeyCtrlD:
      return false;
    case kKeyShiftF6:
      b.RedrawHook = b.RedrawHook == nullptr ? DoubleViewPaint : nullptr;
      return true;
    case kKeyF10:
      ShowStructure();
      return false;
    case kKeyDown:
    case kKeyEnter:
      if (b.FormNextField <= count) {
        b.FirstFormField = b.FormNextField + 1;
        FormPageBack();
        ClearFormArea();
      }
      return false;
    case kKeyPgDn:
      if (b.FormNextField <= count) {
        b.FirstFormField = b.FormNextField;
        ClearFormArea();
      }
      return false;
    case kKeyUp:
      if (b.FirstFormField > 1) {
        --b.FirstFormField;
        ClearFormArea();
      }
      return false;
    case kKeyPgUp:
      FormPageBack();
      return false;
    case kKeyCtrlPgUp:
      MoveInForm(tb_GoTop);
      return false;
    case kKeyCtrlPgDn:
      MoveInForm(tb_GoBottom);
      return false;
    default:
      return true;  // F6, Esc and every other key end the form view
  }
}

}  // namespace virno
