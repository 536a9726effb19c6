// Prints the history of a session log (tally/history.h) as CSV (report/history_csv.h): the bytes
// that the page saves, for the tests and the page's tests to hold the page to. Not part of the
// program, whose options stay as they are.
//
//   plovik_history LOG
//
// Exits with 0 after the CSV, 1 when the log cannot be opened or read (a message on standard
// error, nothing on standard output), 2 when it is not given one log.
#include <cstdio>
#include <string>

#include "host/host.h"
#include "report/history_csv.h"
#include "tally/history.h"
#include "tally/log_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plovik_history LOG\n");
    return 2;
  }
  host::File file;
  if (host::open_for_reading(argv[1], file) != host::OpenStatus::ok) {
    std::fprintf(stderr, "plovik_history: %s cannot be opened\n", argv[1]);
    return 1;
  }
  TextFile log = text_file(file);
  const LogHistory history = log_history(log);
  if (history.status != HistoryStatus::ok) {
    std::fprintf(stderr, "plovik_history: %s cannot be read\n", argv[1]);
    return 1;
  }
  const std::string csv = history_csv(history);
  if (std::fwrite(csv.data(), 1, csv.size(), stdout) != csv.size() || std::fflush(stdout) != 0) {
    std::perror("plovik_history");
    return 1;
  }
  return 0;
}
