// The POSIX host's safe replacement of a file: the new bytes in a temporary file beside it,
// flushed, then renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "host/host.h"
#include "host/posix.h"

namespace host {
namespace {

// The pattern of mkstemp for the temporary file beside `base` in `dir`: a dot, `base`, and a
// unique ending. Where that would be longer than the directory's file system takes a name
// (pathconf), the end of `base` gives way to the ending, so that the temporary name is as long
// as `base`; it is cut where a UTF-8 character starts, for the file systems that take only UTF-8
// names.
std::string temporary_pattern(const std::string& dir, const std::string& base) {
  constexpr std::string_view kEnding = ".XXXXXX";
  const std::size_t added = 1 + kEnding.size();
  const long limit = calls().pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  std::size_t keep = base.size();
  if (limit > 0 && base.size() + added > static_cast<std::size_t>(limit) && base.size() > added) {
    keep = base.size() - added;
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
  }
  return dir + "." + base.substr(0, keep) + std::string(kEnding);
}

}  // namespace

bool replace_file(const std::string& path, std::string_view contents) {
  std::string target;
  // Without the listing, a case twin of the file could be left beside a second one.
  if (find_existing(path, target) == Lookup::failed) return false;
  struct stat st;
  bool had_file = false;
  mode_t mode = 0;
  if (calls().lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // Replace the file the link leads to, and keep the link.
      target = real_path(target);
      if (target.empty() || calls().stat(target.c_str(), &st) != 0) return false;
    }
    if (!S_ISREG(st.st_mode)) return false;
    had_file = true;
    mode = st.st_mode & 07777;
  } else if (errno != ENOENT) {
    // Whether a file (or a link) stands there cannot be told: writing now could put a plain file
    // in place of a link, or lose the old file's mode.
    return false;
  }
  if (!had_file) {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }

  auto [dir, base] = split_path(target);
  if (base.empty()) return false;
  const std::string pattern = temporary_pattern(dir, base);
  std::string temp;
  const int fd = retry_interrupted([&] {
    temp = pattern;
    return calls().mkstemp(temp.data());
  });
  if (fd < 0) return false;
  bool ok = calls().fchmod(fd, mode) == 0 && write_all(fd, contents);
  ok = ok && retry_interrupted([&] { return calls().fsync(fd); }) == 0;
  // A close cut short by a signal has still let the descriptor go (it must not be closed again),
  // and the bytes were flushed above; any other failure of the close is a failed write.
  if (calls().close(fd) != 0 && errno != EINTR) ok = false;
  ok = ok && calls().rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    calls().unlink(temp.c_str());
    return false;
  }
  // Make the new name itself durable; the data is in place whatever this says.
  const std::string folder = dir.empty() ? "." : dir;
  const int dfd = retry_interrupted(
      [&] { return calls().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (dfd >= 0) {
    retry_interrupted([&] { return calls().fsync(dfd); });
    calls().close(dfd);
  }
  return true;
}

}  // namespace host
