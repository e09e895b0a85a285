#include "host/tuvrik/terminal_console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/native/interrupt_signals.h"
#include "platform/extender.h"

namespace host::tuvrik {

namespace {

constexpr int IdlePollMs = 10;

// One key as typed, without echo and without waiting for Enter, for as long
// as the object lives: the terminal is put back however the wait ends.
class RawTerminal {
 public:
  RawTerminal() : active_(isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0) {
    if (!active_) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  ~RawTerminal() {
    if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  termios saved_{};
  bool active_;
};

}  // namespace

void TerminalConsole::write(std::string_view text) {
  if (outputError_ != 0) return;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    // What the program says cannot be said: the run ends as on any other
    // failure, and the host says why.
    outputError_ = errno != 0 ? errno : EIO;
    throw platform::ProgramExit{1};
  }
}

void TerminalConsole::writeError(std::string_view text) {
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

int TerminalConsole::readKey() {
  if (!queued_.empty()) {
    const unsigned char key = static_cast<unsigned char>(queued_.front());
    queued_.erase(queued_.begin());
    return key;
  }
  native::installInterruptHandlers();
  RawTerminal raw;
  for (;;) {
    if (const int signal = native::interruptSignal())
      throw platform::ProgramExit{native::interruptedStatus(signal)};
    if (idle_) {
      const int key = idle_();
      if (key >= 0) return key;
    } else if (inputEnded_) {
      return -1;
    }
    pollfd fds[2] = {{inputEnded_ ? -1 : STDIN_FILENO, POLLIN, 0},
                     {native::interruptFd(), POLLIN, 0}};
    const int ready = poll(fds, 2, idle_ ? IdlePollMs : -1);
    if (ready < 0 && errno != EINTR) {
      inputEnded_ = true;
      continue;
    }
    if (ready <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    unsigned char key = 0;
    const ssize_t got = ::read(STDIN_FILENO, &key, 1);
    if (got == 1) return key;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    inputEnded_ = true;
  }
}

}  // namespace host::tuvrik
