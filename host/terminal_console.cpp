/*
 * Sends text to standard output, flushed at once, and reads keys one at a time: queued keys first,
 * then single bytes from standard input, with a terminal switched to no-echo, unbuffered mode only
 * for that read.
 */
#include "host/terminal_console.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace host {

void TerminalConsole::write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

int TerminalConsole::readKey() {
  if (!queued_.empty()) {
    // Read as unsigned, a key byte of 0x80 or above never becomes the -1 that means no key.
    const unsigned char key = static_cast<unsigned char>(queued_.front());
    queued_.erase(queued_.begin());
    return key;
  }
  unsigned char key = 0;
  if (!isatty(STDIN_FILENO)) {
    return ::read(STDIN_FILENO, &key, 1) == 1 ? key : -1;
  }
  // One key as typed, without echo and without waiting for Enter.
  termios saved{};
  tcgetattr(STDIN_FILENO, &saved);
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  const ssize_t got = ::read(STDIN_FILENO, &key, 1);
  // The saved settings come back right after the read, even when it fails.
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return got == 1 ? key : -1;
}

}  // namespace host
