/*
 * Parses the arguments and exits with 2 and a hint on a bad command line. Otherwise it answers
 * --help, --list-parts or --version by printing (the first set, in that order), or runs the show
 * with the executable's path and environment.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "host/common/version.h"
#include "host/native/interrupt_signals.h"
#include "host/tuvrik/options.h"
#include "host/tuvrik/session.h"

extern char** environ;

namespace {

std::string executablePath(const char* argv0) {
  std::string path(4096, '\0');
  // readlink does not terminate the string, so the length it returns sets the size; on failure or
  // an empty result argv[0] is returned as given.
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length > 0) {
    path.resize(static_cast<size_t>(length));
    return path;
  }
  return argv0;
}

// Prints `text` on standard output; 0, or 1 with a message when it could
// not be written (a closed pipe, a full disk).
int print(const std::string& text) {
  // Cleared first so the message names only an error set by this write.
  errno = 0;
  std::cout << text;
  std::cout.flush();
  if (std::cout) return 0;
  std::cerr << "tuvrik: cannot write to standard output"
            << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  host::native::ignoreOutputSignals();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const host::tuvrik::ParseResult parsed = host::tuvrik::parseOptions(args);
  if (!parsed.error.empty()) {
    std::cerr << "tuvrik: " << parsed.error << "\nTry 'tuvrik --help'.\n";
    return 2;
  }
  if (parsed.options.help) return print(host::tuvrik::helpText());
  if (parsed.options.listParts) return print(host::tuvrik::partList());
  if (parsed.options.version) return print(std::string("tuvrik ") + TUVRIK_VERSION + "\n");
  return host::tuvrik::runShow(parsed.options, executablePath(argv[0]), environ);
}
