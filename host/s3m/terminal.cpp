#include "host/s3m/terminal.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace host::s3m {

namespace {

// What the signal handlers need: plain data, set before they are installed.
termios savedTerminal{};
volatile std::sig_atomic_t terminalIsRaw = 0;

void restoreTerminal() {
  if (terminalIsRaw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
    terminalIsRaw = 0;
  }
}

void onSignal(int signal) {
  restoreTerminal();
  // The status line is left behind: the shell's prompt starts below it.
  const char newline = '\n';
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, &newline, 1);
  _exit(128 + signal);
}

bool readByte(char& c, int waitMs) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0 || !(p.revents & POLLIN)) return false;
  return read(STDIN_FILENO, &c, 1) == 1;
}

}  // namespace

RawKeys::RawKeys() {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTerminal) != 0) return;
  termios raw = savedTerminal;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
  terminalIsRaw = 1;
  active_ = true;
}

RawKeys::~RawKeys() {
  if (!active_) return;
  restoreTerminal();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
}

std::optional<Key> RawKeys::poll() {
  char c = 0;
  while (active_ && readByte(c, 0)) {
    switch (c) {
      case ' ':
        return Key::Pause;
      case 'q':
      case 'Q':
        return Key::Quit;
      case 'n':
      case 'N':
        return Key::Next;
      case 'p':
      case 'P':
        return Key::Previous;
      case '\x1b': {
        // The arrows come as ESC [ C and ESC [ D (or ESC O C, ESC O D).
        char a = 0;
        char b = 0;
        if (!readByte(a, 20) || (a != '[' && a != 'O') || !readByte(b, 20)) break;
        if (b == 'C') return Key::Forward;
        if (b == 'D') return Key::Back;
        break;
      }
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace host::s3m
