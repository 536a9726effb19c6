// The whole run in-process: arguments, date, where the log lies and what it holds, and the
// settings. Whatever they are, the run ends with status 0 or 1 and its output is the report or one
// of the program's messages: the one that the inputs call for, with the summary's path, and
// nothing else, marked as text from outside.
//
// Input:
//   byte 0   bits 0-1: number of arguments (0 to 3)
//            bit 2: a settings file is there
//            bit 3: the log lies beside the program (otherwise MOSDAK names its directory)
//            bit 4: the log's name is in lower case
//            bit 5: not used
//            bits 6-7: the log is 0, 1: a file; 2: not there; 3: a directory (bit 4 clear) or a
//            FIFO (bit 4 set)
//   byte 1   the date's month, as a signed byte
//   byte 2   the date's day of the month, as a signed byte
//   then each argument, and the settings when there are any: a length byte and that many bytes
//   the rest: the log's bytes
//
// Logs longer than the reader's buffer are left to the passes' target: here they would take most
// of the time for little.
//
// Every file goes into the process's scratch directory, which is the current directory during the
// run, and is removed after it. A '/' in the settings becomes '_', so that the summary's path stays
// there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run.h"
#include "fuzz/reference.h"
#include "fuzz/support.h"
#include "report/output.h"
#include "report/texts.h"
#include "tally/leading_int.h"
#include "tally/tally.h"

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  std::string counted() {
    const std::size_t n = std::min<std::size_t>(byte(), size - at);
    std::string s(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return s;
  }
};

bool starts_with(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

bool ends_with(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{data, size};
  const std::uint8_t flags = in.byte();
  const int argument_count = flags & 3;
  const bool has_settings = (flags & 4) != 0;
  const bool beside_program = (flags & 8) != 0;
  const bool lower_case = (flags & 16) != 0;
  const int log_kind = flags >> 6;
  const host::Date date{static_cast<std::int8_t>(in.byte()), static_cast<std::int8_t>(in.byte())};

  RunInputs inputs;
  for (int i = 0; i < argument_count; ++i) inputs.arguments.push_back(in.counted());
  std::string settings;
  if (has_settings) {
    settings = in.counted();
    std::replace(settings.begin(), settings.end(), '/', '_');
  }
  const std::string log(reinterpret_cast<const char*>(data + in.at), size - in.at);

  const std::string& dir = fuzz::scratch_dir();
  const std::string log_dir = dir + "/d";
  const std::string log_path = log_dir + (lower_case ? "/mosdak.tel" : "/MOSDAK.TEL");
  if (log_kind != 2) FUZZ_CHECK(mkdir(log_dir.c_str(), 0755) == 0);
  if (log_kind < 2) fuzz::put_file(log_path, log);
  if (log_kind == 3 && !lower_case) FUZZ_CHECK(mkdir(log_path.c_str(), 0755) == 0);
  if (log_kind == 3 && lower_case) FUZZ_CHECK(mkfifo(log_path.c_str(), 0644) == 0);
  if (has_settings) fuzz::put_file(dir + "/" + std::string(texts::kSettingsName), settings);

  inputs.environment = [&](const char* name) -> std::optional<std::string> {
    if (!beside_program && std::string_view(name) == "MOSDAK") return log_dir;
    return std::nullopt;
  };
  inputs.date = date;
  inputs.program_path = beside_program ? log_dir + "/plovik" : dir + "/bin/plovik";

  Output out;
  // The run reads the settings from the current directory and writes the summary there; libFuzzer
  // keeps its own paths relative to the directory it was started in.
  static const int start_dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FUZZ_CHECK(start_dir >= 0 && chdir(dir.c_str()) == 0);
  const int status = run(inputs, out);
  FUZZ_CHECK(fchdir(start_dir) == 0);
  fuzz::empty_dir(dir);

  FUZZ_CHECK(status == 0 || status == 1);
  const std::string& text = out.bytes;
  // Only the message of a summary that cannot be written holds text from outside: its path.
  FUZZ_CHECK(out.outside.empty() || (status == 1 && has_settings));
  if (log_kind >= 2) {
    FUZZ_CHECK(status == 1 && text == texts::kNoLog.view());
    return 0;
  }
  FUZZ_CHECK(starts_with(text, texts::kBanner));
  const std::string_view rest = std::string_view(text).substr(texts::kBanner.view().size());
  if (argument_count >= 2) {
    FUZZ_CHECK(status == 1 && rest == texts::kInputError.view());
    return 0;
  }
  // The month is reported exactly when the plain reading of the log finds charges for it.
  const wrap::i16 selected = inputs.arguments.empty()
                                 ? wrap::to16(date.month)
                                 : wrap::to16(leading_int(inputs.arguments[0]));
  const wrap::i16 previous = month_before(selected);
  MonthTally this_month, last_month;
  ref::phone_charges(log, selected, previous, this_month, last_month);
  FUZZ_CHECK((rest == texts::kNoMonth.view()) == (this_month.phone_charge == 0));
  if (status == 0) {
    FUZZ_CHECK(starts_with(rest, format(texts::kHeader, {selected})));
    return 0;
  }
  // The log is a readable file: the run fails only for a month without charges or a summary
  // that cannot be written.
  const bool summary_failed =
      has_settings && starts_with(rest, texts::kRed) && ends_with(rest, texts::kCannotWrite) &&
      ends_with(rest.substr(0, rest.size() - texts::kCannotWrite.view().size()),
                texts::kSummaryName);
  FUZZ_CHECK(rest == texts::kNoMonth.view() || summary_failed);
  if (!summary_failed) {
    FUZZ_CHECK(out.outside.empty());
  } else {
    FUZZ_CHECK(out.outside.size() == 1);
    const std::size_t head = texts::kBanner.view().size() + texts::kRed.view().size();
    FUZZ_CHECK(out.outside[0].at == head &&
               head + out.outside[0].size + texts::kCannotWrite.view().size() == text.size());
  }
  return 0;
}
