// The POSIX host's files: names matched as the old system matched them (without regard to case),
// files opened for reading and read at absolute offsets, and the helpers that the host's other
// files share (host/posix.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "host/dos_text.h"
#include "host/host.h"
#include "host/posix.h"

// Offsets and sizes of files are 64-bit on every POSIX host (the build asks for them): a log may
// lie on a file system with 64-bit inode numbers or be past 2 GiB on a 32-bit host too.
static_assert(sizeof(off_t) == 8, "off_t must be 64-bit: build with _FILE_OFFSET_BITS=64");

namespace host {

std::pair<std::string, std::string> split_path(const std::string& path) {
  const std::size_t cut = path.find_last_of(kSeparator);
  if (cut == std::string::npos) return {"", path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return calls().lstat(path.c_str(), &st) == 0;
}

}  // namespace

Lookup find_existing(const std::string& path, std::string& name) {
  name = path;
  if (path.empty() || exists(path)) return Lookup::found;
  auto [dir, base] = split_path(path);
  if (base.empty()) return Lookup::found;
  const std::string listed = dir.empty() ? "." : dir;
  DIR* d = retry_interrupted([&] { return calls().opendir(listed.c_str()); });
  if (d == nullptr) {
    const bool no_listing = errno == EACCES || errno == ENOENT || errno == ENOTDIR;
    return no_listing ? Lookup::found : Lookup::failed;
  }
  std::vector<std::string> matches;
  bool failed = false;
  for (;;) {
    errno = 0;
    const dirent* entry = calls().readdir(d);
    if (entry == nullptr) {
      failed = errno != 0;
      break;
    }
    if (same_ignoring_ascii_case(entry->d_name, base)) matches.emplace_back(entry->d_name);
  }
  calls().closedir(d);
  if (failed) return Lookup::failed;
  if (!matches.empty()) name = dir + *std::min_element(matches.begin(), matches.end());
  return Lookup::found;
}

std::string real_path(const std::string& path) {
  char* real = calls().realpath(path.c_str(), nullptr);
  if (real == nullptr) return "";
  std::string out = real;
  std::free(real);
  return out;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n =
        retry_interrupted([&] { return calls().write(fd, bytes.data(), bytes.size()); });
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool is_separator(char c) { return c == kSeparator; }

OpenStatus open_for_reading(const std::string& path, File& out) {
  // A file to read is tried under its exact name when the directory cannot be listed.
  std::string name;
  find_existing(path, name);
  // O_NONBLOCK so that a pipe under the log's name cannot hold the run up; it is refused below.
  // On the regular file that is read it means nothing, and it is left set.
  const int fd = retry_interrupted(
      [&] { return calls().open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
  if (fd < 0) return OpenStatus::missing;
  struct stat st;
  if (calls().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    calls().close(fd);
    return OpenStatus::missing;
  }
  out.fd = fd;
  return OpenStatus::ok;
}

long long read_at(const File& file, std::uint64_t offset, char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = retry_interrupted([&] {
      return calls().pread(file.fd, buffer + done, size - done, static_cast<off_t>(offset + done));
    });
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

void close(File& file) {
  if (file.fd >= 0) calls().close(file.fd);
  file.fd = -1;
}

}  // namespace host
