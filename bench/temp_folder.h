// temp_folder.h - a benchmark's temporary folder, removed however the
// benchmark ends, so that the big tables it writes never stay behind.
#ifndef VIRNO_BENCH_TEMP_FOLDER_H_
#define VIRNO_BENCH_TEMP_FOLDER_H_

#include <string>

namespace virno::bench {

// Removes folder and the files in it (it holds no folders) when this
// process ends: on return from main or exit, and on SIGINT, SIGTERM,
// SIGHUP, SIGQUIT or SIGABRT (abort), after which the signal ends the
// process as it would have. Processes forked afterwards leave the folder
// alone. One folder per process: a later call replaces the earlier one.
// Call it before anything is written into the folder.
void RemoveFolderAtEnd(const std::string& folder);

// The child process that may be writing into the folder while this one
// waits for it (0: none). When the process ends early the child is killed
// and waited for before the folder is removed, so that it writes nothing
// after the removal. Set it after fork, and back to 0 once it is waited for.
void WatchChild(int pid);

}  // namespace virno::bench

#endif  // VIRNO_BENCH_TEMP_FOLDER_H_
