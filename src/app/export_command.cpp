// export_command.cpp - the export without the screen:
//
//   virno --export TABLE [--index NAME[,NAME...]] [--filter EXPR]
//         [--fields A,B,...] [--format csv|tsv|jsonl] [--codepage NAME]
//         [--no-deleted] [-o FILE]
//
// RunExport opens the table with its indexes, sets the filter, checks the
// fields and writes the view (table.h, Export) to FILE or standard output;
// no screen or console is opened. Bad input is one line on standard error
// and exit status 1, and FILE is then neither written nor changed: the
// export goes to a temporary file beside it, which takes its name only when
// complete. Also WriteExport, which the browser's export command shares.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/app.h"
#include "error/error.h"
#include "platform/platform.h"
#include "table/table.h"
#include "util/codepage.h"

namespace virno {

namespace {

constexpr std::string_view kUsage =
    "usage: virno --export TABLE [--index NAME[,NAME...]] [--filter EXPR] "
    "[--fields A,B,...] [--format csv|tsv|jsonl] [--codepage NAME] "
    "[--no-deleted] [-o FILE]";

struct ExportArgs {
  std::string table;
  std::string indexes;
  std::string filter;
  bool has_filter = false;
  std::string fields;
  std::string format = "csv";
  std::string code_page;
  bool has_code_page = false;
  bool with_deleted = true;
  std::string output;  // empty: standard output
};

// Reads the arguments after --export; false with *fault saying what is
// wrong.
bool ReadArgs(int argc, const char* const* argv, ExportArgs* args,
              std::string* fault) {
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool inline_value = false;
    if (arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
      inline_value = true;
    }
    if (arg == "--no-deleted" && !inline_value) {
      args->with_deleted = false;
      continue;
    }
    std::string* target = arg == "--index"                   ? &args->indexes
                          : arg == "--filter"                ? &args->filter
                          : arg == "--fields"                ? &args->fields
                          : arg == "--format"                ? &args->format
                          : arg == "--codepage"              ? &args->code_page
                          : arg == "-o" || arg == "--output" ? &args->output
                                                             : nullptr;
    if (target == nullptr) {
      if (arg.starts_with("-") && arg != "-") {
        *fault = "unknown option " + std::string(argv[i]);
        return false;
      }
      if (!args->table.empty()) {
        *fault =
            "one table only: " + std::string(arg) + " after " + args->table;
        return false;
      }
      args->table = std::string(arg);
      continue;
    }
    if (!inline_value) {
      if (i + 1 >= argc) {
        *fault = std::string(arg) + " needs a value";
        return false;
      }
      value = argv[++i];
    }
    *target = std::string(value);
    args->has_filter = args->has_filter || target == &args->filter;
    args->has_code_page = args->has_code_page || target == &args->code_page;
  }
  if (args->table.empty()) {
    *fault = "no table named";
    return false;
  }
  return true;
}

// The words of the engine failure just reported: "File Not Found:
// NOPE.DBF", with the words of its detail after it.
std::string EngineFault() {
  std::string words = ErrorMessageWithFile(g_error.LastError);
  if (!ErrorWords().empty()) {
    words += ": " + std::string(ErrorWords());
  }
  return words;
}

bool ToOutFile(void* context, std::string_view bytes) {
  return OutFileWrite(static_cast<OutFile*>(context), bytes);
}

// Ends the command with its line on standard error.
int Refuse(std::string_view words) {
  std::fprintf(stderr, "virno --export: %.*s\n", static_cast<int>(words.size()),
               words.data());
  return 1;
}

}  // namespace

bool ParseExportFormat(std::string_view name, ExportFormat* format) {
  if (name == "csv" || name == "CSV") {
    *format = ExportFormat::kCsv;
  } else if (name == "tsv" || name == "TSV") {
    *format = ExportFormat::kTsv;
  } else if (name == "jsonl" || name == "JSONL") {
    *format = ExportFormat::kJsonLines;
  } else {
    return false;
  }
  return true;
}

