// The console's code page 932 to UTF-8 conversion on any bytes: the program's texts reach it in
// pieces (and the summary's path, from the settings, among them), so converting in pieces must
// give what converting at once gives, with what is held back at the end written out as it is.
//
// Input: the first byte picks where the rest is cut into pieces (a cut after every n-th byte,
// n from 1 to 8); the rest is the text.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/support.h"
#include "host/posix.h"

namespace {

std::string convert_whole(std::string_view text) {
  host::Cp932Decoder decoder;
  std::string out = host::cp932_to_utf8(decoder, text);
  return out + host::cp932_finish(decoder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 8;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::string whole = convert_whole(text);
  std::string pieces;
  host::Cp932Decoder decoder;
  for (std::size_t at = 0; at < text.size(); at += step) {
    pieces += host::cp932_to_utf8(decoder, text.substr(at, step));
  }
  pieces += host::cp932_finish(decoder);
  FUZZ_CHECK(pieces == whole);

  // ASCII, the colours among it, passes unchanged.
  bool ascii = true;
  for (char c : text) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) FUZZ_CHECK(whole == text);
  return 0;
}
