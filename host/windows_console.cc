// The Windows console: standard output for the host interface (open_console and the rest of
// host/host.h's console), and the console layer of host/windows_console.h that turns the program's
// code page 932 text and colour sequences into calls to the console.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "host/host.h"
#include "host/outside_text.h"
#include "host/windows_calls.h"
#include "host/windows_console.h"

namespace host {
namespace {

constexpr std::uint16_t kForeground = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE |
                                      FOREGROUND_INTENSITY;

bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool is_trail_byte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// The bytes of the character at `at`: two for a lead byte and a second byte, one for any other
// byte (a lead byte before a line end or an escape is a character of its own); 0 for a lead byte
// at the end, whose second byte may come with the next write.
std::size_t character_size(std::string_view text, std::size_t at) {
  if (!is_lead_byte(static_cast<unsigned char>(text[at]))) return 1;
  if (at + 1 == text.size()) return 0;
  return is_trail_byte(static_cast<unsigned char>(text[at + 1])) ? 2 : 1;
}

// A text run (between colour sequences) written as UTF-16, its line ends as CR LF.
bool write_run(const ConsoleCalls& calls, std::string_view cp932) {
  if (cp932.empty()) return true;
  std::string crlf;
  crlf.reserve(cp932.size() + 8);
  for (char c : cp932) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  return calls.write(cp932_to_utf16(crlf));
}

// The console's handle and what is kept of it while the program runs, for the handler that puts
// it back when the run is interrupted (Ctrl-C, a closed window).
HANDLE g_console = nullptr;
const ConsoleText* g_console_text = nullptr;

BOOL WINAPI put_console_back(DWORD) {
  if (const ConsoleText* text = g_console_text) {
    if (text->attributes_changed) SetConsoleTextAttribute(g_console, text->saved_attributes);
    if (text->mode_changed) SetConsoleMode(g_console, text->saved_mode);
  }
  return FALSE;  // and let the system end the program
}

// Shift, Ctrl, Alt, the Windows keys and the lock keys: none of them alone ends the wait.
bool is_modifier_key(std::uint16_t key) {
  switch (key) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU:
    case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL: case VK_RCONTROL: case VK_LMENU: case VK_RMENU:
    case VK_LWIN: case VK_RWIN:
    case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// The calls of the console of standard output `handle` (and of standard input's).
ConsoleCalls calls_for(HANDLE handle) {
  return {
      [handle](std::wstring_view text) {
        while (!text.empty()) {
          DWORD written = 0;
          const DWORD chunk = text.size() > 8192 ? 8192 : static_cast<DWORD>(text.size());
          if (!WriteConsoleW(handle, text.data(), chunk, &written, nullptr) || written == 0) {
            return false;
          }
          text.remove_prefix(written);
        }
        return true;
      },
      [handle](std::uint16_t attributes) {
        return SetConsoleTextAttribute(handle, attributes) != 0;
      },
      [handle](std::uint16_t& attributes) {
        CONSOLE_SCREEN_BUFFER_INFO info;
        if (!GetConsoleScreenBufferInfo(handle, &info)) return false;
        attributes = info.wAttributes;
        return true;
      },
      [handle](unsigned long& mode) {
        DWORD now = 0;
        if (!GetConsoleMode(handle, &now)) return false;
        mode = now;
        return true;
      },
      [handle](unsigned long mode) { return SetConsoleMode(handle, mode) != 0; },
      [](unsigned long& mode) {
        DWORD now = 0;
        if (!GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &now)) return false;
        mode = now;
        return true;
      },
      [](unsigned long& count) {
        DWORD ids[4];  // the count comes back whole even when the list does not fit
        const DWORD n = GetConsoleProcessList(ids, 4);
        count = n;
        return n != 0;
      },
      [](ConsoleInput& input) {
        INPUT_RECORD record;
        DWORD n = 0;
        if (!ReadConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), &record, 1, &n) || n == 0) {
          return false;
        }
        input = {};
        if (record.EventType == KEY_EVENT) {
          input.key = true;
          input.down = record.Event.KeyEvent.bKeyDown != 0;
          input.virtual_key = record.Event.KeyEvent.wVirtualKeyCode;
        }
        return true;
      },
  };
}

}  // namespace

