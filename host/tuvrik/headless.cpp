/*
 * Runs the machine on a virtual clock. attach stores the machine and controls and registers as
 * observer, and must come first; each pass end then counts as a frame shown, any other time point
 * as time passed.
 */
#include "host/tuvrik/headless.h"

#include "host/tuvrik/run_controls.h"

namespace host::tuvrik {

std::unique_ptr<platform::Clock> HeadlessFrontend::makeClock() {
  return std::make_unique<platform::VirtualClock>();
}

void HeadlessFrontend::attach(platform::Machine& machine, RunControls& controls, TerminalConsole&) {
  machine_ = &machine;
  controls_ = &controls;
  machine.setObserver(this);
}

void HeadlessFrontend::onTimePoint(platform::TimePoint point) {
  if (point == platform::TimePoint::PassEnd) {
    controls_->frameShown(*machine_);
  } else {
    controls_->timePassed(*machine_);
  }
}

}  // namespace host::tuvrik
