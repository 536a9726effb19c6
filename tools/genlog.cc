// Writes a plausible session log (tools/genlog.h) to OUT. The same arguments always give the same
// bytes.
//
//   plovik_genlog [--records N] [--years N] [--from YYYY/MM] [--seed S] [--shuffle] OUT
//
// Without --records it writes --years years of sessions (default 1) from the --from month
// (default 1996/01). --shuffle gives every record a month drawn at random instead of the month it
// falls in, as in a log merged from two machines or sorted by another column: the months are no
// longer in blocks, the years still are.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/genlog.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: plovik_genlog [--records N] [--years N] [--from YYYY/MM] [--seed S] "
               "[--shuffle] OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  LogShape shape;
  const char* out_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--records") == 0 && i + 1 < argc) {
      shape.records = std::atoll(argv[++i]);
    } else if (std::strcmp(argv[i], "--years") == 0 && i + 1 < argc) {
      shape.years = std::atoi(argv[++i]);
      if (shape.years < 1) return usage();
    } else if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d/%d", &shape.year, &shape.month) != 2 || shape.month < 1 ||
          shape.month > 12) {
        return usage();
      }
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      shape.seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--shuffle") == 0) {
      shape.shuffle = true;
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
  const std::string log = generated_log(shape);
  if (std::fwrite(log.data(), 1, log.size(), out) != log.size() || std::fclose(out) != 0) {
    std::perror(out_path);
    return 1;
  }
  return 0;
}
