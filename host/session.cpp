#include "host/session.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "host/headless.h"
#include "host/realtime.h"
#include "host/run_controls.h"
#include "host/terminal_console.h"
#include "host/text_screen.h"
#include "platform/extender.h"
#include "show/program.h"

namespace host {

platform::MachineConfig machineConfig(const Options& options, const std::string& executablePath,
                                      char** environment) {
  platform::MachineConfig config;
  config.conventionalPoolBytes = options.conventionalMemoryKb * 1024;
  config.extendedPoolBytes = options.extendedMemoryKb * 1024;
  config.fps = options.fps;
  for (char** entry = environment; entry && *entry; ++entry) config.environment.emplace_back(*entry);
  // The pack is looked for in the current directory, then beside the program;
  // the program's DOS name means the running executable itself.
  config.files.searchDirectories = {"."};
  const size_t slash = executablePath.rfind('/');
  if (slash != std::string::npos) {
    config.files.searchDirectories.push_back(executablePath.substr(0, slash));
  }
  config.files.aliases["TUVRIK.EXE"] = executablePath;
  return config;
}

int runShow(const Options& options, const std::string& executablePath, char** environment) {
  const platform::MachineConfig config = machineConfig(options, executablePath, environment);
  std::unique_ptr<platform::Clock> clock;
  if (options.headless) {
    clock = std::make_unique<platform::VirtualClock>();
  } else {
    clock = std::make_unique<platform::SteadyClock>();
  }
  platform::Machine machine(config, std::move(clock));
  TerminalConsole console;
  machine.dos.setConsole(&console);
  RunControls controls(options.snapshots, options.escapeAt);

  std::unique_ptr<platform::MachineObserver> frontend;
  if (options.headless) {
    frontend = std::make_unique<HeadlessFrontend>(machine, controls);
    machine.setObserver(frontend.get());
  } else {
    std::string error;
    auto window = RealtimeFrontend::open(options, error);
    if (!window) {
      std::cerr << "tuvrik: cannot open a display (" << error << ").\n"
                << "Run it with --headless instead, with --snapshot=TICK:FILE.png to save "
                   "pictures of the show.\n";
      return 1;
    }
    window->attach(machine, controls);
    frontend = std::move(window);
  }

  show::resetShowState();
  int status;
  {
    platform::MachineScope scope(machine);
    status = machine.run(show::programEntry);
  }
  frontend.reset();  // the window closes before the text comes out

  std::cout << formatTextScreen(machine.vga.textMemory(), isatty(STDOUT_FILENO) != 0);
  std::cout.flush();
  for (const std::string& error : controls.errors()) std::cerr << "tuvrik: " << error << '\n';
  if (status == 0 && !controls.errors().empty()) status = 1;
  return status;
}

}  // namespace host
