#pragma once
// The headless frontend: no window, a virtual clock, no sound heard; every
// pass of the main loop counts as a frame shown.

#include "host/tuvrik/frontend.h"

namespace host::tuvrik {

class HeadlessFrontend final : public Frontend {
 public:
  std::unique_ptr<platform::Clock> makeClock() override;
  void attach(platform::Machine& machine, RunControls& controls, TerminalConsole& console) override;
  platform::AudioSink* audioSink() override { return nullptr; }
  void onTimePoint(platform::TimePoint point) override;
  void programEnded() override {}
  void showFinalScreen(FinalScreen) override {}

 private:
  platform::Machine* machine_ = nullptr;
  RunControls* controls_ = nullptr;
};

}  // namespace host::tuvrik
