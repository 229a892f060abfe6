// progress.cpp - the progress of long operations: ProgressBegin,
// ProgressReport and ProgressEnd call the hook the application registered
// in g_table.progress (see table.h).
#include "table/table.h"

namespace virno {

void ProgressBegin(ProgressMeter* meter, std::int64_t total) {
  *meter = ProgressMeter{};
  meter->total = total;
  meter->next = g_table.progress_interval > 0 ? g_table.progress_interval : 1;
}

bool ProgressReport(ProgressMeter* meter) {
  const std::int64_t interval =
      g_table.progress_interval > 0 ? g_table.progress_interval : 1;
  meter->next = meter->done + interval;
  if (g_table.cancelled) {
    meter->stopped = true;
    return true;
  }
  if (g_table.progress == nullptr) return false;
  meter->reported = true;
  if (g_table.progress(ProgressEvent::kStep, meter->done, meter->total)) {
    g_table.cancelled = true;
    meter->stopped = true;
  }
  return meter->stopped;
}

void ProgressEnd(ProgressMeter* meter) {
  if (meter->reported && g_table.progress != nullptr) {
    (void)g_table.progress(ProgressEvent::kEnd, meter->done, meter->total);
  }
  meter->reported = false;
}

}  // namespace virno
