// The test helpers that differ on Windows. Paths are UTF-8, as the program holds them.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "app/run.h"
#include "host/host.h"
#include "tests/faulty_calls.h"
#include "tests/reliability.h"
#include "tests/test_util.h"

namespace {

std::wstring widen(const std::string& text, UINT code_page) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(),
                                    static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) throw std::runtime_error("not in code page " + std::to_string(code_page));
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

std::string narrow(const std::wstring& wide, UINT code_page) {
  if (wide.empty()) return {};
  BOOL lost = FALSE;
  BOOL* lost_flag = code_page == CP_UTF8 ? nullptr : &lost;
  const DWORD flags = code_page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  const int n = WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()),
                                    nullptr, 0, nullptr, lost_flag);
  if (n <= 0 || lost) throw std::runtime_error("not in code page " + std::to_string(code_page));
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

// One argument of a command line, quoted as CommandLineToArgvW reads it.
std::wstring quote_argument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

}  // namespace

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 random(seed() ^ GetCurrentProcessId() ^ GetTickCount64());
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path dir = base / ("plovik-test-" + std::to_string(random() % 1000000000));
    if (std::filesystem::create_directory(dir)) {
      path = path_string(dir);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Take off any read-only mark a test put on, so that everything can go.
  for (auto it = std::filesystem::recursive_directory_iterator(fs_path(path), ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(fs_path(path), ec);
}

std::filesystem::path fs_path(const std::string& path) { return widen(path, CP_UTF8); }
std::string path_string(const std::filesystem::path& path) { return narrow(path.native(), CP_UTF8); }

bool make_fifo(const std::string&) { return false; }

// A file whose bytes are locked by another handle: it opens, but every read of it fails. Wine does
// not hold reads to such a lock: there the file is read, and none is made (tools/test-windows runs
// the program under wine on an unreadable log instead).
UnreadableFile::UnreadableFile(const std::string& path) {
  write_file(path, record(5, 8, 0, 1, 0, 10));
  HANDLE file = CreateFileW(fs_path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  OVERLAPPED at{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                  &at)) {
    CloseHandle(file);
    return;
  }
  handle = file;
  HANDLE reader = CreateFileW(fs_path(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  char byte;
  DWORD n = 0;
  made = reader != INVALID_HANDLE_VALUE && !ReadFile(reader, &byte, 1, &n, nullptr);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
}

UnreadableFile::~UnreadableFile() {
  if (handle == nullptr) return;
  OVERLAPPED at{};
  UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &at);
  CloseHandle(handle);
}

namespace {

// Handles that a started program inherits are made, and the program started, one thread at a
// time: a program started by another thread at the same time would inherit this one's pipe, and
// hold it open.
std::mutex starting;

// Starts `application` with its standard output and error in pipes, and waits for it to end;
// ended by TerminateProcess (kKilledStatus) after `kill_after_ms` unless that is negative.
RunResult start_program(const std::wstring& application, std::wstring command,
                        std::wstring environment, const std::string& directory,
                        std::string& errors, long kill_after_ms) {
  std::unique_lock<std::mutex> lock(starting);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0) ||
      !CreatePipe(&err_read, &err_write, &inherit, 1 << 20)) {
    throw std::runtime_error("no pipe");
  }
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process{};
  const std::wstring dir = fs_path(directory).native();
  const BOOL started =
      CreateProcessW(application.c_str(), command.data(), nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, environment.data(), dir.c_str(), &startup, &process);
  CloseHandle(out_write);
  CloseHandle(err_write);
  lock.unlock();
  RunResult result{-1, {}};
  if (!started) {
    CloseHandle(out_read);
    CloseHandle(err_read);
    ADD_FAILURE() << "could not start the program: error " << GetLastError();
    return result;
  }
  if (kill_after_ms >= 0 &&
      WaitForSingleObject(process.hProcess, static_cast<DWORD>(kill_after_ms)) == WAIT_TIMEOUT) {
    TerminateProcess(process.hProcess, kKilledStatus);
  }
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(out_read, buffer, sizeof buffer, &n, nullptr) && n > 0) result.out.append(buffer, n);
  while (ReadFile(err_read, buffer, sizeof buffer, &n, nullptr) && n > 0) errors.append(buffer, n);
  CloseHandle(out_read);
  CloseHandle(err_read);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  result.status = static_cast<int>(status);
  return result;
}

}  // namespace

std::string sjis(const std::string& utf8) { return narrow(widen(utf8, CP_UTF8), 932); }

