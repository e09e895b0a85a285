#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/common/version.h"
#include "host/tuvrik/options.h"
#include "host/tuvrik/session.h"

extern char** environ;

namespace {

std::string executablePath(const char* argv0) {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length > 0) {
    path.resize(static_cast<size_t>(length));
    return path;
  }
  return argv0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const host::tuvrik::ParseResult parsed = host::tuvrik::parseOptions(args);
  if (!parsed.error.empty()) {
    std::cerr << "tuvrik: " << parsed.error << "\nTry 'tuvrik --help'.\n";
    return 2;
  }
  if (parsed.options.help) {
    std::cout << host::tuvrik::helpText();
    return 0;
  }
  if (parsed.options.listParts) {
    std::cout << host::tuvrik::partList();
    return 0;
  }
  if (parsed.options.version) {
    std::cout << "tuvrik " << TUVRIK_VERSION << '\n';
    return 0;
  }
  return host::tuvrik::runShow(parsed.options, executablePath(argv[0]), environ);
}
