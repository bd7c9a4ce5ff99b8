#pragma once
// What a file's name says of it: the extension that names its format, in
// any case (photo.PCX, clip.Mp4), as people and cameras write them.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string_view>

namespace file_names {

inline bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace file_names
