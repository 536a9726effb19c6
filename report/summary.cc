#include "report/summary.h"

#include "host/host.h"
#include "report/output.h"
#include "report/texts.h"

namespace {
constexpr std::size_t kLineLimit = 255;  // characters of the settings' first line that count

bool is_delimiter(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Text written in text mode: every line end becomes CR LF.
std::string with_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}
}  // namespace

std::string settings_first_line(TextFile& settings) {
  std::string line;
  for (std::uint64_t at = 0; line.size() < kLineLimit; ++at) {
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

std::string summary_text(const MonthReport& report) {
  const MonthTally& now = report.this_month;
  const MonthTally& last = report.last_month;
  std::string text = fill(texts::kSummaryMonth, {report.selected_month});
  text += fill(texts::kSummaryThis, {now.phone_charge, now.call_minutes});
  text += fill(texts::kSummaryServiceLogins, {now.service_charge, now.logins});
  text += fill(texts::kSummaryEarly, {now.early_logins});
  text += fill(texts::kSummaryLast, {last.phone_charge, last.call_minutes});
  text += fill(texts::kSummaryServiceLogins, {last.service_charge, last.logins});
  text += fill(texts::kSummaryEarly, {last.early_logins});
  return with_crlf(text);
}

SummaryResult write_summary(const MonthReport& report) {
  host::File file;
  if (host::open_for_reading(std::string(texts::kSettingsName), file) != host::OpenStatus::ok) {
    return {SummaryStatus::no_settings, {}};
  }
  TextFile settings = text_file(file);
  const std::string line = settings_first_line(settings);
  const bool unreadable = settings.failed;
  close(settings);
  if (unreadable) return {SummaryStatus::no_settings, {}};

  std::string path(first_token(line));
  path += texts::kSummaryName;
  if (!host::replace_file(path, summary_text(report))) return {SummaryStatus::cannot_write, path};
  return {SummaryStatus::written, path};
}
