/*
 * Runs a command as a child process for tests and collects its exit status and output. The
 * constructor redirects the standard streams to files in a temporary folder, or stderr to a
 * pseudo-terminal, and spawns the command in a process group of its own. Waiting records the end
 * without reaping, so the pid stays reserved and the group can still be signalled until the
 * destructor kills it, reaps the command and removes the folder. Text must therefore be read while
 * the object lives. The free functions at the end wrap this sequence for one-line use.
 */
#include "child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace {

// The test's environment less the names unset or set, then those set.
std::vector<std::string> environment(const ChildOptions& options) {
  auto named = [](const std::string& entry, const std::string& name) {
    // The size test comes first so that the index of '=' is in range. With name "PATH",
    // "PATH=/bin" matches but "PATHX=1" does not, since its fifth character is 'X'.
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
  };
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool dropped = std::any_of(options.unset.begin(), options.unset.end(),
                               [&](const std::string& name) { return named(entry, name); }) ||
                   std::any_of(options.env.begin(), options.env.end(),
                               [&](const auto& set) { return named(entry, set.first); });
    if (!dropped) entries.push_back(entry);
  }
  for (const auto& [name, value] : options.env) {
    // Erasing again before each push means that a name set twice ends up once, with its last
    // value.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const std::string& entry) { return named(entry, name); }),
                  entries.end());
    entries.push_back(name + "=" + value);
  }
  return entries;
}

// The pointers lead into the strings of words, so that vector must outlive the list and stay
// unchanged. The closing null marks the end, as exec expects.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> list;
  for (std::string& word : words) list.push_back(word.data());
  list.push_back(nullptr);
  return list;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const fs::path& dir, const ChildOptions& options)
    : name_(argv.empty() ? "" : argv[0]) {
  std::string folder = (fs::temp_directory_path() / "mode13-child-XXXXXX").string();
  if (::mkdtemp(folder.data())) files_ = folder;
  const fs::path out = options.stdout_to.empty() ? files_ / "out" : options.stdout_to;
  const fs::path err = files_ / "err", in = files_ / "in";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // child opens it.
  if (!options.stdin_text.empty()) std::ofstream(in, std::ios::binary) << options.stdin_text;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, options.stdin_text.empty() ? "/dev/null" : in.c_str(), O_RDONLY,
                                   0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The duplicate at 3 does not carry close-on-exec, so it survives into the command.
  if (options.pass_fd >= 0) posix_spawn_file_actions_adddup2(&actions, options.pass_fd, 3);
  std::string terminal_error;
  if (options.stderr_on_terminal) {
    char side[128] = "";
    // Non-blocking lets read_terminal drain what is there and return; close-on-exec keeps this
    // side out of the child.
    terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (terminal_ < 0 || ::grantpt(terminal_) != 0 || ::unlockpt(terminal_) != 0 ||
        ::ptsname_r(terminal_, side, sizeof side) != 0)
      terminal_error = std::string("no pseudo-terminal (") + std::strerror(errno) + ")";
    else
      posix_spawn_file_actions_addopen(&actions, 2, side, O_RDWR | O_NOCTTY, 0);
  }
  // File actions run in the order added. With the directory change last, a relative stdout_to is
  // resolved from the test's directory, not from dir.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  // A group of its own, and the stop signals as a shell would leave them:
  // default action, not blocked.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&defaults, sig);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Group 0 means a new group numbered as the child's own pid, which is what makes kill(-pid_,
  // ...) reach it.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::vector<std::string> words = argv, env = environment(options);
  std::vector<char*> args = pointers(words), envp = pointers(env);
  const bool search = name_.find('/') == std::string::npos;
  int error = argv.empty() || !terminal_error.empty()
                  ? EINVAL
                  : (search ? posix_spawnp : posix_spawn)(&pid_, name_.c_str(), &actions, &attributes, args.data(),
                                                          envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // A failed start looks like a command that ended with 127: waiting returns at once, and closing
  // the terminal makes err() read the file that receives the reason.
  if (error != 0) {
    pid_ = -1;
    status_ = 127;
    if (terminal_ >= 0) ::close(terminal_);
    terminal_ = -1;
    std::ofstream(err, std::ios::binary) << "cannot start " << name_ << ": "
                                         << (terminal_error.empty() ? std::strerror(error) : terminal_error) << "\n";
    return;
  }
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));  // -1 on kernels without it: polled then
}

