// leading_int on any bytes, held against a plain modular reading and, while the digits fit,
// against strtoll.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/reference.h"
#include "fuzz/support.h"
#include "tally/leading_int.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const wrap::i32 value = leading_int(text);
  FUZZ_CHECK(value == ref::leading_int(text));

  // strtoll reads the same prefix (its whitespace in the C locale is the same six bytes) but
  // stops at a NUL; with at most 18 digits it is exact, and its value's low 32 bits must match.
  const std::string terminated(text.substr(0, text.find('\0')));
  char* end = nullptr;
  const long long wide = std::strtoll(terminated.c_str(), &end, 10);
  std::size_t digits = 0;
  for (const char* p = end; p > terminated.c_str() && p[-1] >= '0' && p[-1] <= '9'; --p) ++digits;
  if (digits <= 18) {
    const auto low = static_cast<std::uint32_t>(static_cast<unsigned long long>(wide));
    FUZZ_CHECK(value == static_cast<wrap::i32>(low));
  }
  return 0;
}
