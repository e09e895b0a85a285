#pragma once
// The DOS console on the host: text to standard output; keys from the
// terminal without echo, or from standard input when it is not a terminal.

#include <string>

#include "platform/dos.h"

namespace host {

class TerminalConsole final : public platform::Console {
 public:
  void write(std::string_view text) override;
  int readKey() override;
  // Keys that answer the questions before anything is read from the terminal.
  void queueKeys(std::string keys) { queued_ += std::move(keys); }

 private:
  std::string queued_;
};

}  // namespace host
