// The realtime clock: machine time that waits for the host (its steady clock,
// or the audio device while sound plays) and, after a stall, catches up in
// order.

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/clock.h"
#include "platform_machine.h"

namespace {

using platform::RealtimeClock;

class FakeAudioPace final : public platform::AudioPace {
 public:
  bool pacing() const override { return active; }
  int64_t leadNs() const override { return 60'000'000; }
  bool waitUntilQueuedAtMost(std::chrono::steady_clock::time_point) override {
    ++waits;
    return true;
  }
  int64_t queuedNs() const override { return queued; }
  bool active = true;
  int64_t queued = 0;
  int waits = 0;
};

TEST(RealtimeClock, WaitsForTheHostAndCatchesUpAQuarterSecondAtMost) {
  testing_support::FakeHostTime host;
  RealtimeClock clock(&host);
  clock.advanceTo(10'000'000);
  EXPECT_EQ(host.sleeps, (std::vector<int64_t>{10'000'000})) << "ahead of the host: it waits";
  EXPECT_EQ(clock.nowNs(), 10'000'000);
  EXPECT_EQ(clock.dueNs(), 10'000'000);
  // A one-second stall: machine time runs on without waiting for a quarter
  // of a second of it, then waits again.
  host.now += 1'000'000'000;
  host.sleeps.clear();
  EXPECT_EQ(clock.dueNs(), 1'010'000'000) << "an unpaced loop would run up to the host";
  clock.advanceTo(20'000'000);
  EXPECT_EQ(clock.dueNs(), 20'000'000 + RealtimeClock::MaxLagNs);
  clock.advanceTo(20'000'000 + RealtimeClock::MaxLagNs);
  EXPECT_TRUE(host.sleeps.empty()) << "catching up";
  clock.advanceTo(30'000'000 + RealtimeClock::MaxLagNs);
  EXPECT_EQ(host.sleeps.size(), 1u) << "caught up: waiting again";
  // Times already passed return at once.
  clock.advanceTo(5);
  EXPECT_EQ(clock.nowNs(), 30'000'000 + RealtimeClock::MaxLagNs);
}

TEST(RealtimeClock, WhileSoundPlaysTheAudioDeviceSetsThePace) {
  testing_support::FakeHostTime host;
  RealtimeClock clock(&host);
  FakeAudioPace pace;
  clock.setAudioPace(&pace);
  clock.advanceTo(50'000'000);
  EXPECT_EQ(pace.waits, 1);
  EXPECT_TRUE(host.sleeps.empty()) << "the device, not the steady clock, holds it back";
  pace.queued = 20'000'000;
  EXPECT_EQ(clock.dueNs(), 50'000'000 + 40'000'000) << "up to the lead ahead of the listener";
  pace.queued = 90'000'000;
  EXPECT_EQ(clock.dueNs(), 50'000'000);
  // Without sound the steady clock takes over where the sound left it.
  pace.active = false;
  clock.advanceTo(60'000'000);
  EXPECT_EQ(host.sleeps, (std::vector<int64_t>{10'000'000}));
}

TEST(RealtimeClock, RunningAheadNeitherWaitsNorCatchesUpAfterwards) {
  testing_support::FakeHostTime host;
  RealtimeClock clock(&host);
  FakeAudioPace pace;
  clock.setAudioPace(&pace);
  clock.setRunAhead(true);
  clock.advanceTo(3'000'000'000);
  EXPECT_EQ(pace.waits, 0) << "a seek waits for neither the sound";
  EXPECT_TRUE(host.sleeps.empty()) << "nor the host";
  EXPECT_EQ(clock.dueNs(), 3'000'000'000 + RealtimeClock::RunAheadStepNs);
  // A restore puts machine time back; the run goes on from the host's
  // present moment, at its pace.
  host.now = 500'000'000;
  clock.setNowNs(1'000'000'000);
  EXPECT_EQ(clock.nowNs(), 1'000'000'000);
  host.now = 700'000'000;
  clock.setRunAhead(false);
  pace.active = false;
  clock.advanceTo(1'010'000'000);
  EXPECT_EQ(host.sleeps, (std::vector<int64_t>{710'000'000}));
}

}  // namespace
