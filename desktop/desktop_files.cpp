// Writes the desktop's files that list the effects, from the programs'
// recipes and the key table, so that none of them can drift from the
// programs: a manual page per effect's command, the menu entry with an
// action per effect, the AppStream metainfo, and bash completion for mode13
// and mode13-capture, and xscreensaver's settings page. Run by the build: desktop_files OUTDIR VERSION DATE.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "desktop/bash_completion.h"
#include "programs/program_table.h"
#include "recording/frame_recorder.h"
#include "tools/capture/capture_options.h"
#include "tools/mode13/launcher.h"
#include "recording/window_keys.h"

namespace {

namespace fs = std::filesystem;

// Names the menu entry and metainfo files and is also written inside them as the icon, the
// component id and the launchable, which has to equal the menu entry's file name.
constexpr const char* kAppId = "org.example.mode13";

// Text as roff shows it: backslashes and minus signs escaped, no line
// beginning with a control character.
std::string roff(std::string_view text) {
  // Expects a single line of text, since only its first character is checked for a control
  // character. The \& put before one prints nothing and only moves it off the line's start: ".dat"
  // becomes "\&.dat".
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\e";
    else if (c == '-') out += "\\-";
    else out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

// Goes character by character, so the & of an entity just written is not escaped again. Quotes
// pass unchanged, so a text meant for a double-quoted attribute must hold none.
std::string xml(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// The file argument shown in the manual page's synopsis; empty for a program that takes none, and
// manual_page then leaves the line out.
std::string argument_of(const programs::ProgramInfo& p) {
  switch (p.input) {
    case programs::Input::pcx:
      return "PICTURE.pcx";
    case programs::Input::tga:
      return "TEXTURE.tga";
    case programs::Input::plasma_data:
      return "";
  }
  // Reached only by a value outside the cases above. The switch has no default, so a compiler can
  // warn when a new kind of input is not handled here.
  return "";
}

std::string what_it_reads(const programs::ProgramInfo& p) {
  switch (p.input) {
    case programs::Input::pcx:
      return "It shows a 320x200 256-colour PCX picture (mode13-samples writes one, mode13-picture makes one "
             "from a photo).";
    case programs::Input::tga:
      return "It turns a 256x256 colour-mapped TGA texture (mode13-samples writes one, mode13-picture makes one "
             "from a photo).";
    case programs::Input::plasma_data:
      return "It plays plasma.dat from the current folder, which mode13-brew writes.";
  }
  return "";
}

// Makes a table description, written as a phrase, into a sentence. The cast to unsigned char is
// needed because toupper is undefined for negative char values.
std::string sentence(std::string_view description) {
  std::string s(description);
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s + ".";
}

// Creates the folders on the way, so callers can name a new subfolder freely, and replaces a file
// already there.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // A failed open leaves the stream in a failed state too, so this one check after flushing covers
  // opening and writing; the exception ends the run in main.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// Text from the table goes through roff(), while the literal parts are written as roff already,
// with their own \- and macros. Each macro has to start a line, so the text before it must end in
// a newline.
std::string manual_page(const programs::ProgramInfo& p, const std::string& version) {
  const std::string command = "mode13-" + std::string(p.name);
  std::string upper;
  for (char c : command) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::ostringstream m;
  // The empty third field is the page's date. VERSION is written without escaping.
  m << ".TH " << roff(upper) << " 1 \"\" \"mode13 " << version << "\" \"User Commands\"\n"
    << ".SH NAME\n" << roff(command) << " \\- " << roff(p.description) << "\n"
    << ".SH SYNOPSIS\n.B " << roff(command) << "\n";
  if (const std::string a = argument_of(p); !a.empty()) m << ".I " << a << "\n";
  m << ".SH DESCRIPTION\n" << roff(sentence(p.description)) << " " << roff(what_it_reads(p)) << "\n"
    << ".PP\nIt opens a 960x720 window (resizable, always 4:3) that refreshes at the VGA's 70.086 Hz. "
    << roff(programs::keys_sentence(p.ending)) << "\n"
    << ".PP\n" << roff(recording::window_keys_sentence())
    << " Screenshots (PNG) and recordings are named after the program (" << roff(p.name)
    << "\\-0001.png) and go into the current folder; the window says where for a moment in its corner.\n";
  // Only programs that have a usage line in the table get this paragraph.
  if (!p.usage_line.empty())
    m << ".PP\nWith no argument it writes its usage line, \\(lq" << roff(p.usage_line) << "\\(rq, and exits 0.\n";
  m << ".SH EXIT STATUS\n0 after its keys or the close button; 1 after a failure line or without a display; "
       "255 after the break key (Ctrl+C or Ctrl+Break) where the program checks it. SIGINT, SIGTERM and SIGHUP "
       "end it cleanly, and then by that signal.\n"
    << ".SH SEE ALSO\n.BR mode13 (1),\n.BR mode13\\-capture (1),\n.BR mode13\\-picture (1)\n";
  return m.str();
}

// Each name in Actions needs a [Desktop Action NAME] group of the same name, so both come from
// loops over the same table. The groups follow the main one, which the format wants first.
std::string desktop_entry() {
  std::ostringstream d;
  std::string actions;
  for (const programs::ProgramInfo& p : programs::all_programs()) actions += std::string(p.name) + ";";
  d << "[Desktop Entry]\nType=Application\nName=mode13\nGenericName=Graphics Effects\n"
    << "Comment=Seven VGA mode-13h graphics effects, one after another\n"
    // A picture opened with it (%f) runs the reel of the picture effects on it.
    << "Exec=mode13 %f\nIcon=" << kAppId << "\nTerminal=false\nCategories=Graphics;Viewer;\n"
    << "MimeType=image/png;image/jpeg;image/gif;image/bmp;image/x-tga;image/vnd.adobe.photoshop;"
       "image/vnd.zbrush.pcx;\n"
    << "Keywords=demo;effect;VGA;plasma;screensaver;\nActions=" << actions << "\n";
  // The program's name becomes mode13's argument, so the action starts that effect alone.
  for (const programs::ProgramInfo& p : programs::all_programs())
    d << "\n[Desktop Action " << p.name << "]\nName=" << p.name << ": " << p.description << "\nExec=mode13 "
      << p.name << "\n";
  return d.str();
}

// The date goes into the release element as given; AppStream expects it as YYYY-MM-DD.
std::string metainfo(const std::string& version, const std::string& date) {
  std::ostringstream x;
  // The word "Seven" here, in the menu entry and in the settings page is plain text, while the
  // lists follow the table: a program added or removed means changing it by hand.
  x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<component type=\"desktop-application\">\n"
    << "  <id>" << kAppId << "</id>\n  <metadata_license>MIT</metadata_license>\n"
    << "  <project_license>MIT</project_license>\n  <name>mode13</name>\n"
    << "  <summary>Seven VGA mode-13h graphics effects</summary>\n  <description>\n"
    << "    <p>Seven full-screen graphics effects of the VGA mode-13h era, each running on a small PC of its "
       "own, shown one after another in one window, or one at a time on a picture of your own.</p>\n    <ul>\n";
  for (const programs::ProgramInfo& p : programs::all_programs())
    x << "      <li>" << p.name << ": " << xml(p.description) << "</li>\n";
  x << "    </ul>\n  </description>\n  <launchable type=\"desktop-id\">" << kAppId << ".desktop</launchable>\n"
    << "  <url type=\"homepage\">https://example.org/mode13</url>\n"
    << "  <developer_name>mode13 developers</developer_name>\n"
    << "  <screenshots>\n";
  // Marks the first program's screenshot as the default one, and no other. The image address is
  // built from the program's name, so renaming a program also changes where its picture is looked
  // for.
  bool first = true;
  for (const programs::ProgramInfo& p : programs::all_programs()) {
    x << "    <screenshot" << (first ? " type=\"default\"" : "") << ">\n      <caption>" << p.name << ": "
      << xml(p.description) << "</caption>\n      <image type=\"source\" width=\"960\" height=\"720\">"
      << "https://example.org/mode13/screenshots/" << p.name << ".png</image>\n    </screenshot>\n";
    first = false;
  }
  x << "  </screenshots>\n  <content_rating type=\"oars-1.1\"/>\n"
    << "  <provides>\n    <binary>mode13</binary>\n  </provides>\n"
    << "  <releases>\n    <release version=\"" << version << "\" date=\"" << date << "\"/>\n  </releases>\n"
    << "</component>\n";
  return x.str();
}

// Turns a listing made for reading into the space-separated words that compgen takes. An empty
// listing gives an empty string.
std::string split_names(const std::string& listed) {  // "a, b, c" -> "a b c"
  std::string words;
  for (std::size_t at = 0; at <= listed.size();) {
    std::size_t comma = listed.find(", ", at);
    if (comma == std::string::npos) comma = listed.size();
    words += (words.empty() ? "" : " ") + listed.substr(at, comma - at);
    // Steps over the comma and the space. For "a, b, c" at goes 0, 3, 6; the last name ends at the
    // size, 7, so at becomes 9 and the loop stops.
    at = comma + 2;
  }
  return words;
}

// The same picture kinds as the MimeType line of desktop_entry, by file extension; a format added
// to one belongs in the other.
const char* const kPictures = "_filedir 'pcx|tga|png|jpg|jpeg|gif|bmp|psd'";

// mode13's: the effects, then a picture for them.
std::string launcher_completion() {
  // The app is built only so that its options can be listed; no command line is parsed here. The
  // arguments are declared first and so outlive it.
  mode13::Arguments arguments;
  const std::unique_ptr<CLI::App> app = mode13::make_app(arguments);
  desktop::CompletionRules rules;
  rules.command = "mode13";
  rules.function = "_mode13";
  rules.by_kind = {{"NAME", desktop::complete_words(programs::program_names())}};
  // The empty third rule makes completion stop after the picture. Without it the picture rule
  // would be the last and so repeat for every further argument.
  rules.arguments = {desktop::complete_words(programs::program_names()), kPictures, ""};
  return desktop::bash_completion(*app, rules);
}

// mode13-capture's: its options, --key's names, the programs, then what the
// program reads.
std::string capture_completion() {
  capture::Words words;
  const std::unique_ptr<CLI::App> app = capture::make_app(words);
  desktop::CompletionRules rules;
  rules.command = "mode13-capture";
  rules.function = "_mode13_capture";
  // Rules by name come before those by kind, so --gif offers GIF files whatever kind its value
  // has.
  rules.by_option = {{"--gif", "_filedir gif"},
                     {"--video", "_filedir 'mp4|webm|mkv'"},
                     {"--fps", desktop::complete_words("vga")}};
  // The keys have to match the type names the options carry letter for letter; a kind spelled
  // differently finds no rule and its value gets no completion.
  rules.by_kind = {{"DIR", "_filedir -d"},
                   {"FILE", "_filedir"},
                   {"N:NAME", desktop::complete_after_colon(split_names(recording::key_names()))}};
  // The file rule is the last, so it holds for every argument after the program's name.
  rules.arguments = {desktop::complete_words(programs::program_names()), "_filedir 'pcx|tga'"};
  return desktop::bash_completion(*app, rules);
}

// The settings dialog's page of Debian's xscreensaver: how long each effect
// lasts, the reel or one effect, and the frame rate in a corner. Every
// argument the page adds is a switch (the daemon refuses a bare word).
std::string xscreensaver_settings() {
  // The dialog puts the slider's value in place of the %, as in --seconds 45. The reel option has
  // no arg-set, so choosing it adds nothing to the command, while each effect adds its own
  // --effect switch.
  std::ostringstream x;
  x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<screensaver name=\"mode13\" _label=\"mode13\">\n"
    << "  <command arg=\"-root\"/>\n"
    << "  <number id=\"seconds\" type=\"slider\" arg=\"--seconds %\" _label=\"Each effect for\"\n"
    << "          _low-label=\"5 seconds\" _high-label=\"2 minutes\" low=\"5\" high=\"120\" default=\"20\"/>\n"
    << "  <select id=\"effect\">\n    <option id=\"reel\" _label=\"All seven, one after another\"/>\n";
  for (const programs::ProgramInfo& p : programs::all_programs())
    x << "    <option id=\"" << p.name << "\" _label=\"" << p.name << ": " << xml(p.description)
      << "\" arg-set=\"--effect " << p.name << "\"/>\n";
  x << "  </select>\n"
    << "  <boolean id=\"showfps\" _label=\"Show frame rate\" arg-set=\"--fps\"/>\n"
    << "  <_description>\nSeven full-screen graphics effects of the VGA mode-13h era, each "
       "running on a small PC of its own.\n  </_description>\n</screensaver>\n";
  return x.str();
}

}  // namespace

// The try block spans the whole function, so a failure in any of the writers below is reported in
// the handler and exits with 1, which a build can stop on. Files written before it stay in place.
int main(int argc, char** argv) try {
  if (argc != 4) {
    std::cerr << "usage: desktop_files OUTDIR VERSION DATE\n";
    return 1;
  }
  const fs::path out = argv[1];
  const std::string version = argv[2], date = argv[3];
  for (const programs::ProgramInfo& p : programs::all_programs())
    write(out / "man" / ("mode13-" + std::string(p.name) + ".1"), manual_page(p, version));
  write(out / (std::string(kAppId) + ".desktop"), desktop_entry());
  write(out / (std::string(kAppId) + ".metainfo.xml"), metainfo(version, date));
  // bash-completion finds a command's completion by a file of the command's name, so these two
  // files carry no extension.
  write(out / "completions" / "mode13", launcher_completion());
  write(out / "xscreensaver" / "mode13.xml", xscreensaver_settings());
  write(out / "completions" / "mode13-capture", capture_completion());
  return 0;
} catch (const std::exception& e) {
  std::cerr << "desktop_files: " << e.what() << "\n";
  return 1;
}
