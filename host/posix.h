// The POSIX host's own records and helpers, which host/host.h includes for the Console type; the
// tests call the helpers themselves. program_path_from is host/posix.cc's, the rest the console's
// (host/posix_console.cc).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// ---- The process -------------------------------------------------------------------------------

// The program found from argv0 as a shell would have found it: argv0 with a slash is a path, and
// gives its realpath; a bare name gives the realpath of the first entry of the search path (PATH,
// or the system's default when it is not set) that holds an executable file of that name. ""
// otherwise: a bare name is never taken for a path in the current directory.
std::string program_path_from(const char* argv0, const std::optional<std::string>& search_path);

// ---- The console -------------------------------------------------------------------------------

// Whether text for the console must be shown as UTF-8: true when `fd` is a terminal and the
// locale's character set (after setlocale(LC_CTYPE, "")) is UTF-8.
bool console_wants_utf8(int fd);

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
