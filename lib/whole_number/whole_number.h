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

}  // namespace whole_number
