// The test helpers that differ on POSIX hosts.
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "app/run.h"
#include "tests/program_runs.h"
#include "tests/reliability.h"
#include "tests/test_util.h"
#include "tests/test_util_posix.h"

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "plovik-test-XXXXXX").string();
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Give back any write permission a test took away, so that everything can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path, ec);
}

std::filesystem::path fs_path(const std::string& path) { return path; }
std::string path_string(const std::filesystem::path& path) { return path.string(); }

bool make_fifo(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }

// Reading a process's memory at the lowest offsets fails: nothing is mapped there. Under the
// emulator /proc/self/mem is the emulator's own memory, whose low part a 32-bit guest's address
// space takes (it reads as zeros): there the file is the memory of a process of this machine's
// own, a sleep started for it and ended with it.
UnreadableFile::UnreadableFile(const std::string& path) {
  if (!PLOVIK_HAVE_PROC) return;  // no such file without /proc
  if (std::string(PLOVIK_EMULATOR).empty()) {
    made = symlink("/proc/self/mem", path.c_str()) == 0;
    return;
  }
  int started[2];
  if (!make_pipe(started)) return;
  const pid_t pid = fork_process();
  if (pid == 0) {
    execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(started[1]);
  char byte;
  while (read(started[0], &byte, 1) > 0) {
  }  // the end of the pipe: sleep has replaced the child's memory
  close(started[0]);
  if (pid < 0) return;
  handle = reinterpret_cast<void*>(static_cast<std::intptr_t>(pid));
  made = symlink(("/proc/" + std::to_string(pid) + "/mem").c_str(), path.c_str()) == 0;
}

UnreadableFile::~UnreadableFile() {
  if (handle == nullptr) return;
  const auto pid = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(handle));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

namespace {
// `text` converted by iconv, or nothing when it is no text of `from` that `to` can hold; at most
// `growth` bytes out for a byte in.
std::optional<std::string> convert(const char* to, const char* from, const std::string& text,
                                   std::size_t growth) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 in iconv");
  std::string in = text, out(text.size() * growth + 8, '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t src_left = in.size(), dst_left = out.size();
  const std::size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - dst_left);
  return out;
}
}  // namespace

std::string sjis(const std::string& utf8) {
  std::optional<std::string> cp932 = convert("CP932", "UTF-8", utf8, 2);
  if (!cp932) throw std::runtime_error("not CP932: " + utf8);
  return *cp932;
}

std::optional<std::string> from_sjis(const std::string& cp932) {
  return convert("UTF-8", "CP932", cp932, 3);
}

namespace {
std::mutex forking;
}  // namespace

bool make_pipe(int fds[2]) {
#if PLOVIK_HAVE_PIPE2
  return pipe2(fds, O_CLOEXEC) == 0;
#else
  std::lock_guard<std::mutex> lock(forking);
  return pipe(fds) == 0 && fcntl(fds[0], F_SETFD, FD_CLOEXEC) == 0 &&
         fcntl(fds[1], F_SETFD, FD_CLOEXEC) == 0;
#endif
}

pid_t fork_process() {
  std::lock_guard<std::mutex> lock(forking);
  return fork();
}

StartCommand start_command(const std::string& program, const std::string& argv0) {
  const std::string emulator = PLOVIK_EMULATOR;
  if (emulator.empty()) return {program, {argv0}};
  return {emulator, {emulator, "-0", argv0, program}};
}

void exec_program(const std::vector<std::string>& arguments) {
  StartCommand start = start_command(PLOVIK_BINARY, "plovik");
  start.argv.insert(start.argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> cargv;
  for (std::string& a : start.argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  execv(start.file.c_str(), cargv.data());
  _exit(127);
}

RunResult run_binary(const BinaryOptions& options) {
  ProgramRun run;
  static_cast<BinaryOptions&>(run) = options;
  const ProgramOutcome outcome = run_program(run);
  if (outcome.hung) ADD_FAILURE() << "the program did not end by itself";
  return {outcome.signal != 0 ? 128 + outcome.signal : outcome.status, outcome.out};
}

std::string piped(const std::string& text) { return text; }

bool can_fake_date() { return true; }

std::vector<std::string> temporary_files(const std::string& dir) {
  std::vector<std::string> found;
  for (const std::string& name : list_dir(dir)) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.rfind(".", 0) == 0 && lower.find(".dat.") != std::string::npos) found.push_back(name);
  }
  return found;
}

// The reliability runs' host (tests/reliability.h).

RunResult run_faulted(FaultyCalls& calls) {
  // The program named as the made-up process's own path names it: where nothing lies.
  std::vector<std::string> argv_text = {"/nonexistent/plovik"};
  if (calls.process) argv_text.insert(argv_text.end(), calls.process->arguments.begin(),
                                      calls.process->arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  calls.out.clear();
  use_faulty_calls(&calls);
  const int status = run_from_host(static_cast<int>(argv.size()), argv.data());
  use_faulty_calls(nullptr);
  return {status, calls.out};
}

// EIO everywhere, the error each kind of call gives most often, and a signal's interruption or a
// short count where the call can have them. The environment and the clock do not fail.
std::vector<std::string> sweep_actions(const std::string& kind) {
  auto among = [&](std::initializer_list<const char*> kinds) {
    return std::any_of(kinds.begin(), kinds.end(), [&](const char* k) { return kind == k; });
  };
  if (among({"getenv", "local_time"})) return {};
  std::vector<std::string> actions = {"EIO"};
  if (among({"write", "fsync", "close", "mkstemp", "rename"})) actions.push_back("ENOSPC");
  if (among({"open", "opendir", "mkstemp", "rename", "lstat", "stat", "access", "readlink",
             "realpath", "fchmod"})) {
    actions.push_back("EACCES");
  }
  if (among({"open", "pread", "write", "fsync", "close", "opendir", "mkstemp"})) {
    actions.push_back("~EINTR");
  }
  if (among({"pread", "write"})) actions.push_back("short");
  return actions;
}

std::string log_read_kind() { return "pread"; }

std::string hard_failure() { return "EIO"; }

void keep_old_summary(const std::string& path) {
  const std::filesystem::path link = path;
  write_file((link.parent_path() / "real.dat").string(), kOldSummary);
  std::filesystem::create_symlink("real.dat", link);
}

std::string kept_summary_state(const std::string& path) {
  return (std::filesystem::is_symlink(path) ? "[link] " : "[no link] ") +
         read_file(path).value_or("[none]");
}

std::string native_path(const std::string& relative) { return relative; }

HeldFile::HeldFile(const std::string&, int) {}
HeldFile::~HeldFile() = default;
bool HeldFile::still_held() const { return false; }
