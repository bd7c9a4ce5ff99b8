/*
 * Writes a bash completion script as text from a CLI11 app and a set of rules. table_of sorts the
 * option names into all of them, those that take a value, and groups whose values complete alike;
 * bash_completion prints these into a shell function that tries, in order, a value for the option
 * before the cursor, the option names, and the argument by its position. The rules' commands go
 * into the script as they stand, so they must be valid bash.
 */
#include "desktop/bash_completion.h"

#include <sstream>

namespace desktop {

namespace {

// The option's names as typed: --size, --video-size, -h.
std::vector<std::string> names_of(const CLI::Option& option) {
  std::vector<std::string> names;
  for (const std::string& n : option.get_lnames()) names.push_back("--" + n);
  for (const std::string& n : option.get_snames()) names.push_back("-" + n);
  return names;
}

std::string joined(const std::vector<std::string>& words, const char* between) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : between) + w;
  return text;
}

// A rule for one of the option's names wins over a rule for its kind; an empty result means
// neither was found.
std::string value_completion(const CLI::Option& option, const CompletionRules& rules) {
  for (const std::string& name : names_of(option))
    if (auto found = rules.by_option.find(name); found != rules.by_option.end()) return found->second;
  if (auto found = rules.by_kind.find(option.get_type_name()); found != rules.by_kind.end()) return found->second;
  return "";
}

struct Table {
  std::vector<std::string> all;             // every option's names, for -<TAB>
  std::vector<std::string> taking_a_value;  // whose next word is their value
  std::map<std::string, std::vector<std::string>> by_completion;  // value completion -> options
};

Table table_of(const CLI::App& app, const CompletionRules& rules) {
  Table t;
  for (const CLI::Option* option : app.get_options()) {
    if (!option->nonpositional()) continue;  // an argument, not an option
    const std::vector<std::string> names = names_of(*option);
    t.all.insert(t.all.end(), names.begin(), names.end());
    if (option->get_expected_max() == 0) continue;  // a flag
    t.taking_a_value.insert(t.taking_a_value.end(), names.begin(), names.end());
    // Options that complete alike collect under one key and so share one case branch, printed as
    // --a|--b).
    auto& same = t.by_completion[value_completion(*option, rules)];
    same.insert(same.end(), names.begin(), names.end());
  }
  return t;
}

}  // namespace

// The words end up inside single quotes in the script, so they must hold none themselves.
std::string complete_words(const std::string& words) {
  return "COMPREPLY=($(compgen -W '" + words + "' -- \"$cur\"))";
}

std::string complete_after_colon(const std::string& words) {
  // -n : keeps N:NAME one word in $cur, but bash replaces only what follows
  // the colon: the replies lose the part before it too.
  return "if [[ $cur == *:* ]]; then COMPREPLY=($(compgen -P \"${cur%%:*}:\" -W '" + words +
         "' -- \"${cur#*:}\")); __ltrim_colon_completions \"$cur\"; fi";
}

std::string bash_completion(const CLI::App& app, const CompletionRules& rules) {
  const Table t = table_of(app, rules);
  std::ostringstream s;
  s << "# bash completion for " << rules.command << ", written from its options.\n"
    << rules.function << "() {\n"
    << "  local cur prev words cword split\n"
    << "  _init_completion -s -n : || return\n"
    << "  case $prev in\n";
  // A branch returns even when its completion is empty; otherwise a value typed by hand would be
  // completed as an argument.
  for (const auto& [completion, names] : t.by_completion)
    s << "    " << joined(names, "|") << ")\n      " << (completion.empty() ? "" : completion + "\n      ")
      << "return ;;\n";
  // With -s, _init_completion splits --gif=x into prev and cur and sets split, so a split word
  // that matched no branch stops here. The count below starts after the command's name and steps
  // over values: in "--gif a.gif plasma x" the word x is argument 1.
  s << "  esac\n"
    << "  $split && return\n"
    << "  if [[ $cur == -* ]]; then\n"
    << "    " << complete_words(joined(t.all, " ")) << "\n"
    << "    return\n"
    << "  fi\n"
    << "  local i argument=0\n"
    << "  for ((i = 1; i < cword; i++)); do\n"
    << "    case ${words[i]} in\n"
    << "      " << joined(t.taking_a_value, "|") << ") ((i++)) ;;\n"
    << "      -*) ;;\n"
    << "      *) argument=$((argument + 1)) ;;\n"
    << "    esac\n"
    << "  done\n"
    << "  case $argument in\n";
  // The last rule prints as *, so three rules give 0), 1) and *), and a single rule serves every
  // position.
  for (std::size_t k = 0; k < rules.arguments.size(); ++k)
    s << "    " << (k + 1 == rules.arguments.size() ? std::string("*") : std::to_string(k)) << ") "
      << rules.arguments[k] << " ;;\n";
  s << "  esac\n"
    << "}\n"
    << "complete -F " << rules.function << " " << rules.command << "\n";
  return s.str();
}

}  // namespace desktop