Child::~Child() {
  if (pid_ > 0) {
    // The command itself is still unreaped here (see wait_for_end), so its
    // group's number cannot have passed to anyone else.
    ::kill(-pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (pidfd_ >= 0) ::close(pidfd_);
  if (terminal_ >= 0) ::close(terminal_);
  std::error_code ignored;
  if (!files_.empty()) fs::remove_all(files_, ignored);
}

// Returns the exit code, or the negated signal number: exit 3 gives 3, death by SIGKILL gives -9.
// Empty means still running at the deadline. A recorded status is returned at once on later calls.
std::optional<int> Child::wait_for_end(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!status_ && pid_ > 0) {
    // WNOWAIT: the process stays unreaped until the destructor.
    siginfo_t info{};
    // With WNOHANG the call also succeeds when nothing has ended, leaving si_pid at 0, hence the
    // comparison. Checking before the deadline gives even a zero timeout one look.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) {
      status_ = info.si_code == CLD_EXITED ? info.si_status : -info.si_status;
      read_terminal();  // what it wrote before it ended
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (pidfd_ >= 0) {
      // The process's end, or the terminal's text, which is taken as it
      // comes so that the command never waits for a full terminal.
      pollfd ends[2] = {{pidfd_, POLLIN, 0}, {terminal_, POLLIN, 0}};
      ::poll(ends, terminal_ >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
      read_terminal();
    } else {
      read_terminal();
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
  }
  return status_;
}

ChildResult Child::wait() {
  std::optional<int> end = wait_for_end(kChildHangGuard);
  if (!end) {
    ADD_FAILURE() << name_ << " did not end within " << kChildHangGuard.count() << " s: killed";
    ::kill(-pid_, SIGKILL);
    // The killed command still has to be waited for, to record its status and take its last
    // terminal text.
    end = wait_for_end(kChildHangGuard);
  }
  return {end.value_or(-SIGKILL), out(), err()};
}

void Child::signal(int sig) {
  // Reaches the command alone, and does nothing once its end has been recorded.
  if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

void Child::signal_group(int sig) {
  // Needs no status check: processes the command left behind in its group can still be signalled
  // after it has ended.
  if (pid_ > 0) ::kill(-pid_, sig);
}

void Child::read_terminal() {
  if (terminal_ < 0) return;
  char buffer[4096];
  // Reads until nothing is left or an error other than an interruption comes up, such as EAGAIN
  // when the terminal is empty for now.
  for (ssize_t n; (n = ::read(terminal_, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR);)
    if (n > 0) terminal_text_.append(buffer, static_cast<std::size_t>(n));
}

std::string Child::out() const { return read_text(files_ / "out"); }

std::string Child::err() const {
  if (terminal_ < 0) return read_text(files_ / "err");
  std::string text;
  // A terminal normally turns each newline into "\r\n". This undoes it, so "a\r\nb" becomes
  // "a\nb", while a '\r' without a newline after it is kept.
  for (std::size_t i = 0; i < terminal_text_.size(); ++i)
    if (!(terminal_text_[i] == '\r' && i + 1 < terminal_text_.size() && terminal_text_[i + 1] == '\n'))
      text += terminal_text_[i];
  return text;
}

std::string command_output(const std::vector<std::string>& argv) { return Child(argv, fs::current_path()).wait().out; }

int run_shell(const std::string& command_line) {
  return Child({"sh", "-c", command_line}, fs::current_path()).wait().exit_code;
}

bool have_command(const std::string& name) {
  // The name travels as $1 rather than inside the script, so spaces or quotes in it are not parsed
  // by the shell; the second "sh" fills $0.
  return Child({"sh", "-c", "command -v \"$1\" >/dev/null", "sh", name}, fs::current_path()).wait().exit_code == 0;
}

}  // namespace testing_support
