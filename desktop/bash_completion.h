#pragma once
// A command's bash completion written from its CLI11 options, the same
// table its --help prints: every option's names, which of them take a
// value (so that the value is not taken for an argument), and how each
// value and argument completes.

#include <CLI/CLI.hpp>
#include <map>
#include <string>
#include <vector>

namespace desktop {

struct CompletionRules {
  std::string command;   // as installed: mode13-capture
  std::string function;  // the shell function: _mode13_capture
  // How a value completes, by its option's name (--gif) or else by the
  // kind --help gives it (DIR, FILE, N:NAME): a bash command that fills
  // COMPREPLY. A value of no kind listed is typed by hand.
  std::map<std::string, std::string> by_option;
  std::map<std::string, std::string> by_kind;
  // How the k-th argument completes (after the options' values); the
  // last one for every argument beyond.
  std::vector<std::string> arguments;
};

// compgen for a fixed list of words: COMPREPLY=(...) of those that begin
// with $cur.
std::string complete_words(const std::string& words);
// --key N:NAME: the names after "N:", the word before the colon kept as it is.
std::string complete_after_colon(const std::string& words);

std::string bash_completion(const CLI::App& app, const CompletionRules& rules);

}  // namespace desktop
