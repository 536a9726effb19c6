// What a run prints, on standard output for Windows (host/windows_console.h).
#include "host/windows_console.h"

#include <algorithm>

#include "host/dos_text.h"
#include "host/outside_text.h"
#include "host/windows_calls.h"

namespace host {
namespace {

bool is_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool is_trail_byte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// The bytes of the character at `at`: two for a lead byte and a second byte, one for any other
// byte (a lead byte at the end, or before a line end or an escape, is a character of its own).
std::size_t character_size(std::string_view text, std::size_t at) {
  const bool pair = at + 1 < text.size() && is_lead_byte(static_cast<unsigned char>(text[at])) &&
                    is_trail_byte(static_cast<unsigned char>(text[at + 1]));
  return pair ? 2 : 1;
}

// `text` without its escapes: each sequence ESC [ parameters final, and a lone ESC.
std::wstring without_escapes(std::wstring_view text) {
  std::wstring plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != L'\x1b') {
      plain.push_back(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == L'[') {
      i = std::min(text.find_first_not_of(L"0123456789;", i + 2), text.size());
    }
  }
  return plain;
}

bool write_console(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 8192));
    if (!WriteConsoleW(console, text.data(), chunk, &written, nullptr) || written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

// Whether the console is this process's alone, as Windows makes one for a program started from
// Explorer, with standard input on it too: not a console of cmd's, PowerShell's or Windows
// Terminal's, which outlives the program.
bool console_of_its_own() {
  DWORD mode = 0;
  DWORD ids[4];  // the count comes back whole even when the list does not fit
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) &&
         GetConsoleProcessList(ids, 4) == 1;
}

}  // namespace

std::wstring cp932_to_utf16(std::string_view cp932) {
  bool ok = true;
  std::wstring wide = widen(cp932, 932, MB_ERR_INVALID_CHARS, ok);
  if (ok) return wide;
  // Character by character, so that one bad byte costs one character only.
  wide.clear();
  for (std::size_t i = 0; i < cp932.size();) {
    const std::size_t n = character_size(cp932, i);
    std::wstring one = widen(cp932.substr(i, n), 932, MB_ERR_INVALID_CHARS, ok);
    if (!ok) one = widen(cp932.substr(i, n), 932, 0, ok);
    wide += one;
    i += n;
  }
  return wide;
}

std::wstring console_text(const Output& output, bool colours) {
  std::wstring text;
  for (const Piece& piece : pieces(output)) {
    if (!piece.outside) {
      const std::wstring own = cp932_to_utf16(with_crlf(piece.bytes));
      text += colours ? own : without_escapes(own);
      continue;
    }
    // No control byte: no escape, no line end. Read as the summary's path was opened: UTF-8, as
    // the settings of a Windows of today are written, from UTF-8; anything else in the system's
    // ANSI code page, so that the message names the folder that was tried.
    // Nor a C1 control (U+0080 to U+009F), which a console that takes escapes may act on as on
    // ESC and the byte after it.
    const std::string shown = controls_shown(piece.bytes);
    bool ok = true;
    std::wstring wide = widen(shown, is_utf8(shown) ? CP_UTF8 : CP_ACP, 0, ok);
    for (wchar_t& c : wide) {
      if (c >= 0x80 && c <= 0x9F) c = L'?';
    }
    text += wide;
  }
  return text;
}

bool ends_the_wait(const INPUT_RECORD& event) {
  if (event.EventType != KEY_EVENT || !event.Event.KeyEvent.bKeyDown) return false;
  switch (event.Event.KeyEvent.wVirtualKeyCode) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU:
    case VK_LSHIFT: case VK_RSHIFT: case VK_LCONTROL: case VK_RCONTROL:
    case VK_LMENU: case VK_RMENU: case VK_LWIN: case VK_RWIN:
    case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
      return false;  // Shift, Ctrl, Alt, the Windows keys and the lock keys
    default:
      return true;
  }
}

int show(const Output& output, int status, std::string_view prompt) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return 1;
  DWORD mode = 0;
  if (!GetConsoleMode(out, &mode)) return write_all(out, with_crlf(output.bytes)) ? status : 1;

  const bool colours =
      SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  const bool written = write_console(out, console_text(output, colours));
  SetConsoleMode(out, mode);  // the text is whole whatever this says
  if (console_of_its_own()) {
    write_console(out, cp932_to_utf16(with_crlf(prompt)));
    // Until a key goes down; input that cannot be read ends the wait, so that it never hangs.
    INPUT_RECORD event;
    DWORD n = 0;
    while (ReadConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), &event, 1, &n) && n == 1 &&
           !ends_the_wait(event)) {
    }
  }
  return written ? status : 1;
}

}  // namespace host
