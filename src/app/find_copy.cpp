// find_copy.cpp - the find (/, Ctrl-F, F12, n, Shift-F12, N) and the copy
// to the terminal's clipboard (Alt-C, Alt-R) in the grid and the form:
// FindCommand, CopyToClipboard and ViewFields.
//
// Both keep the view: the grid starts again on the rows it showed
// (g_browse.resume) with the found or current column current, the form on
// the found field; what happened is said on the key line's row
// (g_browse.notice) until the next key.
#include <algorithm>

#include "app/app.h"
#include "browse/browse.h"
#include "entry/entry.h"
#include "error/error.h"
#include "platform/platform.h"
#include "table/table.h"
#include "util/unicode.h"

namespace virno {

namespace {

// The most a copy puts on the clipboard: terminals refuse or cut longer
// OSC 52 sequences.
constexpr std::size_t kClipboardMax = 100000;
constexpr int kFindWidth = 60;

// The field the user is on: the grid's current column, or the form's
// current field; its index in fields (0 when it is not among them).
int CurrentIndex(const std::vector<int>& fields, bool in_form) {
  int field = 0;
  if (in_form) {
    field = FormFieldAt(std::max<int>(g_entry.CurrentFieldNo, 1));
  } else {
    ColumnDescription info;
    if (ColumnInfo(GridCurrentColumn(), &info)) field = info.field_number;
  }
  const auto it = std::find(fields.begin(), fields.end(), field);
  return it == fields.end() ? 0 : static_cast<int>(it - fields.begin());
}

// The view keeps its rows with column index + 1 current (grid), or the
// field fields[index] becomes the form's current field.
void KeepView(const std::vector<int>& fields, int index, bool in_form) {
  if (in_form) {
    g_app.form_found_field =
        index >= 0 && index < static_cast<int>(fields.size())
            ? fields[static_cast<std::size_t>(index)]
            : 0;
    return;
  }
  g_browse.resume = true;
  g_browse.resume_column = index + 1;
}

// The field's name as the screen shows it.
std::string NameOf(int field) {
  const WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || field < 1 ||
      static_cast<std::size_t>(field) > wa->fields.size()) {
    return {};
  }
  return DisplayText(
      TrimRight(wa->fields[static_cast<std::size_t>(field - 1)].name));
}

// Cuts text to at most max bytes at a character's start.
bool CutToCharacters(std::string* text, std::size_t max) {
  if (text->size() <= max) return false;
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>((*text)[n]) & 0xC0) == 0x80) {
    --n;
  }
  text->resize(n);
  return true;
}

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::vector<int> ViewFields(bool in_form) {
  std::vector<int> fields;
  const WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr) return fields;
  if (in_form) {
    for (std::size_t i = 0; i < wa->fields.size(); ++i) {
      if (FieldShown(wa->fields[i])) fields.push_back(static_cast<int>(i + 1));
    }
    return fields;
  }
  std::string bad;
  if (g_app.FieldsText.empty() ||
      ExportFieldNumbers(g_app.FieldsText, &fields, &bad) != kOk) {
    fields.clear();
    for (std::size_t i = 0; i < wa->fields.size(); ++i) {
      if (FieldShown(wa->fields[i])) fields.push_back(static_cast<int>(i + 1));
    }
  }
  return fields;
}

void CopyToClipboard(bool whole_record, bool in_form) {
  const std::vector<int> fields = ViewFields(in_form);
  const int current = CurrentIndex(fields, in_form);
  KeepView(fields, current, in_form);
  if (fields.empty()) return;
  std::string text;
  std::string what;
  ExportValue value;
  if (whole_record || in_form) {
    for (const int field : fields) {
      if (ExportFieldValue(field, &value) != kOk) value = ExportValue{};
      text += NameOf(field) + "\t";
      AppendTsv(value.text, &text);  // a value on one line
      text += "\n";
    }
    what = "record " + std::to_string(CurrentRecordNumber()) + ", " +
           Count(fields.size(), "field", "fields");
  } else {
    const int field = fields[static_cast<std::size_t>(current)];
    if (ExportFieldValue(field, &value) != kOk) value = ExportValue{};
    text = value.text;
    what = NameOf(field) + ", " +
           (value.kind == ExportKind::kNull ? std::string("empty")
                                            : Count(DecodeUtf8Text(text).size(),
                                                    "character", "characters"));
  }
  const bool cut = CutToCharacters(&text, kClipboardMax);
  PlatformCopyToClipboard(text);
  g_browse.notice = "Copied " + what + (cut ? " (cut at 100,000 bytes)" : "");
}

void FindCommand(bool ask, bool forward, bool in_form) {
  const std::vector<int> fields = ViewFields(in_form);
  const int current = CurrentIndex(fields, in_form);
  KeepView(fields, current, in_form);
  if (ask || g_app.find_text.empty()) {
    ScreenImage screen;
    SaveScreen(screen);
    const std::string text = std::string(TrimRightBlanks(
        PromptBox(10, 6, kFindWidth, "Find: ", g_app.find_text)));
    RestoreScreen(screen);
    if (g_app.prompt_cancelled || text.empty()) return;
    g_app.find_text = text;
  }
  FindRequest request;
  char32_t unmapped = 0;
  if (!EngineText(g_app.find_text, &request.text, &unmapped)) {
    g_browse.notice = UnwritableText(unmapped);
    return;
  }
  request.fields = fields;
  request.forward = forward;
  request.from = ask ? 0 : current + (forward ? 1 : -1);
  request.progress = CommandProgress;
  ScreenImage screen;
  SaveScreen(screen);
  BeginProgress("Finding " + FitToCells(g_app.find_text, 30));
  FindResult result;
  g_error.ErrorStatus = kOk;
  const ErrorCode rc = FindInView(request, &result);
  g_table.cancelled = false;  // said in the notice below; the view redraws
  RestoreScreen(screen);
  g_error.ErrorStatus = kOk;
  const std::string shown = FitToCells(g_app.find_text, 40);
  if (rc != kOk) {
    g_browse.notice = "Find failed: " + ErrorMessageWithFile(rc);
  } else if (result.cancelled) {
    g_browse.notice = "Find cancelled";
  } else if (!result.found) {
    g_browse.notice = "Not found: " + shown;
  } else {
    KeepView(fields, result.index, in_form);
  }
}

}  // namespace virno
