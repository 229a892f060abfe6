// form_paint.cpp - the form view's painting: DrawFormScreen (colours,
// full-screen frame, title and key line), PaintForm (record line, status
// word and one page of labelled read-only fields), FormPageBack, FitsOnForm
// and the form area.
//
// The form reads the current record from the work area's values buffer, so
// it shows the blank record when there is no current record. While the
// double view is on, the grid occupies the rows from its top frame line
// down and the form keeps to the rows above it.
#include <algorithm>

#include "browse/browse.h"
#include "browse/browse_int.h"
#include "entry/entry.h"
#include "table/table.h"
#include "util/unicode.h"

namespace virno {

namespace {

constexpr std::uint8_t kFormStandard = 0x0C;  // light red on black
constexpr std::uint8_t kFormGetColor = 0x1E;  // yellow on blue
constexpr int kStatusCol = 9;
constexpr int kStatusWidth = 7;  // "Deleted", "Active "

// The column at which the record line ends: 77 on an 80-column screen.
int FormRightCol() {
  return ScreenWidth() - 3;
}

// Screen rows a text field of width characters takes on the form.
int RowsFor(int width) {
  const int w = FormEditWidth();
  return width / w + (width % w > 0 ? 1 : 0);
}

// Rows a field takes on the form: a text field's rows, one for a number,
// date or logical, the rows of its formatted text for any other type, none
// for a hidden one.
int FormRows(const DBFField& f) {
  switch (FieldTypeOf(f).shown) {
    case ShownAs::kHidden:
      return 0;
    case ShownAs::kText:
      return RowsFor(std::min<int>(f.width, kMaxText));
    case ShownAs::kFormatted:
      return RowsFor(
          std::min(FieldDisplayWidth(f), static_cast<int>(kMaxText)));
    case ShownAs::kMemo:
      return 1;  // the memo's first line
    default:
      return 1;
  }
}

// Whether the field fits on the form from row on.
bool FieldFits(int row, const DBFField& f) {
  return row + FormRows(f) - 1 <= FormAreaBottom();
}

// The column at which the record line of the table's last record starts:
// the record line of any record starts there or further right.
int FormRecordLineStart() {
  const auto count = static_cast<std::int32_t>(RecordCountAsNumber());
  return FormRightCol() + 1 - static_cast<int>(RecordLineText(count).size());
}

// The field's name and a colon, padded with blanks to the width of the
// form's labels. A name of 11 characters (one that fills its descriptor)
// shows whole and moves the value right for it; a longer one (dBASE 7) is
// cut there.
std::string FormLabel(std::string_view name) {
  const std::string label = FitToCells(
      DisplayText(name.substr(0, kFormLabelWidth)) + ":", kFormLabelWidth + 1);
  return label + std::string(static_cast<std::size_t>(std::max(
                                 kFormLabelWidth - TextCells(label), 0)),
                             ' ');
}

}  // namespace

int FormEditWidth() {
  return ScreenWidth() - 18;
}

int FormAreaBottom() {
  if (g_browse.RedrawHook == nullptr) {
    return ScreenHeight() - 2;
  }
  return std::max(g_browse.Top - 1, DoubleViewTop()) - 1;
}

void ClearFormArea() {
  Rect r;
  MakeRect(r, kFormCol + 1, kFormFirstRow + 1,
           ClampByte(ScreenWidth() - kFormCol),
           ClampByte(FormAreaBottom() + 1));
  if (r.bottom >= r.top) {
    ScrollRect(r, 0, g_entry.Colors.Standard);
  }
}

bool FitsOnForm(int row, int width) {
  return row + RowsFor(width) - 1 <= FormAreaBottom();
}

void WriteFormTitle(std::string_view title) {
  const int width = ScreenWidth();
  std::string shown = FitWithEllipsis(title, width);
  const int first = kStatusCol + kStatusWidth;  // first free column
  const int last = FormRecordLineStart() - 1;   // last free column
  int start = (width - TextCells(shown)) / 2;
  const int room = std::max(last - first + 1, 0);
  if (start < first || start + TextCells(shown) - 1 > last) {
    shown = FitWithEllipsis(title, room);
    start = first + (room - TextCells(shown)) / 2;
  }
  // The frame line between the status word and the record line first: a
  // title written before (another index, another filter) may be longer.
  if (room > 0) {
    std::string line;
    for (int i = 0; i < room; ++i) line += "═";
    WriteClipped(0, first, g_entry.Colors.FrameColor, line);
  }
  WriteClipped(0, start, g_entry.Colors.Custom1, shown);
}

void DrawFormScreen(std::string_view title, std::string_view key_line) {
  // The grid's scheme with light red on black as Standard.
  if (g_screen.VideoMode != 7) {
    SetColorSlots({0x0C, 0x1E, 0x2F, 0x34, 0x1E, 0x1E, 0x0C});
  }
  if (g_browse.RedrawHook != nullptr) {
    return;
  }
  const int width = ScreenWidth();
  const int height = ScreenHeight();
  Box(0, 0, ClampByte(height - 1), ClampByte(width - 1), kDoubleFrame);
  WriteFormTitle(title);
  const std::string keys = FitToCells(key_line, width);
  const int start = (width - TextCells(keys)) / 2;
  WriteClipped(height - 1, start, g_entry.Colors.Custom2, keys);
  g_browse.key_line_row = height - 1;
  g_browse.key_line_col = start;
  g_browse.key_line = keys;
  CrtWindow(2, 2, width - 1, height - 1);
  g_crt.TextAttr = 0x00;
  CrtClrScr();
  FullScreenWindow();
}

void PaintForm() {
  WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || wa->values == nullptr) {
    return;
  }
  const std::string line = RecordLineText(CurrentRecordNumber());
  WriteClipped(0, FormRightCol() + 1 - static_cast<int>(line.size()),
               g_entry.Colors.Custom1, line);
  std::string_view status = CurrentRecordDeleted() ? "Deleted" : "Active ";
  if (CurrentRecordCut()) status = "Damaged";
  WriteClipped(0, kStatusCol, g_entry.Colors.Custom1, status);

