// What a POSIX terminal is given for a run's output (host::terminal_text), on any bytes: text
// from outside the program never gives the terminal a control byte, whichever its character set
// (nor, on a UTF-8 one, a C1 control), and the program's own text and the outside text are each
// shown as they would be alone.
//
// Input: the first byte is how many bytes of the rest (at most all) are the program's own text;
// the others are text from outside.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support.h"
#include "host/outside_text.h"
#include "host/posix.h"

namespace {

host::Output own(std::string_view text) { return {std::string(text), {}}; }
host::Output outside(std::string_view text) { return {std::string(text), {{0, text.size()}}}; }

bool has_control_byte(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// A C1 control in UTF-8, U+0080 to U+009F: C2 then 80 to 9F.
bool has_c1_control(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) == 0xC2 &&
        static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t cut = data[0] < text.size() ? data[0] : text.size();
  const std::string_view own_text = text.substr(0, cut), outside_text = text.substr(cut);
  host::Output output = own(own_text);
  output.bytes += outside_text;
  output.outside.push_back({cut, outside_text.size()});

  // A terminal of another character set: the bytes, the outside text's control bytes as '?'.
  FUZZ_CHECK(host::terminal_text(output, false) ==
             std::string(own_text) + host::controls_shown(outside_text));
  // A UTF-8 terminal: each piece as it is shown alone; the outside text well-formed UTF-8,
  // without a control byte or a C1 control.
  const std::string outside_shown = host::terminal_text(outside(outside_text), true);
  FUZZ_CHECK(!has_control_byte(outside_shown));
  FUZZ_CHECK(host::is_utf8(outside_shown) && !has_c1_control(outside_shown));
  FUZZ_CHECK(host::terminal_text(output, true) ==
             host::terminal_text(own(own_text), true) + outside_shown);

  // ASCII, the colours among it, passes unchanged.
  bool ascii = true;
  for (char c : own_text) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) FUZZ_CHECK(host::terminal_text(own(own_text), true) == own_text);
  return 0;
}
