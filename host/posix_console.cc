// The console for POSIX systems: standard output, written as the program's code page 932 bytes
// or, to a terminal whose locale wants it, converted to UTF-8 (iconv).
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

// Whether text for the console must be shown as UTF-8: true when `fd` is a terminal and the
// locale's character set (after setlocale(LC_CTYPE, "")) is UTF-8.
bool console_wants_utf8(int fd) {
  if (!isatty(fd)) return false;
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

std::string cp932_to_utf8(Cp932Decoder& decoder, std::string_view cp932) {
  std::string in = decoder.pending + std::string(cp932);
  decoder.pending.clear();
  if (decoder.converter == nullptr && !decoder.unavailable) {
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      decoder.unavailable = true;
    } else {
      decoder.converter = cd;
    }
  }
  if (decoder.unavailable) return in;
  iconv_t cd = static_cast<iconv_t>(decoder.converter);
  std::string out;
  char* src = in.data();
  std::size_t src_left = in.size();
  char chunk[256];
  while (src_left > 0) {
    char* dst = chunk;
    std::size_t dst_left = sizeof chunk;
    const std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(chunk, static_cast<std::size_t>(dst - chunk));
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno == EINVAL) {  // a character cut off at the end: wait for the rest
      decoder.pending.assign(src, src_left);
      break;
    }
    out.push_back(*src);  // no character of the code page: the byte as it is
    ++src;
    --src_left;
  }
  return out;
}

std::string cp932_finish(Cp932Decoder& decoder) {
  std::string rest = std::move(decoder.pending);
  decoder.pending.clear();
  if (decoder.converter != nullptr) iconv_close(static_cast<iconv_t>(decoder.converter));
  decoder.converter = nullptr;
  return rest;
}

Console open_console() {
  Console console;
  console.terminal = isatty(STDOUT_FILENO) != 0;
  console.utf8 = console.terminal && console_wants_utf8(STDOUT_FILENO);
  return console;
}

namespace {
// Bytes held for standard output are written once this many are held, and at the end.
constexpr std::size_t kConsoleHold = 1 << 16;

// Writes out what the console holds, all of it. After a failure nothing more is written.
bool write_held(Console& console) {
  if (!console.failed && !write_all(STDOUT_FILENO, console.held)) console.failed = true;
  console.held.clear();
  return !console.failed;
}

bool put(Console& console, std::string_view bytes) {
  if (console.failed) return false;
  console.held.append(bytes);
  return console.held.size() < kConsoleHold || write_held(console);
}
}  // namespace

bool console_write(Console& console, std::string_view cp932) {
  if (!console.utf8) return put(console, cp932);
  return put(console, cp932_to_utf8(console.decoder, cp932));
}

bool console_write_untrusted(Console& console, std::string_view bytes) {
  if (!console.terminal) return console_write(console, bytes);
  const std::string shown = controls_shown(bytes);
  // Text that is UTF-8 was written so (the settings of this system, most likely): a UTF-8
  // terminal shows it as it is, where read as code page 932 it would name another path.
  if (!console.utf8 || !is_utf8(shown)) return console_write(console, shown);
  std::string pending = std::move(console.decoder.pending);  // never more than a cut-off byte
  console.decoder.pending.clear();
  return put(console, pending + shown);
}

void console_pause(Console&, std::string_view) {}  // a terminal stays when the program ends

bool console_finish(Console& console) {
  const bool ok = put(console, cp932_finish(console.decoder));
  return write_held(console) && ok;
}

}  // namespace host
