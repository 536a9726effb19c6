// The POSIX host's own helpers, for the host's files and their tests only. The host's files are a
// topic each: posix_files.cc (names, reading, and the helpers below that the others share),
// posix_replace.cc (the safe replacement of a file), posix_process.cc (the clock, the
// environment, the command line and the program's own path) and posix_console.cc (what a run
// prints, on standard output); every system call they make on files, on standard output, the
// environment and the clock goes through the table of posix_calls.cc (host/posix_calls.h).
#pragma once

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "host/host.h"
#include "host/posix_calls.h"

namespace host {

// ---- Shared by the host's files ----------------------------------------------------------------

// `call()`, made again while a signal cuts it short: while it fails (-1, or a null pointer) with
// errno EINTR.
template <class Call>
auto retry_interrupted(Call call) {
  for (;;) {
    auto result = call();
    bool failed;
    if constexpr (std::is_pointer_v<decltype(result)>) {
      failed = result == nullptr;
    } else {
      failed = result == -1;
    }
    if (!failed || errno != EINTR) return result;
  }
}

// Writes all of `bytes` to `fd`, going on after a short count; false when a write fails.
bool write_all(int fd, std::string_view bytes);

// realpath(3) of `path`, or "" when it has none.
std::string real_path(const std::string& path);

// The directory part of `path` including its separator ("" when there is none) and the rest.
std::pair<std::string, std::string> split_path(const std::string& path);

enum class Lookup {
  found,   // `name` is the entry to use: the exact name, a case twin, or the exact name again
           // when the directory holds neither or may not be listed
  failed,  // the directory could not be listed: which entry is meant cannot be told
};

// The entry that `path` names, in `name`: the exact name when it exists, otherwise the first
// entry (in byte order) of its directory whose name equals the last component without regard to
// ASCII case. A directory that does not exist, or one we may search but not list (EACCES), shows
// no twins: the exact name is used there. A listing that fails is Lookup::failed.
Lookup find_existing(const std::string& path, std::string& name);

// ---- The process -------------------------------------------------------------------------------

// The program found from argv0 as a shell would have found it: argv0 with a slash is a path, and
// gives its realpath; a bare name gives the realpath of the first entry of the search path (PATH,
// or the system's default when it is not set) that holds an executable file of that name. ""
// otherwise: a bare name is never taken for a path in the current directory.
std::string program_path_from(const char* argv0, const std::optional<std::string>& search_path);

// ---- The console -------------------------------------------------------------------------------

// What a terminal is given for `output` (host::show): with `utf8`, the program's code page 932
// text converted to UTF-8 (a byte that is no character of the code page as it is), and text from
// outside as UTF-8 when it is valid UTF-8, else converted too; without, the bytes as they are.
// Either way each control byte of text from outside shows as '?'.
std::string terminal_text(const Output& output, bool utf8);

}  // namespace host
