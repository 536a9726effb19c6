/*
 * Gives the fuzz targets their file system and their inputs. The scratch directory is made on the
 * first call for it and that same call registers its removal at exit. Files are written in full or
 * the process aborts, since a failed check ends in fail. stretch turns a short input into one long
 * enough to reach the log reader's buffer edge.
 */
#include "fuzz/support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tally/log_file.h"

namespace fuzz {

void fail(const char* file, int line, const char* what) {
  std::fprintf(stderr, "\n%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

namespace {
std::string make_scratch_dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/dev/shm";
  if (access(base.c_str(), W_OK) != 0) base = "/tmp";
  std::string templ = base + "/plovik-fuzz-XXXXXX";
  // mkdtemp writes the unique ending over the X's in place, so templ then holds the real path.
  if (mkdtemp(templ.data()) == nullptr) fail(__FILE__, __LINE__, "mkdtemp");
  return templ;
}

// Declared ahead because the_scratch_dir registers it and it calls the_scratch_dir in turn.
void remove_scratch_dir();

// Never freed, so that it still stands when the exit handler removes the directory.
const std::string& the_scratch_dir() {
  static const std::string* const dir = [] {
    auto* made = new std::string(make_scratch_dir());
    // Exit handlers do not run on abort, so a failed check leaves the directory and its files
    // behind.
    std::atexit(remove_scratch_dir);
    return made;
  }();
  return *dir;
}

void remove_scratch_dir() {
  std::error_code ec;
  std::filesystem::remove_all(the_scratch_dir(), ec);
}
}  // namespace

const std::string& scratch_dir() { return the_scratch_dir(); }

void put_file(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FUZZ_CHECK(fd >= 0);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as a failure too, as the loop would otherwise never advance.
    FUZZ_CHECK(n > 0);
    done += static_cast<std::size_t>(n);
  }
  FUZZ_CHECK(::close(fd) == 0);
}

void empty_dir(const std::string& dir) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::filesystem::remove_all(entry.path(), ec);
  }
  FUZZ_CHECK(!ec);
}

std::string stretch(std::uint8_t first, const std::uint8_t* rest, std::size_t size) {
  std::string once(reinterpret_cast<const char*>(rest), size);
  if (first < 0xF0 || size == 0) return once;
  const std::size_t edge = kBufferRecords * kRecordSize;
  // 0xF0 gives 8 records short of the edge, 0xF8 the edge itself and 0xFF 7 records past it.
  const std::size_t want = edge - 8 * kRecordSize + (first - 0xF0u) * kRecordSize;
  // Whole copies of the bytes, enough to reach `want`, made by doubling.
  const std::size_t total = (want + size - 1) / size * size;
  // With 3 bytes and a want of 13, total is 15 and out grows 3, 6, 12, 15, the last append cut to
  // fit.
  std::string out = once;
  out.reserve(total);
  while (out.size() < total) out.append(out, 0, std::min(out.size(), total - out.size()));
  return out;
}

std::string stretch(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  return stretch(data[0], data + 1, size - 1);
}

}  // namespace fuzz
