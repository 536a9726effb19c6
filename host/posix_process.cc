// The POSIX host's process: the clock, the environment, the command line and the program's own
// path.
#ifdef __linux__
#include <link.h>      // dl_iterate_phdr
#include <sys/auxv.h>  // getauxval
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "host/host.h"
#include "host/posix.h"

namespace host {

Date local_date() {
  std::tm now{};
  calls().local_time(&now);
  return {now.tm_mon + 1, now.tm_mday};
}

std::optional<std::string> environment(const char* name) {
  const char* value = calls().getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
  return out;
}

namespace {

// Whether the program was started through the dynamic loader (`ld.so plovik`): the system then
// started the loader as the program, and names it as the running program. A program that asks
// for a loader (PT_INTERP) and was started by the system has the loader's address as AT_BASE;
// started through the loader, it has none (the loader was all the system started).
bool started_through_loader() {
#ifdef __linux__
  bool wants_loader = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type == PT_INTERP) *static_cast<bool*>(data) = true;
        }
        return 1;  // the first object is the program
      },
      &wants_loader);
  return wants_loader && getauxval(AT_BASE) == 0;
#else
  return false;  // where there is no /proc/self/exe to name the loader
#endif
}

bool is_executable_file(const std::string& path) {
  struct stat st;
  return calls().stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         calls().access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string program_path_from(const char* argv0, const std::optional<std::string>& search_path) {
  if (argv0 == nullptr || *argv0 == '\0') return "";
  const std::string name = argv0;
  if (name.find('/') != std::string::npos) return real_path(name);
  // A bare name: the program was found in PATH, as a shell finds it (an empty entry is the
  // current directory; without PATH, the system's default).
  std::string entries;
  if (search_path) {
    entries = *search_path;
  } else {
    entries.resize(confstr(_CS_PATH, nullptr, 0));
    if (!entries.empty()) {
      confstr(_CS_PATH, entries.data(), entries.size());
      entries.pop_back();  // the terminating NUL
    }
  }
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(entries.find(':', start), entries.size());
    const std::string dir = entries.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (is_executable_file(candidate)) return real_path(candidate);
    if (end == entries.size()) break;
    start = end + 1;
  }
  return "";
}

std::string program_path(const char* argv0) {
  std::string buffer(4096, '\0');
  const ssize_t n = calls().readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n > 0 && static_cast<std::size_t>(n) < buffer.size()) {
    buffer.resize(static_cast<std::size_t>(n));
    // Started as `ld.so plovik`, the system names the loader; argv[0] is the program then.
    if (!started_through_loader()) return buffer;
  }
  return program_path_from(argv0, environment("PATH"));
}

}  // namespace host
