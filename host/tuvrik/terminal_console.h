#pragma once
// The DOS console on the host: text to standard output (standard error for
// what DOS writes to handle 2); keys from the terminal without echo, or from
// standard input when it is not a terminal, and from whatever else can
// answer (the window) through the idle hook.

#include <functional>
#include <string>

#include "platform/dos.h"

namespace host::tuvrik {

class TerminalConsole final : public platform::Console {
 public:
  void write(std::string_view text) override;
  void writeError(std::string_view text) override;
  // A key, or -1 when every input has ended. Ctrl+C or SIGTERM while it
  // waits ends the program (ProgramExit) with the terminal as it was.
  int readKey() override;
  // Keys that answer the questions before anything is read from the terminal.
  void queueKeys(std::string keys) { queued_ += std::move(keys); }

  // Called every few milliseconds while a key is awaited: a key typed
  // elsewhere (>= 0), or -1. While it is set, the end of standard input
  // does not end the wait.
  void setIdleHook(std::function<int()> hook) { idle_ = std::move(hook); }

  // The system's reason when a write to standard output failed (a closed
  // pipe, a full disk), which ended the program; 0 while none has.
  int outputError() const { return outputError_; }

 private:
  std::string queued_;
  std::function<int()> idle_;
  bool inputEnded_ = false;
  int outputError_ = 0;
};

}  // namespace host::tuvrik
