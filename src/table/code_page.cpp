// code_page.cpp - the code page of a table's text: ChooseAreaCodePage (what
// tb_Use reads to choose it), TableCodePage, SetTableCodePage, the words
// that name it (CodePageTitle, CodePageDescription and its parts) and
// UpperTableText.
//
// The evidence is read with bounded work: the .cpg file's first 1 KB; the
// header's language-driver byte and dBASE 7 driver name; and a sample of the
// table's own text: its field names, the character and varchar values of the
// records in the first and the last 64 KB of records (one positioned read
// each, past the record window, which stays as it was), and the first 4 KB
// of the text memos of at most 16 of those records. A memo file is never
// read further.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "table/table_int.h"

namespace virno {

namespace {

constexpr std::size_t kSampleEndBytes = 64 * 1024;  // records at each end
constexpr int kSampleMemos = 16;                    // memos read at most
constexpr std::uint64_t kSampleMemoBytes = 4096;    // of each memo
constexpr std::size_t kCpgBytes = 1024;             // of the .cpg file

// The text of the .cpg file beside the table: its name with ".cpg" for its
// extension, found as DosOpen finds names (as written, upper-cased, in any
// case). Nothing when there is none or it cannot be read.
std::optional<std::string> CpgText(const std::string& table_name) {
  const std::size_t base = table_name.size() - NamePart(table_name).size();
  std::size_t dot = table_name.rfind('.');
  if (dot == std::string::npos || dot < base) dot = table_name.size();
  DosFile file;
  if (DosOpen(table_name.substr(0, dot) + ".cpg", &file) != 0) {
    return std::nullopt;
  }
  std::string text(kCpgBytes, '\0');
  std::size_t got = 0;
  const int rc = DosReadAtMost(file, 0, text.data(), text.size(), &got);
  (void)DosClose(&file);
  if (rc != 0) return std::nullopt;
  text.resize(got);
  return text;
}

struct Sampler {
  const WorkArea& wa;
  std::string sample;
  int memos = 0;  // memos read so far
};

// The text values of one record: character fields, varchar values (a
// short one whole, a full one perhaps cut by its writer) and the first
// bytes of text memos. Fields flagged binary are never text.
void SampleRecord(Sampler& s, const std::uint8_t* record) {
  const DBFTable& t = *s.wa.table;
  const NullFlags flags = NullFlagsOf(t.fields, record);
  for (std::size_t i = 0; i < t.fields.size() && i < t.offsets.size(); ++i) {
    const DBFField& f = t.fields[i];
    const std::size_t offset = t.offsets[i];
    if ((f.flags & kFieldBinary) != 0 || offset + f.width > t.record_length) {
      continue;
    }
    const std::string_view stored(
        reinterpret_cast<const char*>(record) + offset, f.width);
    if (f.kind == StoredAs::kCharacter) {
      AddToSample(&s.sample, stored, false);
    } else if (f.kind == StoredAs::kVarchar) {
      FieldValue v;
      ReadField(f, record + offset, flags, &v);
      if (!v.null) AddToSample(&s.sample, v.bytes, v.bytes.size() < f.width);
    } else if (f.kind == StoredAs::kMemo && s.wa.memo &&
               s.wa.memo_state == MemoFileState::kOpen &&
               s.memos < kSampleMemos) {
      std::uint64_t block = 0;
      if (!MemoBlockOf(stored, &block) || block == 0) continue;
      ++s.memos;
      std::string data;
      MemoInfo info;
      if (MemoRead(*s.wa.memo, block, f.type, f.flags, kSampleMemoBytes, &data,
                   &info) == kOk &&
          info.kind == MemoKind::kText && info.damage == nullptr) {
        AddToSample(&s.sample, data, data.size() < kSampleMemoBytes);
      }
    }
  }
}

// Samples records first .. first + count - 1 (those the file holds whole).
void SampleRecords(Sampler& s, std::int32_t first, std::int32_t count) {
  const DBFTable& t = *s.wa.table;
  const std::size_t length = t.record_length;
  const std::size_t bytes = static_cast<std::size_t>(count) * length;
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
  std::size_t got = 0;
  const std::int64_t offset =
      t.header_length +
      static_cast<std::int64_t>(first - 1) * static_cast<std::int64_t>(length);
  (void)DosReadAtMost(t.file, offset, buffer.get(), bytes, &got);
  for (std::size_t at = 0; at + length <= got; at += length) {
    SampleRecord(s, buffer.get() + at);
  }
}

std::string SampleOf(const WorkArea& wa) {
  Sampler s{.wa = wa, .sample = {}};
  s.sample.reserve(kSampleLimit);
  const DBFTable& t = *wa.table;
  for (const DBFField& f : t.fields) AddToSample(&s.sample, f.name, true);
  if (t.record_length == 0 || t.record_count <= 0) return s.sample;
  const auto per_end = static_cast<std::int32_t>(
      std::max<std::size_t>(kSampleEndBytes / t.record_length, 1));
  if (t.record_count <= 2 * per_end) {
    SampleRecords(s, 1, t.record_count);
  } else {
    SampleRecords(s, 1, per_end);
    SampleRecords(s, t.record_count - per_end + 1, per_end);
  }
  return s.sample;
}

std::string HexByte(std::uint8_t b) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

// What declared a page, for CodePageDescription.
std::string DeclaredBy(const WorkArea& wa, CodePageSource source) {
  switch (source) {
    case CodePageSource::kCpg:
      return "the .cpg file beside the table";
    case CodePageSource::kLanguageDriver:
      return "the language driver byte " + HexByte(wa.table->header[29]);
    case CodePageSource::kDriverName:
      return "the language driver name " + wa.table->language_driver;
    default:
      return std::string(CodePageSourceName(source));
  }
}

CodePageChoice Chosen(CodePage page) {
  CodePageChoice c;
  c.page = page;
  c.source = CodePageSource::kOption;
  return c;
}

}  // namespace

void ChooseAreaCodePage(WorkArea& wa) {
  if (g_table.chosen_code_page) {
    wa.code_page = Chosen(*g_table.chosen_code_page);
  } else {
    const std::optional<std::string> cpg = CpgText(wa.file_name);
    const std::string sample = SampleOf(wa);
    CodePageEvidence evidence;
    if (cpg) evidence.cpg = *cpg;
    evidence.ldid = wa.table->header[29];
    evidence.driver_name = wa.table->language_driver;
    evidence.sample = sample;
    wa.code_page = CodePageChoice{};
    (void)ChooseCodePage(evidence, &wa.code_page);
  }
  wa.table->code_page = wa.code_page.page;
  g_error.LastError = kOk;
}

CodePageChoice TableCodePage() {
  const WorkArea* wa = CurrentWorkArea();
  return wa != nullptr ? wa->code_page : CodePageChoice{};
}

void SetTableCodePage(CodePage page) {
  g_table.chosen_code_page = page;
  for (const std::unique_ptr<WorkArea>& wa : g_table.WorkAreas) {
    if (!wa || !wa->table) continue;
    wa->code_page = Chosen(page);
    wa->table->code_page = page;
    PlanFilter(*wa);  // constants of UPPER and the like follow the page
  }
}

std::string CodePageTitle() {
  const CodePageChoice c = TableCodePage();
  const char* how = "declared";
  switch (c.source) {
    case CodePageSource::kOption:
      how = "chosen";
      break;
    case CodePageSource::kGuessed:
      how = "guessed";
      break;
    case CodePageSource::kDefault:
      how = "default";
      break;
    default:
      break;
  }
  if (c.page == CodePage{kCp437} && c.source != CodePageSource::kOption) {
    return {};  // the DOS default, in which every table was read before
  }
  return std::string(CodePageInfoOf(c.page).name) + " (" + how + ")";
}

std::string CodePageDescription() {
  const WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || !wa->table) return {};
  return CodePageName() + ": " + CodePageOrigin();
}

