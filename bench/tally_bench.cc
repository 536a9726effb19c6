// The tallies of a session log, in process: what one record costs each pass alone, and the walk
// that feeds both passes as a run makes it, read through the program's own reader from a log file.
//
//   plovik_tally_bench [benchmark options] [LOG]
//
// Without LOG it makes a log of 1,000,000 records with plovik_genlog in a temporary directory.
// Each iteration is one whole pass (or walk) from the first record, starting with an empty buffer
// as a run does; "per_record" is its time divided by the records it looked at (for the walk, the
// more of the two passes' counts). "two_passes" makes the passes one after the other on one
// reader, which reads the log twice: the walk's cost against it is what one reading saves.
// "history" is the walk that makes the log's history (tally/history.h); a generated log of a
// million records runs to the year 3271, past the 64 years that the history keeps, so that most
// of its records go to no month and their sessions are not read (bench/run times the history of
// logs of 20 years too, every record's session read).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "tally/history.h"
#include "tally/log_file.h"
#include "tally/tally.h"

namespace {

constexpr wrap::i16 kSelected = 5;
constexpr wrap::i16 kPrevious = 4;

// A tally of the whole log: the records it looked at, or 0 when the log could not be read.
using Tally = std::uint64_t (*)(TextFile&, MonthTally&, MonthTally&);

std::uint64_t phone_charges(TextFile& log, MonthTally& this_month, MonthTally& last_month) {
  const PassResult r = tally_phone_charges(log, kSelected, kPrevious, this_month, last_month);
  return r.status == PassStatus::ok ? r.records : 0;
}

std::uint64_t sessions(TextFile& log, MonthTally& this_month, MonthTally& last_month) {
  const PassResult r = tally_sessions(log, kSelected, kPrevious, this_month, last_month);
  return r.status == PassStatus::ok ? r.records : 0;
}

std::uint64_t most(const PassResult& first, const PassResult& second) {
  if (first.status != PassStatus::ok || second.status != PassStatus::ok) return 0;
  return first.records > second.records ? first.records : second.records;
}

std::uint64_t two_passes(TextFile& log, MonthTally& this_month, MonthTally& last_month) {
  const PassResult first = tally_phone_charges(log, kSelected, kPrevious, this_month, last_month);
  const PassResult second = tally_sessions(log, kSelected, kPrevious, this_month, last_month);
  return most(first, second);
}

std::uint64_t walk(TextFile& log, MonthTally& this_month, MonthTally& last_month) {
  const LogTally t = tally_log(log, kSelected, kPrevious, this_month, last_month);
  return most(t.charges, t.sessions);
}

// The history takes every year and month at once; its own totals stand in for the two months'.
std::uint64_t history(TextFile& log, MonthTally& this_month, MonthTally&) {
  const LogHistory h = log_history(log);
  if (!h.years.empty()) this_month = h.years.front().months[0];
  return h.status == HistoryStatus::ok ? most(h.passes.charges, h.passes.sessions) : 0;
}

void run_tally(benchmark::State& state, const std::string& log_path, Tally tally) {
  std::uint64_t records = 0;
  for (auto _ : state) {
    // A reader of its own each time, as a run has, with its buffer empty; it closes the log.
    host::File file;
    if (host::open_for_reading(log_path, file) != host::OpenStatus::ok) {
      state.SkipWithError("the log cannot be opened");
      return;
    }
    TextFile log = text_file(file);
    MonthTally this_month, last_month;
    records = tally(log, this_month, last_month);
    if (records == 0) {
      state.SkipWithError("the log could not be read");
      break;
    }
    benchmark::DoNotOptimize(this_month);
    benchmark::DoNotOptimize(last_month);
  }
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
  const struct {
    const char* name;
    Tally tally;
  } tallies[] = {
      {"phone_charges", phone_charges},
      {"sessions", sessions},
      {"two_passes", two_passes},
      {"walk", walk},
      {"history", history},
  };
  for (const auto& t : tallies) {
    benchmark::RegisterBenchmark(t.name, run_tally, log_path, t.tally)->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!made_dir.empty()) {
    std::remove(log_path.c_str());
    std::remove(made_dir.c_str());
  }
  return 0;
}
