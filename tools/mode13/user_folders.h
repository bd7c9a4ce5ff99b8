#pragma once
// Where mode13 puts the window's screenshots and recordings: the user's
// pictures and videos folders as the desktop names them (XDG user dirs).
// Asked of `xdg-user-dir PICTURES` where that command is installed, else
// read from $XDG_CONFIG_HOME/user-dirs.dirs (~/.config by default), else
// the home folder. A named folder that is missing is still chosen when its
// parent is there (the first file's write makes it, one level only, as a
// file manager would); one whose parent is missing, or a name that is not
// absolute, gives the home folder. Without HOME: the current folder.

#include <string>

namespace mode13 {

// kind: "PICTURES" or "VIDEOS".
std::string user_folder(const std::string& kind);

// The value of XDG_<kind>_DIR in the text of a user-dirs.dirs file, with
// "$HOME" at its start put as home; empty when it is not there.
std::string user_dirs_entry(const std::string& text, const std::string& kind, const std::string& home);

}  // namespace mode13
