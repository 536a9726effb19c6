/* A library preloaded into plovik by the tests (LD_PRELOAD) that stands between the program and
 * the C library's calls on files: it counts the calls the program makes on its own files and on
 * standard output, and makes a chosen one fail, come back cut short, or kill the program.
 *
 *   PLOVIK_FAULT         what to do, "KIND:N:ACTION", several parted by commas: the N-th call
 *                        (from 1) of KIND gets ACTION:
 *                          EIO, ENOSPC, EACCES, ENOMEM, ...  fails with that error
 *                          EINTR                            fails as cut short by a signal
 *                          short                            reads or writes half the bytes
 *                                                           asked for (at least one)
 *                          kill-before, kill-after          the program is killed (SIGKILL)
 *                                                           just before or just after the call
 *   PLOVIK_FAULT_COUNTS  a file that gets, at the program's end, one line "KIND COUNT" per kind
 *                        called
 *   PLOVIK_FAULT_LOG     a file that gets one line "KIND<TAB>FILE" for each fault carried out:
 *                        the path the call named or the path its descriptor or directory stream
 *                        was opened with, "<stdout>" for standard output
 *
 * The kinds: open (open, openat and their 64-bit and checked forms), read, pread, write, fsync,
 * close, rename, unlink, opendir, readdir, closedir, readlink, lstat, stat, fstat (each with its
 * 64-bit form and the __xstat forms of older C libraries), fchmod, fcntl, mkstemp, realpath,
 * isatty. The C library's functions that open files themselves (mkstemp, opendir, realpath) do so
 * inside the library, where no preloaded library sees it: they are counted as themselves. A call counts when it names a file by a path outside the system's
 * own directories (/dev, /etc, /usr, /lib, /proc, /sys; but "/proc/self/exe" counts, the program
 * reads it to find itself), or works on a descriptor or directory stream that such a call
 * opened, or on standard output. The dynamic loader's calls and the C library's own (the time
 * zone, the code page converter's modules) never come here or name system files. Only a process
 * whose program is named "plovik" is watched: faketime, which starts it, is left alone.
 */
/* The library stands in for the C library's functions under their own names: pread is the one
 * with a 32-bit offset on a 32-bit host, pread64 the one with a 64-bit offset, whatever offsets
 * the program itself was built with. */
#undef _FILE_OFFSET_BITS
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

enum kind {
  K_OPEN, K_READ, K_PREAD, K_WRITE, K_FSYNC, K_CLOSE, K_RENAME, K_UNLINK, K_OPENDIR, K_READDIR,
  K_CLOSEDIR, K_READLINK, K_LSTAT, K_STAT, K_FSTAT, K_FCHMOD, K_FCNTL, K_MKSTEMP, K_REALPATH,
  K_ISATTY, K_COUNT
};
static const char* const kind_names[K_COUNT] = {
    "open",     "read",    "pread", "write",  "fsync",  "close",   "rename",
    "unlink",   "opendir", "readdir", "closedir", "readlink", "lstat", "stat",
    "fstat",    "fchmod",  "fcntl", "mkstemp", "realpath", "isatty"};

enum action_type { A_NONE, A_ERRNO, A_SHORT, A_KILL_BEFORE, A_KILL_AFTER };
struct fault {
  int kind;
  long nth;
  int type;
  int error;
};

#define MAX_FAULTS 8
#define MAX_FDS 1024
#define MAX_DIRS 16

static int initialised;
static int watching;
static struct fault faults[MAX_FAULTS];
static int fault_count;
static long counts[K_COUNT];
static unsigned char own_fd[MAX_FDS];
static DIR* own_dirs[MAX_DIRS];
#define MAX_NAMED_FDS 64
#define NAME_SIZE 256
static char fd_names[MAX_NAMED_FDS][NAME_SIZE];
static char dir_names[MAX_DIRS][NAME_SIZE];

static const struct {
  const char* name;
  int value;
} errno_names[] = {{"EIO", EIO},     {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"ENOMEM", ENOMEM},
                   {"EINTR", EINTR}, {"EPERM", EPERM},   {"EROFS", EROFS},   {"EDQUOT", EDQUOT},
                   {"ENOENT", ENOENT}, {"EBADF", EBADF}};

