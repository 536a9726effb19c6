// The host interface for Windows. Paths are held as UTF-8 and go to the system's wide functions
// as UTF-16; the one path in code page 932, the summary's, is turned into UTF-16 from that. The
// calls on files, attributes, the environment, the command line, the program's path and the clock
// go through the table of host/windows_calls.h, and a file held by another program is waited for
// in one place, retry_while_held.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cwchar>

#include "host/host.h"
#include "host/windows_calls.h"
#include "host/windows_console.h"

namespace host {
namespace {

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

bool write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!calls().write_file(handle, bytes.data(), chunk, &written) || written == 0) return false;
    bytes.remove_prefix(std::min<std::size_t>(written, bytes.size()));
  }
  return true;
}

// A name for the temporary file beside `base` that no other run picks.
std::wstring temporary_name(const std::wstring& dir, const std::wstring& base, unsigned attempt) {
  wchar_t suffix[40];
  swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%lx%x.tmp", GetCurrentProcessId(),
           static_cast<unsigned>(GetTickCount64()) + attempt);
  return dir + L"." + base + suffix;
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
  bool valid = true;
  const std::wstring target = widen(path, 932, MB_ERR_INVALID_CHARS, valid);
  if (!valid || target.empty()) return false;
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

// ---- The console -------------------------------------------------------------------------------

namespace {

constexpr std::uint16_t kForeground = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE |
                                      FOREGROUND_INTENSITY;

bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool is_trail_byte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// The bytes of the character at `at`: two for a lead byte and a second byte, one for any other
// byte (a lead byte before a line end or an escape is a character of its own); 0 for a lead byte
// at the end, whose second byte may come with the next write.
std::size_t character_size(std::string_view text, std::size_t at) {
  if (!is_lead_byte(static_cast<unsigned char>(text[at]))) return 1;
  if (at + 1 == text.size()) return 0;
  return is_trail_byte(static_cast<unsigned char>(text[at + 1])) ? 2 : 1;
}

// A text run (between colour sequences) written as UTF-16, its line ends as CR LF.
bool write_run(const ConsoleCalls& calls, std::string_view cp932) {
  if (cp932.empty()) return true;
  std::string crlf;
  crlf.reserve(cp932.size() + 8);
  for (char c : cp932) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  return calls.write(cp932_to_utf16(crlf));
}

// The console's handle and what is kept of it while the program runs, for the handler that puts
// it back when the run is interrupted (Ctrl-C, a closed window).
HANDLE g_console = nullptr;
const ConsoleText* g_console_text = nullptr;

BOOL WINAPI put_console_back(DWORD) {
  if (const ConsoleText* text = g_console_text) {
    if (text->attributes_changed) SetConsoleTextAttribute(g_console, text->saved_attributes);
    if (text->mode_changed) SetConsoleMode(g_console, text->saved_mode);
  }
  return FALSE;  // and let the system end the program
}

// Shift, Ctrl, Alt, the Windows keys and the lock keys: none of them alone ends the wait.
bool is_modifier_key(std::uint16_t key) {
  switch (key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU:
    case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL: case VK_RCONTROL: case VK_LMENU: case VK_RMENU:
    case VK_LWIN: case VK_RWIN:
    case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// The calls of the console of standard output `handle` (and of standard input's).
ConsoleCalls calls_for(HANDLE handle) {
  return {
      [handle](std::wstring_view text) {
        while (!text.empty()) {
          DWORD written = 0;
          const DWORD chunk = text.size() > 8192 ? 8192 : static_cast<DWORD>(text.size());
          if (!WriteConsoleW(handle, text.data(), chunk, &written, nullptr) || written == 0) {
            return false;
          }
          text.remove_prefix(written);
        }
        return true;
      },
      [handle](std::uint16_t attributes) {
        return SetConsoleTextAttribute(handle, attributes) != 0;
      },
      [handle](std::uint16_t& attributes) {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!GetConsoleScreenBufferInfo(handle, &info)) return false;
        attributes = info.wAttributes;
        return true;
      },
      [handle](unsigned long& mode) {
        DWORD now = 0;
        if (!GetConsoleMode(handle, &now)) return false;
        mode = now;
        return true;
      },
      [handle](unsigned long mode) { return SetConsoleMode(handle, mode) != 0; },
      [](unsigned long& mode) {
        DWORD now = 0;
        if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &now)) return false;
        mode = now;
        return true;
      },
      [](unsigned long& count) {
        DWORD ids[4];  // the count comes back whole even when the list does not fit
        const DWORD n = GetConsoleProcessList(ids, 4);
        count = n;
        return n != 0;
      },
      [](ConsoleInput& input) {
        INPUT_RECORD record;
        DWORD n = 0;
        if (!ReadConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), &record, 1, &n) || n == 0) {
          return false;
        }
        input = {};
        if (record.EventType == KEY_EVENT) {
          input.key = true;
          input.down = record.Event.KeyEvent.bKeyDown != 0;
          input.virtual_key = record.Event.KeyEvent.wVirtualKeyCode;
        }
        return true;
      },
  };
}

}  // namespace

