#pragma once
// A name of a numbered series (NAME-0001.mp4, NAME-0002.mp4, ...) held for
// a file still being written: an empty file of ours stands under it from the
// start, made with O_EXCL, so that two windows starting at the same moment
// never show the same name, and the finished file takes its place.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace recording {

struct HeldName {
  std::string path;
  int number = 0;
  dev_t device = 0;  // of the empty file we made
  ino_t inode = 0;

  // The first of name(first), ..., name(last) that nothing stands under,
  // held at once; nullopt with why ("cannot write NAME: ...") when every
  // one is taken or none can be made.
  static std::optional<HeldName> first_free(const std::function<std::string(int)>& name, int first, int last,
                                            std::string& why);
  // Moves the file at written onto the name, if our empty file is still
  // there; false (written left alone) when something else took its place.
  bool fill_with(const std::string& written) const;
  // Removes our empty file, if it is still there.
  void give_up() const;

 private:
  bool still_ours() const;
};

}  // namespace recording
