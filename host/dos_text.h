// Two habits of the old MS-DOS system that the program keeps on every host, shared by the hosts
// and by the summary (report/summary.cc), which cannot share a file above host/: text written in
// text mode, with CR LF line ends, and file names that are the same whatever their ASCII case.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace host {

// `text` as a text-mode write puts it in a file: every line end (LF) as CR LF.
inline std::string with_crlf(std::string_view text) {
  std::string crlf;
  crlf.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  return crlf;
}

// Whether two names are the same but for the case of their ASCII letters (every other byte as it
// is), as the old system matched file names (host.h).
inline bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace host