std::optional<std::uint16_t> sgr_attributes(int code, std::uint16_t saved) {
  std::uint16_t colour = 0;
  switch (code) {
    case 0: return saved;
    case 31: colour = FOREGROUND_RED; break;
    case 32: colour = FOREGROUND_GREEN; break;
    case 33: colour = FOREGROUND_RED | FOREGROUND_GREEN; break;
    case 35: colour = FOREGROUND_RED | FOREGROUND_BLUE; break;
    case 36: colour = FOREGROUND_GREEN | FOREGROUND_BLUE; break;
    default: return std::nullopt;
  }
  return static_cast<std::uint16_t>((saved & ~kForeground) | colour);
}

std::wstring cp932_to_utf16(std::string_view cp932) {
  bool ok = true;
  std::wstring wide = widen(cp932, 932, MB_ERR_INVALID_CHARS, ok);
  if (ok) return wide;
  // Character by character, so that one bad byte costs one character only.
  wide.clear();
  for (std::size_t i = 0; i < cp932.size();) {
    const std::size_t n = std::max<std::size_t>(character_size(cp932, i), 1);
    std::wstring one = widen(cp932.substr(i, n), 932, MB_ERR_INVALID_CHARS, ok);
    if (!ok) one = widen(cp932.substr(i, n), 932, 0, ok);
    wide += one;
    i += n;
  }
  return wide;
}

bool console_text_write(ConsoleText& text, const ConsoleCalls& calls, std::string_view cp932) {
  std::string in = text.pending + std::string(cp932);
  text.pending.clear();
  const std::string_view all = in;
  bool ok = true;
  std::size_t run_start = 0;  // the text not yet written starts here
  std::size_t i = 0;
  while (i < all.size()) {
    if (all[i] != '\x1b') {
      const std::size_t n = character_size(all, i);
      if (n == 0) break;  // its second byte comes with the next write
      i += n;
      continue;
    }
    // ESC [ parameters final: find its end.
    std::size_t end = i + 1;
    if (end < all.size() && all[end] == '[') {
      ++end;
      while (end < all.size() && (std::isdigit(static_cast<unsigned char>(all[end])) ||
                                  all[end] == ';')) {
        ++end;
      }
    }
    if (end == all.size()) break;  // cut off: the rest comes with the next write
    const std::string_view sequence = all.substr(i, end + 1 - i);
    if (text.virtual_terminal) {
      i = end + 1;
      continue;  // the console reads it with the text
    }
    ok = write_run(calls, all.substr(run_start, i - run_start)) && ok;
    if (sequence.size() >= 3 && sequence[1] == '[' && sequence.back() == 'm') {
      // Each parameter in turn; an empty one is 0.
      std::string_view parameters = sequence.substr(2, sequence.size() - 3);
      for (;;) {
        const std::size_t semicolon = parameters.find(';');
        const std::string_view one = parameters.substr(0, semicolon);
        // No parameter of the program's has more than two digits: a longer one is none of
        // them, and its digits are never added up (ten of them would overflow an int).
        int code = -1;
        if (one.size() <= 3) {
          code = 0;
          for (char d : one) code = code * 10 + (d - '0');
        }
        if (const std::optional<std::uint16_t> attributes = sgr_attributes(code,
                                                                           text.saved_attributes)) {
          ok = calls.set_attributes(*attributes) && ok;
          text.attributes_changed = true;
        }
        if (semicolon == std::string_view::npos) break;
        parameters.remove_prefix(semicolon + 1);
      }
    } else if (sequence[1] != '[') {
      end = i;  // a lone ESC: only it is dropped, what follows is text
    }
    i = end + 1;
    run_start = i;
  }
  ok = write_run(calls, all.substr(run_start, i - run_start)) && ok;
  text.pending.assign(all.substr(i));
  return ok;
}

bool console_text_write_data(ConsoleText& text, const ConsoleCalls& calls,
                             std::string_view cp932) {
  return console_text_write(text, calls, controls_shown(cp932));
}

