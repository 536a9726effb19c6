// The Windows host's own records, which host/host.h includes for the Console type: what is kept
// of standard output for the run (host/windows_console.cc). Nothing here needs <windows.h>, so
// that the rest of the program never sees it: a HANDLE is held as a void*.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// What is kept of a console for the run (host/windows_console.h).
struct ConsoleText {
  unsigned long saved_mode = 0;        // the console's mode before the run
  bool mode_changed = false;           // the mode was changed: put the saved one back at the end
  bool virtual_terminal = false;       // the console reads the colour sequences itself
  std::uint16_t saved_attributes = 0;  // the console's colours before the run
  bool attributes_changed = false;     // colours were set: put the saved ones back at the end
  std::string pending;  // a character or colour sequence cut off at the end of the last write
};

struct Console {
  void* handle = nullptr;    // standard output
  bool is_console = false;   // a console, not a file or a pipe
  ConsoleText text;          // while it is a console
  std::string buffer;        // bytes for a file or pipe, not yet written
  bool failed = false;       // a write has failed
};

}  // namespace host
