// The program's whole output on the sample log (examples/MOSDAK.TEL), `plovik 5` on 20 June, held
// byte for byte to tests/sample_may.out; and the report that README.md and README.ja.md show,
// which is that output without its colours. The committed file is the one truth of the three:
// tools/check-readmes holds the READMEs and an installed program to it as well.
//
// After a change to what the report prints, make it again from the built program:
//   MOSDAK=examples faketime '1996-06-20 12:00:00' build/plovik 5 >tests/sample_may.out
#include <string>

#include <gtest/gtest.h>

#include "app/run.h"
#include "tests/test_util.h"
#include "tests/text_compare.h"

namespace {

const std::string kExamples = PLOVIK_SOURCE_DIR "/examples";

std::string golden() {
  const std::optional<std::string> bytes = read_file(PLOVIK_SOURCE_DIR "/tests/sample_may.out");
  EXPECT_TRUE(bytes.has_value()) << "no tests/sample_may.out";
  return bytes.value_or("");
}

// The report as a README shows it: without its colours and without the line ends at its end.
std::string as_in_a_readme(const std::string& text) {
  std::string plain = without_colours(text);
  while (!plain.empty() && plain.back() == '\n') plain.pop_back();
  return plain;
}

// The lines of a README's one ```text block, parted by line ends, without a line end after the
// last.
std::string readme_report(const std::string& readme) {
  const std::string all = read_file(readme).value_or("");
  const std::string opening = "\n```text\n";
  const std::size_t start = all.find(opening);
  if (start == std::string::npos) return "[no text block]";
  const std::size_t from = start + opening.size();
  const std::size_t end = all.find("\n```", from);
  if (end == std::string::npos) return "[no end of the text block]";
  return all.substr(from, end - from);
}

}  // namespace

TEST(Golden, TheSampleLogsReportInProcess) {
  const RunResult r =
      run_in_process({{"5"}, fake_environment({{"MOSDAK", kExamples}}), {6, 20}, ""});
  EXPECT_EQ(r.status, 0);
  EXPECT_TEXT_EQ(r.out, golden());
}

TEST(Golden, TheSampleLogsReportFromTheProgram) {
  if (!can_fake_date()) GTEST_SKIP() << "the program's date cannot be set here";
  const RunResult r = run_binary(
      {.arguments = {"5"}, .environment = {{"MOSDAK", kExamples}}, .date = "1996-06-20"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TEXT_EQ(r.out, piped(golden()));
}

TEST(Golden, TheReadmesShowTheSampleLogsReport) {
  for (const char* readme : {"README.md", "README.ja.md"}) {
    SCOPED_TRACE(readme);
    EXPECT_TEXT_EQ(sjis(readme_report(PLOVIK_SOURCE_DIR "/" + std::string(readme))),
                   as_in_a_readme(golden()));
  }
}
