/*
 * Makes chosen Windows calls fail, fall short, fail for a while or end the process, so that a test
 * can see how its caller copes. Fault texts are parsed into a list, and the constructor fills
 * `table` with functions that wrap the system's own calls. Every wrapper but the one for sleeping
 * first asks `next`, which counts the call by kind and picks the fault due, if any. Handles are
 * traced back to the names they were opened under, so that faults and the record of hits speak of
 * files. A process description can also stand in for the environment, command line, program path
 * and date.
 */
#include "tests/faulty_calls.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

// These are the strings the wrappers pass to `next`; a fault of another kind never strikes.
// Sleeping is absent because it takes no faults.
const std::vector<std::string>& kinds() {
  static const std::vector<std::string> all = {
      "create_file",       "read_file",           "write_file",
      "flush_file_buffers", "close_handle",       "get_file_type",
      "get_file_information_by_handle",           "get_file_attributes",
      "set_file_attributes", "move_file_ex",       "delete_file",
      "get_environment_variable",                 "get_command_line",
      "get_module_file_name", "get_local_time",
  };
  return all;
}

// Entries read kind:nth:action, parted by commas: "delete_file:2:5" fails the second deletion with
// error 5, and "move_file_ex:1:~32" fails the first two moves with error 32. An entry with fewer
// than two colons is skipped.
std::vector<CallFault> parse_faults(const std::string& list) {
  std::vector<CallFault> faults;
  std::stringstream all(list);
  for (std::string one; std::getline(all, one, ',');) {
    const std::size_t a = one.find(':');
    const std::size_t b = one.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    CallFault f;
    f.kind = one.substr(0, a);
    f.nth = std::atol(one.substr(a + 1, b - a - 1).c_str());
    const std::string action = one.substr(b + 1);
    if (action == "kill-before") {
      f.action = CallFault::kill_before;
    } else if (action == "kill-after") {
      f.action = CallFault::kill_after;
    } else if (action == "short") {
      f.action = CallFault::cut_short;
    } else if (!action.empty() && action[0] == '~') {
      f.action = CallFault::transient;
      f.error = static_cast<DWORD>(std::atol(action.c_str() + 1));
    } else {
      // The action keeps the default it has in CallFault; only the error is set.
      f.error = static_cast<DWORD>(std::atol(action.c_str()));
    }
    faults.push_back(f);
  }
  return faults;
}

// Counting comes before matching, so n starts at 1 and calls without a fault count too. The first
// fault in the list that hits wins, and the pointer returned points into `faults_`, which must not
// change while it is in use.
const CallFault* FaultyCalls::next(const std::string& kind, const std::wstring& name) {
  const long n = ++counts[kind];
  for (std::size_t i = 0; i < faults_.size(); ++i) {
    const CallFault& f = faults_[i];
    if (f.kind != kind) continue;
    // A transient fault takes the nth call and the one after it, whatever their names, so a third
    // try gets through.
    bool hit = n == f.nth || (f.action == CallFault::transient && n == f.nth + 1);
    // A failing file keeps failing: every later try of it, too.
    if (f.action == CallFault::fail && n > f.nth && failing_.count(i) != 0) {
      // With "delete_file:2:5" and call 2 on a.tmp, a call 3 on b.tmp passes but a call 4 on a.tmp
      // fails again. Names are kept by the fault's index, so two faults of one kind don't mix.
      hit = failing_[i] == name;
    }
    if (!hit) continue;
    if (n == f.nth) failing_[i] = name;
    hits.emplace_back(kind, name);
    if (f.action == CallFault::kill_before) TerminateProcess(GetCurrentProcess(), kKilledStatus);
    return &f;
  }
  return nullptr;
}

std::string FaultyCalls::counts_text() const {
  std::string text;
  for (const auto& [kind, n] : counts) text += kind + " " + std::to_string(n) + "\n";
  return text;
}

