#pragma once
// The headless frontend: no window, a virtual clock; every pass of the main
// loop counts as a frame shown.

#include "host/run_controls.h"
#include "platform/machine.h"

namespace host {

class HeadlessFrontend final : public platform::MachineObserver {
 public:
  HeadlessFrontend(platform::Machine& machine, RunControls& controls)
      : machine_(machine), controls_(controls) {}
  void onTimePoint(platform::TimePoint point) override {
    if (point == platform::TimePoint::PassEnd) {
      controls_.frameShown(machine_);
    } else {
      controls_.timePassed(machine_);
    }
  }

 private:
  platform::Machine& machine_;
  RunControls& controls_;
};

}  // namespace host
