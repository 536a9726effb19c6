// The host interface for Windows: files, paths and the process. Paths are held as UTF-8 and go to
// the system's wide functions as UTF-16; the one path that comes as the settings file's bytes,
// the summary's, is turned into UTF-16 from UTF-8 or from code page 932, whichever it is. The
// calls on files, attributes, the environment, the command line, the program's path and the
// clock go through the table of host/windows_calls.h, and a file held by another program is
// waited for in one place, retry_while_held. The console is host/windows_console.cc.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "host/host.h"
#include "host/utf8.h"
#include "host/windows_calls.h"

namespace host {

std::wstring widen(std::string_view text, UINT code_page, DWORD flags, bool& ok) {
  ok = true;
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  if (n <= 0) {
    ok = false;
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(), n);
  return wide;
}

namespace {

// A UTF-8 path for the wide functions.
std::wstring wide_path(const std::string& utf8) {
  bool ok = true;
  return widen(utf8, CP_UTF8, 0, ok);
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

bool is_wide_separator(wchar_t c) { return c == L'\\' || c == L'/' || c == L':'; }

// The directory part of `path` including its separator (L"" when there is none) and the rest.
std::pair<std::wstring, std::wstring> split_path(const std::wstring& path) {
  std::size_t keep = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (is_wide_separator(path[i])) keep = i + 1;
  }
  return {path.substr(0, keep), path.substr(keep)};
}

// The table in use, and the time for waiting that the process has left.
const WindowsCalls& the_system() {
  static const WindowsCalls calls = system_calls();
  return calls;
}
const WindowsCalls* g_calls = nullptr;
DWORD g_waiting_left_ms = kWaitingMs;

const WindowsCalls& calls() { return g_calls != nullptr ? *g_calls : the_system(); }

// The summary's path as the settings file holds it, in UTF-16: UTF-8 when its bytes are valid
// UTF-8 (Notepad's "UTF-8", with or without the byte-order mark, which the settings' reading has
// passed over), code page 932 otherwise (an MS-DOS machine's settings, Notepad's "ANSI"). L"" when
// it is neither.
std::wstring settings_path(const std::string& bytes) {
  bool ok = true;
  if (is_utf8(bytes)) return widen(bytes, CP_UTF8, 0, ok);
  std::wstring wide = widen(bytes, 932, MB_ERR_INVALID_CHARS, ok);
  return ok ? wide : std::wstring();
}

// The longest file name that Windows' file systems take (NTFS, FAT's long names, exFAT), in
// UTF-16 units.
constexpr std::size_t kNameLimit = 255;

// A name for the temporary file beside `base` that no other run picks: a dot, `base`, and an
// ending of the process and the time. Where that would pass a limit that `dir` + `base` keeps to,
// the name's 255 units or the whole path's MAX_PATH (where long paths are not turned on), the end
// of `base` gives way to the ending: the temporary name is then as long as `base`.
std::wstring temporary_name(const std::wstring& dir, const std::wstring& base, unsigned attempt) {
  wchar_t ending[40];
  swprintf(ending, sizeof ending / sizeof ending[0], L".%lx%x.tmp", GetCurrentProcessId(),
           static_cast<unsigned>(GetTickCount64()) + attempt);
  const std::size_t added = 1 + std::wcslen(ending);
  // The whole path's length as the system counts it, its terminating NUL included; 0 if unknown.
  const std::size_t path = GetFullPathNameW((dir + base).c_str(), 0, nullptr, nullptr);
  const bool too_long = base.size() + added > kNameLimit ||
                        (path != 0 && path <= MAX_PATH && path + added > MAX_PATH);
  std::size_t keep = base.size();
  if (too_long && base.size() > added) {
    keep = base.size() - added;
    if (base[keep] >= 0xDC00 && base[keep] <= 0xDFFF) --keep;  // never half a character
  }
  return dir + L"." + base.substr(0, keep) + ending;
}

// The attributes of `name`, waiting while it is held; INVALID_FILE_ATTRIBUTES with the last error
// when there are none.
DWORD attributes_of(const std::wstring& name) {
  DWORD attributes = INVALID_FILE_ATTRIBUTES;
  retry_while_held([&] {
    attributes = calls().get_file_attributes(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES;
  });
  return attributes;
}

bool is_missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

bool write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!calls().write_file(handle, bytes.data(), chunk, &written) || written == 0) return false;
    bytes.remove_prefix(std::min<std::size_t>(written, bytes.size()));
  }
  return true;
}