bool console_text_finish(ConsoleText& text, const ConsoleCalls& calls) {
  bool ok = true;
  if (!text.pending.empty()) {
    // A cut-off character or sequence: what can be shown of it, without an escape byte.
    std::string rest;
    for (char c : text.pending) {
      if (c != 0x1B) rest.push_back(c);
    }
    ok = write_run(calls, rest);
    text.pending.clear();
  }
  if (text.attributes_changed) {
    ok = calls.set_attributes(text.saved_attributes) && ok;
    text.attributes_changed = false;
  }
  if (text.mode_changed) {
    calls.set_mode(text.saved_mode);  // the run's output is whole whatever this says
    text.mode_changed = false;
  }
  return ok;
}

bool console_text_pause(const ConsoleCalls& calls, std::string_view prompt) {
  unsigned long mode = 0, processes = 0;
  if (!calls.get_mode(mode) || !calls.get_input_mode(mode) || !calls.count_processes(processes) ||
      processes != 1) {
    return false;  // a console someone had before the run, or no console at all
  }
  write_run(calls, prompt);
  // Until a key goes down; input that cannot be read ends the wait, so that it never hangs.
  for (ConsoleInput input; calls.read_input(input);) {
    if (input.key && input.down && !is_modifier_key(input.virtual_key)) break;
  }
  return true;
}

void console_text_start(ConsoleText& text, const ConsoleCalls& calls, unsigned long mode) {
  text.saved_mode = mode;
  const unsigned long wanted = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  if (wanted == mode) {
    text.virtual_terminal = true;
  } else if (calls.set_mode(wanted)) {
    text.mode_changed = true;
    unsigned long now = 0;
    text.virtual_terminal = calls.get_mode(now) && (now & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  }
  if (!text.virtual_terminal) {
    // An older console: the colours become attributes, and its own come back at the end.
    if (!calls.get_attributes(text.saved_attributes)) {
      text.saved_attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
    }
  }
}

Console open_console() {
  Console console;
  console.handle = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (console.handle == nullptr || console.handle == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(console.handle, &mode)) {
    return console;  // a file or a pipe (or nothing)
  }
  console.is_console = true;
  console_text_start(console.text, calls_for(console.handle), mode);
  return console;
}

namespace {
// From the first write on the console's state is what the run left it in: the handler for an
// interrupted run reads it where it lies (the Console stays in place until the run ends).
void watch_for_interrupts(Console& console) {
  if (g_console_text != nullptr) return;
  g_console = console.handle;
  g_console_text = &console.text;
  SetConsoleCtrlHandler(put_console_back, TRUE);
}
}  // namespace

bool console_write(Console& console, std::string_view cp932) {
  if (console.is_console) {
    watch_for_interrupts(console);
    if (!console_text_write(console.text, calls_for(console.handle), cp932)) console.failed = true;
    return !console.failed;
  }
  // Into a file or a pipe: the bytes as they are, every line end as CR LF.
  for (char c : cp932) {
    if (c == '\n') console.buffer.push_back('\r');
    console.buffer.push_back(c);
  }
  if (console.buffer.size() >= 65536) {
    if (!write_all(static_cast<HANDLE>(console.handle), console.buffer)) console.failed = true;
    console.buffer.clear();
  }
  return !console.failed;
}

bool console_write_data(Console& console, std::string_view cp932) {
  if (!console.is_console) return console_write(console, cp932);
  watch_for_interrupts(console);
  if (!console_text_write_data(console.text, calls_for(console.handle), cp932)) {
    console.failed = true;
  }
  return !console.failed;
}

void console_pause(Console& console, std::string_view prompt) {
  // Also for a file or a pipe, where the first call says no.
  if (console.handle == nullptr || console.handle == INVALID_HANDLE_VALUE) return;
  console_text_pause(calls_for(console.handle), prompt);
}

bool console_finish(Console& console) {
  HANDLE handle = static_cast<HANDLE>(console.handle);
  if (console.is_console) {
    if (!console_text_finish(console.text, calls_for(handle))) console.failed = true;
    if (g_console_text != nullptr) {
      SetConsoleCtrlHandler(put_console_back, FALSE);
      g_console_text = nullptr;
    }
    return !console.failed;
  }
  if (!console.buffer.empty()) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !write_all(handle, console.buffer)) {
      console.failed = true;
    }
    console.buffer.clear();
  }
  return !console.failed;
}

}  // namespace host
