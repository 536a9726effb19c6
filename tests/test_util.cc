/*
 * Builds the inputs for the tests and captures what the program gives back. Log text comes from
 * record and log_of, goes to disk through write_file, and is read by a run whose environment is a
 * fake one and whose output lands in an Output in memory. The expected text is put together from
 * the program's own texts and print_report, so a test compares whole outputs byte for byte. File
 * helpers throw when the setup fails, which ends the test there.
 */
#include "tests/test_util.h"

// What the tests share on every host; tests/test_util_posix.cc and tests/test_util_windows.cc
// hold what differs.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "app/run.h"
#include "report/report.h"
#include "report/texts.h"

TextFile open_log(const std::string& path) {
  host::File file;
  EXPECT_EQ(host::open_for_reading(path, file), host::OpenStatus::ok) << path;
  return text_file(file);
}

// The current directory belongs to the whole process, so this must not overlap with threads that
// use relative paths.
ScopedChdir::ScopedChdir(const std::string& dir) {
  previous = path_string(std::filesystem::current_path());
  std::filesystem::current_path(fs_path(dir));
}

ScopedChdir::~ScopedChdir() { std::filesystem::current_path(fs_path(previous)); }

void make_dir(const std::string& path) {
  // False means that the directory was already there, which counts as a failure too: a test
  // expects a new one.
  if (!std::filesystem::create_directory(fs_path(path))) {
    throw std::runtime_error("cannot make " + path);
  }
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(fs_path(path), std::ios::binary | std::ios::trunc);
  f << bytes;
  if (!f) throw std::runtime_error("cannot write " + path);
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream f(fs_path(path), std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  // An empty file inserts nothing and sets failbit on `s`, but str() still gives "", so only a
  // file that cannot be opened gives nullopt.
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fs_path(dir))) {
    names.push_back(path_string(entry.path().filename()));
  }
  // Directory iteration has no specified order; sorting lets tests compare the list directly.
  std::sort(names.begin(), names.end());
  return names;
}

std::string record(int month, int start_hour, int hours, int minutes, int seconds, int fee) {
  char line[64];
  std::snprintf(line, sizeof line, "1996/%02d/10 %02d:12:00 %02d:%02d:%02d  %4d", month, start_hour,
                hours, minutes, seconds, fee);
  std::string r = line;
  // The fields take 34 characters; the padding brings them to 54, and CR LF makes the 56 bytes
  // that log_of reserves for each record.
  r.resize(54, ' ');
  return r + "\r\n";
}

std::string log_of(int records) {
  std::string log;
  log.reserve(static_cast<std::size_t>(records) * 56);
  for (int i = 0; i < records; ++i) {
    // 7 and 12 share no factor, so any 12 records in a row cover all months: 1, 8, 3, 10 and so
    // on. Fees run from 10 to 409.
    log += record(1 + (i * 7) % 12, (i * 5) % 24, i % 3, (i * 13) % 60, (i * 29) % 60,
                  10 + (i * 37) % 400);
  }
  return log;
}

RunResult run_in_process(const RunInputs& inputs) {
  Output out;
  const int status = run(inputs, out);
  return {status, out.bytes};
}

RunResult run_here(const std::string& month) {
  return run_in_process({.arguments = {month}, .environment = fake_environment({}), .date = {7, 1}});
}

Environment fake_environment(std::map<std::string, std::string> variables) {
  // The closure keeps its own copy of the map, so it may outlive the caller's.
  return [variables](const char* name) -> std::optional<std::string> {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
}

std::string case_name(const std::string& description) {
  std::string name;
  bool word_start = true;
  for (const char c : description) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0) {
      name.push_back(word_start ? static_cast<char>(std::toupper(byte)) : c);
      word_start = false;
    } else if (c != '\'') {
      // An apostrophe does not end a word: "clock's" gives "Clocks", not "ClockS".
      word_start = true;
    }
  }
  return name;
}

std::string banner() { return text(texts::kBanner); }

std::string report_text(const MonthFigures& report) {
  Output out;
  print_report(out, report);
  return out.bytes;
}

std::string summary_message(const std::string& path) {
  return text(texts::kRed) + path + text(texts::kCannotWrite);
}

void run_in_parallel(std::size_t n, const std::function<void(std::size_t)>& fn) {
  // hardware_concurrency may return 0, hence the floor of 2; with n = 0 no thread starts.
  const std::size_t threads =
      std::min<std::size_t>({8, std::max(2u, std::thread::hardware_concurrency()), n});
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      // The atomic increment hands each index to one thread. An exception leaving `fn` would end
      // the process.
      for (std::size_t i; (i = next++) < n;) fn(i);
    });
  }
  for (std::thread& thread : pool) thread.join();
}

std::string without_colours(const std::string& text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      // Leaves `i` on the 'm', which the loop's increment then skips; without an 'm' the rest of
      // the text is dropped.
      i = text.find('m', i);
      if (i == std::string::npos) break;
      continue;
    }
    plain.push_back(text[i]);
  }
  return plain;
}
