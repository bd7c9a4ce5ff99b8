/*
 * Turns a command line into a list of effects with their input files and plays it. The words are
 * normalised and parsed into Arguments, then checked in turn into a length in seconds, a Screen
 * and the effects, whose files are all prepared in memory before the runner is made. An error up
 * to that point returns an exit code with nothing played. One runner then plays the list, once for
 * a single effect and round and round for a reel.
 */
#include "tools/mode13/launcher.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>

#include "lib/command_line/tool_main.h"
#include "lib/command_line/usage_line.h"
#include "lib/whole_number/whole_number.h"
#include "programs/program_table.h"
#include "recording/window_keys.h"
#include "tools/mode13/effect_input.h"
#include "tools/mode13/reel_schedule.h"
#include "tools/mode13/user_folders.h"

namespace mode13 {

namespace {
constexpr int kMaxSeconds = 86400;

int fail(const std::string& line) { return command_line::fail("mode13", line); }

// Serves both the end of the help text and --list, so the two show the same entries.
std::string effect_list() {
  std::string list;
  for (const programs::ProgramInfo& p : programs::all_programs())
    list += "  " + std::string(p.name) + "\n      " + std::string(p.description) + ". " +
            std::string(programs::keys_sentence(p.ending)) + "\n";
  return list;
}

// The window's keys, wrapped as the help's other paragraphs are, and where
// their files go.
std::string window_keys_paragraph() {
  // The text is wrapped greedily at 80 columns. A line of 75 characters still takes a word of 4
  // (75 + 1 + 4 = 80), while a word of 5 would make 81 and starts the next line. A word is not
  // split, so one longer than 80 would get an overlong line to itself.
  std::string text = recording::window_keys_sentence() +
                     " Screenshots go into the pictures folder and recordings into the videos folder "
                     "(xdg-user-dir PICTURES and VIDEOS), or the home folder where there is none.";
  std::string wrapped, line;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t space = text.find(' ', from);
    std::string word = text.substr(from, space == std::string::npos ? std::string::npos : space - from);
    from = space == std::string::npos ? text.size() : space + 1;
    if (!line.empty() && line.size() + 1 + word.size() > 80) {
      wrapped += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return wrapped + line + "\n\n";
}

// An X window's number as screensaver daemons write it: decimal or 0x hex.
// Digits only from the first character: strtoull would skip blanks and take a sign.
std::optional<std::uint64_t> window_number(const std::string& text) {
  // This turns away "-1", "+5" and " 5" as well as the empty string, before strtoull could accept
  // a sign or a blank.
  if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const unsigned long long n = std::strtoull(text.c_str(), &end, 0);
  // Each test catches something strtoull lets through: errno a number too big for its type, *end
  // trailing text such as "12ab" (or a bare "0x", where it stops at the x), and the last two 0 and
  // anything wider than 32 bits.
  if (errno != 0 || *end != '\0' || n == 0 || n > 0xffffffffULL) return std::nullopt;
  return n;
}

// An effect ready to play. The input is kept beside its program so that later rounds of the reel
// reuse it instead of reading or converting again.
struct Effect {
  const programs::ProgramInfo* program;
  EffectInput input;
};
}  // namespace

// Options are bound by reference to the fields of a, and parsing writes through them, so a must
// outlive the returned app.
std::unique_ptr<CLI::App> make_app(Arguments& a) {
  auto owner = std::make_unique<CLI::App>(
      "Shows the seven effects in a window. With no NAME, the reel: each effect in turn\n"
      "on its built-in picture for --seconds, over and over, until the window is closed\n"
      "or Ctrl-C. A key goes to the effect as it expects, so it may end it sooner; the\n"
      "reel then goes on with the next. With NAME, that effect alone, on its built-in\n"
      "picture or on PICTURE: a PCX (a TGA for gyrate4) as it is, any other picture\n"
      "(PNG, JPEG, BMP, GIF, TGA, PSD) converted as mode13-picture would. With a\n"
      "PICTURE alone (a file, not an effect's name), the reel of the effects that show a\n"
      "picture, each on that one (what a desktop's \"Open with\" runs).\n\n" +
          window_keys_paragraph() +
      "As a screensaver, --root (or -root) draws on the root window, or on the window\n"
      "XSCREENSAVER_WINDOW names, and --window-id (or -window-id) on that window, which\n"
      "wins over both; the reel then goes on until SIGTERM or until the window goes.\n\n"
      "The effects:\n" +
          effect_list(),
      "mode13");
  CLI::App& app = *owner;
  command_line::show_usage_line_first(app, "mode13 [NAME [PICTURE]] [options]");
  app.get_formatter()->column_width(18);
  std::string &name = a.name, &picture_path = a.picture_path, &seconds_text = a.seconds_text,
              &window_text = a.window_text;
  bool &fullscreen = a.fullscreen, &list = a.list, &root = a.root, &fps = a.fps;
  auto* name_option = app.add_option("NAME", name, "The effect to show alone (mode13 --list names them),\nor a picture for the reel");
  app.add_option("PICTURE", picture_path, "The picture it shows instead of its own");
  app.add_option("--seconds", seconds_text, "How long each effect of the reel lasts\n(default 20); with NAME, how long it lasts")
      ->type_name("N");
  // Both spellings write to the same string, so excludes makes giving the two together a parse
  // error instead of letting one overwrite the other.
  app.add_option("--effect", name, "The same as NAME (a settings page passes it so)")->type_name("NAME")->excludes(name_option);
  app.add_flag("--fullscreen", fullscreen, "Open the window full screen");
  app.add_flag("--fps", fps, "Show the frames drawn each second in a corner\n(or -fps; never in screenshots or recordings)");
  app.add_flag("--list", list, "List the effects and exit");
  app.add_flag("--root", root, "Draw on the root window (or XSCREENSAVER_WINDOW's)");
  app.add_option("--window-id", window_text, "Draw into that X window (decimal or 0x hex);\nwins over --root")->type_name("ID");
  command_line::add_version_flag(app);
  return owner;
}

int launcher_main(int argc, char** argv, const MakeRunner& make_runner) {
  // Screensaver daemons pass -root, -window-id and -fps with one dash.
  std::vector<std::string> words(argv, argv + argc);
  // A single dash would make the parser read -root as a bundle of one-letter options. The added
  // dash turns it into --root.
  for (std::string& w : words)
    if (w == "-root" || w == "-window-id" || w == "-fps") w.insert(0, "-");
  // The pointers are taken only after the rewriting, because insert may move a string's
  // characters. They point into words, which has to live until parsing is done.
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  Arguments a;
  std::unique_ptr<CLI::App> owner = make_app(a);
  CLI::App& app = *owner;
  const std::string &name = a.name, &picture_path = a.picture_path, &seconds_text = a.seconds_text,
                    &window_text = a.window_text;
  const bool &fullscreen = a.fullscreen, &list = a.list, &root = a.root, &fps = a.fps;
  // A value here means the run is already decided: 0 after --help or --version, an error code
  // after a bad line. Nothing returned means go on.
  if (auto code = command_line::parse(app, static_cast<int>(args.size()), args.data())) return *code;

  if (list) {
    std::cout << effect_list();
    return 0;
  }
  // Stays empty when --seconds was not given. Only the reels below fill in the default; a single
  // effect passes the empty value on to reel_schedule.
  std::optional<int> seconds;
  if (!seconds_text.empty()) {
    seconds = whole_number::parse_in_range(seconds_text, 1, kMaxSeconds);
    if (!seconds)
      return command_line::bad_command_line("mode13", "--seconds " + seconds_text + ": give a whole number of seconds from 1 to " +
                                                          std::to_string(kMaxSeconds));
  }

  Screen screen;
  screen.fullscreen = fullscreen;
  screen.show_fps = fps;
  // The window named on the command line wins over --root and the
  // variable: a settings page's preview adds it to the user's line.
  if (!window_text.empty()) {
    std::optional<std::uint64_t> id = window_number(window_text);
    if (!id)
      return command_line::bad_command_line("mode13", "--window-id " + window_text + ": give an X window's number, decimal or 0x hex");
    screen.window_id = *id;
  } else if (root) {
    screen.root = true;
    // An empty variable counts as unset and leaves root true. A valid number replaces the root
    // window as the target, so root is cleared again.
    if (const char* given = std::getenv("XSCREENSAVER_WINDOW"); given && *given) {
      std::optional<std::uint64_t> id = window_number(given);
      if (!id) return fail(std::string("XSCREENSAVER_WINDOW=") + given + ": not an X window's number");
      screen.window_id = *id;
      screen.root = false;
    }
  }

  std::vector<Effect> effects;
  // Three cases, tried in this order: no name gives the reel on built-in files; a name that is no
  // effect but exists on disk, with no PICTURE after it, is itself the picture; anything else must
  // be an effect. A file called plasma in the current folder therefore does not hide the effect of
  // that name.
  if (name.empty()) {
    // No error check is needed here, since effect_input sets error only when it is given a
    // picture.
    for (const programs::ProgramInfo& p : programs::all_programs()) effects.push_back({&p, effect_input(p, std::nullopt)});
    if (!seconds) seconds = kDefaultSeconds;
  } else if (!programs::find_program(name) && picture_path.empty() && std::filesystem::exists(name)) {
    // A picture alone: the reel of every effect that shows one, each on it
    // (converted once for each kind of picture the effects take).
    std::map<programs::Input, EffectInput> converted;
    for (const programs::ProgramInfo& p : programs::all_programs()) {
      // Skips effects whose input is not named by an argument, because effect_input would refuse
      // the picture and end the whole reel.
      if (!programs::named_by_argument(p.input)) continue;
      // try_emplace reports fresh only for the first effect of each input kind. Later ones of that
      // kind find the entry filled and copy it.
      auto [at, fresh] = converted.try_emplace(p.input);
      if (fresh) at->second = effect_input(p, name);
      if (!at->second.error.empty()) return fail(at->second.error);
      effects.push_back({&p, at->second});
    }
    if (!seconds) seconds = kDefaultSeconds;
  } else {
    const programs::ProgramInfo* p = programs::find_program(name);
    // Also reached by a mistyped picture path, since a name that does not exist on disk falls
    // through to this case.
    if (!p) return fail("no effect named '" + name + "' (the effects are " + programs::program_names() + ")");
    std::optional<std::string> picture;
    if (!picture_path.empty()) picture = picture_path;
    effects.push_back({p, effect_input(*p, picture)});
    if (!effects.back().input.error.empty()) return fail(effects.back().input.error);
  }

  // The error_code overload reports failure through no_folder instead of throwing, so a current
  // folder that has been deleted ends in a plain message.
  std::error_code no_folder;
  if (std::filesystem::current_path(no_folder).empty() || no_folder) return fail("cannot tell the current folder: " + no_folder.message());
  screen.pictures_folder = user_folder("PICTURES");
  screen.videos_folder = user_folder("VIDEOS");
  // Made once, after every input is ready, and kept for all effects, so the reel goes from one to
  // the next on the same runner.
  std::unique_ptr<hosts::EffectRunner> runner = make_runner(screen);
  for (;;) {
    for (const Effect& e : effects) {
      // The file is handed over under the same file_name that arguments() gives the program, so
      // the name it opens matches the one held for it.
      hosts::EffectEnd end = runner->run({e.program->name, e.program->run, e.input.arguments(*e.program),
                                       reel_schedule(*e.program, seconds), {{e.input.file_name, e.input.bytes}}});
      // The only way out of the endless loop. A single effect returns its own exit code after one
      // run; a reel returns the code of the effect whose end says it may not go on.
      if (effects.size() == 1 || !end.may_go_on) return end.exit_code;
    }
  }
}

}  // namespace mode13