std::optional<std::uint16_t> sgr_attributes(int code, std::uint16_t saved) {
  std::uint16_t colour = 0;
  switch (code) {
    case 0: return saved;
    case 31: colour = FOREGROUND_RED; break;
    case 32: colour = FOREGROUND_GREEN; break;
    case 33: colour = FOREGROUND_RED | FOREGROUND_GREEN; break;
    case 35: colour = FOREGROUND_RED | FOREGROUND_BLUE; break;
    case 36: colour = FOREGROUND_GREEN | FOREGROUND_BLUE; break;
    default: return std::nullopt;
  }
  return static_cast<std::uint16_t>((saved & ~kForeground) | colour);
}

std::wstring cp932_to_utf16(std::string_view cp932) {
  bool ok = true;
  std::wstring wide = widen(cp932, 932, MB_ERR_INVALID_CHARS, ok);
  if (ok) return wide;
  // Character by character, so that one bad byte costs one character only.
  wide.clear();
  for (std::size_t i = 0; i < cp932.size();) {
    const std::size_t n = std::max<std::size_t>(character_size(cp932, i), 1);
    std::wstring one = widen(cp932.substr(i, n), 932, MB_ERR_INVALID_CHARS, ok);
    if (!ok) one = widen(cp932.substr(i, n), 932, 0, ok);
    wide += one;
    i += n;
  }
  return wide;
}

bool console_text_write(ConsoleText& text, const ConsoleCalls& calls, std::string_view cp932) {
  std::string in = text.pending + std::string(cp932);
  text.pending.clear();
  const std::string_view all = in;
  bool ok = true;
  std::size_t run_start = 0;  // the text not yet written starts here
  std::size_t i = 0;
  while (i < all.size()) {
    if (all[i] != '\x1b') {
      const std::size_t n = character_size(all, i);
      if (n == 0) break;  // its second byte comes with the next write
      i += n;
      continue;
    }
    // ESC [ parameters final: find its end.
    std::size_t end = i + 1;
    if (end < all.size() && all[end] == '[') {
      ++end;
      while (end < all.size() && (std::isdigit(static_cast<unsigned char>(all[end])) ||
                                  all[end] == ';')) {
        ++end;
      }
    }
    if (end == all.size()) break;  // cut off: the rest comes with the next write
    const std::string_view sequence = all.substr(i, end + 1 - i);
    if (text.virtual_terminal) {
      i = end + 1;
      continue;  // the console reads it with the text
    }
    ok = write_run(calls, all.substr(run_start, i - run_start)) && ok;
    if (sequence.size() >= 3 && sequence[1] == '[' && sequence.back() == 'm') {
      // Each parameter in turn; an empty one is 0.
      std::string_view parameters = sequence.substr(2, sequence.size() - 3);
      for (;;) {
        const std::size_t semicolon = parameters.find(';');
        const std::string_view one = parameters.substr(0, semicolon);
        // No parameter of the program's has more than two digits: a longer one is none of
        // them, and its digits are never added up (ten of them would overflow an int).
        int code = -1;
        if (one.size() <= 3) {
          code = 0;
          for (char d : one) code = code * 10 + (d - '0');
        }
        if (const std::optional<std::uint16_t> attributes = sgr_attributes(code,
                                                                           text.saved_attributes)) {
          ok = calls.set_attributes(*attributes) && ok;
          text.attributes_changed = true;
        }
        if (semicolon == std::string_view::npos) break;
        parameters.remove_prefix(semicolon + 1);
      }
    } else if (sequence[1] != '[') {
      end = i;  // a lone ESC: only it is dropped, what follows is text
    }
    i = end + 1;
    run_start = i;
  }
  ok = write_run(calls, all.substr(run_start, i - run_start)) && ok;
  text.pending.assign(all.substr(i));
  return ok;
}

namespace {
// Writes what is held back, a cut-off character or sequence: what can be shown of it, without an
// escape byte.
bool write_pending(ConsoleText& text, const ConsoleCalls& calls) {
  if (text.pending.empty()) return true;
  std::string rest;
  for (char c : text.pending) {
    if (c != 0x1B) rest.push_back(c);
  }
  text.pending.clear();
  return write_run(calls, rest);
}
}  // namespace

bool console_text_write_untrusted(ConsoleText& text, const ConsoleCalls& calls,
                             std::string_view bytes) {
  const std::string shown = controls_shown(bytes);
  if (!is_utf8(shown)) return console_text_write(text, calls, shown);
  // UTF-8, as the settings of a Windows of today are written: shown from UTF-8, where read as
  // code page 932 it would name another path. It holds no line end and no escape.
  bool ok = write_pending(text, calls);
  bool valid = true;
  const std::wstring wide = widen(shown, CP_UTF8, 0, valid);
  return (wide.empty() || calls.write(wide)) && ok;
}

