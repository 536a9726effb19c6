// The Windows host's table of system calls (host/windows_calls.h), the one place where a file held
// by another program is waited for (retry_while_held), and the text conversions that the host's
// files share.
#include <windows.h>

#include <algorithm>

#include "host/windows_calls.h"

namespace host {

std::wstring widen(std::string_view text, UINT code_page, DWORD flags, bool& ok) {
  ok = true;
  // Answered here because MultiByteToWideChar fails on a length of 0, which would turn empty text
  // into `ok` false.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // This first call only measures. The length is passed explicitly, so no terminator is counted
  // and `wide` holds exactly the converted text.
  const int n = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  if (n <= 0) {
    ok = false;
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), n);
  return wide;
}

std::string to_utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

namespace {

// The table in use, and the time for waiting that the process has left.
const WindowsCalls& the_system() {
  // Built on the first call that needs it, then kept for the whole run.
  static const WindowsCalls calls = system_calls();
  return calls;
}
const WindowsCalls* g_calls = nullptr;
// One allowance shared by every retry_while_held call; it only shrinks until use_windows_calls
// resets it.
DWORD g_waiting_left_ms = kWaitingMs;

}  // namespace

const WindowsCalls& calls() { return g_calls != nullptr ? *g_calls : the_system(); }

bool write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    // The cap keeps the size within a DWORD: 4 GiB cast directly would become 0. 2.5 GiB goes out
    // as 1, 1 and 0.5 GiB.
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    // A write that succeeds with 0 bytes counts as failure, or the loop would never end.
    if (!calls().write_file(handle, bytes.data(), chunk, &written) || written == 0) return false;
    // A short write leaves the rest for the next turn; the min keeps the prefix inside `bytes`
    // whatever count the table's function reports.
    bytes.remove_prefix(std::min<std::size_t>(written, bytes.size()));
  }
  return true;
}

WindowsCalls system_calls() {
  return {
      .create_file = [](LPCWSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
        return CreateFileW(name, access, share, nullptr, disposition, flags, nullptr);
      },
      .read_file = [](HANDLE h, void* buffer, DWORD size, DWORD* done, OVERLAPPED* at) {
        return ReadFile(h, buffer, size, done, at);
      },
      .write_file = [](HANDLE h, const void* bytes, DWORD size, DWORD* done) {
        return WriteFile(h, bytes, size, done, nullptr);
      },
      .flush_file_buffers = [](HANDLE h) { return FlushFileBuffers(h); },
      .close_handle = [](HANDLE h) { return CloseHandle(h); },
      .get_file_type = [](HANDLE h) { return GetFileType(h); },
      .get_file_information_by_handle = [](HANDLE h, BY_HANDLE_FILE_INFORMATION* info) {
        return GetFileInformationByHandle(h, info);
      },
      .get_file_attributes = [](LPCWSTR name) { return GetFileAttributesW(name); },
      .set_file_attributes = [](LPCWSTR name, DWORD attributes) {
        return SetFileAttributesW(name, attributes);
      },
      .move_file_ex = [](LPCWSTR from, LPCWSTR to, DWORD flags) {
        return MoveFileExW(from, to, flags);
      },
      .delete_file = [](LPCWSTR name) { return DeleteFileW(name); },
      .get_environment_variable = [](LPCWSTR name, LPWSTR value, DWORD size) {
        return GetEnvironmentVariableW(name, value, size);
      },
      .get_command_line = [] { return GetCommandLineW(); },
      .get_module_file_name = [](LPWSTR path, DWORD size) {
        return GetModuleFileNameW(nullptr, path, size);
      },
      .get_local_time = [](SYSTEMTIME* now) { GetLocalTime(now); },
      .sleep = [](DWORD milliseconds) { Sleep(milliseconds); },
  };
}

void use_windows_calls(const WindowsCalls* table) {
  g_calls = table;
  g_waiting_left_ms = kWaitingMs;
}

bool is_transient(DWORD error) {
  // ERROR_ACCESS_DENIED is also what a directory answers, so open_for_reading replaces it with
  // ERROR_DIRECTORY to avoid a useless wait.
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

bool retry_while_held(const std::function<bool()>& attempt) {
  DWORD pause = 1;
  for (;;) {
    if (attempt()) return true;
    // Read at once, before the sleep can change it.
    const DWORD error = GetLastError();
    if (!is_transient(error) || g_waiting_left_ms == 0) return false;
    // With the full 2000 ms, the sleeps are 1, 2, 4 up to 128 (255 in all), six of 250 (1755),
    // then the last 245. One more try follows, then false. Once the allowance is spent, later
    // calls still get one try each.
    const DWORD now = std::min(pause, g_waiting_left_ms);
    calls().sleep(now);
    g_waiting_left_ms -= now;
    pause = std::min<DWORD>(pause * 2, 250);
    // An attempt that fails without setting an error is then judged by the previous one, not by
    // whatever the sleep left.
    SetLastError(error);
  }
}

}  // namespace host
