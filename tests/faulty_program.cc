// plovik with its Windows calls made to fail or to end the process at a chosen call, for the
// tests that kill it at each step (tests/faulty_calls.h):
//   PLOVIK_FAULT         the faults, "KIND:N:ACTION" parted by commas (see parse_faults)
//   PLOVIK_FAULT_COUNTS  a file that gets one line "KIND COUNT" per kind called, at the end
//   PLOVIK_FAULT_LOG     a file that gets one line "KIND<TAB>FILE" per fault carried out, at the
//                        end (none when the fault ended the process)
// The run itself is the program's (run_from_host).
#include <cstdio>
#include <cstdlib>
#include <utility>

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
  for (const auto& [name, text] : {std::pair{L"PLOVIK_FAULT_COUNTS", faulty.counts_text()},
                                   std::pair{L"PLOVIK_FAULT_LOG", faulty.hits_text()}}) {
    const std::string path = variable(name);
    if (path.empty()) continue;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fputs(text.c_str(), f);
      std::fclose(f);
    }
  }
  return status;
}
