/*
 * Maps machine time onto host time in three ways: run ahead, where advancing never waits;
 * sound-paced, where the pace object's queue decides how far the machine may go and how long it
 * waits; and wall-paced, where an anchor pair ties machine time to host time. setNowNs and leaving
 * run-ahead re-anchor at the current times.
 */
#include "platform/clock.h"

#include <algorithm>
#include <thread>

namespace platform {

namespace {

class SteadyHostTime final : public RealtimeClock::HostTime {
 public:
  int64_t nowNs() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                                start_)
        .count();
  }
  void sleepUntilNs(int64_t ns) override {
    std::this_thread::sleep_until(start_ + std::chrono::nanoseconds(ns));
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

// start_ is the steady-clock instant at host time zero, so host-time deadlines turn into steady
// time points for the pace object.
RealtimeClock::RealtimeClock(HostTime* host)
    : steady_(host ? nullptr : std::make_unique<SteadyHostTime>()),
      host_(host ? host : steady_.get()),
      start_(std::chrono::steady_clock::now() - std::chrono::nanoseconds(host_->nowNs())) {}

void RealtimeClock::setNowNs(int64_t timeNs) {
  nowNs_ = timeNs;
  resync();
}

void RealtimeClock::resync() {
  anchorWallNs_ = wallNs();
  anchorMachineNs_ = nowNs_;
}

void RealtimeClock::setRunAhead(bool runAhead) {
  runAhead_ = runAhead;
  if (!runAhead) resync();
}

int64_t RealtimeClock::dueNs() const {
  if (runAhead_) return nowNs_ + RunAheadStepNs;
  if (pace_ && pace_->pacing()) {
    // With a 250 ms lead and 100 ms queued, the machine may run 150 ms past now; with the queue
    // over the lead, not at all.
    return nowNs_ + std::max<int64_t>(0, pace_->leadNs() - pace_->queuedNs());
  }
  return std::max(nowNs_, anchorMachineNs_ + (wallNs() - anchorWallNs_));
}

void RealtimeClock::advanceTo(int64_t timeNs) {
  if (timeNs <= nowNs_) return;
  if (runAhead_) {
    nowNs_ = timeNs;
    return;
  }
  const int64_t deadline = wallDeadline(timeNs);
  if (pace_ && pace_->pacing()) {
    // The sound card has played up to timeNs already: wait for the device
    // to take it, or for the steady clock's time plus some slack if the
    // device has stopped taking anything.
    pace_->waitUntilQueuedAtMost(start_ + std::chrono::nanoseconds(deadline + SoundSlackNs));
    nowNs_ = timeNs;
    resync();
    return;
  }
  const int64_t wall = wallNs();
  if (wall < deadline) {
    host_->sleepUntilNs(deadline);
  } else if (wall - deadline > MaxLagNs) {
    anchorWallNs_ = wall - MaxLagNs;
    anchorMachineNs_ = timeNs;
  }
  nowNs_ = timeNs;
}

}  // namespace platform
