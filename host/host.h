// What the program needs from the system it runs on, behind one small interface: files opened
// for reading and read at absolute offsets, the names of files (separators, case), the clock, the
// environment, the program's own path, files replaced safely, and the console.
//
// The rest of the program reads the same on every host; host/posix.cc implements this for POSIX
// systems, where file names keep the old program's habit of matching without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// ---- Names -------------------------------------------------------------------------------------

// The separator put between a directory and a file name.
inline constexpr char kSeparator = '/';
// Whether c ends the directory part of a path.
bool is_separator(char c);

// The path of the existing directory entry that `path` names: the exact name when it exists,
// otherwise the first entry (in byte order) of the same directory whose name equals the last
// component without regard to ASCII case. Gives `path` itself when neither exists, or when the
// directory cannot be listed.
std::string existing_name(const std::string& path);

// ---- Reading -----------------------------------------------------------------------------------

struct File {
  int fd = -1;
};

enum class OpenStatus {
  ok,
  missing,      // no such file, or it cannot be opened
  not_regular,  // a directory, device or pipe: never read as a file
};

// Opens the regular file that `path` names (matched as existing_name does) for reading.
OpenStatus open_for_reading(const std::string& path, File& out);

// Reads up to `size` bytes at absolute `offset`. Returns the number of bytes read, which is smaller
// than `size` only at the end of the file, or -1 when the file cannot be read.
long long read_at(const File& file, std::uint64_t offset, char* buffer, std::size_t size);

void close(File& file);

// ---- Writing -----------------------------------------------------------------------------------

// Replaces the file that `path` names (matched as existing_name does) with `contents`, safely: the
// bytes go to a new file in the same directory, are flushed to the disk, and only then take the
// old file's place. On failure the old file is untouched and no new file is left behind. A
// directory whose listing fails is a failure here, since a case twin could not be found.
bool replace_file(const std::string& path, std::string_view contents);

// ---- The process -------------------------------------------------------------------------------

struct Date {
  int month;  // 1 to 12
  int day;    // 1 to 31
};
Date local_date();

std::optional<std::string> environment(const char* name);

// The program's own full path; argv0 only where the system cannot say.
std::string program_path(const char* argv0);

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
  bool utf8 = false;
  Cp932Decoder decoder;
  std::string held;     // bytes not yet written
  bool failed = false;  // a write to standard output failed
};
Console open_console();
bool console_write(Console& console, std::string_view cp932);
// Writes out whatever is still held back; false when anything written so far failed.
bool console_finish(Console& console);

}  // namespace host
