#include "report/summary.h"

#include "host/dos_text.h"
#include "host/host.h"
#include "report/output.h"
#include "report/texts.h"

namespace {

// One line of the summary: its text and the value it shows.
struct SummaryLine {
  Format<1> text;
  MonthTally MonthFigures::*month;  // whose figure; none for the month reported itself
  wrap::i32 MonthTally::*figure;
};

// The summary, a line to a row, in the order of the file.
constexpr SummaryLine kSummaryLines[] = {
    {texts::kSummaryMonth, nullptr, nullptr},
    {texts::kSummaryThisCharge, &MonthFigures::this_month, &MonthTally::phone_charge},
    {texts::kSummaryMinutes, &MonthFigures::this_month, &MonthTally::call_minutes},
    {texts::kSummaryService, &MonthFigures::this_month, &MonthTally::service_charge},
    {texts::kSummaryLogins, &MonthFigures::this_month, &MonthTally::logins},
    {texts::kSummaryEarly, &MonthFigures::this_month, &MonthTally::early_logins},
    {texts::kSummaryLastCharge, &MonthFigures::last_month, &MonthTally::phone_charge},
    {texts::kSummaryMinutes, &MonthFigures::last_month, &MonthTally::call_minutes},
    {texts::kSummaryService, &MonthFigures::last_month, &MonthTally::service_charge},
    {texts::kSummaryLogins, &MonthFigures::last_month, &MonthTally::logins},
    {texts::kSummaryEarly, &MonthFigures::last_month, &MonthTally::early_logins},
};

constexpr std::size_t kLineLimit = 255;  // characters of the settings' first line that count

// The byte-order mark that Notepad may put at the start of a file it saves as UTF-8: no part of
// the text. No code page 932 text starts with these bytes (0xEF starts no character there).
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_delimiter(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

std::string settings_first_line(TextFile& settings) {
  std::uint64_t start = 0;
  while (start < kByteOrderMark.size() &&
         byte_at(settings, start) == static_cast<unsigned char>(kByteOrderMark[start])) {
    ++start;
  }
  if (start < kByteOrderMark.size()) start = 0;  // not the whole mark: the text's own bytes
  std::string line;
  for (std::uint64_t at = start; line.size() < kLineLimit; ++at) {
    const int c = byte_at(settings, at);
    if (c < 0 || c == kCtrlZ) break;
    if (c == '\r') continue;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return line;
}

std::string_view first_token(std::string_view line) {
  // The line is a C string to the old program: a NUL byte ends it, and no path can hold one.
  line = line.substr(0, line.find('\0'));
  std::size_t start = 0;
  while (start < line.size() && is_delimiter(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !is_delimiter(line[end])) ++end;
  return line.substr(start, end - start);
}

std::string summary_text(const MonthFigures& figures) {
  std::string text;
  for (const SummaryLine& line : kSummaryLines) {
    const wrap::i32 value =
        line.month == nullptr ? figures.selected_month : figures.*line.month.*line.figure;
    text += format(line.text, {value});
  }
  return host::with_crlf(text);
}

SummaryResult write_summary(const MonthFigures& figures) {
  host::File file;
  if (host::open_for_reading(std::string(texts::kSettingsName), file) != host::OpenStatus::ok) {
    return {SummaryStatus::no_settings, {}};
  }
  TextFile settings = text_file(file);
  const std::string line = settings_first_line(settings);
  if (settings.failed) return {SummaryStatus::no_settings, {}};

  std::string path(first_token(line));
  path += texts::kSummaryName;
  if (!host::replace_file(path, summary_text(figures))) return {SummaryStatus::cannot_write, path};
  return {SummaryStatus::written, path};
}
