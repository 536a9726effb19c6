// The POSIX host's table of calls made to fail (tests/faulty_calls.h, host/posix_calls.h).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/posix_calls.h"
#include "tests/faulty_calls.h"

int error_named(const std::string& name) {
  static const std::map<std::string, int> errors = {
      {"EIO", EIO},     {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"ENOMEM", ENOMEM},
      {"EINTR", EINTR}, {"EPERM", EPERM},   {"EROFS", EROFS},   {"ENOENT", ENOENT}};
  const auto it = errors.find(name);
  return it != errors.end() ? it->second : -1;
}

void FaultyCalls::set_error(int error) { errno = error; }

void FaultyCalls::end_process() {
  kill(getpid(), SIGKILL);
  _exit(kKilledStatus);  // never reached
}

namespace {

// The program's own path in a made-up process: in a folder that does not exist.
constexpr const char* kFakeProgram = "/nonexistent/plovik";

std::uintptr_t key(int fd) { return static_cast<std::uintptr_t>(fd); }
std::uintptr_t key(DIR* d) { return reinterpret_cast<std::uintptr_t>(d); }
bool is_open(int fd) { return fd >= 0; }
bool is_open(DIR* d) { return d != nullptr; }

host::PosixCalls faulty_table(FaultyCalls& f) {
  static const host::PosixCalls real = host::system_calls();
  const bool made_up = f.process.has_value();
  // The file that a call's first argument names, a path or what was opened.
  auto path = [](const char* p, auto...) { return std::string(p); };
  auto opened = [&f](auto handle, auto...) {
    return key(handle) == key(STDOUT_FILENO) ? std::string("<stdout>") : f.name_of(key(handle));
  };
  // `call` through the faults as `kind`, on the file `file_of` names; failing with `failed`.
  auto faulty = [&f](const char* kind, auto file_of, auto failed, auto call) {
    return [=, &f](auto... a) {
      return f.through(kind, file_of(a...), failed, [&](std::size_t) { return call(a...); });
    };
  };
  // What opens, with its name kept for the calls on it; what closes, let go whatever the fault
  // says, as on Linux.
  auto keep = [&f](auto handle, const char* name) {
    if (is_open(handle)) f.names[key(handle)] = name;
    return handle;
  };
  auto let_go = [&f](const char* kind, auto failed, auto close) {
    return [=, &f](auto handle) {
      const std::string name = f.name_of(key(handle));
      f.names.erase(key(handle));
      bool closed = false;
      const auto result = f.through(kind, name, failed, [&](std::size_t) {
        closed = true;
        return close(handle);
      });
      if (!closed) {
        const int error = errno;
        close(handle);
        errno = error;
      }
      return result;
    };
  };
  return {
      .open = faulty("open", path, -1,
                     [=](const char* p, int flags) { return keep(real.open(p, flags), p); }),
      .pread = [=, &f](int fd, void* buffer, size_t size, off_t at) {
        return f.through("pread", opened(fd), ssize_t{-1},
                         [&](std::size_t n) { return real.pread(fd, buffer, n, at); }, size);
      },
      // A made-up process's standard output goes to FaultyCalls::out, as into a pipe.
      .write = [=, &f](int fd, const void* bytes, size_t size) {
        return f.through("write", opened(fd), ssize_t{-1}, [&](std::size_t n) {
          if (!made_up || fd != STDOUT_FILENO) return real.write(fd, bytes, n);
          f.out.append(static_cast<const char*>(bytes), n);
          return static_cast<ssize_t>(n);
        }, size);
      },
      .fsync = faulty("fsync", opened, -1, real.fsync),
      .close = let_go("close", -1, real.close),
      .fstat = faulty("fstat", opened, -1, real.fstat),
      .fchmod = faulty("fchmod", opened, -1, real.fchmod),
      .isatty = faulty("isatty", opened, 0, [=](int fd) {
        return made_up && fd == STDOUT_FILENO ? 0 : real.isatty(fd);
      }),
      .stat = faulty("stat", path, -1, real.stat),
      .lstat = faulty("lstat", path, -1, real.lstat),
      .access = faulty("access", path, -1, real.access),
      .pathconf = faulty("pathconf", path, -1L, real.pathconf),
      .realpath = faulty("realpath", path, static_cast<char*>(nullptr), real.realpath),
      // The program's own path: in a made-up process, where nothing lies.
      .readlink = faulty(
          "readlink",
          [](const char* p, auto...) {
            return std::strcmp(p, "/proc/self/exe") == 0 ? std::string("<program>") : p;
          },
          ssize_t{-1},
          [=](const char* p, char* buffer, size_t size) {
            if (!made_up || std::strcmp(p, "/proc/self/exe") != 0) {
              return real.readlink(p, buffer, size);
            }
            const std::size_t n = std::min(std::strlen(kFakeProgram), size);
            std::memcpy(buffer, kFakeProgram, n);
            return static_cast<ssize_t>(n);
          }),
      .mkstemp = faulty("mkstemp", path, -1,
                        [=](char* pattern) { return keep(real.mkstemp(pattern), pattern); }),
      .rename = faulty("rename", [](const char*, const char* to) { return std::string(to); }, -1,
                       real.rename),
      .unlink = faulty("unlink", path, -1, real.unlink),
      .opendir = faulty("opendir", path, static_cast<DIR*>(nullptr),
                        [=](const char* p) { return keep(real.opendir(p), p); }),
      .readdir = faulty("readdir", opened, static_cast<dirent*>(nullptr), real.readdir),
      .closedir = let_go("closedir", -1, real.closedir),
      // Neither fails on POSIX (the sweep gives them no error), but a kill may come at them.
      .getenv = faulty("getenv", [](auto) { return std::string("<process>"); },
                       static_cast<const char*>(nullptr), [=, &f](const char* name) {
                         if (!made_up) return real.getenv(name);
                         const auto it = f.process->environment.find(name);
                         return it != f.process->environment.end() ? it->second.c_str() : nullptr;
                       }),
      .local_time = [=, &f](std::tm* now) {
        f.through("local_time", "<process>", 0, [&](std::size_t) {
          real.local_time(now);
          if (made_up && f.process->date) {
            now->tm_mon = f.process->date->month - 1;
            now->tm_mday = f.process->date->day;
          }
          return 0;
        });
      },
  };
}

}  // namespace

void use_faulty_calls(FaultyCalls* calls) {
  static host::PosixCalls table;
  if (calls != nullptr) table = faulty_table(*calls);
  host::use_posix_calls(calls != nullptr ? &table : nullptr);
}