bool console_text_finish(ConsoleText& text, const ConsoleCalls& calls) {
  bool ok = write_pending(text, calls);
  if (text.attributes_changed) {
    ok = calls.set_attributes(text.saved_attributes) && ok;
    text.attributes_changed = false;
  }
  if (text.mode_changed) {
    calls.set_mode(text.saved_mode);  // the run's output is whole whatever this says
    text.mode_changed = false;
  }
  return ok;
}

bool console_text_pause(const ConsoleCalls& calls, std::string_view prompt) {
  unsigned long mode = 0, processes = 0;
  if (!calls.get_mode(mode) || !calls.get_input_mode(mode) || !calls.count_processes(processes) ||
      processes != 1) {
    return false;  // a console someone had before the run, or no console at all
  }
  write_run(calls, prompt);
  // Until a key goes down; input that cannot be read ends the wait, so that it never hangs.
  for (ConsoleInput input; calls.read_input(input);) {
    if (input.key && input.down && !is_modifier_key(input.virtual_key)) break;
  }
  return true;
}

void console_text_start(ConsoleText& text, const ConsoleCalls& calls, unsigned long mode) {
  text.saved_mode = mode;
  const unsigned long wanted = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  if (wanted == mode) {
    text.virtual_terminal = true;
  } else if (calls.set_mode(wanted)) {
    text.mode_changed = true;
    unsigned long now = 0;
    text.virtual_terminal = calls.get_mode(now) && (now & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  }
  if (!text.virtual_terminal) {
    // An older console: the colours become attributes, and its own come back at the end.
    if (!calls.get_attributes(text.saved_attributes)) {
      text.saved_attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
    }
  }
}

Console open_console() {
  Console console;
  console.handle = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (console.handle == nullptr || console.handle == INVALID_HANDLE_VALUE ||
      !GetConsoleMode(console.handle, &mode)) {
    return console;  // a file or a pipe (or nothing)
  }
  console.is_console = true;
  console_text_start(console.text, calls_for(console.handle), mode);
  return console;
}

namespace {
// From the first write on the console's state is what the run left it in: the handler for an
// interrupted run reads it where it lies (the Console stays in place until the run ends).
void watch_for_interrupts(Console& console) {
  if (g_console_text != nullptr) return;
  g_console = console.handle;
  g_console_text = &console.text;
  SetConsoleCtrlHandler(put_console_back, TRUE);
}
}  // namespace

bool console_write(Console& console, std::string_view cp932) {
  if (console.is_console) {
    watch_for_interrupts(console);
    if (!console_text_write(console.text, calls_for(console.handle), cp932)) console.failed = true;
    return !console.failed;
  }
  // Into a file or a pipe: the bytes as they are, every line end as CR LF.
  for (char c : cp932) {
    if (c == '\n') console.buffer.push_back('\r');
    console.buffer.push_back(c);
  }
  if (console.buffer.size() >= 65536) {
    if (!write_all(static_cast<HANDLE>(console.handle), console.buffer)) console.failed = true;
    console.buffer.clear();
  }
  return !console.failed;
}

bool console_write_untrusted(Console& console, std::string_view bytes) {
  if (!console.is_console) return console_write(console, bytes);
  watch_for_interrupts(console);
  if (!console_text_write_untrusted(console.text, calls_for(console.handle), bytes)) {
    console.failed = true;
  }
  return !console.failed;
}

void console_pause(Console& console, std::string_view prompt) {
  // Also for a file or a pipe, where the first call says no.
  if (console.handle == nullptr || console.handle == INVALID_HANDLE_VALUE) return;
  console_text_pause(calls_for(console.handle), prompt);
}

bool console_finish(Console& console) {
  HANDLE handle = static_cast<HANDLE>(console.handle);
  if (console.is_console) {
    if (!console_text_finish(console.text, calls_for(handle))) console.failed = true;
    if (g_console_text != nullptr) {
      SetConsoleCtrlHandler(put_console_back, FALSE);
      g_console_text = nullptr;
    }
    return !console.failed;
  }
  if (!console.buffer.empty()) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
        !write_all(handle, console.buffer)) {
      console.failed = true;
    }
    console.buffer.clear();
  }
  return !console.failed;
}

}  // namespace host
