// What a run prints, on standard output for POSIX systems: the program's code page 932 bytes as
// they are, or, on a terminal whose locale wants it, converted to UTF-8 (iconv).
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/outside_text.h"
#include "host/posix.h"

namespace host {

namespace {

// Whether a terminal must be given UTF-8: when the locale's character set (after
// setlocale(LC_CTYPE, "")) is UTF-8.
bool wants_utf8() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// `cp932` in UTF-8. A byte that is no character of the code page, or starts one cut off at the
// end, stays as it is; without the system's conversion, all of them do.
std::string cp932_to_utf8(std::string_view cp932) {
  const iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(cp932);
  std::string in(cp932), out;
  char* src = in.data();
  std::size_t src_left = in.size();
  char chunk[256];
  while (src_left > 0) {
    char* dst = chunk;
    std::size_t dst_left = sizeof chunk;
    const std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(chunk, static_cast<std::size_t>(dst - chunk));
    if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    out.push_back(*src);  // no character of the code page, or one cut off: the byte as it is
    ++src;
    --src_left;
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string terminal_text(const Output& output, bool utf8) {
  std::string text;
  for (const Piece& piece : pieces(output)) {
    if (!piece.outside) {
      text += utf8 ? cp932_to_utf8(piece.bytes) : std::string(piece.bytes);
      continue;
    }
    const std::string shown = controls_shown(piece.bytes);
    if (!utf8) {
      text += shown;
      continue;
    }
    // Text that is UTF-8 was written so (the settings of this system, most likely): a UTF-8
    // terminal shows it as it is, where read as code page 932 it would name another path. Either
    // way without a C1 control, nor a byte that the conversion left as it was.
    text += utf8_controls_shown(is_utf8(shown) ? shown : cp932_to_utf8(shown));
  }
  return text;
}

int show(const Output& output, int status, std::string_view) {  // a terminal stays: no prompt
  const bool terminal = calls().isatty(STDOUT_FILENO) != 0;
  const std::string text = terminal ? terminal_text(output, wants_utf8()) : output.bytes;
  return write_all(STDOUT_FILENO, text) ? status : 1;
}

}  // namespace host