static void parse_faults(const char* wanted) {
  char buffer[512];
  strncpy(buffer, wanted, sizeof buffer - 1);
  buffer[sizeof buffer - 1] = '\0';
  char* save = NULL;
  for (char* item = strtok_r(buffer, ",", &save); item && fault_count < MAX_FAULTS;
       item = strtok_r(NULL, ",", &save)) {
    char* kind = item;
    char* nth = strchr(kind, ':');
    if (!nth) continue;
    *nth++ = '\0';
    char* action = strchr(nth, ':');
    if (!action) continue;
    *action++ = '\0';
    struct fault f = {-1, atol(nth), A_NONE, 0};
    for (int k = 0; k < K_COUNT; ++k) {
      if (strcmp(kind, kind_names[k]) == 0) f.kind = k;
    }
    if (strcmp(action, "short") == 0) {
      f.type = A_SHORT;
    } else if (strcmp(action, "kill-before") == 0) {
      f.type = A_KILL_BEFORE;
    } else if (strcmp(action, "kill-after") == 0) {
      f.type = A_KILL_AFTER;
    } else {
      for (size_t i = 0; i < sizeof errno_names / sizeof errno_names[0]; ++i) {
        if (strcmp(action, errno_names[i].name) == 0) {
          f.type = A_ERRNO;
          f.error = errno_names[i].value;
        }
      }
    }
    if (f.kind >= 0 && f.type != A_NONE) faults[fault_count++] = f;
  }
}

static void init(void) {
  if (initialised) return;
  initialised = 1;
  extern char* program_invocation_short_name;
  watching = strcmp(program_invocation_short_name, "plovik") == 0;
  const char* wanted = getenv("PLOVIK_FAULT");
  if (watching && wanted) parse_faults(wanted);
}

/* The next definition of `name` after this library's own: the C library's, or another preloaded
 * library's (libfaketime, a sanitizer's runtime). */
#define REAL(name)                          \
  static __typeof__(&name) real_##name;     \
  if (!real_##name) *(void**)(&real_##name) = dlsym(RTLD_NEXT, #name);

static int system_path(const char* path) {
  if (!path || path[0] != '/') return 0;
  if (strcmp(path, "/proc/self/exe") == 0) return 0;
  static const char* const prefixes[] = {"/dev/", "/etc/", "/usr/", "/lib", "/proc/", "/sys/"};
  for (size_t i = 0; i < sizeof prefixes / sizeof prefixes[0]; ++i) {
    if (strncmp(path, prefixes[i], strlen(prefixes[i])) == 0) return 1;
  }
  return 0;
}

static int watched_path(const char* path) {
  init();
  return watching && !system_path(path);
}

static int watched_fd(int fd) {
  init();
  return watching && fd >= 0 && (fd == STDOUT_FILENO || (fd < MAX_FDS && own_fd[fd]));
}

static void copy_name(char* to, const char* name) {
  strncpy(to, name, NAME_SIZE - 1);
  to[NAME_SIZE - 1] = '\0';
}

static void track_fd(int fd, const char* path) {
  if (fd >= 0 && fd < MAX_FDS) own_fd[fd] = 1;
  if (fd >= 0 && fd < MAX_NAMED_FDS) copy_name(fd_names[fd], path);
}

static const char* fd_name(int fd) {
  if (fd == STDOUT_FILENO) return "<stdout>";
  return fd >= 0 && fd < MAX_NAMED_FDS ? fd_names[fd] : "?";
}

static const char* dir_name(DIR* d) {
  for (int i = 0; i < MAX_DIRS; ++i) {
    if (d && own_dirs[i] == d) return dir_names[i];
  }
  return "?";
}

static int watched_dir(DIR* d) {
  init();
  for (int i = 0; watching && i < MAX_DIRS; ++i) {
    if (d && own_dirs[i] == d) return 1;
  }
  return 0;
}

/* Counts one call of `kind` and says what to do with it: the fault for this occurrence, or none.
 * kill-before is carried out here. */
static void log_fault(int kind, const char* name) {
  const char* path = getenv("PLOVIK_FAULT_LOG");
  if (!path) return;
  REAL(open);
  REAL(write);
  REAL(close);
  const int fd = real_open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char line[NAME_SIZE + 32];
  const int n = snprintf(line, sizeof line, "%s\t%s\n", kind_names[kind], name);
  if (n > 0) real_write(fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
  real_close(fd);
}

static struct fault count_call(int kind, const char* name) {
  struct fault none = {kind, 0, A_NONE, 0};
  const long n = ++counts[kind];
  for (int i = 0; i < fault_count; ++i) {
    if (faults[i].kind != kind || faults[i].nth != n) continue;
    log_fault(kind, name);
    if (faults[i].type == A_KILL_BEFORE) kill(getpid(), SIGKILL);
    return faults[i];
  }
  return none;
}

static void after_call(struct fault f) {
  if (f.type == A_KILL_AFTER) kill(getpid(), SIGKILL);
}

static int fails(struct fault f) { return f.type == A_ERRNO; }

__attribute__((destructor)) static void write_counts(void) {
  const char* path = getenv("PLOVIK_FAULT_COUNTS");
  if (!watching || !path) return;
  REAL(open);
  REAL(write);
  REAL(close);
  const int fd = real_open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  for (int k = 0; k < K_COUNT; ++k) {
    if (counts[k] == 0) continue;
    char line[64];
    const int n = snprintf(line, sizeof line, "%s %ld\n", kind_names[k], counts[k]);
    if (n > 0) real_write(fd, line, (size_t)n);
  }
  real_close(fd);
}

/* ---- Opening ---------------------------------------------------------------------------------- */

static int mode_of(int flags, va_list ap) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, int) : 0;
}

