#pragma once
// What a program is, declared once in its folder (programs/NAME/recipe.h):
// its name, the usage line it writes when given no argument, what it reads,
// the line it writes when that cannot be loaded, what it shows and how its
// keys end it. The program table, capture's --list and --help, mode13, the
// web page's picker, the desktop's files, the fuzz harness, the tests and
// the README's table are all made from these.

#include <string_view>

namespace programs {

enum class Input {
  pcx,         // a 320x200 256-colour PCX picture, named by the first argument
  tga,         // a 256x256 colour-mapped TGA texture, named by the first argument
  plasma_data, // plasma.dat in the current folder; no argument
};

// How the keyboard ends a run (the break key aside).
enum class Ending {
  any_key,     // the first key ends it
  two_phases,  // a key starts the second phase, another key ends it
  escape,      // Esc ends it; other keys do nothing
};

struct Recipe {
  std::string_view name;         // the folder's, the executable's, capture's PROGRAM
  std::string_view usage_line;   // written with a line end when there is no argument; "" takes none
  Input input;
  std::string_view failure_line; // written with a line end when what it reads is missing or unusable
  std::string_view description;  // what it shows, one line in lower case, no full stop
  Ending ending;
};

// "pcx", "tga" or "plasma.dat": how capture --list and the page name it. For
// plasma_data it is the file's name too.
constexpr std::string_view input_name(Input input) {
  switch (input) {
    case Input::pcx:
      return "pcx";
    case Input::tga:
      return "tga";
    case Input::plasma_data:
      return "plasma.dat";
  }
  return "";
}

// The file a host gives a program of that input when it brings none of its
// own: what samples and brew write (sample.pcx, sample.tga, plasma.dat).
constexpr std::string_view built_in_name(Input input) {
  switch (input) {
    case Input::pcx:
      return "sample.pcx";
    case Input::tga:
      return "sample.tga";
    case Input::plasma_data:
      return "plasma.dat";
  }
  return "";
}

// Whether the program is told its file by its first argument; plasma opens
// plasma.dat by name from the current folder and takes no argument.
constexpr bool named_by_argument(Input input) { return input != Input::plasma_data; }

// The ending as the page, capture's --help and the README say it.
constexpr std::string_view keys_sentence(Ending ending) {
  switch (ending) {
    case Ending::any_key:
      return "Any key ends it.";
    case Ending::two_phases:
      return "A key starts the second phase; another key ends it.";
    case Ending::escape:
      return "Esc ends it; other keys do nothing.";
  }
  return "";
}

}  // namespace programs