bool WriteExport(const ExportOptions& options, OutFile* out,
                 ExportOutcome* outcome, std::string* fault) {
  const ErrorCode rc = ExportView(options, ExportSink{ToOutFile, out}, outcome);
  if (rc != kOk || outcome->cancelled) {
    if (rc != kOk) {
      *fault = outcome->words;
      if (out->error != 0) {
        *fault = "cannot write " +
                 (out->target.empty() ? std::string("standard output")
                                      : out->target) +
                 ": " + OutFileErrorText(*out);
      }
    }
    OutFileAbandon(out);
    return false;
  }
  if (!OutFileCommit(out)) {
    *fault = "cannot write " + out->target + ": " + OutFileErrorText(*out);
    return false;
  }
  return true;
}

int RunExport(int argc, const char* const* argv) {
  ExportArgs args;
  std::string fault;
  if (!ReadArgs(argc, argv, &args, &fault)) {
    std::fprintf(stderr, "virno --export: %s; %.*s\n", fault.c_str(),
                 static_cast<int>(kUsage.size()), kUsage.data());
    return 1;
  }
  ExportOptions options;
  if (!ParseExportFormat(args.format, &options.format)) {
    return Refuse("--format is csv, tsv or jsonl, not " + args.format);
  }
  options.with_deleted = args.with_deleted;
  // --codepage: the table's text is read in that page (as the browser's
  // --codepage does); else in the one chosen when the table opens.
  if (args.has_code_page) {
    const std::optional<CodePage> page = ParseCodePageName(args.code_page);
    if (!page) {
      return Refuse("--codepage " + args.code_page +
                    " names no code page known here");
    }
    SetTableCodePage(*page);
  }

  g_error.HaltOnError = false;
  g_error.ShowErrors = false;
  g_error.ErrorStatus = kOk;
  tb_Use(args.table, nullptr, args.indexes);
  if (g_error.ErrorStatus != kOk) {
    return Refuse(EngineFault());
  }
  // The filter and the field names are written in the table's code page.
  char32_t unmapped = 0;
  if (args.has_filter) {
    std::string filter;
    if (!EngineText(args.filter, &filter, &unmapped)) {
      return Refuse("--filter: " + UnwritableText(unmapped));
    }
    ExprCheck check;
    g_error.ErrorStatus = kOk;
    SetFilter(filter, &check);
    if (g_error.ErrorStatus != kOk) {
      return Refuse("--filter " + args.filter + ": " +
                    (check.message.empty() ? EngineFault() : check.message));
    }
  }
  if (!args.fields.empty()) {
    std::string list;
    if (!EngineText(args.fields, &list, &unmapped)) {
      return Refuse("--fields: " + UnwritableText(unmapped));
    }
    std::string bad;
    if (ExportFieldNumbers(list, &options.fields, &bad) != kOk) {
      return Refuse("--fields: the table has no field " + DisplayText(bad));
    }
    if (options.fields.empty()) {
      return Refuse("--fields names no field");
    }
  }

  OutFile out;
  if (args.output.empty() || args.output == "-") {
    OutFileToStandardOutput(&out);
  } else {
    OutFileCatchSignals();
    if (!OutFileOpen(args.output, &out)) {
      return Refuse("cannot write " + args.output + ": " +
                    OutFileErrorText(out));
    }
  }
  ExportOutcome outcome;
  if (!WriteExport(options, &out, &outcome, &fault)) {
    return Refuse(fault);
  }
  if (outcome.memos_cut > 0) {
    std::fprintf(stderr,
                 "virno --export: %lld memos longer than 16 MB were written "
                 "up to their first 16 MB\n",
                 static_cast<long long>(outcome.memos_cut));
  }
  if (outcome.memos_damaged > 0) {
    std::fprintf(stderr,
                 "virno --export: %lld damaged memos were written as far as "
                 "the memo file holds them\n",
                 static_cast<long long>(outcome.memos_damaged));
  }
  if (outcome.memos_missing > 0) {
    std::fprintf(stderr,
                 "virno --export: the memo file is missing: %lld memo values "
                 "were written empty\n",
                 static_cast<long long>(outcome.memos_missing));
  }
  tb_UnUse();
  return 0;
}

}  // namespace virno