#define OPEN_BODY(call)                                      \
  if (!watched_path(path)) return call;                      \
  struct fault f = count_call(K_OPEN, path);                       \
  if (fails(f)) {                                            \
    errno = f.error;                                         \
    return -1;                                               \
  }                                                          \
  const int fd = call;                                       \
  if (fd >= 0) track_fd(fd, path);                                 \
  after_call(f);                                             \
  return fd;

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int mode = mode_of(flags, ap);
  va_end(ap);
  REAL(open);
  OPEN_BODY(real_open(path, flags, mode))
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int mode = mode_of(flags, ap);
  va_end(ap);
  REAL(open64);
  OPEN_BODY(real_open64(path, flags, mode))
}

int __open_2(const char* path, int flags) {
  REAL(__open_2);
  OPEN_BODY(real___open_2(path, flags))
}

int __open64_2(const char* path, int flags) {
  REAL(__open64_2);
  OPEN_BODY(real___open64_2(path, flags))
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int mode = mode_of(flags, ap);
  va_end(ap);
  REAL(openat);
  OPEN_BODY(real_openat(dirfd, path, flags, mode))
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int mode = mode_of(flags, ap);
  va_end(ap);
  REAL(openat64);
  OPEN_BODY(real_openat64(dirfd, path, flags, mode))
}

int __openat_2(int dirfd, const char* path, int flags) {
  REAL(__openat_2);
  OPEN_BODY(real___openat_2(dirfd, path, flags))
}

int __openat64_2(int dirfd, const char* path, int flags) {
  REAL(__openat64_2);
  OPEN_BODY(real___openat64_2(dirfd, path, flags))
}

#define MKSTEMP_BODY(call)                 \
  const char* path = templ;                \
  if (!watched_path(path)) return call;    \
  struct fault f = count_call(K_MKSTEMP, path);  \
  if (fails(f)) {                          \
    errno = f.error;                       \
    return -1;                             \
  }                                        \
  const int fd = call;                     \
  if (fd >= 0) track_fd(fd, path);               \
  after_call(f);                           \
  return fd;

int mkstemp(char* templ) {
  REAL(mkstemp);
  MKSTEMP_BODY(real_mkstemp(templ))
}

int mkstemp64(char* templ) {
  REAL(mkstemp64);
  MKSTEMP_BODY(real_mkstemp64(templ))
}

int mkostemp(char* templ, int flags) {
  REAL(mkostemp);
  MKSTEMP_BODY(real_mkostemp(templ, flags))
}

/* ---- Reading and writing ---------------------------------------------------------------------- */

#define TRANSFER_BODY(kind, call_with_count)                  \
  if (!watched_fd(fd)) return call_with_count(count);         \
  struct fault f = count_call(kind, fd_name(fd));              \
  if (fails(f)) {                                             \
    errno = f.error;                                          \
    return -1;                                                \
  }                                                           \
  if (f.type == A_SHORT && count > 1) count /= 2;             \
  const ssize_t n = call_with_count(count);                   \
  after_call(f);                                              \
  return n;

ssize_t read(int fd, void* buffer, size_t count) {
  REAL(read);
#define CALL(c) real_read(fd, buffer, c)
  TRANSFER_BODY(K_READ, CALL)
#undef CALL
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  REAL(pread);
#define CALL(c) real_pread(fd, buffer, c, offset)
  TRANSFER_BODY(K_PREAD, CALL)
#undef CALL
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
  REAL(pread64);
#define CALL(c) real_pread64(fd, buffer, c, offset)
  TRANSFER_BODY(K_PREAD, CALL)
#undef CALL
}

