// What a run prints, on standard output for Windows (host::show). Into a file or a pipe go the
// program's code page 932 bytes with every line end as CR LF. A console is given UTF-16 text
// (WriteConsoleW), so that its code page never matters (and is never changed). For the colours,
// its reading of colour sequences (ENABLE_VIRTUAL_TERMINAL_PROCESSING, Windows 10 on) is turned
// on for the text, and its mode put back after it; a console that refuses (an older one) is given
// the text without its colours.
//
// A console that Windows made for this run alone (the program was started from Explorer) closes
// the moment the program ends; there the run ends with the words of the system's own pause and a
// wait for a key.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "host/host.h"

namespace host {

// Code page 932 bytes in UTF-16; a byte that is no character of the code page becomes what the
// system's conversion makes of it.
std::wstring cp932_to_utf16(std::string_view cp932);

// What a console is given for `output`: the program's text in UTF-16, every line end as CR LF,
// with its colour sequences when `colours` and without any escape otherwise; text from outside
// with each control byte as '?', read as UTF-8 when it is valid UTF-8, in the system's ANSI code
// page otherwise, as the path was opened (host/outside_text.h).
std::wstring console_text(const Output& output, bool colours);

// Whether an event of the console's input ends the wait for a key: a key going down, but not a
// modifier key alone.
bool ends_the_wait(const INPUT_RECORD& event);

}  // namespace host
