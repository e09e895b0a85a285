// The program on a terminal, as a person meets it: a pseudo-terminal stands
// for the user's, and the program is the built one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

struct TerminalRun {
  pid_t pid = -1;
  int master = -1;
  int slave = -1;  // kept open to read the terminal's settings afterwards
  std::string output;

  explicit TerminalRun(const std::string& arguments) {
    pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      execl(TUVRIK_PROGRAM_FILE, TUVRIK_PROGRAM_FILE,
            arguments.empty() ? nullptr : arguments.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~TerminalRun() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(master);
    close(slave);
  }
  // Reads what the program writes until `text` has come or `seconds` passed.
  bool waitFor(const std::string& text, int seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (output.find(text) == std::string::npos) {
      pollfd fd{master, POLLIN, 0};
      if (poll(&fd, 1, seconds > 0 ? 100 : 0) <= 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        continue;
      }
      char buffer[512];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return output.find(text) != std::string::npos;
      output.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }
  // Waits for the program's end, reading what it writes meanwhile; -1 if it
  // does not end within 20 seconds.
  int exitStatus() {
    int status = 0;
    for (int i = 0; i < 200; ++i) {
      waitFor("\x01never", 0);
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        waitFor("\x01never", 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
      }
      usleep(100'000);
    }
    return -1;
  }
};

TEST(Terminal, InterruptingTheQuestionRestoresTheTerminal) {
  struct Case {
    const char* what;
    int signal;  // sent to the program; 0: Ctrl+C typed on the terminal
    int status;
  } cases[] = {
      {"Ctrl+C typed", 0, 128 + SIGINT},
      {"SIGTERM", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", SIGHUP, 128 + SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerminalRun run("--headless");
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(run.waitFor("No sound")) << run.output;
    // The question waits with the terminal in single keys without echo (set
    // just after the question is written).
    termios during{};
    for (int i = 0; i < 100; ++i) {
      ASSERT_EQ(tcgetattr(run.slave, &during), 0);
      if ((during.c_lflag & (ICANON | ECHO)) == 0) break;
      usleep(50'000);
    }
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    if (c.signal) {
      kill(run.pid, c.signal);
    } else {
      ASSERT_EQ(write(run.master, "\x03", 1), 1);
    }
    EXPECT_EQ(run.exitStatus(), c.status) << run.output;
    EXPECT_NE(run.output.find("interrupted"), std::string::npos) << run.output;
    termios after{};
    ASSERT_EQ(tcgetattr(run.slave, &after), 0);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), tcflag_t{ICANON | ECHO})
        << "line mode and echo back";
  }
}

}  // namespace