ssize_t __pread64_chk(int fd, void* buffer, size_t count, off64_t offset, size_t size);
ssize_t __pread64_chk(int fd, void* buffer, size_t count, off64_t offset, size_t size) {
  REAL(__pread64_chk);
#define CALL(c) real___pread64_chk(fd, buffer, c, offset, size)
  TRANSFER_BODY(K_PREAD, CALL)
#undef CALL
}

ssize_t __read_chk(int fd, void* buffer, size_t count, size_t size) {
  REAL(__read_chk);
#define CALL(c) real___read_chk(fd, buffer, c, size)
  TRANSFER_BODY(K_READ, CALL)
#undef CALL
}

ssize_t write(int fd, const void* buffer, size_t count) {
  REAL(write);
#define CALL(c) real_write(fd, buffer, c)
  TRANSFER_BODY(K_WRITE, CALL)
#undef CALL
}

/* ---- Calls on descriptors --------------------------------------------------------------------- */

#define FD_BODY(kind, call)                \
  if (!watched_fd(fd)) return call;        \
  struct fault f = count_call(kind, fd_name(fd)); \
  if (fails(f)) {                          \
    errno = f.error;                       \
    return -1;                             \
  }                                        \
  const int rc = call;                     \
  after_call(f);                           \
  return rc;

int fsync(int fd) {
  REAL(fsync);
  FD_BODY(K_FSYNC, real_fsync(fd))
}

int fdatasync(int fd) {
  REAL(fdatasync);
  FD_BODY(K_FSYNC, real_fdatasync(fd))
}

int fchmod(int fd, mode_t mode) {
  REAL(fchmod);
  FD_BODY(K_FCHMOD, real_fchmod(fd, mode))
}

int fstat(int fd, struct stat* st) {
  REAL(fstat);
  FD_BODY(K_FSTAT, real_fstat(fd, st))
}

int fstat64(int fd, struct stat64* st) {
  REAL(fstat64);
  FD_BODY(K_FSTAT, real_fstat64(fd, st))
}

int isatty(int fd) {
  REAL(isatty);
  if (!watched_fd(fd)) return real_isatty(fd);
  struct fault f = count_call(K_ISATTY, fd_name(fd));
  if (fails(f)) {
    errno = f.error;
    return 0;
  }
  const int rc = real_isatty(fd);
  after_call(f);
  return rc;
}

static int fcntl_common(int fd, int cmd, void* arg, int (*real)(int, int, ...)) {
  if (!watched_fd(fd)) return real(fd, cmd, arg);
  struct fault f = count_call(K_FCNTL, fd_name(fd));
  if (fails(f)) {
    errno = f.error;
    return -1;
  }
  const int rc = real(fd, cmd, arg);
  after_call(f);
  return rc;
}

int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  REAL(fcntl);
  return fcntl_common(fd, cmd, arg, real_fcntl);
}

int fcntl64(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  REAL(fcntl64);
  return fcntl_common(fd, cmd, arg, real_fcntl64);
}

int close(int fd) {
  REAL(close);
  if (!watched_fd(fd)) return real_close(fd);
  if (fd < MAX_FDS) own_fd[fd] = 0;
  struct fault f = count_call(K_CLOSE, fd_name(fd));
  /* As on Linux, the descriptor is let go whatever close reports. */
  const int rc = real_close(fd);
  after_call(f);
  if (fails(f)) {
    errno = f.error;
    return -1;
  }
  return rc;
}

/* ---- Calls on paths --------------------------------------------------------------------------- */

#define PATH_BODY(kind, call)              \
  if (!watched_path(path)) return call;    \
  struct fault f = count_call(kind, path); \
  if (fails(f)) {                          \
    errno = f.error;                       \
    return -1;                             \
  }                                        \
  const int rc = call;                     \
  after_call(f);                           \
  return rc;

int lstat(const char* path, struct stat* st) {
  REAL(lstat);
  PATH_BODY(K_LSTAT, real_lstat(path, st))
}

int lstat64(const char* path, struct stat64* st) {
  REAL(lstat64);
  PATH_BODY(K_LSTAT, real_lstat64(path, st))
}

