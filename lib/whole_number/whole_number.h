#pragma once
// Numbers on the tools' command lines: plain decimal digits (a minus sign
// where the type allows one) and nothing else, inside a stated range. No
// clamping, no other bases, no spaces.

#include <charconv>
#include <concepts>
#include <optional>
#include <string_view>

namespace whole_number {

template <std::integral T>
std::optional<T> parse_in_range(std::string_view text, T low, T high) {
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

// A size as "WxH": two such numbers with an x between (or an X: either
// reads the same), each inside its range.
struct WidthHeight {
  int width = 0;
  int height = 0;
};
inline std::optional<WidthHeight> parse_width_by_height(std::string_view text, WidthHeight low, WidthHeight high) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const std::optional<int> width = parse_in_range(text.substr(0, x), low.width, high.width);
  const std::optional<int> height = parse_in_range(text.substr(x + 1), low.height, high.height);
  if (!width || !height) return std::nullopt;
  return WidthHeight{*width, *height};
}

}  // namespace whole_number
