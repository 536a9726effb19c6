// The Windows functions that the host calls for files, attributes, the environment, the command
// line, the program's path and the clock, in one table. The program uses the system's own; a test
// puts its own in their place to make a call fail, fail for a moment, come back short, or end the
// process there. (The console's calls are made directly: host/windows_console.h.)
//
// Each entry takes the arguments that the host passes and returns what the function returns; a
// failure sets the thread's last error as the function does (SetLastError), which the host reads
// with GetLastError.
//
// Here too are the helpers that the host's files and its console share (host/windows_calls.cc):
// this is the Windows host's own header, for its files and their tests only.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace host {

struct WindowsCalls {
  // CreateFileW with no security attributes and no template.
  std::function<HANDLE(LPCWSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flags)>
      create_file;
  std::function<BOOL(HANDLE, void* buffer, DWORD size, DWORD* done, OVERLAPPED* at)> read_file;
  std::function<BOOL(HANDLE, const void* bytes, DWORD size, DWORD* done)> write_file;
  std::function<BOOL(HANDLE)> flush_file_buffers;
  std::function<BOOL(HANDLE)> close_handle;
  std::function<DWORD(HANDLE)> get_file_type;
  std::function<BOOL(HANDLE, BY_HANDLE_FILE_INFORMATION*)> get_file_information_by_handle;
  std::function<DWORD(LPCWSTR)> get_file_attributes;
  std::function<BOOL(LPCWSTR, DWORD)> set_file_attributes;
  std::function<BOOL(LPCWSTR from, LPCWSTR to, DWORD flags)> move_file_ex;
  std::function<BOOL(LPCWSTR)> delete_file;
  std::function<DWORD(LPCWSTR name, LPWSTR value, DWORD size)> get_environment_variable;
  std::function<LPWSTR()> get_command_line;
  std::function<DWORD(LPWSTR path, DWORD size)> get_module_file_name;  // of the program itself
  std::function<void(SYSTEMTIME*)> get_local_time;
  std::function<void(DWORD milliseconds)> sleep;  // between two tries of a held file
};

// The system's own functions.
WindowsCalls system_calls();

// The table in use: the system's own, or a test's (use_windows_calls).
const WindowsCalls& calls();

// Puts `calls` in the place of the system's functions from now on (the system's again when
// nullptr), and gives the process its whole time for waiting again. `calls` must outlive its use.
void use_windows_calls(const WindowsCalls* calls);

// Whether a call that failed with `error` may work a moment later: the file is held by another
// program without sharing, a part of it is locked, or it is being replaced or removed (which
// Windows answers with ERROR_ACCESS_DENIED).
bool is_transient(DWORD error);

// Calls `attempt` until it gives true, or it fails (false) with an error that is not transient, or
// the process has spent its time for waiting: about 2 s in all, over every call that waits. The
// sleeps between the tries grow from 1 ms to 250 ms. Gives what the last try gave, with its error
// as the last error.
bool retry_while_held(const std::function<bool()>& attempt);

// The time for waiting in all.
inline constexpr DWORD kWaitingMs = 2000;

// ---- Shared by the host's files and its console ------------------------------------------------

// `text` in code page `code_page`, turned into UTF-16 by MultiByteToWideChar with `flags`; "" with
// `ok` false when the system cannot turn it.
std::wstring widen(std::string_view text, UINT code_page, DWORD flags, bool& ok);

// UTF-16 text as UTF-8; "" when the system cannot turn it.
std::string to_utf8(std::wstring_view wide);

// Writes all of `bytes` to `handle` with the table's write_file, in pieces of at most 1 GiB; false
// when a write fails or writes nothing.
bool write_all(HANDLE handle, std::string_view bytes);

}  // namespace host
