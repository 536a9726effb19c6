// plovik with its Windows calls made to fail or to end the process at a chosen call, for the
// tests that kill it at each step (tests/faulty_calls.h):
//   PLOVIK_FAULT         the faults, "KIND:N:ACTION" parted by commas (see parse_faults)
//   PLOVIK_FAULT_COUNTS  a file that gets one line "KIND COUNT" per kind called, at the end
// The run itself is the program's (run_from_host).
#include <cstdio>
#include <cstdlib>

#include "app/run.h"
#include "host/host.h"
#include "tests/faulty_calls.h"

namespace {

std::string variable(const wchar_t* name) {
  wchar_t value[4096];
  const DWORD n = GetEnvironmentVariableW(name, value, 4096);
  if (n == 0 || n >= 4096) return {};
  std::string out;
  for (DWORD i = 0; i < n; ++i) out.push_back(static_cast<char>(value[i]));  // ASCII
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  FaultyCalls faulty(parse_faults(variable(L"PLOVIK_FAULT")));
  host::use_windows_calls(&faulty.table);

  const int status = run_from_host(argc, argv);

  host::use_windows_calls(nullptr);
  const std::string counts = variable(L"PLOVIK_FAULT_COUNTS");
  if (!counts.empty()) {
    if (FILE* f = std::fopen(counts.c_str(), "w")) {
      for (const auto& [kind, n] : faulty.counts) std::fprintf(f, "%s %ld\n", kind.c_str(), n);
      std::fclose(f);
    }
  }
  return status;
}
