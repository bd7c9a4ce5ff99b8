/*
 * Finds a folder by asking sources in turn: a child process's output, then the config file, then
 * HOME. An empty string stands for failure in each lookup, so user_folder falls through without
 * telling the causes apart. Only one candidate reaches usable: when the command's answer is
 * refused there, the config file is not tried and home is returned.
 */
#include "tools/mode13/user_folders.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace mode13 {

namespace {
namespace fs = std::filesystem;

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// What `xdg-user-dir kind` prints, without its newline; empty when the
// command is not installed or fails. The kind is one of ours, passed as an
// argument of its own: no shell.
std::string ask_xdg_user_dir(const std::string& kind) {
  int pipe_fds[2];
  // O_CLOEXEC keeps both ends out of the child, which gets the write end only as its standard
  // output, through the dup2 below.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "xdg-user-dir", argument = kind;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "xdg-user-dir", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  // The parent's own write end is closed by now; were it open, read would never return 0 and the
  // loop would hang.
  std::string out;
  if (spawned == 0) {
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(pipe_fds[0]);
  if (spawned != 0) return {};
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program that is not installed may show up here, as exit status 127, rather than as a spawn
  // error.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

std::string read_user_dirs(const std::string& kind, const std::string& home) {
  std::string config = variable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME counts as unset.
  if (config.empty() || config[0] != '/') config = home + "/.config";
  std::ifstream in(config + "/user-dirs.dirs");
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return user_dirs_entry(text.str(), kind, home);
}

// A folder to write into now, or one its first write can make.
bool usable(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return false;
  std::error_code error;
  if (fs::is_directory(folder, error)) return true;
  if (fs::exists(folder, error)) return false;  // a file stands there
  // Needs trailing slashes stripped beforehand, as user_folder does: the parent_path of "/a/b/" is
  // "/a/b", the missing folder itself.
  return fs::is_directory(fs::path(folder).lexically_normal().parent_path(), error);
}
}  // namespace

std::string user_dirs_entry(const std::string& text, const std::string& kind, const std::string& home) {
  const std::string key = "XDG_" + kind + "_DIR=";
  std::istringstream lines(text);
  std::string found;
  for (std::string line; std::getline(lines, line);) {
    const auto start = line.find_first_not_of(" \t");
    // The key must be the line's first word, so a commented-out entry does not match.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.pop_back();
    // A badly quoted value leaves an earlier match standing; the size test stops a lone quote from
    // passing as both ends.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    // With home "/home/u", "$HOME/Pictures" becomes "/home/u/Pictures".
    if (value.starts_with("$HOME")) value = home + value.substr(5);
    found = value;  // the last one counts, as the shell that reads it would have it
  }
  return found;
}

std::string user_folder(const std::string& kind) {
  const std::string home = variable("HOME");
  if (home.empty() || home[0] != '/') {
    // With an error_code, current_path does not throw; on failure the result is an empty string.
    std::error_code error;
    return fs::current_path(error).string();
  }
  std::string named = ask_xdg_user_dir(kind);
  if (named.empty()) named = read_user_dirs(kind, home);
  while (named.size() > 1 && named.back() == '/') named.pop_back();
  return usable(named) ? named : home;
}

}  // namespace mode13
