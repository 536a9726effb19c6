// The Windows host's files: opened for reading, with every share mode, and read at absolute
// offsets. Paths are held as UTF-8 and go to the system's wide functions as UTF-16; the file
// system matches names without regard to case itself.
#include <windows.h>

#include <algorithm>

#include "host/host.h"
#include "host/windows_calls.h"

namespace host {
namespace {

// A UTF-8 path for the wide functions.
std::wstring wide_path(const std::string& utf8) {
  bool ok = true;
  return widen(utf8, CP_UTF8, 0, ok);
}

}  // namespace

bool is_separator(char c) { return c == '\\' || c == '/' || c == ':'; }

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
  if (handle == INVALID_HANDLE_VALUE) return OpenStatus::missing;
  BY_HANDLE_FILE_INFORMATION info;
  if (calls().get_file_type(handle) != FILE_TYPE_DISK ||
      !calls().get_file_information_by_handle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    calls().close_handle(handle);
    return OpenStatus::missing;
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

}  // namespace host
