// app.h - the application shell: the program's start-up and end, the browse
// loop around the grid, the function-key commands (go to record, seek, key
// expression, controlling index, filter, grid fields, form view, double
// view), the command menu and the three boxes the commands talk through (a
// message, a message that waits for a key, a one-field prompt).
//
//   virno [--no-mouse] [--codepage NAME] TABLE [INDEX1,INDEX2,... | /U | /u]
//   virno --check TABLE [INDEX1,INDEX2,...]   (check_command.cpp)
//   virno --export TABLE [OPTIONS]   (export_command.cpp)
//
// Positions here are 0-based (row, column). The boxes take the positions of
// the 80 x 25 layout and move them with the middle of the screen. While a
// command runs, engine errors neither end the program nor show a message: each
// command clears ErrorStatus before an engine call and tests it afterwards.
// Nothing the browse does changes a record or writes a file.
#ifndef VIRNO_APP_APP_H_
#define VIRNO_APP_APP_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "entry/entry.h"
#include "platform/platform.h"
#include "screen/screen.h"
#include "table/table.h"

namespace virno {

// What the entry point hands to RunBrowseLoop.
struct BrowseLayout {
  std::uint8_t left = 0;  // columns and rows of the window's frame lines
  std::uint8_t top = 0;
  std::uint8_t right = kLayoutCols - 1;
  std::uint8_t bottom = kLayoutRows - 1;
  std::string frame = std::string(kDoubleFrame);  // FrameChars, 8 characters
  // Slots 1..7 of the colour set: Standard, GetColor, ActiveGet,
  // FrameColor, Custom1 (title, record number), Custom2 (key line), Custom3
  // (the grid's header line).
  ColorSlots colours{0x0E, 0x1E, 0x2F, 0x34, 0x1E, 0x1E, 0x0C};
  std::string title = " Database: ";           // at most the screen's width
  std::string keyLine = " F1-Menu  ESC-End ";  // at most the screen's width
};

constexpr int kMaxIndexNames = 7;
constexpr std::size_t kIndexNameLength = 20;

// One index of the F5 list.
struct IndexEntry {
  std::string name;        // base name, upper case, at most 20 characters
  std::string expression;  // key expression, for the screen
  std::string file;        // the file to open; empty for an open index
  bool open = false;       // among the open indexes
  bool controlling = false;
};

// The F5 list while it is open (its painter draws it from here).
struct IndexPick {
  std::vector<IndexEntry> entries;  // open ones first, then files
  int chosen = 0;                   // the highlighted entry
  int first_row = 0;                // the first row of the list shown
  std::string typed;                // letters typed, UTF-8
};

struct AppState {
  // Names of the open indexes in opening order: IndexNames[n - 1] is index n.
  std::array<std::string, kMaxIndexNames> IndexNames;
  int index_count = 0;
  bool names_split = false;   // IndexNames taken from the work area
  std::string alias;          // of the browsed table, at most 10 characters
  std::string index_names;    // names joined by ",", controlling index first
  std::string FieldsText;     // the grid's field list (Shift-F3); "" = all
  std::string PendingFields;  // the list the Shift-F3 prompt is trying
  std::string seek_text;      // the last key asked for by F3
  std::string form_title;
  std::string form_key_line =
      " F1-Menu F2-Go F3-Seek F6-Browse F7-Prev F8-Next F9-Filt ESC-End ";
  ScreenImage StartScreen{};  // the screen as the browse loop found it
  bool start_saved = false;
  int prompt_top = -1;     // frame rows of the last PromptBox in the 80 x 25
  int prompt_bottom = -1;  // layout; -1 = none
  bool prompt_cancelled = false;  // the last PromptBox ended with Esc
  // Words for a NoticeBox once the view is drawn again (what a seek found,
  // an index that does not fit its table); empty = none.
  std::string notice;
  IndexPick pick;        // the F5 list; empty while it is not open
  bool in_form = false;  // the form view runs
  // The layout of the running browse loop; the window it was asked for (to
  // fit it again when the screen changes size), and whether that was the
  // whole screen (which then stays the whole screen).
  BrowseLayout* layout = nullptr;
  std::array<int, 4> asked_window{};  // left, top, right, bottom
  bool whole_screen = false;
  // The code-page box (F11): the item on its first row and the highlighted
  // one, 0-based.
  int page_list_top = 0;
  int page_list_selected = 0;
  // Taking data out: the text the last find asked for (UTF-8), the export
  // dialog's fields (kept for the next export), and the field a find in
  // the form lands on (a field number; 0 = none).
  std::string find_text;
  std::string export_name;
  std::string export_format = "CSV";
  std::uint8_t export_no_deleted = 0;
  int form_found_field = 0;
  // The progress line of a long command (an export, a find): what it says,
  // when the command began, when the line was drawn last, and whether it
  // shows. It shows once the command has run progress_delay_ms (tests set
  // 0); from then on Esc stops the command.
  std::string progress_what;
  std::chrono::steady_clock::time_point progress_start{};
  std::chrono::steady_clock::time_point progress_drawn{};
  std::int64_t progress_base = 0;  // records done when it began (the rate)
  bool progress_shown = false;
  int progress_delay_ms = 300;
  // A walk of the table layer under way (WalkProgress): what its line says
  // (set by the command that starts it; empty: "Reading records"), whether
  // it has reported, and the screen under its line.
  std::string walk_what;
  bool walk_active = false;
  ScreenImage walk_screen;
};

extern AppState g_app;

// The shell's start-up state (tests).
void AppReset();

// ---------------------------------------------------------------------------
// The program

// The whole program after the platform's set-up: the subsystems' start-up,
// the options before the table's name (--no-mouse; --date-format NAME, whose
// unknown NAME ends the program with a line on standard error and status
// 1; --codepage NAME, every table read in that code page: an unknown name
// ends the program with status 2 and the accepted names on standard error),
// the usage text when no name follows, the table (args[0]) opened in work
// area 1 with the index list args[1] ("/U" and "/u" mean none), the window
// from the communication area, the browse loop, the write-back of the
// window and the close. Returns the exit status (0); a fatal error ends the
// program from HandleError.
int RunProgram(int argc, const char* const* argv);

// `virno --check TABLE [INDEXES]` (args after --check): prints each finding
// of CheckTable on a line of standard output, then a summary line; opens no
// screen. INDEXES are names separated by commas, in one argument or more.
// Returns 0 when nothing is wrong, 1 when something is, 2 when the table
// cannot be read at all (its error words are printed) or no table is named.
int RunCheck(int argc, const char* const* argv);

// ---------------------------------------------------------------------------
// Taking data out of the browser: export, copy, find

// The keys of export, copy and find, trapped by the grid's and the form's
// reads.
inline constexpr KeyCode kTakeOutKeys[] = {kKeyAltE, kKeyAltC,     kKeyAltR,
                                           '/',      kKeyCtrlF,    kKeyF12,
                                           'n',      kKeyShiftF12, 'N'};

// A long command begins: what its progress line is to say ("Exporting
// people.csv"), and the records already done (for the rate).
void BeginProgress(std::string_view what, std::int64_t done = 0);
// The progress hook of an export and a find (ExportOptions::progress):
// once the command has run g_app.progress_delay_ms, a line with the share
// of the table done, the records per second and "Esc cancels", and the
// keyboard polled at most every 100 ms; true (stop) after Esc. Other keys
// typed meanwhile are dropped.
bool CommandProgress(void* context, std::int64_t done, std::int64_t total);
// The hook of the table layer's walks (g_table.progress, registered when
// the browser starts): the same line, shown once a walk has run
// progress_delay_ms, and the screen under it put back when the walk ends.
bool WalkProgress(ProgressEvent event, std::int64_t done, std::int64_t total);

// Before a command that may walk many records (a filter being set, a
// seek): no cancel left from before, and what its progress line says; the
// position the area stands at, for EndWalkCommand.
TablePosition BeginWalkCommand(std::string_view what);
// After it: false when nothing was stopped. When Esc stopped a walk, the
// area goes back to start, notice shows over the key line, the grid keeps
// its rows, and true is returned (the command must undo the rest of what it
// did, such as a filter it set).
bool EndWalkCommand(const TablePosition& start, std::string_view notice);
// Alt-E: the export dialog (file name, default the table's name with
// .csv in the current folder; format; leave out deleted records), a
// question before an existing file is replaced, the export of the view
// (the filter's records in the controlling index's order, the chosen
// fields) with its progress line, and a box saying how it ended. Nothing
// but that file is written; a cancelled or failed export leaves none.
void ExportDialog();
// Alt-C, Alt-R: copies the grid's current cell (whole_record false), or
// the current record as "NAME<TAB>value" lines (the grid's fields; in the
// form every field), to the terminal's clipboard (OSC 52); values as an
// export writes them, tabs, line ends and backslashes in them as \t, \n,
// \r and \\ in a record. The notice on the key line says what was copied.
void CopyToClipboard(bool whole_record, bool in_form);
// "/", Ctrl-F (ask true): asks for a text and looks for it from the current
// record on; F12, "n" (forward) and Shift-F12, "N" (backward): the last
// text again from the field after (or before) the current one. Found: the
// record becomes current with the field (the grid's current field, the
// form's field); else the notice says "Not found" and the view stays.
void FindCommand(bool ask, bool forward, bool in_form);
// The shown fields of the view as a find searches them: the grid's
// columns, or (in_form) every shown field of the table; field numbers.
std::vector<int> ViewFields(bool in_form);

// `virno --export TABLE [--index NAME[,NAME...]] [--filter EXPR] [--fields
// A,B,...] [--format csv|tsv|jsonl] [--codepage NAME] [--no-deleted] [-o
// FILE]` (args after --export; "--option=value" works too): writes the
// table's view as ExportView does to FILE ("-" or none: standard output);
// opens no screen. Returns 0; 1 after one line on standard error for bad
// arguments, a table, index, filter or field list that does not work, or
// an export that fails (FILE is then left as it was).
int RunExport(int argc, const char* const* argv);
// The format of a --format name (csv, tsv, jsonl; lower or upper case);
// false for any other.
bool ParseExportFormat(std::string_view name, ExportFormat* format);
// Runs ExportView into out and completes it (OutFileCommit); on failure or
// cancel the temporary file is removed, *fault says why (empty when
// cancelled), and false is returned.
bool WriteExport(const ExportOptions& options, OutFile* out,
                 ExportOutcome* outcome, std::string* fault);

// Puts the window in order in place: corners swapped when reversed, cut to
// the screen, at least 21 columns wide and 5 rows high (moved left or up
// when that does not fit: then it is 41 columns wide or 5 rows high at the
// screen's right or bottom edge).
void NormaliseWindow(int& left, int& top, int& right, int& bottom);

// Runs the browse loop on the table of the current work area until the user
// leaves it; the layout keeps the normalised window. False when the table
// has no records: the message was shown and the program must end at once.
bool RunBrowseLoop(BrowseLayout& layout);

// ---------------------------------------------------------------------------
// Commands

// Acts on the key that ended the grid (g_entry.LastExitKey); true when the
// browse must end. start is the screen as the browse loop found it.
bool GridCommand(BrowseLayout& layout, const ScreenImage& start);
// The form view (F6): runs until a key ends it; g_entry.LastExitKey is Esc
// when the user left the browse with it.
void FormView();
// Acts on the key that ended a read of the form; true when the form view
// must end.
bool FormCommand();
// Paints the command menu (F1). Leaves Colors.Standard at 4Eh and
// Colors.FrameColor at 1Fh.
void ShowCommandMenu();
// The key a click on the screen cell (col, row), 1-based, picks in the
// command menu: the key of the command under it (a row holds two, left and
// right); Esc outside the menu; 0 on its frame or title.
KeyCode MenuClickKey(int col, int row);
// A framed one-line message at (row, col); does not wait. It stays in the
// painter stack until the screen saved before it is put back.
void MessageBox(int row, int col, std::string_view text);
// Gives the message box opened last (the newest painter) a new text and
// draws it again; nothing when the newest painter is no message box.
void UpdateMessageBox(std::string_view text);
// MessageBox with "Press Any Key" on its bottom line; waits for a key (a
// click counts, the wheel does not; a change of the screen's size paints
// the screen again) and returns it.
KeyCode PressAnyKeyBox(int row, int col, std::string_view text);
// A framed notice in the middle of the screen: text broken at "\n" and
// wrapped at blanks into lines of at most 60 cells, "Press Any Key" on its
// bottom line. Waits for a key as PressAnyKeyBox does and returns it.
KeyCode NoticeBox(std::string_view text);
// Shows g_app.notice, when there is one, in a NoticeBox over the view drawn
// now, waits for a key, puts the screen back and forgets the notice.
void ShowPendingNotice();
// A framed prompt: label at (row, col), then a text field of width
// characters over a copy of default_text, edited as a line (the text
// offered selected at first), with the cursor before its character cursor
// (0-based), or after it when cursor is -1. The entered text, or "" after
// Esc or a click outside the box (then g_app.prompt_cancelled is set). A
// change of the screen's size paints the screen again and the edit goes on.
// The box stays on the screen.
std::string PromptBox(int row, int col, int width, std::string_view label,
                      std::string_view default_text, int cursor = -1);
// Where a movement key takes the highlight of a list of count items that
// moves page items at a PgUp or PgDn: Up, Down, PgUp, PgDn, Home and
// Ctrl-PgUp (the first), End and Ctrl-PgDn (the last), within the list; -1
// for any other key.
int ListMove(KeyCode key, int selected, int count, int page);
// F5: the controlling index chosen from a list of the open indexes and the
// .NDX files beside the table that can serve it, each with its key
// expression (Up, Down, PgUp, PgDn, Home, End and the wheel move, Enter or a
// click chooses, Esc or a click outside cancels). Typed letters move to the
// first name they begin; Enter with letters no name begins takes them as
// the name of an open index or of a file to open ("Invalid Index" when there
// is none). A file chosen is opened (at most seven indexes are open) and
// becomes the controlling index; when it does not look as if it belongs to
// the table (IndexMismatchWords), g_app.notice says so.
void ChooseIndex();
// The words of IndexMismatchWords for every open index of the current area,
// one line each; empty when all of them fit the table.
std::string IndexWarnings();
// Makes the open index of that name (exact, upper case) the controlling
// one, reorders the index names and rebuilds the form title; false when no
// open index has that name.
bool SelectIndexByName(std::string_view name);
// Fills IndexNames from the work area's index names.
void SplitIndexNames();
// Appends each name of a comma-separated list to GridColumns (blanks around
// a name ignored, empty names skipped); stops at the first that fails
// (ErrorStatus set) and leaves its name in *failed.
void SetGridFields(std::string_view list, std::string* failed);
// The double view's redraw hook: the form of the current record painted
// around the grid, without fields left behind.
void DoubleViewPaint();
// " Database: ALIAS ", what the table says is odd about it, the code page
// when CodePageTitle names it (" cp1252 (guessed) "), and with an index
// "  Index: NAME " (the controlling one), with a filter "  Filter: TEXT ";
// then "  memo file missing " (unreadable, damaged) when the table's memo
// file is.
std::string DatabaseTitle();
// The code-page command (F11): a box lists the code pages, the one in use
// marked with √ and highlighted; Up, Down, PgUp, PgDn, Home, End and the
// wheel move through it, Enter or a click on a page chooses it, Esc or a
// click outside the box leaves it. A page chosen becomes the page of every
// table's text until the program ends (SetTableCodePage), and true is
// returned: the caller draws everything again.
bool CodePageBox();
// The structure view's text for the current work area's table (UTF-8, one
// line per "\n"): file, version by name, last update, records (with the
// notices of DbfNotices), header and record lengths, code page, memo file
// with its format and block size, the open indexes with their key
// expressions, the .CDX, .MDX and .NTX files beside the table (any case; not
// read), then every field: number, name, type letter and name, width,
// decimals, offset and its Visual FoxPro flags. Empty without a table.
std::string StructureText();
// F10: StructureText in the viewer until Esc.
void ShowStructure();

}  // namespace virno

#endif  // VIRNO_APP_APP_H_