WindowsCalls system_calls() {
  return {
      [](LPCWSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
        return CreateFileW(name, access, share, nullptr, disposition, flags, nullptr);
      },
      [](HANDLE h, void* buffer, DWORD size, DWORD* done, OVERLAPPED* at) {
        return ReadFile(h, buffer, size, done, at);
      },
      [](HANDLE h, const void* bytes, DWORD size, DWORD* done) {
        return WriteFile(h, bytes, size, done, nullptr);
      },
      [](HANDLE h) { return FlushFileBuffers(h); },
      [](HANDLE h) { return CloseHandle(h); },
      [](HANDLE h) { return GetFileType(h); },
      [](HANDLE h, BY_HANDLE_FILE_INFORMATION* info) { return GetFileInformationByHandle(h, info); },
      [](LPCWSTR name) { return GetFileAttributesW(name); },
      [](LPCWSTR name, DWORD attributes) { return SetFileAttributesW(name, attributes); },
      [](LPCWSTR from, LPCWSTR to, DWORD flags) { return MoveFileExW(from, to, flags); },
      [](LPCWSTR name) { return DeleteFileW(name); },
      [](LPCWSTR name, LPWSTR value, DWORD size) {
        return GetEnvironmentVariableW(name, value, size);
      },
      [] { return GetCommandLineW(); },
      [](LPWSTR path, DWORD size) { return GetModuleFileNameW(nullptr, path, size); },
      [](SYSTEMTIME* now) { GetLocalTime(now); },
      [](DWORD milliseconds) { Sleep(milliseconds); },
  };
}

void use_windows_calls(const WindowsCalls* table) {
  g_calls = table;
  g_waiting_left_ms = kWaitingMs;
}

DWORD waiting_left_ms() { return g_waiting_left_ms; }

bool is_transient(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED;
}

bool retry_while_held(const std::function<bool()>& attempt) {
  DWORD pause = 1;
  for (;;) {
    if (attempt()) return true;
    const DWORD error = GetLastError();
    if (!is_transient(error) || g_waiting_left_ms == 0) return false;
    const DWORD now = std::min(pause, g_waiting_left_ms);
    calls().sleep(now);
    g_waiting_left_ms -= now;
    pause = std::min<DWORD>(pause * 2, 250);
    SetLastError(error);
  }
}

bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

std::string existing_name(const std::string& path) { return path; }

OpenStatus open_for_reading(const std::string& path, File& out) {
  const std::wstring name = wide_path(path);
  if (name.empty()) return OpenStatus::missing;
  // Every share mode: the dial-up program may hold the log open and go on writing to it. A
  // program that holds it without sharing (or a scanner that looks into it) is waited for.
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool directory = false;
  retry_while_held([&] {
    handle = calls().create_file(name.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (handle != INVALID_HANDLE_VALUE) return true;
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
      // Also what a directory answers: no waiting for that.
      const DWORD attributes = calls().get_file_attributes(name.c_str());
      directory = attributes != INVALID_FILE_ATTRIBUTES &&
                  (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      SetLastError(directory ? ERROR_DIRECTORY : error);
    }
    return false;
  });
  if (handle == INVALID_HANDLE_VALUE) return directory ? OpenStatus::not_regular : OpenStatus::missing;
  BY_HANDLE_FILE_INFORMATION info;
  if (calls().get_file_type(handle) != FILE_TYPE_DISK ||
      !calls().get_file_information_by_handle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    calls().close_handle(handle);
    return OpenStatus::not_regular;
  }
  out.handle = handle;
  return OpenStatus::ok;
}

long long read_at(const File& file, std::uint64_t offset, char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const std::size_t left = size - done;
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    // The offset goes with each read: no file position is shared or moved.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD n = 0;
    if (!calls().read_file(static_cast<HANDLE>(file.handle), buffer + done, chunk, &n, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (n == 0) break;
    done += std::min<std::size_t>(n, left);
  }
  return static_cast<long long>(done);
}

void close(File& file) {
  if (file.handle != nullptr) calls().close_handle(static_cast<HANDLE>(file.handle));
  file.handle = nullptr;
}

bool replace_file(const std::string& path, std::string_view contents) {
  const std::wstring target = settings_path(path);
  if (target.empty()) return false;
  const DWORD old_attributes = attributes_of(target);
  const bool had_file = old_attributes != INVALID_FILE_ATTRIBUTES;
  // Only a name that is not there means no old file: any other answer leaves it alone.
  if (!had_file && !is_missing(GetLastError())) return false;
  if (had_file) {
    if ((old_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    // Windows refuses to replace a read-only file; wine, run as root, would not. Refused here
    // alike, at once: waiting cannot help it.
    if ((old_attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
  }

  auto [dir, base] = split_path(target);
  if (base.empty()) return false;
  std::wstring temp;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temp = temporary_name(dir, base, attempt);
    retry_while_held([&] {
      handle = calls().create_file(temp.c_str(), GENERIC_WRITE, 0, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL);
      return handle != INVALID_HANDLE_VALUE;
    });
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = write_all(handle, contents);
  ok = ok && calls().flush_file_buffers(handle);
  ok = calls().close_handle(handle) && ok;
  // The old file's attributes (hidden, archive, ...) stay with the name.
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  if (ok && had_file && (old_attributes & kept) != 0) {
    ok = retry_while_held(
        [&] { return calls().set_file_attributes(temp.c_str(), old_attributes & kept) != 0; });
  }
  // Another run's replacement in flight, or a program that holds the old file without sharing,
  // makes Windows refuse for a moment.
  ok = ok && retry_while_held([&] {
         return calls().move_file_ex(temp.c_str(), target.c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
       });
  if (!ok) {
    retry_while_held([&] { return calls().delete_file(temp.c_str()) != 0; });
    return false;
  }
  return true;
}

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
