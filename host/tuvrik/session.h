#pragma once
// One run of the program on a machine, as the command line describes it.

#include <string>
#include <vector>

#include "host/tuvrik/options.h"
#include "platform/machine.h"

namespace host::tuvrik {

// The machine's configuration: sizes and speed from the options, the host's
// environment, and where DOS finds the pack and the program's own file.
platform::MachineConfig machineConfig(const Options& options, const std::string& executablePath,
                                      char** environment);

// The show's parts, one a line: number, first and last tick, the time of
// the first tick (m:ss) and the name.
std::string partList();

// Runs the show; returns the process's exit status.
int runShow(const Options& options, const std::string& executablePath, char** environment);

}  // namespace host::tuvrik
