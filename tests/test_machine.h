#pragma once
// A fresh headless machine for a test of the show, current for the show's
// code while the object lives, with the show's variables back at their start
// values, and the show's files as the build made them.

#include <functional>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "platform_machine.h"
#include "show/program.h"

namespace testing_support {

// A machine configuration under which DOS finds the show's files as the
// build made them: the pack, and the program file with the module at its end.
// A guard follows every extended-memory block, so that a read past the end of
// the pack or of a table shows under AddressSanitizer.
inline platform::MachineConfig showFiles() {
  platform::MachineConfig config;
  config.blockGuardBytes = 64;
  config.files.searchDirectories = {TUVRIK_PACK_DIR};
  config.files.aliases["TUVRIK.EXE"] = TUVRIK_PROGRAM_FILE;
  return config;
}

// A machine for the show's code, with the show's variables back at their
// start values.
struct TestMachine : PlatformMachine {
  explicit TestMachine(platform::MachineConfig config = {}) : PlatformMachine(config) {
    show::resetShowState();
  }
};

}  // namespace testing_support
