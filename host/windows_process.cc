// The Windows host's process: the clock, the environment, the command line (as UTF-16, turned
// into UTF-8) and the program's own path.
#include <windows.h>

#include <shellapi.h>

#include "host/host.h"
#include "host/windows_calls.h"

namespace host {

Date local_date() {
  SYSTEMTIME now{};
  calls().get_local_time(&now);
  return {now.wMonth, now.wDay};
}

std::optional<std::string> environment(const char* name) {
  bool ok = true;
  const std::wstring wide_name = widen(name, CP_UTF8, 0, ok);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD n = calls().get_environment_variable(wide_name.c_str(), value.data(),
                                                     static_cast<DWORD>(value.size()));
    if (n == 0) {
      // Set and empty leaves the last error as it was; a lookup that failed is no value.
      if (GetLastError() != ERROR_SUCCESS) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return to_utf8(value);
    }
    value.resize(n);  // the size it needs, with its terminating NUL
  }
}

std::vector<std::string> arguments(int argc, char** argv) {
  int count = 0;
  const LPWSTR line = calls().get_command_line();
  LPWSTR* wide = line != nullptr ? CommandLineToArgvW(line, &count) : nullptr;
  std::vector<std::string> out;
  if (wide == nullptr) {
    for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
    return out;
  }
  for (int i = 1; i < count; ++i) out.push_back(to_utf8(wide[i]));
  LocalFree(wide);
  return out;
}

std::string program_path(const char* argv0) {
  // Grown until the whole path fits: a path cut short would name another directory.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = calls().get_module_file_name(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return argv0 != nullptr ? argv0 : "";
    if (n < buffer.size()) {
      buffer.resize(n);
      return to_utf8(buffer);
    }
    if (buffer.size() >= 32768) return argv0 != nullptr ? argv0 : "";
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace host
