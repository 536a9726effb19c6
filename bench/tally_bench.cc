// The two passes over a session log, in process: what one record costs each pass, read through
// the program's own reader from a log file, as a run reads it.
//
//   plovik_tally_bench [benchmark options] [LOG]
//
// Without LOG it makes a log of 1,000,000 records with plovik_genlog in a temporary directory.
// Each iteration is one whole pass from the first record, starting with an empty buffer as a run
// does; "per_record" is the time of a pass divided by the records it looked at.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "tally/log_file.h"
#include "tally/tally.h"

namespace {

constexpr wrap::i16 kSelected = 5;
constexpr wrap::i16 kPrevious = 4;

using Pass = PassResult (*)(TextFile&, wrap::i16, wrap::i16, MonthTally&, MonthTally&);

void run_pass(benchmark::State& state, const std::string& log_path, Pass pass) {
  host::File file;
  if (host::open_for_reading(log_path, file) != host::OpenStatus::ok) {
    state.SkipWithError("the log cannot be opened");
    return;
  }
  std::uint64_t records = 0;
  for (auto _ : state) {
    TextFile log = text_file(file);
    MonthTally this_month, last_month;
    const PassResult result = pass(log, kSelected, kPrevious, this_month, last_month);
    if (result.status != PassStatus::ok) {
      state.SkipWithError("the log could not be read");
      break;
    }
    records = result.records;
    benchmark::DoNotOptimize(this_month);
    benchmark::DoNotOptimize(last_month);
  }
  host::close(file);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records));
  state.counters["records"] = static_cast<double>(records);
  state.counters["per_record"] = benchmark::Counter(
      static_cast<double>(records),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // What the benchmark library did not take is ours: at most the log's path.
  if (argc > 2) {
    std::fprintf(stderr, "usage: plovik_tally_bench [benchmark options] [LOG]\n");
    return 2;
  }
  std::string log_path;
  std::string made_dir;
  if (argc == 2) {
    log_path = argv[1];
  } else {
    char dir[] = "/tmp/plovik_tally_bench.XXXXXX";
    if (mkdtemp(dir) == nullptr) {
      std::perror("mkdtemp");
      return 1;
    }
    made_dir = dir;
    log_path = made_dir + "/MOSDAK.TEL";
    const std::string command =
        std::string("'") + PLOVIK_GENLOG + "' --records 1000000 '" + log_path + "'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "plovik_tally_bench: could not make a log with %s\n", PLOVIK_GENLOG);
      std::remove(log_path.c_str());
      std::remove(made_dir.c_str());
      return 1;
    }
  }
  benchmark::RegisterBenchmark("phone_charges", run_pass, log_path, tally_phone_charges)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sessions", run_pass, log_path, tally_sessions)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!made_dir.empty()) {
    std::remove(log_path.c_str());
    std::remove(made_dir.c_str());
  }
  return 0;
}
