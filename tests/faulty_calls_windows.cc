// The Windows host's table of calls made to fail (tests/faulty_calls.h, host/windows_calls.h).
#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "host/windows_calls.h"
#include "tests/faulty_calls.h"

int error_named(const std::string& name) {
  // Only plain digits pass: "5" gives 5, while "EIO", "-5" and "" give -1, which the constructor
  // of FaultyCalls takes as a misspelt fault.
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos
             ? std::atoi(name.c_str())
             : -1;
}

void FaultyCalls::set_error(int error) { SetLastError(static_cast<DWORD>(error)); }

// TerminateProcess runs no destructors and flushes no stdio buffers, so files stay just as the
// calls made so far left them. ExitProcess after it keeps the promise of [[noreturn]].
void FaultyCalls::end_process() {
  TerminateProcess(GetCurrentProcess(), kKilledStatus);
  ExitProcess(kKilledStatus);  // never reached
}

namespace {

// The program's own path in a made-up process: in a folder that does not exist.
constexpr const wchar_t* kFakeProgram = L"C:\\no-such-folder\\plovik.exe";

std::uintptr_t key(HANDLE h) { return reinterpret_cast<std::uintptr_t>(h); }

std::wstring wide(const std::string& utf8) {
  bool ok = true;
  return host::widen(utf8, CP_UTF8, 0, ok);
}

// The table's functions hold `f` by reference, so `f` must outlive every call made through the
// table. Whether the process is made up is settled here, once, when the table is built.
host::WindowsCalls faulty_table(FaultyCalls& f) {
  static const host::WindowsCalls real = host::system_calls();
  const bool made_up = f.process.has_value();
  // The made-up command line: each argument between quotes, as CommandLineToArgvW reads them
  // back (the tests' arguments hold no quote).
  static std::wstring command_line;
  // Static because get_command_line hands out a pointer into it; building another table rewrites
  // it. The argument 5 makes: plovik.exe "5".
  command_line = L"plovik.exe";
  for (const std::string& a : made_up ? f.process->arguments : std::vector<std::string>{}) {
    command_line += L" \"" + wide(a) + L"\"";
  }
  // The file that a call's first argument names, a path or what was opened, or `what` the call
  // reads of the process.
  auto path = [](LPCWSTR name, auto...) { return host::to_utf8(name); };
  // Standard output was never opened through create_file, so it has no entry in `names` and is
  // recognised by its handle. Any other handle without an entry gives "".
  auto opened = [&f](HANDLE h, auto...) {
    return h == GetStdHandle(STD_OUTPUT_HANDLE) ? std::string("<stdout>") : f.name_of(key(h));
  };
  auto process = [](const char* what) { return [=](auto...) { return std::string(what); }; };
  // `call` through the faults as `kind`, on the file `file_of` names; failing with `failed`.
  auto faulty = [&f](const char* kind, auto file_of, auto failed, auto call) {
    // The helpers are copied into the returned function, since they are gone once `faulty`
    // returns. No size is passed on, so a "short" fault here is recorded in `hits` but the call
    // runs unchanged.
    return [=, &f](auto... a) {
      return f.through(kind, file_of(a...), failed, [&](std::size_t) { return call(a...); });
    };
  };
  return {
      .create_file =
          faulty("create_file", path, INVALID_HANDLE_VALUE,
                 [&f](LPCWSTR name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
                   const HANDLE h = real.create_file(name, access, share, disposition, flags);
                   // Kept only after a real success: later calls on the handle find their file by
                   // this name, which is what a lasting failure is matched against.
                   if (h != INVALID_HANDLE_VALUE) f.names[key(h)] = host::to_utf8(name);
                   return h;
                 }),
      .read_file =
          [=, &f](HANDLE h, void* buffer, DWORD size, DWORD* done, OVERLAPPED* at) {
            // A "short" fault halves only the size asked for: 4096 becomes 2048, and 1 stays 1. A
            // failing fault returns before the real call, so `done` is left untouched.
            return f.through(
                "read_file", opened(h), BOOL{FALSE},
                [&](std::size_t n) {
                  return real.read_file(h, buffer, static_cast<DWORD>(n), done, at);
                },
                size);
          },
      .write_file =
          [=, &f](HANDLE h, const void* bytes, DWORD size, DWORD* done) {
            return f.through(
                "write_file", opened(h), BOOL{FALSE},
                [&](std::size_t n) {
                  return real.write_file(h, bytes, static_cast<DWORD>(n), done);
                },
                size);
          },
      .flush_file_buffers =
          faulty("flush_file_buffers", opened, BOOL{FALSE}, real.flush_file_buffers),
      // Closed whatever the fault says.
      .close_handle =
          [=, &f](HANDLE h) {
            // The name is taken before its entry is erased, because the fault is still to be
            // matched against it.
            const std::string name = opened(h);
            f.names.erase(key(h));
            bool closed = false;
            const BOOL result = f.through("close_handle", name, BOOL{FALSE}, [&](std::size_t) {
              closed = true;
              return real.close_handle(h);
            });
            // A failing fault returns without running the call. The handle must be closed all the
            // same, or it would leak and could keep the file from being renamed or deleted. The
            // real close may change the last error, so the fault's own error is put back after it.
            if (!closed) {
              const DWORD error = GetLastError();
              real.close_handle(h);
              SetLastError(error);
            }
            return result;
          },
      .get_file_type =
          faulty("get_file_type", opened, DWORD{FILE_TYPE_UNKNOWN}, real.get_file_type),
      .get_file_information_by_handle = faulty("get_file_information_by_handle", opened,
                                               BOOL{FALSE}, real.get_file_information_by_handle),
      .get_file_attributes = faulty("get_file_attributes", path, DWORD{INVALID_FILE_ATTRIBUTES},
                                    real.get_file_attributes),
      .set_file_attributes =
          faulty("set_file_attributes", path, BOOL{FALSE}, real.set_file_attributes),
      .move_file_ex = faulty(
          "move_file_ex", [](LPCWSTR, LPCWSTR to, DWORD) { return host::to_utf8(to); }, BOOL{FALSE},
          real.move_file_ex),
      .delete_file = faulty("delete_file", path, BOOL{FALSE}, real.delete_file),
      .get_environment_variable =
          faulty("get_environment_variable", process("<process>"), DWORD{0},
                 [=, &f](LPCWSTR name, LPWSTR value, DWORD size) {
                   if (!made_up) return real.get_environment_variable(name, value, size);
                   const auto it = f.process->environment.find(host::to_utf8(name));
                   if (it == f.process->environment.end()) {
                     // A result of 0 alone could also mean an empty value; this error tells the
                     // caller that the variable is missing.
                     SetLastError(ERROR_ENVVAR_NOT_FOUND);
                     return DWORD{0};
                   }
                   const std::wstring text = wide(it->second);
                   // As the system does, a buffer too small gets nothing written and the size
                   // needed, with the ending zero, is returned. For "abc", size 3 returns 4; size
                   // 4 is filled and returns 3.
                   if (text.size() >= size) return static_cast<DWORD>(text.size() + 1);
                   std::copy(text.begin(), text.end(), value);
                   value[text.size()] = L'\0';
                   return static_cast<DWORD>(text.size());
                 }),
      .get_command_line =
          faulty("get_command_line", process("<process>"), LPWSTR{nullptr},
                 [=] { return made_up ? command_line.data() : real.get_command_line(); }),
      // The program's own path: in a made-up process, where nothing lies.
      .get_module_file_name =
          faulty("get_module_file_name", process("<program>"), DWORD{0},
                 [=](LPWSTR path, DWORD size) {
                   if (!made_up) return real.get_module_file_name(path, size);
                   const std::wstring fake = kFakeProgram;
                   // The path has 28 characters: a size of 29 holds it with its ending zero, and
                   // 28 or less returns the size itself, with no zero written.
                   const auto n = static_cast<DWORD>(std::min<std::size_t>(fake.size(), size));
                   fake.copy(path, n);
                   if (n < size) path[n] = L'\0';
                   return n;
                 }),
      // The clock cannot fail (the sweep gives it no error), but a kill may come at it.
      .get_local_time =
          [=, &f](SYSTEMTIME* now) {
            // `through` needs a result to return, so a 0 stands in for this void call and is
            // dropped.
            f.through("get_local_time", "<process>", 0, [&](std::size_t) {
              real.get_local_time(now);
              // Without a date from the test the real clock stands. With one, only month and day
              // vary between tests; months count from 1 here, so 20 June is 6 and 20.
              if (made_up && f.process->date) {
                *now = SYSTEMTIME{};
                now->wYear = 2026;
                now->wMonth = static_cast<WORD>(f.process->date->month);
                now->wDay = static_cast<WORD>(f.process->date->day);
                now->wHour = 12;
              }
              return 0;
            });
          },
      .sleep =
          [&f](DWORD milliseconds) {
            // Sleeps bypass `through`: they are not counted by kind and can get no fault, only
            // added up.
            f.slept_ms += milliseconds;
            if (f.real_sleep) real.sleep(milliseconds);
          },
  };
}

}  // namespace

void use_faulty_calls(FaultyCalls* calls) {
  // Static because the host is given its address and uses it after this function returns. Call
  // again with nullptr before `calls` is destroyed, as the table's functions refer to it.
  static host::WindowsCalls table;
  if (calls != nullptr) table = faulty_table(*calls);
  host::use_windows_calls(calls != nullptr ? &table : nullptr);
}
