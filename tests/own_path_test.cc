// The built program finds the log beside itself however it was started: by its bare name through
// PATH, through a link in another folder, through the dynamic loader; with /proc and, in a mount
// namespace of its own, without it (as on systems that have none).
#include <link.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/program_runs.h"
#include "tests/test_util.h"

namespace {

// The dynamic loader this test program was started with, which the built program shares.
std::string interpreter() {
  std::string found;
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
  return found;
}

}  // namespace

// With /proc, and without it.
class OwnPath : public testing::TestWithParam<bool> {};

TEST_P(OwnPath, TheLogBesideTheProgramHoweverItWasStarted) {
  const bool hide_proc = GetParam();
  // The sanitizers read their options, the memory map and the threads from /proc: a sanitizer
  // build runs the program with /proc only.
  if (hide_proc && std::getenv("ASAN_OPTIONS") != nullptr) {
    GTEST_SKIP() << "a sanitizer build's program needs /proc";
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

  // A start of `program` with `arguments` and PATH `path`, in the folder "elsewhere".
  auto started = [&](const std::string& program, std::vector<std::string> arguments,
                     const std::string& path) {
    ProgramRun run;
    run.program = program;
    run.arguments = std::move(arguments);
    run.environment = {{"PATH", path}};
    run.directory = top / "elsewhere";
    return run;
  };
  const std::string loader = interpreter();
  ASSERT_FALSE(loader.empty());
  const struct Case {
    const char* name;
    ProgramRun run;
  } cases[] = {
      {"a bare name through an absolute PATH entry",
       started("plovik", {"5"}, "/nonexistent:" + top / "bin:/usr/bin:/bin")},
      {"a bare name through a relative PATH entry",
       started("plovik", {"5"}, "../bin:/usr/bin:/bin")},
      {"a full path through a link in another folder",
       started(top / "links/plovik", {"5"}, "/usr/bin:/bin")},
      {"the dynamic loader", started(loader, {top / "bin/plovik", "5"}, "/usr/bin:/bin")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run = c.run;
    run.hide_proc = hide_proc;
    const ProgramOutcome got = run_program(run);
    if (got.status == 125) GTEST_SKIP() << "no mount namespace may be made here";
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, want.out);
  }
}

INSTANTIATE_TEST_SUITE_P(, OwnPath, testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "WithoutProc" : "WithProc");
});
