// What the program needs from the system it runs on, behind one small interface: files opened
// for reading and read at absolute offsets, the names of files (separators, case), the clock, the
// environment, the program's own path, files replaced safely, and what a run prints shown on
// standard output at its end.
//
// This file is the whole of the interface: the rest of the program sees nothing else of a host,
// but for host/dos_text.h, the same on every host, which the summary shares, and host/web.h, which
// the page's entry point (app/web_main.cc) fills the page's folder with. Each host implements it
// in files of its own, a topic a file, with its own helpers in its own header, which only the
// host's files (and their tests) include: host/posix_*.cc, host/posix.h and host/posix_calls.h for
// POSIX systems, where file names keep the old program's habit of matching without regard to
// case; host/windows_*.cc and host/windows_calls.h for Windows, where the file system matches
// names that way itself; host/web.cc and host/web.h for the page (web/), where the program runs in
// the browser on the files that the page hands it.
//
// Paths are narrow strings. On POSIX they are the file system's bytes, whatever they are. On
// Windows they are UTF-8, turned into UTF-16 for the system's wide functions and back: the
// environment, the command line and the program's path arrive as UTF-8, and a byte of a UTF-8
// character is never taken for a separator (the second byte of a code page 932 character can be
// 0x5C, a backslash). The one exception is replace_file's path, which comes from the settings
// file as its bytes: see there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// ---- Names -------------------------------------------------------------------------------------

// The separator put between a directory and a file name.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else  // POSIX, and the page, whose paths are written the same way
inline constexpr char kSeparator = '/';
#endif
// Whether c ends the directory part of a path: '/' on POSIX and on the page; '\\', '/' and ':'
// (after a drive letter) on Windows. Tested on the bytes of a path as it is held, so on Windows
// on UTF-8.
bool is_separator(char c);

// Names of files are matched as the old system matched them: the exact name when it exists,
// otherwise the first entry (in byte order) of the same directory whose name equals the last
// component without regard to ASCII case; the name itself when neither exists, or when the
// directory cannot be listed. On Windows the file system matches names so itself; on the page,
// the page's files are matched so (host/web.h).

// ---- Reading -----------------------------------------------------------------------------------

struct File {
#ifdef _WIN32
  void* handle = nullptr;  // the system's HANDLE
#elif defined(__EMSCRIPTEN__)
  int entry = -1;  // the file's place in the page's folder (host/web.h)
#else
  int fd = -1;
#endif
};

enum class OpenStatus {
  ok,
  missing,  // no such file, or it cannot be opened, or it is a directory, a device or a pipe
};

// Opens the regular file that `path` names (matched as above) for reading, read-only;
// on Windows it stays open for others to read, write and remove, and a file that another program
// holds without sharing is waited for (host/windows_calls.h), then passed over as missing.
OpenStatus open_for_reading(const std::string& path, File& out);

// Reads up to `size` bytes at absolute `offset`. Returns the number of bytes read, which is smaller
// than `size` only at the end of the file, or -1 when the file cannot be read.
long long read_at(const File& file, std::uint64_t offset, char* buffer, std::size_t size);

void close(File& file);

// ---- Writing -----------------------------------------------------------------------------------

// Replaces the file that `path` names (matched as above) with `contents`, safely: the
// bytes go to a new file in the same directory, are flushed to the disk, and only then take the
// old file's place. On failure the old file is untouched and the new one is removed; a run killed
// between the new file's making and its rename, or a new file that cannot be removed, leaves that
// one file behind, which no later run removes (it never removes a file it did not make). A
// directory whose listing fails is a failure here, since a case twin could not be found. On
// Windows a file that is marked read-only is not replaced (a failure), and a step that Windows
// refuses while another program or run holds the file is tried again for a while.
//
// The new file's temporary name is never longer than the system allows where the name itself is
// not: where the usual one (the name with a dot before it and a unique ending after it) would be
// too long, it is as long as the name, whose end gives way to the ending.
//
// `path` comes from the settings file, as its bytes. On Windows it is read as UTF-8 when it is
// valid UTF-8, as Notepad reads a file, and in the system's ANSI code page otherwise (code page
// 932 on a Japanese Windows, the text of an MS-DOS machine's settings; host/outside_text.h); a
// path that is neither is a failure. On POSIX it is bytes as elsewhere.
bool replace_file(const std::string& path, std::string_view contents);

// ---- The process -------------------------------------------------------------------------------

struct Date {
  int month;  // 1 to 12
  int day;    // 1 to 31
};
// The local date. Not on the page, which gives each run the browser's date and its argument
// itself (app/web_main.cc): the web host defines neither this nor `arguments`, and a call there
// does not link.
Date local_date();

// On the page there is no environment: no variable is ever set.
std::optional<std::string> environment(const char* name);

// The command line after the program's name. On Windows it is taken from the system as UTF-16
// (argv is in the ANSI code page and loses what that cannot hold). Not on the page (local_date).
std::vector<std::string> arguments(int argc, char** argv);

// The program's own full path, or "" when it cannot be told. Where the system cannot say (no
// /proc/self/exe), or names the dynamic loader instead (the program was started as
// `ld.so plovik`), the program is found as a shell finds it: see program_path_from
// (host/posix.h). On the page the program has no path: always "".
std::string program_path(const char* argv0);

// ---- What a run prints -------------------------------------------------------------------------

// What a run prints, built whole and handed to the host once, at its end: the program's code page
// 932 bytes, as a file or a pipe gets them, with the spans among them of text that comes from
// outside the program (the summary's path, from the settings).
struct Output {
  struct Span {
    std::size_t at;  // where it starts in `bytes`
    std::size_t size;
  };
  std::string bytes;
  std::vector<Span> outside;  // in order, none overlapping
};

// Shows `output` on standard output, in one go, and gives the run's exit status: `status`, or 1
// when standard output could not take it all.
//
// Into a file or a pipe the bytes go as they are (on Windows with every line end as CR LF, as the
// MS-DOS program wrote them). To a terminal they are shown so that it can read them: on POSIX
// converted to UTF-8 when the locale's character set is UTF-8; on Windows as UTF-16 to the
// console, whatever its code page, with the colours where the console reads them and none where
// it cannot (host/windows_console.h). The page takes them as they are and shows them with their
// colours (host/web.h).
//
// Text from outside the program is shown with each of its control bytes as '?' on a terminal, a
// console or the page, so that no file can drive the user's terminal; and where the program's
// text is converted (a UTF-8 terminal on POSIX, a console on Windows), in the characters the user
// wrote: as UTF-8 when it is valid UTF-8, otherwise as code page 932 on POSIX and in the
// system's ANSI code page on Windows, as the path was opened (host/outside_text.h). Into a file or
// a pipe its bytes go as they are.
//
// On Windows, when the console was made for this run alone and closes with it (the program was
// started from Explorer), `prompt` follows the output and a key is waited for
// (host/windows_console.h). Anywhere else `prompt` is not shown.
int show(const Output& output, int status, std::string_view prompt);

}  // namespace host
