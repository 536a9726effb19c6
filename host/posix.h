// The POSIX host's own records and helpers, which host/host.h includes for the Console type. The
// host's files are a topic each: posix_files.cc (names, reading, and the helpers below that the
// others share), posix_replace.cc (the safe replacement of a file), posix_process.cc (the clock,
// the environment, the command line and the program's own path) and posix_console.cc.
#pragma once

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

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

// Turns code page 932 bytes into UTF-8, piece by piece. A byte that starts a character cut off at
// the end of a piece is held back and joined to the next; bytes that are no character in the code
// page pass through unchanged. The converter is opened once, at the first piece.
struct Cp932Decoder {
  std::string pending;       // the start of a character cut off at the end of the last piece
  void* converter = nullptr; // the system's converter, once opened
  bool unavailable = false;  // the system has no such conversion: bytes pass as they are
};
std::string cp932_to_utf8(Cp932Decoder& decoder, std::string_view cp932);
// What was held back, as it is; lets the converter go.
std::string cp932_finish(Cp932Decoder& decoder);

// Standard output, written as code page 932 bytes, or converted to UTF-8 when the console wants it.
// The bytes are held and written out in large pieces; once a write has failed, nothing more is.
struct Console {
  bool terminal = false;  // standard output is a terminal
  bool utf8 = false;
  Cp932Decoder decoder;
  std::string held;     // bytes not yet written
  bool failed = false;  // a write to standard output failed
};

}  // namespace host