std::string FaultyCalls::hits_text() const {
  std::string text;
  for (const auto& [kind, name] : hits) {
    std::string utf8;
    // The conversion rejects a length of zero, so an empty name skips it.
    if (!name.empty()) {
      const int n = WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                        nullptr, 0, nullptr, nullptr);
      utf8.resize(static_cast<std::size_t>(std::max(n, 0)));
      WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), utf8.data(), n,
                          nullptr, nullptr);
    }
    text += kind + "\t" + utf8 + "\n";
  }
  return text;
}

// A handle not opened through `table`, or already closed through it, gives an empty name.
std::wstring FaultyCalls::name_of(HANDLE handle) const {
  if (handle == GetStdHandle(STD_OUTPUT_HANDLE)) return L"<stdout>";
  const auto it = names_.find(handle);
  return it != names_.end() ? it->second : L"";
}

// The functions in `table` hold `this`, so they work only while this object lives at the same
// address. The helper lambdas and `real` are copied into them.
FaultyCalls::FaultyCalls(std::vector<CallFault> faults, FakeProcess process)
    : faults_(std::move(faults)), process_(std::move(process)) {
  const host::WindowsCalls real = host::system_calls();
  // Each call: the fault it gets, if any; then the system's call, unless a failure stands in for
  // it; then the end of the process, if that comes after the call.
  auto after = [](const CallFault* f) {
    if (f != nullptr && f->action == CallFault::kill_after) {
      TerminateProcess(GetCurrentProcess(), kKilledStatus);
    }
  };
  auto fails = [](const CallFault* f) {
    if (f == nullptr || (f->action != CallFault::fail && f->action != CallFault::transient)) {
      return false;
    }
    // Set last, so that the caller's GetLastError finds the fault's error.
    SetLastError(f->error);
    return true;
  };
  // The call made through `call` unless the fault fails it with `failed`.
  auto guarded = [=](const CallFault* f, auto failed, auto call) -> decltype(failed) {
    if (fails(f)) return failed;
    const decltype(failed) result = call();
    after(f);
    return result;
  };
  auto cut = [](const CallFault* f, DWORD size) {
    // 4096 bytes become 2048, while a size of 1 stays 1, so a cut call still asks for something.
    return f != nullptr && f->action == CallFault::cut_short && size > 1 ? size / 2 : size;
  };
  table.create_file = [=, this](LPCWSTR name, DWORD access, DWORD share, DWORD disposition,
                                DWORD flags) {
    return guarded(next("create_file", name), INVALID_HANDLE_VALUE, [&] {
      const HANDLE h = real.create_file(name, access, share, disposition, flags);
      if (h != INVALID_HANDLE_VALUE) names_[h] = name;
      return h;
    });
  };
  table.read_file = [=, this](HANDLE h, void* buffer, DWORD size, DWORD* done, OVERLAPPED* at) {
    const CallFault* f = next("read_file", name_of(h));
    return guarded(f, BOOL{FALSE},
                   [&] { return real.read_file(h, buffer, cut(f, size), done, at); });
  };
  table.write_file = [=, this](HANDLE h, const void* bytes, DWORD size, DWORD* done) {
    const CallFault* f = next("write_file", name_of(h));
    return guarded(f, BOOL{FALSE}, [&] { return real.write_file(h, bytes, cut(f, size), done); });
  };
  table.flush_file_buffers = [=, this](HANDLE h) {
    return guarded(next("flush_file_buffers", name_of(h)), BOOL{FALSE},
                   [&] { return real.flush_file_buffers(h); });
  };
  table.close_handle = [=, this](HANDLE h) {
    const CallFault* f = next("close_handle", name_of(h));
    // Forgotten before the close, since the system may give the same handle value to another file.
    // The name was needed one line earlier, for `next`.
    names_.erase(h);
    const BOOL ok = real.close_handle(h);  // closed whatever it answers
    // Checked after the real close, which could otherwise overwrite the error set here.
    if (fails(f)) return FALSE;
    after(f);
    return ok;
  };
  table.get_file_type = [=, this](HANDLE h) {
    return guarded(next("get_file_type", name_of(h)), static_cast<DWORD>(FILE_TYPE_UNKNOWN),
                   [&] { return real.get_file_type(h); });
  };
  table.get_file_information_by_handle = [=, this](HANDLE h, BY_HANDLE_FILE_INFORMATION* info) {
    return guarded(next("get_file_information_by_handle", name_of(h)), BOOL{FALSE},
                   [&] { return real.get_file_information_by_handle(h, info); });
  };
  table.get_file_attributes = [=, this](LPCWSTR name) {
    return guarded(next("get_file_attributes", name), DWORD{INVALID_FILE_ATTRIBUTES},
                   [&] { return real.get_file_attributes(name); });
  };
  table.set_file_attributes = [=, this](LPCWSTR name, DWORD attributes) {
    return guarded(next("set_file_attributes", name), BOOL{FALSE},
                   [&] { return real.set_file_attributes(name, attributes); });
  };
  table.move_file_ex = [=, this](LPCWSTR from, LPCWSTR to, DWORD flags) {
    // Named by the target, so a lasting failure also meets a retry from another source file.
    return guarded(next("move_file_ex", to), BOOL{FALSE},
                   [&] { return real.move_file_ex(from, to, flags); });
  };
  table.delete_file = [=, this](LPCWSTR name) {
    return guarded(next("delete_file", name), BOOL{FALSE}, [&] { return real.delete_file(name); });
  };
  table.get_environment_variable = [=, this](LPCWSTR name, LPWSTR value, DWORD size) {
    return guarded(next("get_environment_variable", L"<process>"), DWORD{0}, [&] {
      if (!process_.environment) return real.get_environment_variable(name, value, size);
      const std::wstring wide(name);
      const std::string narrow(wide.begin(), wide.end());  // the tests' names are ASCII
      const auto it = process_.environment->find(narrow);
      if (it == process_.environment->end()) {
        // Tells a variable that is not set from one that is empty, as both return 0.
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return DWORD{0};
      }
      const int length = MultiByteToWideChar(CP_UTF8, 0, it->second.data(),
                                             static_cast<int>(it->second.size()), nullptr, 0);
      // As Windows does, a buffer too small gets the size needed with the terminator: for "abc",
      // size 3 returns 4, while size 4 copies it and returns 3.
      if (static_cast<DWORD>(length) >= size) return static_cast<DWORD>(length) + 1;
      MultiByteToWideChar(CP_UTF8, 0, it->second.data(), static_cast<int>(it->second.size()),
                          value, length);
      value[length] = L'\0';
      return static_cast<DWORD>(length);
    });
  };
  table.get_command_line = [=, this]() {
    return guarded(next("get_command_line", L"<process>"), LPWSTR{nullptr}, [&] {
      // The caller gets a pointer into `process_`, not a copy.
      return process_.command_line ? process_.command_line->data() : real.get_command_line();
    });
  };
  table.get_module_file_name = [=, this](LPWSTR path, DWORD size) {
    return guarded(next("get_module_file_name", L"<program>"), DWORD{0}, [&] {
      if (!process_.module_path) return real.get_module_file_name(path, size);
      const std::wstring& fake = *process_.module_path;
      // A path of 10 characters fits with its terminator in a size of 11. With a size of 10 it
      // returns 10 and no terminator is written, so a result equal to the size must be read as cut
      // off.
      const auto n = static_cast<DWORD>(std::min<std::size_t>(fake.size(), size));
      fake.copy(path, n);
      if (n < size) path[n] = L'\0';
      return n;
    });
  };
  table.get_local_time = [=, this](SYSTEMTIME* now) {
    // This call has no way to report failure, so only the kill actions have an effect; other
    // faults are just recorded as hits.
    const CallFault* f = next("get_local_time", L"<process>");
    if (process_.date) {
      *now = *process_.date;
    } else {
      real.get_local_time(now);
    }
    after(f);
  };
  // Adds up the waits asked for, and spends the time only if `real_sleep` is set.
  table.sleep = [=, this](DWORD milliseconds) {
    slept_ms += milliseconds;
    if (real_sleep) real.sleep(milliseconds);
  };
}