std::optional<std::string> from_sjis(const std::string& cp932) {
  try {
    return narrow(widen(cp932, 932), CP_UTF8);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

RunResult run_binary(const BinaryOptions& options) {
  std::map<std::string, std::string> vars;
  // What a Windows program needs of its environment, then the test's own.
  for (const char* name : {"SystemRoot", "windir", "TEMP", "TMP", "USERPROFILE", "WINEPREFIX",
                           "WINEDEBUG", "LANG", "LC_ALL"}) {
    wchar_t value[32768];
    const DWORD n = GetEnvironmentVariableW(widen(name, CP_UTF8).c_str(), value, 32768);
    if (n > 0 && n < 32768) vars[name] = narrow(std::wstring(value, n), CP_UTF8);
  }
  vars["PATH"] = "C:\\windows\\system32;C:\\windows";
  for (const auto& [name, value] : options.environment) vars[name] = value;
  std::wstring block;
  for (const auto& [name, value] : vars) block += widen(name + "=" + value, CP_UTF8) + L'\0';
  block += L'\0';

  // Started by its bare name, the program is looked for along the run's PATH, as a shell would.
  std::wstring program = widen(options.program, CP_UTF8);
  std::wstring application = program;
  if (program.find_first_of(L"\\/:") == std::wstring::npos) {
    wchar_t found[32768];
    const DWORD n = SearchPathW(widen(vars["PATH"], CP_UTF8).c_str(), program.c_str(), L".exe",
                                32768, found, nullptr);
    if (n == 0 || n >= 32768) {
      ADD_FAILURE() << "could not find " << options.program;
      return {-1, {}};
    }
    application.assign(found, n);
  }
  std::wstring command = quote_argument(program);
  for (const std::string& argument : options.arguments) {
    command += L" " + quote_argument(widen(argument, CP_UTF8));
  }

  // About one start in a few thousand fails under wine before the program runs; such a start,
  // and no other failure, is tried again.
  const long kill_after_ms = options.kill_after_us < 0 ? -1 : options.kill_after_us / 1000;
  for (int attempt = 0;; ++attempt) {
    std::string errors;
    const RunResult result =
        start_program(application, command, block, options.directory, errors, kill_after_ms);
    std::fputs(errors.c_str(), stderr);
    const bool wine_failed = errors.find("failed to map the shared user data") != std::string::npos;
    if (!wine_failed || attempt == 2) return result;
  }
}

std::string piped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

bool can_fake_date() { return false; }

std::vector<std::string> temporary_files(const std::string& dir) {
  std::vector<std::string> found;
  for (const std::string& name : list_dir(dir)) {
    if (name.find(".tmp") != std::string::npos) found.push_back(name);
  }
  return found;
}

// The reliability runs' host (tests/reliability.h). A run in process reads its inputs through
// the table as main does, and its output is what run puts out, as a pipe would get it: the
// console's calls are the system's own, never the table's.

RunResult run_faulted(FaultyCalls& calls) {
  std::vector<std::string> argv_text = {"plovik.exe"};
  if (calls.process) argv_text.insert(argv_text.end(), calls.process->arguments.begin(),
                                      calls.process->arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  use_faulty_calls(&calls);
  const RunResult result =
      run_in_process(inputs_from_host(static_cast<int>(argv.size()), argv.data()));
  use_faulty_calls(nullptr);
  return {result.status, piped(result.out)};
}

namespace {

// The calls that wait for a file that another program holds.
bool waits(const std::string& kind) {
  for (const char* k : {"create_file", "get_file_attributes", "set_file_attributes",
                        "move_file_ex", "delete_file"}) {
    if (kind == k) return true;
  }
  return false;
}

}  // namespace

// Every call fails for good with each of the errors Windows gives a program on its files; those
// that wait fail for a moment with each of the errors of a file held; reads and writes are cut
// short. The clock cannot fail.
std::vector<std::string> sweep_actions(const std::string& kind) {
  if (kind == "get_local_time") return {};
  std::vector<std::string> actions;
  for (DWORD e : {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL,
                  ERROR_HANDLE_DISK_FULL, ERROR_IO_DEVICE, ERROR_LOCK_VIOLATION}) {
    actions.push_back(std::to_string(e));
  }
  if (waits(kind)) {
    for (DWORD e : {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION}) {
      actions.push_back("~" + std::to_string(e));
    }
  }
  if (kind == "read_file" || kind == "write_file") actions.push_back("short");
  return actions;
}

bool transient(const std::string& action) { return action == "short" || action[0] == '~'; }

std::string log_read_kind() { return "read_file"; }

std::string hard_failure() { return std::to_string(ERROR_IO_DEVICE); }

namespace {

constexpr DWORD kMarks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY |
                         FILE_ATTRIBUTE_SYSTEM;

}  // namespace

void keep_old_summary(const std::string& path) {
  write_file(path, kOldSummary);
  SetFileAttributesW(fs_path(path).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
}

std::string kept_summary_state(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(fs_path(path).c_str());
  return read_file(path).value_or("[none]") + " marks " +
         (attributes == INVALID_FILE_ATTRIBUTES ? "[none]" : std::to_string(attributes & kMarks));
}

std::string native_path(const std::string& relative) {
  std::string native = relative;
  std::replace(native.begin(), native.end(), '/', '\\');
  return native;
}

// The file opened here with no sharing, and let go by a thread of its own after `ms`: to the
// program, a process of its own, another program that holds it.
namespace {
struct Hold {
  HANDLE file;
  HANDLE let_go = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // set to end the hold early
  std::atomic<bool> open{true};
  std::thread thread{};
};
}  // namespace

HeldFile::HeldFile(const std::string& path, int ms) {
  const HANDLE file = CreateFileW(fs_path(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  held = file != INVALID_HANDLE_VALUE;
  if (!held) {
    ADD_FAILURE() << "could not hold " << path;
    return;
  }
  auto* hold = new Hold{file};
  hold->thread = std::thread([hold, ms] {
    WaitForSingleObject(hold->let_go, static_cast<DWORD>(ms));
    CloseHandle(hold->file);
    hold->open = false;
  });
  holder = hold;
}

HeldFile::~HeldFile() {
  auto* hold = static_cast<Hold*>(holder);
  if (hold == nullptr) return;
  SetEvent(hold->let_go);
  hold->thread.join();
  CloseHandle(hold->let_go);
  delete hold;
}

bool HeldFile::still_held() const {
  return holder != nullptr && static_cast<const Hold*>(holder)->open;
}
