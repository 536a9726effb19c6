// The settings' first line and its first token, from any bytes in a real settings file.
//
// Input: the first byte says how often the rest is repeated (see fuzz::stretch), so that runs of
// CR longer than the reader's buffer can be reached; the rest is the settings file.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support.h"
#include "host/host.h"
#include "report/summary.h"

namespace {

bool is_delimiter(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The first line read byte by byte: a UTF-8 byte-order mark at the file's start passed over, CR
// dropped, Ctrl-Z or the end stops, the LF kept, 255 characters at most.
std::string plain_first_line(const std::string& bytes) {
  std::string_view text = bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string line;
  for (char c : text) {
    if (line.size() == 255 || c == '\x1a') break;
    if (c == '\r') continue;
    line += c;
    if (c == '\n') break;
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::scratch_dir() + "/plovik.cfg";
  const std::string bytes = fuzz::stretch(data, size);
  fuzz::put_file(path, bytes);

  host::File file;
  FUZZ_CHECK(host::open_for_reading(path, file) == host::OpenStatus::ok);
  TextFile settings = text_file(file);
  const std::string line = settings_first_line(settings);
  FUZZ_CHECK(!settings.failed);

  FUZZ_CHECK(line == plain_first_line(bytes));
  FUZZ_CHECK(line.size() <= 255);
  FUZZ_CHECK(line.find('\r') == std::string::npos);
  FUZZ_CHECK(line.find('\x1a') == std::string::npos);
  const std::size_t lf = line.find('\n');
  FUZZ_CHECK(lf == std::string::npos || lf + 1 == line.size());

  const std::string_view token = first_token(line);
  FUZZ_CHECK(token.find_first_of(std::string_view(" \t\n\0", 4)) == std::string_view::npos);
  // A NUL byte ends the line for the token.
  const std::string_view text = std::string_view(line).substr(0, line.find('\0'));
  if (token.empty()) {
    // No token: the line is all delimiters up to its end or a NUL.
    for (char c : text) FUZZ_CHECK(is_delimiter(c));
    return 0;
  }
  // The token lies in the line, after delimiters only, and ends at a delimiter or the line's end.
  FUZZ_CHECK(token.data() >= text.data() &&
             token.data() + token.size() <= text.data() + text.size());
  const std::size_t start = static_cast<std::size_t>(token.data() - text.data());
  for (std::size_t i = 0; i < start; ++i) FUZZ_CHECK(is_delimiter(text[i]));
  const std::size_t end = start + token.size();
  FUZZ_CHECK(end == text.size() || is_delimiter(text[end]));
  return 0;
}
