// The Windows console layer: the program's code page 932 text and its colour sequences, turned
// into calls to the console. It is kept apart from the console itself, behind the calls it makes,
// so that what it asks of a console can be recorded and checked without one.
//
// The text is turned into UTF-16 for WriteConsoleW, so the console's code page never matters (and
// is never changed); every line end is written as CR LF. When the console reads the colour
// sequences itself (ENABLE_VIRTUAL_TERMINAL_PROCESSING, Windows 10 on) they are passed on with the
// text. Otherwise each of the program's sequences, ESC [ n m with n one of 31, 32, 33, 35, 36 and
// 0, becomes a SetConsoleTextAttribute call: the colour as the foreground over the console's own
// background, 0 the console's colours as they were before the run. No escape byte reaches the
// console: any other sequence is dropped. A character or sequence cut off at the end of a write is
// held back and joined to the next.
//
// A console that Windows made for this run alone (the program was started from Explorer) closes
// the moment the program ends; there the run ends with the words of the system's own pause and a
// wait for a key, with the console's mode and colours already put back.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/windows.h"

namespace host {

// One event of the console's input, as much of it as the wait for a key reads.
struct ConsoleInput {
  bool key = false;               // a key event (not the mouse, the focus or a resize)
  bool down = false;              // the key went down
  std::uint16_t virtual_key = 0;  // which key: its virtual-key code
};

// The calls of standard output's console, and of standard input's for the wait at the end.
struct ConsoleCalls {
  std::function<bool(std::wstring_view)> write;          // WriteConsoleW
  std::function<bool(std::uint16_t)> set_attributes;     // SetConsoleTextAttribute
  std::function<bool(std::uint16_t&)> get_attributes;    // GetConsoleScreenBufferInfo
  std::function<bool(unsigned long&)> get_mode;          // GetConsoleMode: false for no console
  std::function<bool(unsigned long)> set_mode;           // SetConsoleMode
  std::function<bool(unsigned long&)> get_input_mode;    // GetConsoleMode of standard input
  std::function<bool(unsigned long&)> count_processes;   // GetConsoleProcessList: how many
  std::function<bool(ConsoleInput&)> read_input;         // ReadConsoleInputW: the next event
};

// The console attributes for the SGR parameter `code` over the console's `saved` attributes;
// nothing for a parameter the program does not use.
std::optional<std::uint16_t> sgr_attributes(int code, std::uint16_t saved);

// Code page 932 bytes in UTF-16; a byte that is no character of the code page becomes what the
// system's conversion makes of it.
std::wstring cp932_to_utf16(std::string_view cp932);

// Starts the run on a console whose mode is `mode`: turns on its reading of colour sequences
// (ENABLE_VIRTUAL_TERMINAL_PROCESSING) when it is off and the console takes it; otherwise, when
// the console cannot read them, keeps its colours to put back at the end.
void console_text_start(ConsoleText& text, const ConsoleCalls& calls, unsigned long mode);

// Writes `cp932` to the console through `calls`; false when a call failed.
bool console_text_write(ConsoleText& text, const ConsoleCalls& calls, std::string_view cp932);
// Writes text from outside the program, each control byte as '?': none of its bytes is an escape
// or a line end to the console, whichever way the console takes the colours. Its characters are
// read as UTF-8 when it is valid UTF-8, as code page 932 otherwise (host/outside_text.h).
bool console_text_write_untrusted(ConsoleText& text, const ConsoleCalls& calls,
                             std::string_view bytes);
// Writes out what is held back and puts the saved colours and mode back if they were changed.
bool console_text_finish(ConsoleText& text, const ConsoleCalls& calls);

// After console_text_finish: when standard output and standard input are both a console and this
// process is the console's only one, writes `prompt` and waits for a key to go down (a modifier
// key alone does not count). Anything else, a call that fails included, writes and waits for
// nothing. Says whether it waited.
bool console_text_pause(const ConsoleCalls& calls, std::string_view prompt);

}  // namespace host
