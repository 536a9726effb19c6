// The host interface for POSIX systems: file names, files and the process. The console is
// host/posix_console.cc.
#include <dirent.h>
#include <fcntl.h>
#ifdef __linux__
#include <link.h>      // dl_iterate_phdr
#include <sys/auxv.h>  // getauxval
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "host/host.h"
#include "host/posix.h"

// Offsets and sizes of files are 64-bit on every POSIX host (the build asks for them): a log may
// lie on a file system with 64-bit inode numbers or be past 2 GiB on a 32-bit host too.
static_assert(sizeof(off_t) == 8, "off_t must be 64-bit: build with _FILE_OFFSET_BITS=64");

namespace host {
namespace {

// The directory part of `path` including its separator ("" when there is none) and the rest.
std::pair<std::string, std::string> split_path(const std::string& path) {
  const std::size_t cut = path.find_last_of(kSeparator);
  if (cut == std::string::npos) return {"", path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// open(2), tried again when a signal cuts it short.
int open_retrying(const char* path, int flags) {
  int fd;
  do {
    fd = ::open(path, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

enum class Lookup {
  found,   // `name` is the entry to use: the exact name, a case twin, or the exact name again
           // when the directory holds neither or may not be listed
  failed,  // the directory could not be listed: which entry is meant cannot be told
};

// What existing_name says, and whether the directory's listing failed on the way. A directory
// that does not exist, or one we may search but not list (EACCES), shows no twins: the exact name
// is used there.
Lookup find_existing(const std::string& path, std::string& name) {
  name = path;
  if (path.empty() || exists(path)) return Lookup::found;
  auto [dir, base] = split_path(path);
  if (base.empty()) return Lookup::found;
  DIR* d;
  do {
    d = opendir(dir.empty() ? "." : dir.c_str());
  } while (d == nullptr && errno == EINTR);
  if (d == nullptr) {
    const bool no_listing = errno == EACCES || errno == ENOENT || errno == ENOTDIR;
    return no_listing ? Lookup::found : Lookup::failed;
  }
  std::vector<std::string> matches;
  bool failed = false;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(d);
    if (entry == nullptr) {
      failed = errno != 0;
      break;
    }
    if (same_ignoring_ascii_case(entry->d_name, base)) matches.emplace_back(entry->d_name);
  }
  closedir(d);
  if (failed) return Lookup::failed;
  if (!matches.empty()) name = dir + *std::min_element(matches.begin(), matches.end());
  return Lookup::found;
}

// The pattern of mkstemp for the temporary file beside `base` in `dir`: a dot, `base`, and a
// unique ending. Where that would be longer than the directory's file system takes a name
// (pathconf), the end of `base` gives way to the ending, so that the temporary name is as long
// as `base`; it is cut where a UTF-8 character starts, for the file systems that take only UTF-8
// names.
std::string temporary_pattern(const std::string& dir, const std::string& base) {
  constexpr std::string_view kEnding = ".XXXXXX";
  const std::size_t added = 1 + kEnding.size();
  const long limit = pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  std::size_t keep = base.size();
  if (limit > 0 && base.size() + added > static_cast<std::size_t>(limit) && base.size() > added) {
    keep = base.size() - added;
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
  }
  return dir + "." + base.substr(0, keep) + std::string(kEnding);
}

}  // namespace

bool is_separator(char c) { return c == kSeparator; }

std::string existing_name(const std::string& path) {
  // A file to read is tried under its exact name when the directory cannot be listed.
  std::string name;
  find_existing(path, name);
  return name;
}

OpenStatus open_for_reading(const std::string& path, File& out) {
  const std::string name = existing_name(path);
  // O_NONBLOCK so that a pipe under the log's name cannot hold the run up; it is refused below.
  // On the regular file that is read it means nothing, and it is left set.
  const int fd = open_retrying(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return OpenStatus::missing;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return OpenStatus::not_regular;
  }
  out.fd = fd;
  return OpenStatus::ok;
}

long long read_at(const File& file, std::uint64_t offset, char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(file.fd, buffer + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

void close(File& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
}

bool replace_file(const std::string& path, std::string_view contents) {
  std::string target;
  // Without the listing, a case twin of the file could be left beside a second one.
  if (find_existing(path, target) == Lookup::failed) return false;
  struct stat st;
  bool had_file = false;
  mode_t mode = 0;
  if (lstat(target.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // Replace the file the link leads to, and keep the link.
      char* real = realpath(target.c_str(), nullptr);
      if (real == nullptr) return false;
      target = real;
      std::free(real);
      if (stat(target.c_str(), &st) != 0) return false;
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
  int fd;
  do {
    temp = pattern;
    fd = mkstemp(temp.data());
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  bool ok = fchmod(fd, mode) == 0;
  for (std::size_t done = 0; ok && done < contents.size();) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  while (ok && fsync(fd) != 0) {
    if (errno != EINTR) ok = false;
  }
  // A close cut short by a signal has still let the descriptor go (it must not be closed again),
  // and the bytes were flushed above; any other failure of the close is a failed write.
  if (::close(fd) != 0 && errno != EINTR) ok = false;
  ok = ok && rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // Make the new name itself durable; the data is in place whatever this says.
  const int dfd = open_retrying(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    while (fsync(dfd) != 0 && errno == EINTR) {
    }
    ::close(dfd);
  }
  return true;
}

Date local_date() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_mon + 1, tm.tm_mday};
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::vector<std::string> arguments(int argc, char** argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) out.emplace_back(argv[i]);
  return out;
}

namespace {

// Whether the program was started through the dynamic loader (`ld.so plovik`): the system then
// started the loader as the program, and names it as the running program. A program that asks
// for a loader (PT_INTERP) and was started by the system has the loader's address as AT_BASE;
// started through the loader, it has none (the loader was all the system started).
bool started_through_loader() {
#ifdef __linux__
  bool wants_loader = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type == PT_INTERP) *static_cast<bool*>(data) = true;
        }
        return 1;  // the first object is the program
      },
      &wants_loader);
  return wants_loader && getauxval(AT_BASE) == 0;
#else
  return false;  // where there is no /proc/self/exe to name the loader
#endif
}

std::string real_path(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return "";
  std::string out = real;
  std::free(real);
  return out;
}

bool is_executable_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string program_path_from(const char* argv0, const std::optional<std::string>& search_path) {
  if (argv0 == nullptr || *argv0 == '\0') return "";
  const std::string name = argv0;
  if (name.find('/') != std::string::npos) return real_path(name);
  // A bare name: the program was found in PATH, as a shell finds it (an empty entry is the
  // current directory; without PATH, the system's default).
  std::string entries;
  if (search_path) {
    entries = *search_path;
  } else {
    entries.resize(confstr(_CS_PATH, nullptr, 0));
    if (!entries.empty()) {
      confstr(_CS_PATH, entries.data(), entries.size());
      entries.pop_back();  // the terminating NUL
    }
  }
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(entries.find(':', start), entries.size());
    const std::string dir = entries.substr(start, end - start);
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (is_executable_file(candidate)) return real_path(candidate);
    if (end == entries.size()) break;
    start = end + 1;
  }
  return "";
}

std::string program_path(const char* argv0) {
  std::string buffer(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (n > 0 && static_cast<std::size_t>(n) < buffer.size()) {
    buffer.resize(static_cast<std::size_t>(n));
    // Started as `ld.so plovik`, the system names the loader; argv[0] is the program then.
    if (!started_through_loader()) return buffer;
  }
  return program_path_from(argv0, environment("PATH"));
}

}  // namespace host
