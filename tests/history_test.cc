// The history of the sample log (examples/MOSDAK.TEL) as CSV, held byte for byte to
// tests/sample_history.csv: made in process, and printed by plovik_history (tools/history.cc),
// which the page's tests hold the page to. The committed file is the one truth of them.
//
// After a change to the history or its CSV, make it again from the built tool:
//   build/plovik_history examples/MOSDAK.TEL >tests/sample_history.csv
#include <string>

#include <gtest/gtest.h>

#include "report/history_csv.h"
#include "tally/history.h"
#include "tests/test_util.h"

namespace {

const std::string kSample = PLOVIK_SOURCE_DIR "/examples/MOSDAK.TEL";

std::string golden() {
  const std::optional<std::string> bytes =
      read_file(PLOVIK_SOURCE_DIR "/tests/sample_history.csv");
  EXPECT_TRUE(bytes.has_value()) << "no tests/sample_history.csv";
  return bytes.value_or("");
}

}  // namespace

TEST(GoldenHistory, TheSampleLogsHistoryInProcess) {
  TextFile log = open_log(kSample);
  const LogHistory history = log_history(log);
  EXPECT_EQ(history.status, HistoryStatus::ok);
  EXPECT_EQ(history_csv(history), golden());
}

TEST(GoldenHistory, TheSampleLogsHistoryFromTheTool) {
  if (std::string(PLOVIK_HISTORY).empty()) GTEST_SKIP() << "no plovik_history on this host";
  BinaryOptions options;
  options.arguments = {kSample};
  options.program = PLOVIK_HISTORY;
  const RunResult r = run_binary(options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, golden());
}
