// The program's whole output on the sample log (examples/MOSDAK.TEL), `plovik 5` on 20 June, held
// byte for byte to tests/sample_may.out; and the report that the documents show, which is that
// output without its colours: both READMEs (installed as they are) and the zip's two guides (made
// from zip/*.in as the build makes them). The committed file is the one truth of them all: no
// other check holds a document's report.
//
// After a change to what the report prints, make it again from the built program, and write the
// report into the documents as this prints it:
//   MOSDAK=examples faketime '1996-06-20 12:00:00' build/plovik 5 >tests/sample_may.out
//   iconv -f CP932 -t UTF-8 tests/sample_may.out | sed 's/\x1b\[[0-9;]*m//g'
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "app/run.h"
#include "tests/test_util.h"
#include "tests/text_compare.h"
#include "tools/doc_texts.h"

namespace {

const std::string kExamples = PLOVIK_SOURCE_DIR "/examples";

std::string golden() {
  const std::optional<std::string> bytes = read_file(PLOVIK_SOURCE_DIR "/tests/sample_may.out");
  EXPECT_TRUE(bytes.has_value()) << "no tests/sample_may.out";
  return bytes.value_or("");
}

// The report as a document shows it: without its colours and without the line ends at its end.
std::string as_in_a_document(const std::string& text) {
  std::string plain = without_colours(text);
  while (!plain.empty() && plain.back() == '\n') plain.pop_back();
  return plain;
}

std::string source_file(const std::string& name) {
  const std::optional<std::string> text = read_file(PLOVIK_SOURCE_DIR "/" + name);
  EXPECT_TRUE(text.has_value()) << "no " << name;
  return text.value_or("");
}

// A README's report: the lines of its one ```text block, parted by line ends, without a line end
// after the last.
std::string readme_report(const std::string& readme) {
  const std::string all = source_file(readme);
  const std::string opening = "\n```text\n";
  const std::size_t start = all.find(opening);
  if (start == std::string::npos) return "[no text block]";
  const std::size_t from = start + opening.size();
  const std::size_t end = all.find("\n```", from);
  if (end == std::string::npos) return "[no end of the text block]";
  return all.substr(from, end - from);
}

// A line of 20 or more of one rule character, '-' or '─', as the guides draw one.
bool is_rule(std::string_view line) {
  for (const std::string_view rule : {std::string_view("-"), std::string_view("─")}) {
    std::string_view rest = line;
    std::size_t count = 0;
    while (rest.starts_with(rule)) {
      rest.remove_prefix(rule.size());
      ++count;
    }
    if (rest.empty() && count >= 20) return true;
  }
  return false;
}

// A zip guide's report: the zip's text made from `source` (a UTF-8 byte-order mark, CR LF line
// ends, the version filled in), and of it the lines between its two rules, parted by line ends.
std::string guide_report(const std::string& source) {
  const doc_texts::Made made =
      doc_texts::notepad_text(source_file(source), doc_texts::Guide{PLOVIK_VERSION, "Copyright"});
  if (!made.error.empty()) return "[" + made.error + "]";
  std::string_view rest = made.text;
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  std::string report;
  int rules = 0;
  while (!rest.empty() && rules < 2) {
    const std::size_t end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    if (is_rule(line)) {
      if (++rules == 2 && !report.empty()) report.pop_back();  // the line end after the last
    } else if (rules == 1) {
      report += std::string(line) + '\n';
    }
  }
  return rules == 2 ? report : "[not two rules around the report]";
}

}  // namespace

TEST(Golden, TheSampleLogsReportInProcess) {
  const RunResult r = run_in_process({.arguments = {"5"},
                                      .environment = fake_environment({{"MOSDAK", kExamples}}),
                                      .date = {6, 20}});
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

TEST(Golden, TheDocumentsShowTheSampleLogsReport) {
  const struct {
    const char* document;
    std::string report;
  } documents[] = {
      {"README.md", readme_report("README.md")},
      {"README.ja.md", readme_report("README.ja.md")},
      {"the zip's README.txt", guide_report("zip/README.txt.in")},
      {"the zip's README.ja.txt", guide_report("zip/README.ja.txt.in")},
  };
  for (const auto& d : documents) {
    SCOPED_TRACE(d.document);
    EXPECT_TEXT_EQ(sjis(d.report), as_in_a_document(golden()));
  }
}
