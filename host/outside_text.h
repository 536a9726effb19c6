// Text that comes from outside the program, as the hosts show it and name files with it. The
// settings' path is the one such text: it may have been written either way, as code page 932 on
// an MS-DOS machine (or by Notepad as "ANSI" on a Japanese Windows), or as UTF-8, as today's
// systems write it. Japanese in code page 932 is almost never valid UTF-8: most of its first bytes
// (0x81 to 0x9F) and its half-width kana cannot start a UTF-8 sequence. So where the path's
// encoding matters (the Windows host opens it, and a terminal or a console shows it), bytes that
// are valid UTF-8 are taken as UTF-8, as Notepad takes a file without a byte-order mark, and any
// others as code page 932 (the Windows host opens and shows them in the system's ANSI code page,
// which is 932 on a Japanese Windows). And where it is shown to the user, no byte of it may drive
// the terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace host {

// Whether `text` is well-formed UTF-8: no stray continuation byte, no sequence cut short, no
// overlong form, no surrogate and nothing past U+10FFFF. Every ASCII text is.
bool is_utf8(std::string_view text);

// `text` with each control byte, 0x00 to 0x1F and DEL 0x7F, as '?'. The second byte of a code
// page 932 character is never one of them, so every character stays whole.
std::string controls_shown(std::string_view text);

// Outside text in UTF-8, as a terminal or console that takes UTF-8 is given it: each C1 control
// (U+0080 to U+009F, which such a terminal may act on as it does on ESC and the byte after it:
// U+009B is ESC [) and each byte that is no part of a well-formed character as '?'.
std::string utf8_controls_shown(std::string_view text);

// A run's output (host::Output) in its pieces, in order: the program's own text, or text from
// outside, which each host shows by the rules above.
struct Piece {
  std::string_view bytes;
  bool outside;
};
std::vector<Piece> pieces(const Output& output);

}  // namespace host
