// The installed bash completion of mode13 and mode13-capture, run in a real
// bash with Debian's bash-completion as an interactive shell would: the
// line split into words as readline splits it, the function called, and
// each reply put in place of the word it completes.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "programs/program_table.h"
#include "scratch_folder.h"
#include "tool_runs.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_tool;
using testing_support::tool_path;

const char* const kBashCompletion = "/usr/share/bash-completion/bash_completion";

// The words bash hands a completion function: split at blanks, and ':' and
// '=' (break characters of COMP_WORDBREAKS) words of their own. A line
// ending in a blank completes an empty word.
std::vector<std::string> comp_words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  auto end_word = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (char c : line) {
    if (c == ' ') {
      end_word();
    } else if (c == ':' || c == '=') {
      if (word.empty() || (word.back() != ':' && word.back() != '=')) end_word();
      word += c;
    } else {
      if (!word.empty() && (word.back() == ':' || word.back() == '=')) end_word();
      word += c;
    }
  }
  end_word();
  if (line.ends_with(" ")) words.push_back("");
  return words;
}

struct Command {
  std::string name;      // as installed, and its completion's file
  std::string function;  // the completion's shell function
};
const Command kCapture{"mode13-capture", "_mode13_capture"};
const Command kLauncher{"mode13", "_mode13"};

// The line as it reads after each reply (sorted), in folder dir.
std::set<std::string> completed_lines(const Command& command, const std::string& line, const fs::path& dir) {
  const std::string script =
      "source \"$1\" && source \"$2\" || exit 1\n"
      "fn=$3; COMP_LINE=$4; COMP_POINT=${#COMP_LINE}; shift 4\n"
      "COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
      "$fn && printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  const std::string file = std::string(MODE13_BINARY_DIR) + "/desktop/completions/" + command.name;
  std::vector<std::string> args{"-c", script, "bash", kBashCompletion, file, command.function, line};
  const std::vector<std::string> words = comp_words(line);
  args.insert(args.end(), words.begin(), words.end());
  const testing_support::ChildResult run = run_tool("bash", args, dir);
  EXPECT_EQ(run.exit_code, 0) << line << "\n" << run.err;
  // The reply replaces the last word bash split off.
  const std::string before = line.substr(0, line.size() - words.back().size());
  std::set<std::string> lines;
  std::istringstream replies(run.out);
  for (std::string reply; std::getline(replies, reply);)
    if (!reply.empty()) lines.insert(before + reply);
  return lines;
}

class CompletionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kBashCompletion)) << "bash-completion is not installed (scripts/install-deps installs it)";
    dir_ = testing_support::make_scratch_folder("completion");
    fs::create_directories(dir_ / "shots");
    for (const char* leaf : {"photo.pcx", "notes.txt", "movie.webm", "clip.gif"})
      testing_support::put_file(dir_ / leaf, "x");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(CompletionTest, EachLineCompletesToWhatItsCommandTakes) {
  struct Case {
    const Command& command;
    std::string line;
    std::set<std::string> completed;
  };
  // The effects by the start of their names, as the program table has them.
  std::set<std::string> starting_gy;
  for (const programs::ProgramInfo& p : programs::all_programs())
    if (std::string_view(p.name).starts_with("gy")) starting_gy.insert("mode13 " + std::string(p.name));
  const std::vector<Case> cases{
      // --key's names after N: the frame kept once, as typed.
      {kCapture, "mode13-capture --key 10:es", {"mode13-capture --key 10:esc"}},
      {kCapture, "mode13-capture --key=10:es", {"mode13-capture --key=10:esc"}},
      {kCapture, "mode13-capture --key 3:ctrl-", {"mode13-capture --key 3:ctrl-c", "mode13-capture --key 3:ctrl-break"}},
      {kCapture, "mode13-capture --key 3", {}},
      // Every option, by its start.
      {kCapture, "mode13-capture --se", {"mode13-capture --seconds"}},
      {kCapture, "mode13-capture --si", {"mode13-capture --size"}},
      {kCapture, "mode13-capture --f", {"mode13-capture --frames", "mode13-capture --fill", "mode13-capture --fps"}},
      {kCapture, "mode13-capture --vi", {"mode13-capture --video", "mode13-capture --video-size"}},
      // Values: typed by hand, a word, files and folders.
      {kCapture, "mode13-capture --seconds ", {}},
      {kCapture, "mode13-capture --size 6", {}},
      {kCapture, "mode13-capture --fps v", {"mode13-capture --fps vga"}},
      {kCapture, "mode13-capture --png s", {"mode13-capture --png shots"}},
      {kCapture, "mode13-capture --video m", {"mode13-capture --video movie.webm"}},
      {kCapture, "mode13-capture --gif c", {"mode13-capture --gif clip.gif"}},
      // The program after the options (a value is not one, a flag takes none),
      // then what it reads.
      {kCapture, "mode13-capture --frames 3 pl", {"mode13-capture --frames 3 plasma"}},
      {kCapture, "mode13-capture --fill pl", {"mode13-capture --fill plasma"}},
      {kCapture, "mode13-capture gyrate1 p", {"mode13-capture gyrate1 photo.pcx"}},
      {kLauncher, "mode13 gy", starting_gy},
      {kLauncher, "mode13 --effect pl", {"mode13 --effect plasma"}},
      {kLauncher, "mode13 --seconds 5 ri", {"mode13 --seconds 5 ripples"}},
      {kLauncher, "mode13 --fullscreen plasma p", {"mode13 --fullscreen plasma photo.pcx"}},
      {kLauncher, "mode13 plasma photo.pcx ", {}},
      {kLauncher, "mode13 --w", {"mode13 --window-id"}},
  };
  for (const Case& c : cases) EXPECT_EQ(completed_lines(c.command, c.line, dir_), c.completed) << c.line;
}

// The options --help lists, by every name: "  -h,--help", "  --size,--video-size WxH".
std::set<std::string> help_options(const std::string& tool) {
  const testing_support::ChildResult help = run_tool(tool_path(tool), {"--help"}, fs::temp_directory_path());
  EXPECT_EQ(help.exit_code, 0) << help.err;
  std::set<std::string> names;
  const std::regex option_line(R"(^  (-[-\w,]+))");
  std::istringstream lines(help.out);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, option_line)) continue;
    std::istringstream each(m[1].str());
    for (std::string name; std::getline(each, name, ',');) names.insert(name);
  }
  return names;
}

TEST_F(CompletionTest, EveryOptionOfHelpIsOffered) {
  for (const auto& [tool, command] : {std::pair{"capture", kCapture}, std::pair{"mode13", kLauncher}}) {
    const std::set<std::string> listed = help_options(tool);
    EXPECT_GT(listed.size(), 5u) << tool;
    std::set<std::string> offered;
    for (const std::string& dash : {std::string("-"), std::string("--")})
      for (const std::string& line : completed_lines(command, command.name + " " + dash, dir_))
        offered.insert(line.substr(command.name.size() + 1));
    for (const std::string& name : listed) EXPECT_TRUE(offered.contains(name)) << tool << " " << name;
  }
}

}  // namespace
