#pragma once

#include <string_view>

#include "tally/wrap.h"

// Reads a number the way the month argument and every log field are read: leading whitespace
// (space, tab, LF, VT, FF, CR) skipped, one optional sign, then decimal digits up to the first other
// character. No digits give 0; a value beyond 32 bits wraps around modulo 2^32.
wrap::i32 leading_int(std::string_view text);
