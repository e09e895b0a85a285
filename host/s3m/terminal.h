#pragma once
// The terminal while a module plays: keys read one at a time without echo,
// and the terminal given back as it was on every way out, an interrupt or
// a termination signal included.

#include <optional>

namespace host::s3m {

enum class Key { Pause, Quit, Next, Previous, Back, Forward };

class RawKeys {
 public:
  // Raw mode when standard input is a terminal; otherwise no keys come.
  RawKeys();
  ~RawKeys();
  RawKeys(const RawKeys&) = delete;
  RawKeys& operator=(const RawKeys&) = delete;

  // The next key pressed, without waiting; unknown keys are skipped.
  std::optional<Key> poll();

 private:
  bool active_ = false;
};

}  // namespace host::s3m
