// The summary data file: the month reported and both months' figures, a tab-separated line each,
// for other programs. Its lines are the rows of kSummaryLines in report/summary.cc.
//
// It is written only when the settings file "plovik.cfg" is in the current directory. The first
// token of the settings' first line (up to 255 characters, tokens parted by spaces, tabs and the
// line end) is put straight before "plovik.dat", with no separator added: "C:/COMM/" gives
// "C:/COMM/plovik.dat", "pre_" gives "pre_plovik.dat". The settings file is read with the same
// text-stream rules as the log (CR dropped, Ctrl-Z ends the data); an empty first line gives the
// empty prefix. A UTF-8 byte-order mark at its start, which Notepad may write, is passed over on
// every host. The token is handed to the host as its bytes: how they name a file is the host's
// (host::replace_file).
//
// Each line of the summary is a value, a tab and a label in code page 932, and ends with CR LF on
// every host: the file's bytes are the same wherever it is written.
#pragma once

#include <string>
#include <string_view>

#include "report/month_figures.h"
#include "tally/log_file.h"

// The first line of the settings file, as the text-stream rules give it, with its line end; a
// byte-order mark before it is passed over.
std::string settings_first_line(TextFile& settings);

// The first run of characters other than space, tab and line end, before any NUL byte; empty when
// there is none.
std::string_view first_token(std::string_view line);

// The summary's lines, CR LF at the end of each.
std::string summary_text(const MonthFigures& figures);

enum class SummaryStatus {
  written,
  no_settings,   // no settings file (or one that cannot be read): nothing is written
  cannot_write,  // the summary could not be written at `path`; what stood there is untouched
};

struct SummaryResult {
  SummaryStatus status;
  std::string path;  // the summary file's path, built from the settings
};

// Reads the settings and replaces the summary file with the run's figures, safely: a failure
// leaves the earlier summary as it was.
SummaryResult write_summary(const MonthFigures& figures);
