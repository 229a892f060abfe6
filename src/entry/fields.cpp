// fields.cpp - the numbered field lists, the operations that create fields
// bound to the caller's variables and show them, and ReadFields, the loop
// that hands each field to the field editor and moves between the fields by
// the key that ended each edit.
#include <algorithm>
#include <new>

#include "entry/entry.h"
#include "entry/entry_int.h"
#include "error/error.h"
#include "platform/platform.h"
#include "util/unicode.h"

namespace virno {

namespace {

constexpr std::size_t kMaxFieldsPerList = 65535;  // Ordinal is 16-bit

// Shows a field being created in the colour of fields that are not edited.
template <typename Show>
void ShowInGetColor(Show show) {
  const std::uint8_t standard = g_entry.Colors.Standard;
  g_entry.Colors.Standard = g_entry.Colors.GetColor;
  show();
  g_entry.Colors.Standard = standard;
}

// Appends a field of kind with template templ to the current list, set up
// from the current defaults; null when there is no memory for it (the
// caller then only shows the value). Without memory for the template the
// shortage goes to HandleError.
EntryField* AppendField(int row, int col, char kind, std::string_view templ) {
  FieldList& list = CurrentList();
  if (list.fields.size() >= kMaxFieldsPerList) {
    return nullptr;
  }
  std::unique_ptr<EntryField> field(new (std::nothrow) EntryField);
  if (!field) {
    return nullptr;
  }
  try {
    list.fields.reserve(list.fields.size() + 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  try {
    field->Picture = std::string(templ.substr(0, kMaxText));
  } catch (const std::bad_alloc&) {
    (void)RaiseError(kErrMemory);
  }
  field->Row = static_cast<std::uint16_t>(AdjustedRow(row));
  field->Col = static_cast<std::uint16_t>(AdjustedCol(col));
  field->Ordinal = static_cast<std::uint16_t>(list.fields.size() + 1);
  field->Kind = kind;
  field->Confirm = g_entry.ConfirmDefault;
  field->CursorAtEnd = g_entry.CursorAtEndDefault;
  field->ClearOnFirstKey = g_entry.ClearOnFirstKeyDefault;
  field->GetColor = g_entry.Colors.GetColor;
  field->ActiveColor = g_entry.Colors.ActiveGet;
  field->EditWidth = g_entry.EditWidth;
  list.fields.push_back(std::move(field));
  return list.fields.back().get();
}

std::uint8_t ByteSize(std::size_t n) {
  return static_cast<std::uint8_t>(std::min<std::size_t>(n, kMaxText));
}

bool HasEditablePosition(const EntryField& field) {
  return std::any_of(field.Picture.begin(), field.Picture.end(),
                     IsEditableChar);
}

// Index of the first field at or after from (step 1) or at or before from
// (step -1) that the read can edit; -1 when there is none.
int EditableField(const FieldList& list, int from, int step) {
  const int n = static_cast<int>(list.fields.size());
  for (int i = from; i >= 0 && i < n; i += step) {
    if (HasEditablePosition(*list.fields[static_cast<std::size_t>(i)])) {
      return i;
    }
  }
  return -1;
}

// FieldValid := the answer of the field's validator (true without one).
bool Validate(const EntryField& field) {
  g_entry.FieldValid = false;
  if (field.Validator != nullptr) {
    field.Validator();
  } else {
    g_entry.FieldValid = true;
  }
  return g_entry.FieldValid;
}

// A read without a field to edit still reads one key, so that a caller that
// loops over reads always advances with the keyboard. A character typed
// beyond ASCII is no command key and is dropped.
void ReadOneKey() {
  KeyCode code = 0;
  bool is_char = false;
  char32_t typed = 0;
  do {
    while (!GetKey(code, &is_char, &typed)) {
    }
  } while (is_char && typed >= 0x80);
  g_entry.LastExitKey = code;
  g_entry.TrapFired = IsTrapKey(code);
}

// Edits the fields of list from field index c on until the read is done.
void ReadLoop(FieldList& list, int c) {
  bool start_at_end = false;
  bool done = false;
  while (!done) {
    const int count = static_cast<int>(list.fields.size());
    if (c < 0 || c >= count) {
      return;  // a validator emptied the list
    }
    EntryField& field = *list.fields[static_cast<std::size_t>(c)];
    g_entry.EditWidth = field.EditWidth;
    CrtWindow(1, 1, WindowRight(), WindowBottom());
    g_entry.CurrentFieldNo = field.Ordinal;
    g_entry.FieldChanged = false;
    g_entry.TrapFired = false;
    CrtGotoXY(field.Col, field.Row);
    const bool cut =
        c == count - 1 && c != 0 && field.Ordinal == g_entry.CutFieldNumber;
    if (!start_at_end) {
      start_at_end = field.CursorAtEnd;
    }
    const bool adjust = g_entry.AdjustCoords;
    CursorOn();
    const KeyCode k = EditField(field, cut, start_at_end);
    CursorOff();
    g_entry.AdjustCoords = adjust;
    if (g_entry.FieldChanged) {
      g_entry.ReadChanged = true;
    }
    if (g_entry.TrapFired) {
      return;
    }
    // Every rule looks at the field just edited; fields without an editable
    // position do not count as neighbours.
    const int edited = c;
    const bool prev_key = InKeySet(g_entry.PrevKeys, k);
    const bool next_key = InKeySet(g_entry.NextKeys, k);
    const bool exit_key = InKeySet(g_entry.ExitKeys, k);
    if (prev_key && Validate(field)) {
      const int prev = EditableField(list, edited - 1, -1);
      if (prev >= 0) {
        c = prev;
      } else if (exit_key) {
        done = true;
      }
    }
    if (next_key && Validate(field)) {
      const int next = EditableField(list, edited + 1, 1);
      if (next >= 0) {
        c = next;
      } else if (exit_key) {
        done = true;
      }
    }
    if (InKeySet(g_entry.FirstKeys, k) && Validate(field)) {
      c = EditableField(list, 0, 1);
    }
    if (InKeySet(g_entry.LastKeys, k) && Validate(field)) {
      c = EditableField(list, count - 1, -1);
    }
    if (exit_key && !prev_key && !next_key && Validate(field)) {
      done = true;
    }
    if (k == kKeyEsc || IsEventKey(k)) {
      done = true;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Lists

void SelectFieldList(std::uint8_t n) {
  if (n >= 1) {
    g_entry.CurrentFieldList = n;
  }
}

FieldList& CurrentList() {
  return g_entry
      .lists[std::clamp<std::size_t>(g_entry.CurrentFieldList, 1, kFieldLists)];
}

int DestroyLastField(FieldList& list) {
  if (list.fields.empty()) {
    return -1;
  }
  list.fields.pop_back();
  return 0;
}

void ClearFieldList() {
  int rc = 0;
  do {
    rc = DestroyLastField(CurrentList());
    g_error.LastError = static_cast<ErrorCode>(rc);
  } while (rc == 0);
}

EntryField* CurrentLastField() {
  FieldList& list = CurrentList();
  return list.fields.empty() ? nullptr : list.fields.back().get();
}

void SetReadOnly() {
  if (EntryField* field = CurrentLastField()) {
    field->ReadOnly = true;
  }
}

void SetEnterTraps() {
  if (EntryField* field = CurrentLastField()) {
    field->EnterTraps = true;
  }
}

void SetValidator(FieldValidator p) {
  if (EntryField* field = CurrentLastField()) {
    field->Validator = p;
  }
}

// ---------------------------------------------------------------------------
// Creating fields

void NewTextField(int row, int col, std::string& var, std::uint8_t width,
                  std::uint8_t display_width, std::string_view picture) {
  bool at_end = g_entry.CursorAtEndDefault;
  bool clear = g_entry.ClearOnFirstKeyDefault;
  std::string_view pic = picture;
  if (pic.starts_with("@E") || pic.starts_with("@K")) {
    (pic[1] == 'E' ? at_end : clear) = true;
    pic.remove_prefix(std::min<std::size_t>(3, pic.size()));  // and one more
  }
  const std::string templ = TextTemplate(pic, width);
  const std::uint8_t shown = display_width != 0 ? display_width : width;
  if (EntryField* field = AppendField(row, col, kKindText, templ)) {
    field->Variable.text = &var;
    field->Width = width;
    field->DisplayWidth = shown;
    field->CursorAtEnd = at_end;
    field->ClearOnFirstKey = clear;
  }
  ShowInGetColor([&] { SayText(row, col, var, shown, templ); });
}

void NewNumberField(int row, int col, Real& var, std::uint8_t width,
                    std::uint8_t decimals, std::string_view picture) {
  std::string_view pic = picture;
  const bool blank_zero = pic.starts_with("@Z");
  if (blank_zero) {
    pic.remove_prefix(2);
  }
  // A point only fits between the integer and the decimal positions.
  const std::uint8_t places = decimals < width ? decimals : 0;
  std::string templ(pic.substr(0, kMaxText));
  if (templ.empty()) {
    templ = NumberTemplate(width, places);
  }
  const std::uint8_t size = ByteSize(templ.size());
  if (EntryField* field = AppendField(row, col, kKindNumber, templ)) {
    field->Variable.number = &var;
    field->Width = size;
    field->DisplayWidth = size;
    field->Decimals = places;
    field->BlankZero = blank_zero;
  }
  ShowInGetColor([&] {
    SayNumber(row, col, var, size, places, blank_zero ? "@Z" + templ : templ);
  });
}

void NewDateField(int row, int col, std::string& var) {
  const auto width = static_cast<std::uint8_t>(DateTextWidth());
  if (EntryField* field = AppendField(row, col, kKindDate, DateTemplate())) {
    field->Variable.text = &var;
    field->Width = width;
    field->DisplayWidth = width;
  }
  ShowInGetColor([&] { SayText(row, col, var, width, DateTemplate()); });
}

void NewLogicalField(int row, int col, std::uint8_t& var) {
  if (EntryField* field = AppendField(row, col, kKindLogical, "L")) {
    field->Variable.logical = &var;
    field->Width = 1;
    field->DisplayWidth = 1;
  }
  ShowInGetColor([&] { SayLogical(row, col, var); });
}

namespace {

int LabelEnd(int row, int col, std::string_view label) {
  SayAt(row, col, label);
  return col + TextCells(label);
}

}  // namespace

void LabelTextField(int row, int col, std::string_view label, std::string& var,
                    std::uint8_t width, std::uint8_t display_width,
                    std::string_view picture) {
  NewTextField(row, LabelEnd(row, col, label), var, width, display_width,
               picture);
}

void LabelNumberField(int row, int col, std::string_view label, Real& var,
                      std::uint8_t width, std::uint8_t decimals,
                      std::string_view picture) {
  NewNumberField(row, LabelEnd(row, col, label), var, width, decimals, picture);
}

void LabelDateField(int row, int col, std::string_view label,
                    std::string& var) {
  NewDateField(row, LabelEnd(row, col, label), var);
}

void LabelLogicalField(int row, int col, std::string_view label,
                       std::uint8_t& var) {
  NewLogicalField(row, LabelEnd(row, col, label), var);
}

// ---------------------------------------------------------------------------
// The read

void ReadFields(int keep) {
  const std::uint16_t edit_width = g_entry.EditWidth;
  g_entry.ReadChanged = false;
  g_entry.FieldChanged = false;
  FieldList& list = CurrentList();
  const int count = static_cast<int>(list.fields.size());
  // StartField beyond the list starts on the last field; a field that
  // cannot be edited hands the start on to the next one that can (or the
  // previous one at the end of the list).
  const int start = std::clamp<int>(g_entry.StartField, 1, std::max(count, 1));
  g_entry.StartField = 1;
  g_entry.TrapFired = false;
  int c = EditableField(list, start - 1, 1);
  if (c < 0) {
    c = EditableField(list, start - 1, -1);
  }
  if (c < 0) {
    ReadOneKey();
  } else {
    ReadLoop(list, c);
  }
  if (keep != 1) {
    ClearFieldList();
  }
  g_entry.EditWidth = edit_width;
  g_crt.TextAttr = g_entry.Colors.Standard;
}

}  // namespace virno
