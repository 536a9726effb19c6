// A stand-in for the native history tool, until the core's own lands: the history of LOG as CSV
// on standard output.
//   plovik_history LOG
#include <cstdio>

#include "host/host.h"
#include "report/history_csv.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  host::File file;
  if (host::open_for_reading(argv[1], file) != host::OpenStatus::ok) return 1;
  TextFile log = text_file(file);
  const LogHistory history = log_history(log);
  if (history.status != HistoryStatus::ok) return 1;
  const std::string csv = history_csv(history);
  return std::fwrite(csv.data(), 1, csv.size(), stdout) == csv.size() ? 0 : 1;
}
