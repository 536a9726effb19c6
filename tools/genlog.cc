// Makes a plausible session log: sessions day after day, several a day, each a 56-byte record of
// 54 characters and CR LF, as the dial-up program writes them, e.g.
//   "1996/05/10 07:12:00 00:12:40   120" padded with spaces.
// The same arguments always give the same bytes.
//
//   plovik_genlog [--records N] [--from YYYY/MM] [--seed S] [--shuffle] OUT
//
// Without --records it writes one year of sessions from the --from month (default 1996/01).
// --shuffle gives every record a month drawn at random instead of the month it falls in, as in a
// log merged from two machines or sorted by another column: the months are no longer in blocks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/splitmix.h"

namespace {

int below(std::uint64_t& state, int n) { return static_cast<int>(next_random(state) % static_cast<std::uint64_t>(n)); }

int days_in(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

int usage() {
  std::fprintf(stderr, "usage: plovik_genlog [--records N] [--from YYYY/MM] [--seed S] [--shuffle] OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long long records = -1;
  int year = 1996, month = 1;
  std::uint64_t seed = 1;
  bool shuffle = false;
  const char* out_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc) {
      records = std::atoll(argv[++i]);
    } else if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d/%d", &year, &month) != 2 || month < 1 || month > 12) return usage();
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--shuffle") == 0) {
      shuffle = true;
    } else if (argv[i][0] != '-' && out_path == nullptr) {
      out_path = argv[i];
    } else {
      return usage();
    }
  }
  if (out_path == nullptr) return usage();
  std::FILE* out = std::fopen(out_path, "wb");
  if (out == nullptr) {
    std::perror(out_path);
    return 1;
  }

  std::uint64_t state = seed;
  const int end_year = year + 1, end_month = month;  // one year, unless --records says otherwise
  long long written = 0;
  for (;;) {
    if (records < 0 && year == end_year && month == end_month) break;
    for (int day = 1; day <= days_in(year, month); ++day) {
      if (records >= 0 && written >= records) break;
      const int sessions = 1 + below(state, 4);
      // Sessions of a day in start order; some before noon, most in the evening.
      int hour = below(state, 3) == 0 ? 3 + below(state, 9) : 18 + below(state, 4);
      for (int s = 0; s < sessions && hour < 24; ++s) {
        if (records >= 0 && written >= records) break;
        const int minute = below(state, 60), second = below(state, 60);
        const int length = 20 + below(state, below(state, 5) == 0 ? 7200 : 1500);  // seconds
        const int fee = 10 * ((length + 179) / 180);  // 10 yen for every 3 minutes begun
        const int record_month = shuffle ? 1 + below(state, 12) : month;
        char line[64];
        std::snprintf(line, sizeof line, "%04d/%02d/%02d %02d:%02d:%02d %02d:%02d:%02d  %4d",
                      year % 10000, record_month, day, hour, minute, second, length / 3600,
                      length / 60 % 60, length % 60, fee % 10000);
        std::fprintf(out, "%-54s\r\n", line);
        ++written;
        hour += 1 + below(state, 3);
      }
    }
    if (records >= 0 && written >= records) break;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  if (std::fclose(out) != 0) {
    std::perror(out_path);
    return 1;
  }
  return 0;
}
