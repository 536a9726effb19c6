// The Windows host's safe replacement of a file: the new bytes in a temporary file beside it,
// flushed, then moved over it. Its path comes as the settings file's bytes, and is turned into
// UTF-16 from UTF-8 or from the system's ANSI code page, whichever it is.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "host/host.h"
#include "host/outside_text.h"
#include "host/windows_calls.h"

namespace host {
namespace {

bool is_wide_separator(wchar_t c) { return c == L'\\' || c == L'/' || c == L':'; }

// The directory part of `path` including its separator (L"" when there is none) and the rest.
std::pair<std::wstring, std::wstring> split_path(const std::wstring& path) {
  std::size_t keep = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (is_wide_separator(path[i])) keep = i + 1;
  }
  return {path.substr(0, keep), path.substr(keep)};
}

// The summary's path as the settings file holds it, in UTF-16: UTF-8 when its bytes are valid
// UTF-8 (Notepad's "UTF-8", with or without the byte-order mark, which the settings' reading has
// passed over), the system's ANSI code page otherwise, as Notepad's "ANSI" saves it and as every
// narrow call of Windows reads it: code page 932 on a Japanese Windows (an MS-DOS machine's
// settings too), 1252 on a Western one. L"" when it is neither.
std::wstring settings_path(const std::string& bytes) {
  bool ok = true;
  if (is_utf8(bytes)) return widen(bytes, CP_UTF8, 0, ok);
  std::wstring wide = widen(bytes, CP_ACP, MB_ERR_INVALID_CHARS, ok);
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

}  // namespace host