int stat(const char* path, struct stat* st) {
  REAL(stat);
  PATH_BODY(K_STAT, real_stat(path, st))
}

int stat64(const char* path, struct stat64* st) {
  REAL(stat64);
  PATH_BODY(K_STAT, real_stat64(path, st))
}

/* Before glibc 2.33 the stat calls reached the library as these, with a version number first. */
#define XSTAT(name, kind, stat_type)                                \
  int name(int version, const char* path, struct stat_type* st);    \
  int name(int version, const char* path, struct stat_type* st) {   \
    static int (*real)(int, const char*, struct stat_type*);        \
    if (!real) *(void**)(&real) = dlsym(RTLD_NEXT, #name);          \
    if (!real) {                                                    \
      errno = ENOSYS;                                               \
      return -1;                                                    \
    }                                                               \
    PATH_BODY(kind, real(version, path, st))                        \
  }
XSTAT(__xstat, K_STAT, stat)
XSTAT(__lxstat, K_LSTAT, stat)
XSTAT(__xstat64, K_STAT, stat64)
XSTAT(__lxstat64, K_LSTAT, stat64)

#define FXSTAT(name, stat_type)                                     \
  int name(int version, int fd, struct stat_type* st);              \
  int name(int version, int fd, struct stat_type* st) {             \
    static int (*real)(int, int, struct stat_type*);                \
    if (!real) *(void**)(&real) = dlsym(RTLD_NEXT, #name);          \
    if (!real) {                                                    \
      errno = ENOSYS;                                               \
      return -1;                                                    \
    }                                                               \
    FD_BODY(K_FSTAT, real(version, fd, st))                         \
  }
FXSTAT(__fxstat, stat)
FXSTAT(__fxstat64, stat64)

int rename(const char* from, const char* to) {
  const char* path = to;
  REAL(rename);
  PATH_BODY(K_RENAME, real_rename(from, to))
}

int unlink(const char* path) {
  REAL(unlink);
  PATH_BODY(K_UNLINK, real_unlink(path))
}

ssize_t readlink(const char* path, char* buffer, size_t size) {
  REAL(readlink);
  if (!watched_path(path)) return real_readlink(path, buffer, size);
  struct fault f = count_call(K_READLINK, path);
  if (fails(f)) {
    errno = f.error;
    return -1;
  }
  const ssize_t n = real_readlink(path, buffer, size);
  after_call(f);
  return n;
}

char* realpath(const char* path, char* resolved) {
  REAL(realpath);
  if (!watched_path(path)) return real_realpath(path, resolved);
  struct fault f = count_call(K_REALPATH, path);
  if (fails(f)) {
    errno = f.error;
    return NULL;
  }
  char* r = real_realpath(path, resolved);
  after_call(f);
  return r;
}

/* ---- Directories ------------------------------------------------------------------------------ */

DIR* opendir(const char* path) {
  REAL(opendir);
  if (!watched_path(path)) return real_opendir(path);
  struct fault f = count_call(K_OPENDIR, path);
  if (fails(f)) {
    errno = f.error;
    return NULL;
  }
  DIR* d = real_opendir(path);
  for (int i = 0; d && i < MAX_DIRS; ++i) {
    if (!own_dirs[i]) {
      own_dirs[i] = d;
      copy_name(dir_names[i], path);
      break;
    }
  }
  after_call(f);
  return d;
}

#define READDIR_BODY(type, call)           \
  if (!watched_dir(d)) return call;        \
  struct fault f = count_call(K_READDIR, dir_name(d));  \
  if (fails(f)) {                          \
    errno = f.error;                       \
    return NULL;                           \
  }                                        \
  type* entry = call;                      \
  after_call(f);                           \
  return entry;

struct dirent* readdir(DIR* d) {
  REAL(readdir);
  READDIR_BODY(struct dirent, real_readdir(d))
}

struct dirent64* readdir64(DIR* d) {
  REAL(readdir64);
  READDIR_BODY(struct dirent64, real_readdir64(d))
}

int closedir(DIR* d) {
  REAL(closedir);
  if (!watched_dir(d)) return real_closedir(d);
  struct fault f = count_call(K_CLOSEDIR, dir_name(d));
  for (int i = 0; i < MAX_DIRS; ++i) {
    if (own_dirs[i] == d) own_dirs[i] = NULL;
  }
  const int rc = real_closedir(d);
  after_call(f);
  if (fails(f)) {
    errno = f.error;
    return -1;
  }
  return rc;
}
