// The built program finds the log beside itself however it was started: by its bare name through
// PATH, through a link in another folder, through the dynamic loader; with /proc and, in a mount
// namespace of its own, without it (as on systems that have none).
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "tests/program_runs.h"
#include "tests/test_util.h"

#if PLOVIK_HAVE_DL_ITERATE_PHDR
#include <link.h>
#endif

namespace {

// The dynamic loader this test program was started with, which the built program shares; "" where
// the system cannot say (no dl_iterate_phdr in link.h).
std::string interpreter() {
  std::string found;
#if PLOVIK_HAVE_DL_ITERATE_PHDR
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type == PT_INTERP) {
            *static_cast<std::string*>(data) =
                reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
          }
        }
        return 1;  // the first object is the program
      },
      &found);
#endif
  return found;
}

enum class Start { absolute_path_entry, relative_path_entry, link, loader };
const struct StartCase {
  const char* name;
  Start start;
} kStarts[] = {
    {"a bare name through an absolute PATH entry", Start::absolute_path_entry},
    {"a bare name through a relative PATH entry", Start::relative_path_entry},
    {"a full path through a link in another folder", Start::link},
    {"the dynamic loader", Start::loader},
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// Each start, with /proc and without it.
class OwnPath : public testing::TestWithParam<std::tuple<StartCase, bool>> {};

TEST_P(OwnPath, TheLogBesideTheProgramHoweverItWasStarted) {
  const auto& [c, hide_proc] = GetParam();
  // The sanitizers read their options, the memory map and the threads from /proc: a sanitizer
  // build runs the program with /proc only.
  if (hide_proc && std::getenv("ASAN_OPTIONS") != nullptr) {
    GTEST_SKIP() << "a sanitizer build's program needs /proc";
  }
  const std::string loader = interpreter();
  if (c.start == Start::loader && loader.empty()) {
    GTEST_SKIP() << "the dynamic loader is named through link.h's dl_iterate_phdr, which this system lacks";
  }
  TempDir top;
  for (const char* d : {"bin", "links", "elsewhere"}) make_dir(top / d);
  std::filesystem::copy_file(PLOVIK_BINARY, top / "bin/plovik");
  write_file(top / "bin/MOSDAK.TEL", record(5, 8, 0, 1, 0, 10));
  // Decoys: a log beside the link, and one in a folder that is no part of any start.
  std::filesystem::create_symlink("../bin/plovik", top / "links/plovik");
  write_file(top / "links/MOSDAK.TEL", record(5, 8, 0, 1, 0, 999));
  ProgramRun reference;
  reference.arguments = {"5"};
  reference.environment = {{"MOSDAK", top / "bin"}};
  reference.directory = top / "elsewhere";
  const ProgramOutcome want = run_program(reference);
  ASSERT_EQ(want.status, 0);

  ProgramRun run;
  run.arguments = {"5"};
  run.directory = top / "elsewhere";
  run.environment = {{"PATH", "/usr/bin:/bin"}};
  run.hide_proc = hide_proc;
  switch (c.start) {
    case Start::absolute_path_entry:
      run.program = "plovik";
      run.environment["PATH"] = "/nonexistent:" + top / "bin:/usr/bin:/bin";
      break;
    case Start::relative_path_entry:
      run.program = "plovik";
      run.environment["PATH"] = "../bin:/usr/bin:/bin";
      break;
    case Start::link:
      run.program = top / "links/plovik";
      break;
    case Start::loader:
      run.program = loader;
      run.arguments = {top / "bin/plovik", "5"};
      break;
  }
  const ProgramOutcome got = run_program(run);
  if (got.status == 125) GTEST_SKIP() << "no mount namespace may be made here";
  EXPECT_EQ(got.status, 0);
  EXPECT_EQ(got.out, want.out);
}

INSTANTIATE_TEST_SUITE_P(, OwnPath, testing::Combine(testing::ValuesIn(kStarts), testing::Bool()),
                         [](const auto& info) {
                           return case_name(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "WithoutProc" : "WithProc");
                         });

}  // namespace
