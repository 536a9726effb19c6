#include "host/outside_text.h"

namespace host {

namespace {

// The length of the well-formed UTF-8 character at text[i], or 0 where none starts there.
std::size_t utf8_character_size(std::string_view text, std::size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  // How many continuation bytes follow the lead byte, and the range of the first of them
  // (narrower after E0, ED, F0 and F4: no overlong form, no surrogate, nothing past U+10FFFF).
  std::size_t more = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead < 0x80) {
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - i - 1 < more) return 0;
  for (std::size_t k = 1; k <= more; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[i + k]);
    if (c < low || c > high) return 0;
    low = 0x80;
    high = 0xBF;
  }
  return more + 1;
}

}  // namespace

bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8_character_size(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_controls_shown(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8_character_size(text, i);
    const bool c1 = n == 2 && static_cast<unsigned char>(text[i]) == 0xC2 &&
                    static_cast<unsigned char>(text[i + 1]) < 0xA0;
    if (n == 0 || c1) {
      shown.push_back('?');
      i += n == 0 ? 1 : n;
    } else {
      shown.append(text.substr(i, n));
      i += n;
    }
  }
  return shown;
}

std::string controls_shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

std::vector<Piece> pieces(const Output& output) {
  const std::string_view bytes = output.bytes;
  std::vector<Piece> all;
  std::size_t at = 0;
  for (const Output::Span& span : output.outside) {
    if (span.at > at) all.push_back({bytes.substr(at, span.at - at), false});
    all.push_back({bytes.substr(span.at, span.size), true});
    at = span.at + span.size;
  }
  if (at < bytes.size()) all.push_back({bytes.substr(at), false});
  return all;
}

}  // namespace host
