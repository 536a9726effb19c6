// plovik with the host's calls made to fail or to end the process at a chosen call
// (tests/faulty_calls.h), for the tests that need a process of its own:
//   PLOVIK_FAULT         the faults, "KIND:N:ACTION" parted by commas
//   PLOVIK_FAULT_COUNTS  a file that gets, at the end, one line "KIND COUNT" per kind called
// The run itself is the program's (run_from_host).
#include <cstdlib>
#include <fstream>

#include "app/run.h"
#include "tests/faulty_calls.h"

int main(int argc, char** argv) {
  const char* faults = std::getenv("PLOVIK_FAULT");
  FaultyCalls faulty(faults != nullptr ? faults : "");
  use_faulty_calls(&faulty);
  const int status = run_from_host(argc, argv);
  use_faulty_calls(nullptr);
  if (const char* counts = std::getenv("PLOVIK_FAULT_COUNTS")) {
    std::ofstream out(counts);
    for (const auto& [kind, n] : faulty.counts) out << kind << " " << n << "\n";
  }
  return status;
}