  const std::uint8_t standard = g_entry.Colors.Standard;
  const std::uint16_t edit_width = g_entry.EditWidth;
  g_entry.Colors.Standard = kFormStandard;
  g_entry.Colors.GetColor = kFormGetColor;
  g_entry.EditWidth = static_cast<std::uint16_t>(FormEditWidth());

  const std::vector<DBFField>& fields = wa->fields;
  const std::uint8_t* values = wa->values->data();
  BrowseState& b = g_browse;
  b.form_texts.assign(fields.size(), std::string());
  b.form_numbers.assign(fields.size(), 0);
  b.form_logicals.assign(fields.size(), 0);
  b.form_fields.clear();
  const int count = static_cast<int>(fields.size());
  int row = kFormFirstRow;
  int n = std::max(b.FirstFormField, 1);
  b.FormNextField = n;
  b.FormNextRow = row;
  // The record the values buffer was filled from (the blank record when
  // there is none), for the types shown through their formatter.
  const std::uint8_t* record = wa->saved.empty() ? nullptr : wa->saved.data();
  const NullFlags flags =
      record != nullptr ? NullFlagsOf(fields, record) : NullFlags{};
  std::size_t at = 1;  // the field's offset in the record
  for (int k = 1; k < n && k <= count; ++k) {
    at += fields[static_cast<std::size_t>(k - 1)].width;
  }
  while (n <= count &&
         FieldFits(row, fields[static_cast<std::size_t>(n - 1)])) {
    const auto i = static_cast<std::size_t>(n - 1);
    const DBFField& f = fields[i];
    const std::size_t offset = ValuesSlotOffset(fields, n);
    const std::string label = FormLabel(f.name);
    const ShownAs shown = FieldTypeOf(f).shown;
    FieldValue value;
    if (record != nullptr && at + f.width <= wa->saved.size()) {
      ReadField(f, record + at, flags, &value);
    }
    const bool formatted = FormattedValue(f, value);
    const auto width = static_cast<std::uint8_t>(std::min<int>(f.width, 255));
    bool created = true;
    if (shown == ShownAs::kHidden) {
      created = false;
    } else if (shown == ShownAs::kMemo && !value.null) {
      // The memo's first line or mark, in the whole row (blanks after it
      // cover a longer line shown before); Enter opens the memo.
      MemoCell cell;
      if (record != nullptr) (void)MemoCellOf(n, &cell);
      std::string text = FitToCells(MemoCellText(cell), FormEditWidth());
      text.append(static_cast<std::size_t>(FormEditWidth() - TextCells(text)),
                  ' ');
      std::u32string chars = DecodeUtf8Text(text);
      chars.resize(std::min<std::size_t>(chars.size(), kMaxText));
      b.form_texts[i] = EncodeUtf8Text(chars);
      LabelTextField(
          row, kFormCol, label, b.form_texts[i],
          static_cast<std::uint8_t>(std::max<std::size_t>(chars.size(), 1)), 0,
          "");
      SetEnterTraps();
      row += FormRows(f);
    } else if (formatted) {
      // The type's own text; a number, date or logical keeps to its row.
      std::u32string text = DecodeUtf8Text(DisplayText(FormatField(f, value)));
      if (shown != ShownAs::kFormatted) {
        text.resize(std::min<std::size_t>(
            text.size(), static_cast<std::size_t>(FormEditWidth())));
      }
      text.resize(std::min<std::size_t>(text.size(), kMaxText));
      b.form_texts[i] = EncodeUtf8Text(text);
      LabelTextField(
          row, kFormCol, label, b.form_texts[i],
          static_cast<std::uint8_t>(std::max<std::size_t>(text.size(), 1)), 0,
          "");
      row += FormRows(f);
    } else {
      // The whole value's room first: a value may take fewer cells than the
      // one shown there before (a letter where a NULL mark stood).
      if (f.null_bit >= 0) {
        WriteClipped(row, kFormCol + TextCells(label), g_entry.Colors.Standard,
                     std::string(static_cast<std::size_t>(std::min(
                                     FieldDisplayWidth(f), FormEditWidth())),
                                 ' '));
      }
      switch (shown) {
        case ShownAs::kText:
          b.form_texts[i] = DisplayText(ValuesText(values, offset));
          LabelTextField(row, kFormCol, label, b.form_texts[i], width, 0, "");
          break;
        case ShownAs::kNumber:
          b.form_numbers[i] = ValuesNumber(values, offset);
          LabelNumberField(row, kFormCol, label, b.form_numbers[i], width,
                           f.decimals, "");
          break;
        case ShownAs::kLogical:
          // The stored letter, as the grid shows it.
          b.form_texts[i] = DisplayText(value.bytes.substr(0, width));
          LabelTextField(row, kFormCol, label, b.form_texts[i], width, 0,
                         std::string(width, '!'));
          break;
        default:  // kDate
          b.form_texts[i] = DisplayText(ValuesText(values, offset));
          LabelDateField(row, kFormCol, label, b.form_texts[i]);
          break;
      }
      row += FormRows(f);
    }
    at += f.width;
    ++n;
    b.FormNextField = n;
    b.FormNextRow = row;
    if (created) {
      SetReadOnly();
      b.form_fields.push_back(n - 1);
    }
  }
  g_entry.Colors.Standard = standard;
  g_entry.EditWidth = edit_width;
}

void FormPageBack() {
  const WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr) {
    return;
  }
  const std::vector<DBFField>* fields = &wa->fields;
  int& first = g_browse.FirstFormField;
  first = std::min(first, static_cast<int>(fields->size()) + 1);
  const bool clear = first != 1;
  int r = kFormFirstRow + 1;
  while (first > 1) {
    const DBFField& f = (*fields)[static_cast<std::size_t>(first - 2)];
    if (!FieldFits(r, f)) {
      break;
    }
    --first;
    r += FormRows(f);
  }
  if (clear) {
    ClearFormArea();
  }
}

}  // namespace virno
