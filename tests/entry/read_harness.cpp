// read_harness.cpp - the read harness of the data-entry tests.
#include "read_harness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "error/error.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "util/unicode.h"

namespace virno::entry_test {

namespace {

namespace fs = std::filesystem;

// Holds the state shared by every call of CheckEditView; InstallScreenCheck replaces it with a
// fresh one.
struct ScreenCheck {
  // Counts every call, including those after a failure, so ScreenChecks reports every editor state
  // that was presented.
  int checks = 0;
  bool failed = false;  // report the first difference of a read only
};

ScreenCheck g_check;

}  // namespace

// Builds the expected character, padding flag and attribute of each of the v.cells cells. It then
// compares them with video memory, and finally compares the hardware cursor with the cursor's
// cell.
void CheckEditView(const EditView& v) {
  ++g_check.checks;
  // After the first difference, later calls are only counted, so one bad step is reported once
  // instead of again for every later state.
  if (g_check.failed) {
    return;
  }
  // What the cells must show: the characters from offset on (Text, then the
  // blank template, then blanks), one after another; a wide one takes two
  // cells and goes to the next row when it would cross a row's end; a
  // zero-width one shows on a dotted circle; up to the last cell.
  const auto char_at = [&](int i) -> char32_t {
    // Indexes past Text fall back to the blank template, then to a blank. Example: with text "AB"
    // and template "___", index 2 gives '_' and index 3 gives ' '.
    const auto u = static_cast<std::size_t>(i);
    return u < v.text.size()             ? v.text[u]
           : u < v.blank_template.size() ? v.blank_template[u]
                                         : U' ';
  };
  // Cells that no character reaches keep a blank in v.attr.
  std::vector<char32_t> want(static_cast<std::size_t>(v.cells), U' ');
  std::vector<bool> padding(static_cast<std::size_t>(v.cells), false);
  // Selected characters show in the selection colour.
  std::vector<std::uint8_t> attr(static_cast<std::size_t>(v.cells), v.attr);
  int cursor_cell = -1;
  // The loop runs on past the last cell until the cursor's cell is found, because the cursor may
  // stand after the last character that fits. The variable i walks characters and k walks cells.
  for (int i = v.offset, k = 0; k < v.cells || cursor_cell < 0; ++i) {
    char32_t c = char_at(i);
    // A zero-width character takes one cell. The width is capped at v.width, so a row of one cell
    // still advances.
    const int w = std::min(std::max(CharWidth(c), 1), v.width);
    if (w < CharWidth(c)) {
      c = U' ';  // a wide character in rows of one cell
    }
    // A character that would cross the row's end starts the next row. Example: with width 5, k = 4
    // and w = 2, 4 + 2 > 5, so k becomes 5.
    if (k % v.width + w > v.width) {
      k += v.width - k % v.width;
    }
    // The cursor is recorded after the wrap, so a wrapped wide character carries the cursor to the
    // next row.
    if (i == v.offset + v.cursor) {
      cursor_cell = k;
    }
    // Only a character that fits whole is written; a wide one whose second half falls past the
    // last cell leaves that cell blank.
    if (k + w <= v.cells) {
      want[static_cast<std::size_t>(k)] = c;
      // Characters with an index below selected_end take the selection colour.
      const std::uint8_t a = i < v.selected_end ? v.selection_attr : v.attr;
      attr[static_cast<std::size_t>(k)] = a;
      // The second cell of a wide character must be flagged as padding and carry the same
      // attribute.
      if (w == 2) {
        padding[static_cast<std::size_t>(k + 1)] = true;
        attr[static_cast<std::size_t>(k + 1)] = a;
      }
    }
    k += w;
  }
  // Cell c lies in row c / width and column c % width, both 1-based from (x0, y0).
  for (int c = 0; c < v.cells; ++c) {
    const int col = v.x0 + c % v.width;
    const int row = v.y0 + c / v.width;
    // Rows below the screen cannot be read, so a field that runs off the bottom is checked only
    // where it shows.
    if (row > ScreenHeight()) {
      continue;
    }
    const Cell& cell = *VideoCell(row - 1, col - 1);
    const auto u = static_cast<std::size_t>(c);
    // A zero-width character is expected as a dotted circle that carries the character in mark.
    const bool zero = !padding[u] && CharWidth(want[u]) == 0;
    const bool same = cell.attr == attr[u] &&
                      (padding[u] ? (cell.flags & kCellPadding) != 0
                       : zero ? cell.ch == kDottedCircle && cell.mark == want[u]
                              : cell.ch == ShownChar(want[u]));
    if (!same) {
      g_check.failed = true;
      ADD_FAILURE() << "after edit step " << g_check.checks << ": cell " << c
                    << " at (" << col << "," << row << ") shows U+" << std::hex
                    << static_cast<std::uint32_t>(cell.ch) << " in "
                    << static_cast<int>(cell.attr) << ", want U+"
                    << static_cast<std::uint32_t>(want[u]) << " in "
                    << static_cast<int>(attr[u]) << std::dec << "; text |"
                    << EncodeUtf8Text(v.text) << "| offset " << v.offset;
      return;
    }
  }
  // The cursor's cell maps to the screen like any other cell. g_machine holds 0-based positions,
  // hence the - 1.
  const int col = v.x0 + cursor_cell % v.width;
  const int row = v.y0 + cursor_cell / v.width;
  if (row <= ScreenHeight() &&
      (g_machine.cursor_col != col - 1 || g_machine.cursor_row != row - 1)) {
    g_check.failed = true;
    ADD_FAILURE() << "after edit step " << g_check.checks
                  << ": hardware cursor at (" << g_machine.cursor_col + 1 << ","
                  << g_machine.cursor_row + 1 << "), cursor cell "
                  << cursor_cell << " is at (" << col << "," << row << ")";
  }
}

namespace {

// Reads the whole file as bytes; MatchesGolden checks that the file exists before calling this.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Replaces any earlier observer. An observer that does more, such as the golden tests' capture, is
// installed after this and calls CheckEditView itself.
void InstallScreenCheck() {
  g_check = ScreenCheck{};
  g_entry.edit_observer = CheckEditView;
}

int ScreenChecks() {
  return g_check.checks;
}

// The order matters: the platform starts with the key script first, and the state resets follow.
// The screen is cleared last, in attribute 07h.
void StartSession(std::string_view keys) {
  std::string error;
  ASSERT_TRUE(HeadlessStartForTests(keys, &error)) << error;
  ScreenReset();
  ErrorReset();
  EntryReset();
  g_crt.TextAttr = 0x07;
  CrtClrScr();
}

// The values are resized before any field is created, because the fields are bound to members of
// values; a later resize would move them.
void MakeFields(const std::vector<FieldSpec>& specs,
                std::vector<FieldValue>& values) {
  values.resize(specs.size());
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const FieldSpec& s = specs[i];
    FieldValue& v = values[i];
    v.text = s.text;
    v.number = s.number;
    v.logical = s.logical;
    // Widths, decimals and display widths are narrowed to 8 bits as the creating operations take
    // them.
    const auto width = static_cast<std::uint8_t>(s.width);
    const bool labelled = !s.label.empty();
    switch (s.kind) {
      case kKindNumber:
        if (labelled) {
          LabelNumberField(s.row, s.col, s.label, v.number, width,
                           static_cast<std::uint8_t>(s.decimals), s.picture);
        } else {
          NewNumberField(s.row, s.col, v.number, width,
                         static_cast<std::uint8_t>(s.decimals), s.picture);
        }
        break;
      case kKindDate:
        if (labelled) {
          LabelDateField(s.row, s.col, s.label, v.text);
        } else {
          NewDateField(s.row, s.col, v.text);
        }
        break;
      case kKindLogical:
        if (labelled) {
          LabelLogicalField(s.row, s.col, s.label, v.logical);
        } else {
          NewLogicalField(s.row, s.col, v.logical);
        }
        break;
      // Any kind other than N, D or L makes a text field.
      default:
        if (labelled) {
          LabelTextField(s.row, s.col, s.label, v.text, width,
                         static_cast<std::uint8_t>(s.display_width), s.picture);
        } else {
          NewTextField(s.row, s.col, v.text, width,
                       static_cast<std::uint8_t>(s.display_width), s.picture);
        }
        break;
    }
    // SetReadOnly, SetValidator and CurrentLastField act on the field just created, so these
    // options must follow its creation.
    if (s.read_only) {
      SetReadOnly();
    }
    if (s.line_editing) {
      if (EntryField* field = CurrentLastField()) {
        field->LineEditing = true;
      }
    }
    if (s.more_mark) {
      if (EntryField* field = CurrentLastField()) {
        field->MoreMark = true;
      }
    }
    if (s.validator != nullptr) {
      SetValidator(s.validator);
    }
  }
}

// StartSession resets the entry state, so the settings are applied after it. They are applied
// before MakeFields, since fields take their defaults at creation. The check is installed only
// once the fields exist.
ReadResult RunRead(const std::vector<FieldSpec>& specs, std::string_view keys,
                   const ReadSetup& setup) {
  ReadResult r;
  StartSession(keys);
  g_entry.BrowseStyle = setup.browse_style;
  g_entry.ConfirmDefault = setup.confirm;
  g_entry.Overwrite = setup.overwrite;
  g_entry.ClearOnFirstKeyDefault = setup.clear_on_first_key;
  g_entry.CursorAtEndDefault = setup.cursor_at_end;
  g_entry.StartField = static_cast<std::uint8_t>(setup.start_field);
  g_entry.CutFieldNumber = static_cast<std::uint16_t>(setup.cut_field);
  g_entry.ResumeColumn = setup.resume_column;
  g_entry.ResumeInEdit = setup.resume_in_edit;
  g_entry.EditWidth = setup.edit_width;
  if (setup.clock) {
    g_platform.clock_fixed = true;
    g_platform.fixed_clock = *setup.clock;
  }
  if (setup.trap_key != 0) {
    AddTrapKey(setup.trap_key);
  }
  MakeFields(specs, r.values);
  InstallScreenCheck();
  ReadFields(setup.keep);
  r.last_exit_key = g_entry.LastExitKey;
  r.trap_fired = g_entry.TrapFired;
  r.read_changed = g_entry.ReadChanged;
  r.current_field_no = g_entry.CurrentFieldNo;
  r.keys_checked = ScreenChecks();
  r.screen = ScreenText();
  return r;
}

// Skips row - 1 line ends; a row past the end gives an empty string. Example: for "ab\ncd", row 2
// starts at 3, finds no end, and gives "cd".
std::string Row(const std::string& screen, int row) {
  std::size_t start = 0;
  for (int r = 1; r < row; ++r) {
    start = screen.find('\n', start);
    if (start == std::string::npos) {
      return {};
    }
    ++start;
  }
  const std::size_t end = screen.find('\n', start);
  return screen.substr(start, end == std::string::npos ? end : end - start);
}

// Attributes are named in the order they are first met, row by row: the first is '.', the next
// ones run a to z, and any after the 27th are all '?'. The legend reads like " .=07 a=70".
std::string ScreenWithAttributes() {
  std::string out = ScreenText() + "--\n";
  std::map<std::uint8_t, char> names;
  std::string legend;
  constexpr std::string_view kNames = ".abcdefghijklmnopqrstuvwxyz";
  for (int row = 1; row <= ScreenHeight(); ++row) {
    for (int col = 1; col <= ScreenWidth(); ++col) {
      const std::uint8_t attr = ScreenAttrAt(col, row);
      auto it = names.find(attr);
      if (it == names.end()) {
        const char name =
            names.size() < kNames.size() ? kNames[names.size()] : '?';
        it = names.emplace(attr, name).first;
        char entry[16];
        std::snprintf(entry, sizeof entry, " %c=%02X", name, attr);
        legend += entry;
      }
      out += it->second;
    }
    out += '\n';
  }
  return out + "attributes:" + legend + "\n";
}

::testing::AssertionResult MatchesGolden(const std::string& actual,
                                         const std::string& name) {
  const fs::path path = fs::path(VIRNO_SOURCE_DIR) / "tests" / "entry" /
                        "golden" / (name + ".txt");
  const char* update = std::getenv("VIRNO_UPDATE_GOLDEN");
  // With the variable set to 1, the file is overwritten and the check passes without comparing.
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  if (!fs::exists(path)) {
    return ::testing::AssertionFailure()
           << "no golden file " << path << " (VIRNO_UPDATE_GOLDEN=1 writes it)";
  }
  const std::string golden = ReadFile(path);
  if (golden == actual) {
    return ::testing::AssertionSuccess();
  }
  // Finds the first differing line, stopping at 100. A shorter text yields empty rows past its
  // end, so it differs at its last line.
  int line = 1;
  while (line < 100 && Row(golden, line) == Row(actual, line)) {
    ++line;
  }
  return ::testing::AssertionFailure()
         << name << ", line " << line << "\n  golden: |" << Row(golden, line)
         << "|\n  actual: |" << Row(actual, line) << "|";
}

}  // namespace virno::entry_test
