#pragma once
// A whole number from a command-line value, within bounds.

#include <charconv>
#include <string_view>

namespace host::native {

// False, leaving `out` as it was, unless all of `text` is a number in
// min..max.
template <typename T>
bool parseNumber(std::string_view text, T min, T max, T& out) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return false;
  }
  out = value;
  return true;
}

}  // namespace host::native
