// structure.cpp - the structure view (F10, and after "Database is empty"):
// StructureText describes the current work area's table, ShowStructure
// shows it in the viewer.
//
// What it says: the file, the version by name, the last update, the records
// (and the notices of a file that does not hold what its header says), the
// header and record lengths, the code page, the memo file with its format
// and block size, the open indexes with their key expressions, the index
// files of other kinds beside the table (not read), and one line per field.
#include <algorithm>
#include <cstdio>

#include "app/app.h"
#include "browse/browse.h"
#include "ndx/ndx.h"
#include "platform/platform.h"
#include "table/table.h"
#include "util/unicode.h"

namespace virno {

namespace {

constexpr int kLabelWidth = 13;

// "label" padded to the labels' width, then the value.
std::string Line(std::string_view label, std::string_view value) {
  std::string line(label);
  line.resize(std::max<std::size_t>(line.size() + 1, kLabelWidth), ' ');
  return line + std::string(value) + "\n";
}

std::string Hex2(unsigned byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte & 0xFFu);
  return text;
}

// The extension of a name, lower-cased ("" for none).
std::string LowerExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  std::string ext;
  if (dot == std::string_view::npos) return ext;
  for (char c : name.substr(dot + 1)) ext.push_back(LowerAscii(c));
  return ext;
}

// The language driver byte and name of the header, beside the code page in
// use when something else chose that page.
std::string LanguageDriverWords(const DBFTable& table) {
  std::string words = "language driver byte " + Hex2(table.header[29]);
  if (!table.language_driver.empty()) {
    words += ", driver " + DisplayText(table.language_driver);
  }
  return words;
}

std::string MemoWords(const WorkArea& wa) {
  switch (wa.memo_state) {
    case MemoFileState::kNone:
      return "none";
    case MemoFileState::kMissing:
      return "missing";
    case MemoFileState::kUnreadable:
      return "unreadable (" + std::string(ErrorMessage(wa.memo_error)) + ")";
    default:
      break;
  }
  const MemoFile& m = *wa.memo;
  // Its name as found beside the table, in the case the folder holds it
  // (the folder is the table's).
  std::string words = DisplayText(NamePart(m.file.path));
  switch (m.layout) {
    case MemoLayout::kDbt3:
      words += ", dBASE III";
      break;
    case MemoLayout::kDbt4:
      words += ", dBASE IV";
      break;
    default:
      words += ", FoxPro";
      break;
  }
  words += ", " + std::to_string(m.block_size) + "-byte blocks";
  if (m.damage != nullptr) words += ", damaged: " + std::string(m.damage);
  return words;
}

// Visual FoxPro field flags in words.
std::string FlagWords(const DBFField& f) {
  std::string words;
  const auto add = [&](std::string_view w) {
    if (!words.empty()) words += ' ';
    words += w;
  };
  if ((f.flags & kFieldSystem) != 0) add("system");
  if ((f.flags & kFieldNullable) != 0) add("null");
  if ((f.flags & kFieldBinary) != 0) add("binary");
  if ((f.flags & kFieldAutoIncrement) != 0) add("autoinc");
  return words;
}

// A number right-aligned in width characters.
std::string Right(std::uint64_t n, int width) {
  std::string text = std::to_string(n);
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

}  // namespace

std::string StructureText() {
  const WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || wa->table == nullptr) return {};
  const DBFTable& t = *wa->table;
  std::string text;
  text += Line("File", DisplayText(FileNameOf(t.file)));
  const std::string version = t.version != nullptr
                                  ? std::string(t.version->name)
                                  : std::string("no known version");
  text += Line("Version", Hex2(t.header[0]) + " " + version);
  std::string updated;
  (void)DbfLastUpdate(t, &updated);
  text += Line("Last update", updated);
  std::string records = std::to_string(t.record_count);
  if (t.header_record_count != t.record_count) {
    records +=
        " (the header says " + std::to_string(t.header_record_count) + ")";
  }
  text += Line("Records", records);
  for (const std::string& notice : DbfNotices(t)) {
    text += Line("Notice", notice);
  }
  text += Line("Header", std::to_string(t.header_length) + " bytes");
  text += Line("Record", std::to_string(t.record_length) + " bytes");
  text += Line("Code page", CodePageName());
  text += Line("", CodePageOrigin());
  if (TableCodePage().source != CodePageSource::kLanguageDriver) {
    text += Line("", LanguageDriverWords(t));
  }
  text += Line("Memo file", MemoWords(*wa));

  // The open indexes, in opening order, with their key expressions.
  std::string_view names = wa->index_names;
  for (std::size_t i = 0; i < wa->index_count; ++i) {
    const std::size_t comma = names.find(',');
    const std::string_view name = names.substr(0, comma);
    names = comma == std::string_view::npos ? std::string_view()
                                            : names.substr(comma + 1);
    NdxHeaderInfo info;
    std::string key;
    if (wa->indexes[i] && NdxInfo(*wa->indexes[i], &info) == kOk) {
      key = DisplayText(info.expression);
    }
    std::string words = DisplayText(name) + ".NDX, key " + key;
    if (wa->order == i + 1) words += " (controlling)";
    text += Line(i == 0 ? "Indexes" : "", words);
  }
  if (wa->index_count == 0) text += Line("Indexes", "none open");
  // Index files of other kinds beside the table.
  bool first = true;
  for (const std::string& name : DosListFolder(FolderPart(t.file.path))) {
    const std::string ext = LowerExtension(name);
    if (ext == "cdx" || ext == "mdx" || ext == "ntx") {
      text += Line(first ? "Not read" : "", DisplayText(name));
      first = false;
    }
  }

  text += Line("Fields", std::to_string(t.fields.size()));
  text += "   #  Name        Type            Width  Dec Offset  Flags\n";
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    const DBFField& f = t.fields[i];
    const FieldType& type = FieldTypeOf(f);
    std::string name = FitToCells(DisplayText(f.name), 11);
    name.append(static_cast<std::size_t>(12 - TextCells(name)), ' ');
    std::string kind = DisplayText(std::string_view(&f.type, 1)) + " " +
                       std::string(type.name);
    kind.resize(std::max<std::size_t>(kind.size(), 16), ' ');
    std::string line = Right(i + 1, 4) + "  " + name + kind +
                       Right(f.width, 5) + Right(f.decimals, 5) +
                       Right(t.offsets[i], 7);
    const std::string flags = FlagWords(f);
    if (!flags.empty()) line += "  " + flags;
    text += line + "\n";
  }
  if (!text.empty()) text.pop_back();
  return text;
}

void ShowStructure() {
  const WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || wa->table == nullptr) return;
  RunViewer("Structure of " + DisplayText(wa->alias), StructureText(), false);
}

}  // namespace virno
