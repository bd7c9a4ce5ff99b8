#pragma once
// The one way the tests run a command: started in a folder, in a process
// group of its own, standard input from a text the test gives (or empty),
// standard output and error kept in files of the harness's own (readable
// while it runs), waited for with a hang guard, and its end reported as one
// number: the exit code, or minus the signal's number when a signal ended it
// (a shell shows 128 + that number). A command that cannot be started ends
// with 127 and says why on its standard error, as a shell would.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// Only a guard against a hang, long enough for a very busy machine.
inline constexpr std::chrono::seconds kChildHangGuard{120};

struct ChildOptions {
  std::string stdin_text{};                 // all of standard input
  std::filesystem::path stdout_to{};        // a file for standard output instead (out() is then empty)
  std::vector<std::string> unset{};         // names taken out of the environment
  std::vector<std::pair<std::string, std::string>> env{};  // set last, so they win
  int pass_fd = -1;                         // a descriptor of the test's own, as the command's 3
  // Standard error on a pseudo-terminal of the harness's own instead of a
  // file: err() is what the terminal received, its "\r\n" back to "\n".
  // Without a pseudo-terminal to be had the command is not started.
  bool stderr_on_terminal = false;
};

struct ChildResult {
  int exit_code = -1;  // or minus the signal that ended it
  std::string out, err;
};

class Child {
 public:
  // argv[0] is searched in PATH unless it has a slash.
  Child(const std::vector<std::string>& argv, const std::filesystem::path& dir, const ChildOptions& options = {});
  // Kills whatever is left of the group and removes the kept output.
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }  // also its group's number; -1 when it could not be started
  bool running() { return !wait_for_end(std::chrono::milliseconds(0)); }
  // How it ended, once it has within the timeout.
  std::optional<int> wait_for_end(std::chrono::milliseconds timeout);
  // To its end; past the hang guard the test fails and the group is killed.
  ChildResult wait();
  void signal(int sig);        // the command's own process, while it runs
  void signal_group(int sig);  // everything in its group, as Ctrl-C in a terminal
  std::string out() const;
  std::string err() const;

 private:
  std::string name_;             // argv[0], for the hang guard's message
  std::filesystem::path files_;  // the harness's folder for this command's streams
  pid_t pid_ = -1;
  int pidfd_ = -1;
  int terminal_ = -1;          // the pseudo-terminal's master side
  std::string terminal_text_;  // what it has received so far
  void read_terminal();
  std::optional<int> status_;
};

// argv run to its end in the current folder: its standard output (its
// standard error is dropped).
std::string command_output(const std::vector<std::string>& argv);
// A shell command line run in the current folder: how it ended.
int run_shell(const std::string& command_line);
// Whether a command of that name is on PATH.
bool have_command(const std::string& name);

// A file's whole content; empty when it cannot be read.
std::string read_text(const std::filesystem::path& path);

}  // namespace testing_support
