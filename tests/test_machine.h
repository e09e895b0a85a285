#pragma once
// A fresh headless machine for a test, current for the show's code while the
// object lives, with the show's variables back at their start values.

#include <functional>
#include <memory>
#include <string>

#include "platform/machine.h"
#include "show/program.h"

namespace testing_support {

class CapturingConsole final : public platform::Console {
 public:
  void write(std::string_view text) override { output.append(text); }
  int readKey() override {
    if (keys.empty()) return -1;
    const int key = static_cast<unsigned char>(keys.front());
    keys.erase(keys.begin());
    return key;
  }
  std::string output;
  std::string keys;
};

// Calls `onPass` at the end of every pass of the main loop and `onWait` in
// every retrace wait.
class CallbackObserver final : public platform::MachineObserver {
 public:
  void onTimePoint(platform::TimePoint point) override {
    if (point == platform::TimePoint::PassEnd && onPass) onPass();
    if (point == platform::TimePoint::RetraceWait && onWait) onWait();
  }
  std::function<void()> onPass;
  std::function<void()> onWait;
};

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

struct TestMachine {
  explicit TestMachine(platform::MachineConfig config = {})
      : machine(config, std::make_unique<platform::VirtualClock>()), scope(machine) {
    show::resetShowState();
    machine.dos.setConsole(&console);
    machine.setObserver(&observer);
  }
  int64_t now() { return machine.clock().nowNs(); }

  platform::Machine machine;
  platform::MachineScope scope;
  CapturingConsole console;
  CallbackObserver observer;
};

}  // namespace testing_support
