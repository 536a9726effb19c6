// Test helpers for POSIX hosts only, shared by the runs of the built program.
#pragma once

#include <map>
#include <string>

// The environment a run of the built program gets: a small clean one (PATH, TZ=UTC,
// LC_ALL=C.UTF-8), the sanitizer options the tests were given, then `extra`. `date` is the date
// faketime will set, or "" for none: under faketime a sanitizer report dies in its symbolizer (a
// futex error, which faketime turns into status 1), so there reports come with bare addresses.
std::map<std::string, std::string> program_environment(
    const std::string& date, const std::map<std::string, std::string>& extra);
