#pragma once
// What a program is, declared once in its folder (programs/NAME/recipe.h):
// its name, the usage line it writes when given no argument, what it reads,
// what it shows and how its keys end it. The program table, capture's
// --list and --help, the web page's picker and the README's table are all
// made from these.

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