std::string CodePageName() {
  const WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || !wa->table) return {};
  const CodePageInfo info = CodePageInfoOf(wa->code_page.page);
  return std::string(info.name) + ", " + std::string(info.description);
}

std::string CodePageOrigin() {
  const WorkArea* wa = CurrentWorkArea();
  if (wa == nullptr || !wa->table) return {};
  const CodePageChoice& c = wa->code_page;
  std::string words;
  switch (c.source) {
    case CodePageSource::kOption:
      words += "chosen by the user";
      break;
    case CodePageSource::kGuessed:
      words += "guessed from the table's text";
      if (c.utf8_over_declared) {
        words += ", which is UTF-8 although " +
                 DeclaredBy(*wa, c.declared_source) + " declares " +
                 std::string(CodePageInfoOf(c.declared).name);
      }
      break;
    case CodePageSource::kDefault:
      words += "the default, as nothing declares one and the text is ASCII";
      break;
    default:
      words += "declared by " + DeclaredBy(*wa, c.source);
      break;
  }
  if (c.cpg_unreadable) {
    words += "; the .cpg file names no code page known here";
  }
  return words;
}

std::string UpperTableText(std::string_view table_bytes) {
  std::string upper(table_bytes);
  const WorkArea* wa = CurrentWorkArea();
  ExprUpperText(wa != nullptr ? wa->table.get() : nullptr, upper.data(),
                upper.size());
  return upper;
}

}  // namespace virno
