/*
 * Records the first SIGINT, SIGTERM or SIGHUP in an atomic and writes a byte to a non-blocking
 * self-pipe. A poll() loop on interruptFd() then wakes up and reads interruptSignal().
 */
#include "host/native/interrupt_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

namespace host::native {

namespace {

std::atomic<int> received{0};
int wakeFds[2] = {-1, -1};

void onSignal(int signal) {
  int expected = 0;
  // Only the first signal is kept; later signals still write to the pipe.
  received.compare_exchange_strong(expected, signal);
  if (wakeFds[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wakeFds[1], &byte, 1);
  }
}

}  // namespace

void installInterruptHandlers() {
  if (wakeFds[0] >= 0) return;
  // If the pipe cannot be made, the handlers still record the signal, only without any wakeup.
  if (pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) wakeFds[0] = wakeFds[1] = -1;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking read returns so its caller can look at the flag.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void ignoreOutputSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

int interruptSignal() {
  return received.load();
}

int interruptFd() {
  return wakeFds[0];
}

}  // namespace host::native
