// export_dialog.cpp - the export in the browser (Alt-E): ExportDialog with
// its box of three fields and the question before a file is replaced; its
// progress line is progress.cpp's.
#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "browse/browse.h"
#include "entry/entry.h"
#include "error/error.h"
#include "platform/platform.h"
#include "table/table.h"
#include "util/unicode.h"

namespace virno {

namespace {

constexpr std::uint8_t kBoxFrame = 0x1F;  // white on blue
constexpr std::uint8_t kBoxText = 0x1E;   // yellow on blue
constexpr std::uint8_t kFieldColor = 0x70;
constexpr std::uint8_t kAlertText = 0x4E;  // yellow on red

// The dialog's box in the 80 x 25 layout.
constexpr int kTop = 8;
constexpr int kLeft = 9;
constexpr int kBottom = 12;
constexpr int kRight = 70;
constexpr int kFieldCol = 20;
constexpr int kNameWidth = 200;  // characters a file name may have
constexpr int kNameCells = 48;   // of them shown

constexpr std::string_view kTitle = " Export View ";
constexpr std::string_view kKeys = " Enter-Export  ESC-Cancel ";

void PaintDialog(const Painter& /*self*/) {
  const int dx = ShiftX();
  const int dy = ShiftY();
  tb_PushColors();
  g_entry.Colors.FrameColor = kBoxFrame;
  g_entry.Colors.BoxFill = kBoxText;
  g_entry.Colors.Standard = kBoxText;
  Box(static_cast<std::uint8_t>(kTop + dy),
      static_cast<std::uint8_t>(kLeft + dx),
      static_cast<std::uint8_t>(kBottom + dy),
      static_cast<std::uint8_t>(kRight + dx), kDoubleFrame);
  const int middle = (kLeft + kRight) / 2 + dx;
  WriteClipped(kTop + dy, middle - static_cast<int>(kTitle.size()) / 2,
               kAlertText, kTitle);
  WriteClipped(kBottom + dy, middle - static_cast<int>(kKeys.size()) / 2,
               kAlertText, kKeys);
  SayAt(kTop + 1 + dy, kLeft + 2 + dx, "File:");
  SayAt(kTop + 2 + dy, kLeft + 2 + dx, "Format:");
  SayAt(kTop + 2 + dy, kFieldCol + 7 + dx, "CSV, TSV or JSONL");
  SayAt(kTop + 3 + dy, kLeft + 2 + dx, "Leave out deleted records (T/F):");
  tb_PopColors();
}

std::string Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(TrimRightBlanks(s));
}

// The format field's validator: one of the three names.
void FormatValid() {
  ExportFormat format = ExportFormat::kCsv;
  g_entry.FieldValid = ParseExportFormat(Trimmed(g_app.export_format), &format);
  if (!g_entry.FieldValid) Beep();
}

std::string_view ExtensionOf(ExportFormat format) {
  return format == ExportFormat::kCsv   ? "csv"
         : format == ExportFormat::kTsv ? "tsv"
                                        : "jsonl";
}

// The table's own name (its folder dropped, its extension replaced).
std::string DefaultName(ExportFormat format) {
  const WorkArea* wa = CurrentWorkArea();
  std::string name(
      NamePart(wa != nullptr ? std::string_view(wa->file_name) : "EXPORT"));
  const std::size_t dot = name.find('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + "." + std::string(ExtensionOf(format));
}

// The dialog: false when it was cancelled. g_app's fields hold the answers.
bool AskExport() {
  ScreenImage screen;
  SaveScreen(screen);
  PushPainter(Painter{.paint = PaintDialog});
  PaintDialog(g_screen.painters.back());
  std::uint8_t start = 1;
  bool confirmed = false;
  for (;;) {
    const int dx = ShiftX();
    const int dy = ShiftY();
    tb_PushColors();
    g_entry.Colors.GetColor = kFieldColor;
    g_entry.Colors.ActiveGet = kFieldColor;
    g_entry.Colors.Standard = kBoxText;
    NewTextField(kTop + 1 + dy, kFieldCol + dx, g_app.export_name,
                 static_cast<std::uint8_t>(kNameWidth),
                 static_cast<std::uint8_t>(kNameCells), "");
    NewTextField(kTop + 2 + dy, kFieldCol + dx, g_app.export_format, 5, 0,
                 "@!");
    SetValidator(FormatValid);
    NewLogicalField(kTop + 3 + dy, kLeft + 35 + dx, g_app.export_no_deleted);
    tb_PopColors();
    g_entry.StartField = start;
    ReadFields(0);
    CrtWindow(1, 1, ScreenWidth(), ScreenHeight());
    const KeyCode key = g_entry.LastExitKey;
    start = static_cast<std::uint8_t>(
        std::clamp<int>(g_entry.CurrentFieldNo, 1, 3));
    if (key == kKeyResize) {
      RepaintScreen();
      continue;
    }
    if (key == kKeyEsc) break;
    if (key == kKeyEnter || key == kKeyCtrlW || key == kKeyPgDn) {
      confirmed = true;
      break;
    }
  }
  g_entry.LastExitKey = 0;
  RestoreScreen(screen);
  return confirmed;
}

// Where the boxes after the dialog stand in the 80 x 25 layout.
constexpr int kAnswerRow = 11;
constexpr int kAnswerCol = 12;

void ShowEnd(std::string_view text) {
  (void)PressAnyKeyBox(kAnswerRow, kAnswerCol, text);
}

// A question in a box: true for Y (either case), false for any other key.
bool AskYesNo(std::string_view question) {
  ScreenImage screen;
  SaveScreen(screen);
  MessageBox(kAnswerRow, kAnswerCol, question);
  KeyCode key = 0;
  for (;;) {
    while (!GetKey(key)) {
    }
    if (key == kKeyResize) {
      RepaintScreen();
    } else if (key != kKeyWheelUp && key != kKeyWheelDown) {
      break;
    }
  }
  RestoreScreen(screen);
  return key == 'Y' || key == 'y';
}

void ExportAsked();

// What the end box adds about memos not written whole: "; 2 memos cut at
// 16 MB", "; 1 memo damaged", "; memo file missing".
std::string MemoNote(const ExportOutcome& outcome) {
  std::string note;
  const auto count = [](std::int64_t n) {
    return "; " + std::to_string(n) + (n == 1 ? " memo " : " memos ");
  };
  if (outcome.memos_cut > 0) note += count(outcome.memos_cut) + "cut at 16 MB";
  if (outcome.memos_damaged > 0)
    note += count(outcome.memos_damaged) + "damaged";
  if (outcome.memos_missing > 0) note += "; memo file missing";
  return note;
}

}  // namespace

namespace {

// The export after the dialog, its boxes left on the screen.
void ExportAsked() {
  ExportFormat format = ExportFormat::kCsv;
  (void)ParseExportFormat(Trimmed(g_app.export_format), &format);
  if (Trimmed(g_app.export_name).empty()) {
    g_app.export_name = DefaultName(format);
  }
  std::string name;
  for (;;) {
    if (!AskExport()) return;
    (void)ParseExportFormat(Trimmed(g_app.export_format), &format);
    name = Trimmed(g_app.export_name);
    // The offered name's extension follows the format chosen.
    for (const ExportFormat other :
         {ExportFormat::kCsv, ExportFormat::kTsv, ExportFormat::kJsonLines}) {
      if (name == DefaultName(other)) name = DefaultName(format);
    }
    if (name.empty()) continue;
    g_app.export_name = name;
    if (!PathExists(name)) break;
    if (AskYesNo(FitToCells(name, 40) + " exists. Replace it? (Y/N)")) break;
  }

  ExportOptions options;
  options.format = format;
  options.with_deleted = g_app.export_no_deleted == 0;
  options.progress = CommandProgress;
  std::string bad;
  if (ExportFieldNumbers(g_app.FieldsText, &options.fields, &bad) != kOk) {
    options.fields.clear();
  }
  OutFile out;
  if (!OutFileOpen(name, &out)) {
    ShowEnd("Cannot write " + name + ": " + OutFileErrorText(out));
    return;
  }
  BeginProgress("Exporting " + FitToCells(name, 30));
  ExportOutcome outcome;
  std::string fault;
  g_error.ErrorStatus = kOk;
  const bool written = WriteExport(options, &out, &outcome, &fault);
  g_table.cancelled = false;  // the end box says so; the view redraws
  if (written) {
    ShowEnd(std::to_string(outcome.records) +
            (outcome.records == 1 ? " record" : " records") + " written to " +
            FitToCells(name, 40) + MemoNote(outcome));
  } else if (outcome.cancelled) {
    ShowEnd("Export cancelled: nothing was written");
  } else {
    ShowEnd("Export failed: " + fault);
  }
  g_error.ErrorStatus = kOk;
}

}  // namespace

void ExportDialog() {
  ScreenImage screen;
  SaveScreen(screen);
  ExportAsked();
  RestoreScreen(screen);
}

}  // namespace virno
