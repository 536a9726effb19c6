// Helpers shared by the tests: temporary directories, files, log records and runs of the built
// program.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "report/month_figures.h"
#include "report/output.h"
#include "tally/locate.h"

struct RunInputs;  // app/run.h

// One of the program's texts (report/texts.h) as a string of its bytes.
template <class Text>
std::string text(const Text& t) {
  return std::string(t.view());
}

// A case's description as the name of its test, for a table of cases run as one test each (a
// parameterised test): each word capitalised, all but letters and digits left out ("the clock's
// month, its days" gives "TheClocksMonthItsDays").
std::string case_name(const std::string& description);

// The banner's bytes, as every run that finds the log prints them first.
std::string banner();

// The report of `report` as print_report prints it: what a run that reports prints after the
// banner.
std::string report_text(const MonthFigures& report);

// The message of a run whose summary cannot be written at `path`.
std::string summary_message(const std::string& path);

// Names in `dir` of the temporary files that a summary's replacement leaves behind when it is cut
// short: ".plovik.dat.XXXXXX" on POSIX (".real.dat.XXXXXX" beside real.dat where plovik.dat is a
// link to it; any case), "*.tmp" on Windows.
std::vector<std::string> temporary_files(const std::string& dir);

// The contents of an old summary that a run replaces, in the tests that look for it afterwards.
inline const std::string kOldSummary = "old summary\r\n";

// A fresh directory, removed with everything in it when the test ends.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string path;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Runs the test body in another current directory, and goes back afterwards.
struct ScopedChdir {
  explicit ScopedChdir(const std::string& dir);
  ~ScopedChdir();
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;
  std::string previous;
};

// A path as the program holds it (bytes on POSIX, UTF-8 on Windows) for std::filesystem, and back.
std::filesystem::path fs_path(const std::string& path);
std::string path_string(const std::filesystem::path& path);

void make_dir(const std::string& path);
// A FIFO at `path`; false on a host that has none.
bool make_fifo(const std::string& path);

// A file at `path` that opens as a log but cannot be read, while this lives; `made` is false on
// a host where no such file can be made.
struct UnreadableFile {
  explicit UnreadableFile(const std::string& path);
  ~UnreadableFile();
  UnreadableFile(const UnreadableFile&) = delete;
  UnreadableFile& operator=(const UnreadableFile&) = delete;
  bool made = false;
  void* handle = nullptr;
};

void write_file(const std::string& path, const std::string& bytes);
// The file at `path` opened as the program opens the log, to be read through its reader.
TextFile open_log(const std::string& path);
std::optional<std::string> read_file(const std::string& path);
std::vector<std::string> list_dir(const std::string& dir);

// A session record as the dial-up program writes it: 54 characters and CR LF, e.g.
// "1996/05/10 07:12:00 00:12:40   120" padded with spaces.
std::string record(int month, int start_hour, int hours, int minutes, int seconds, int fee);
// A log of `records` sessions of every month in turn, none with fee 0, their other fields spread.
std::string log_of(int records);

// An environment with just these variables.
Environment fake_environment(std::map<std::string, std::string> variables);

// Runs fn(0) to fn(n - 1) on a few threads (at most 8).
void run_in_parallel(std::size_t n, const std::function<void(std::size_t)>& fn);

// What a run gave, in process or of the built program: its exit status and its standard output.
struct RunResult {
  int status;
  std::string out;
};

// A whole run in process with `inputs`: its status and what it printed.
RunResult run_in_process(const RunInputs& inputs);

// A whole run in process, in the current directory, with no environment, on 1 July: the log and
// the settings are those of the current directory.
RunResult run_here(const std::string& month = "5");

// The program's bytes as a UTF-8 test can spell them.
std::string sjis(const std::string& utf8);

// `text` without its colour codes, each ESC [ ... m.
std::string without_colours(const std::string& text);
// Code page 932 bytes as UTF-8, by the host's converter; none when they are not code page 932.
std::optional<std::string> from_sjis(const std::string& cp932);

// Given with its fields named, those left out as they are here.
struct BinaryOptions {
  std::vector<std::string> arguments{};
  std::map<std::string, std::string> environment{};  // added to a small clean environment
  std::string directory = ".";                       // the current directory of the run
  std::string date{};  // "YYYY-MM-DD" for faketime, or "" for now (see can_fake_date)
  std::string program = PLOVIK_BINARY;  // a path, or a bare name looked up along the run's PATH
  long kill_after_us = -1;  // the program ended this long after its start (kKilledStatus)
};
// The bytes that a pipe gets for the program's `text` on this host: as they are on POSIX, every
// line end as CR LF on Windows.
std::string piped(const std::string& text);

// Runs the built program with its standard output in a pipe. A program that was killed gives
// kKilledStatus (tests/faulty_calls.h); on POSIX another signal gives 128 and its number.
RunResult run_binary(const BinaryOptions& options);
// Whether run_binary can set the date the program sees. Under wine it cannot (the date is set for
// the whole of wine, from outside: tools/test-windows), and `date` is not used; runs whose outcome
// depends on the date are left out there.
bool can_fake_date();
