// The realtime clock: machine time that waits for the host (its steady clock,
// or the audio device while sound plays) and, after a stall, catches up in
// order.

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/clock.h"
#include "show/program.h"
#include "show/tick_timer.h"
#include "test_machine.h"

namespace {

using platform::RealtimeClock;

// The host's time as a test sets it: sleeping moves it to the wake-up time,
// and a test can let it jump ahead, as a stall on a busy machine does.
class FakeHostTime final : public RealtimeClock::HostTime {
 public:
  int64_t nowNs() override { return now; }
  void sleepUntilNs(int64_t ns) override {
    sleeps.push_back(ns);
    if (ns > now) now = ns;
  }
  int64_t now = 0;
  std::vector<int64_t> sleeps;
};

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
  FakeHostTime host;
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
  FakeHostTime host;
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

// What the Sound Blaster plays, frame by frame.
class Recorder final : public platform::AudioSink {
 public:
  void audioFrames(std::span<const uint8_t> samples, int, uint32_t) override {
    bytes.insert(bytes.end(), samples.begin(), samples.end());
  }
  std::vector<uint8_t> bytes;
};

TEST(RealtimeClock, AMachineThatStallsPlaysTheSameSoundAsOneThatDoesNot) {
  // The whole program on the realtime clock, with the host stalling for up
  // to 300 ms at random moments, against the same program on the virtual
  // clock: the same passes, ticks and Sound Blaster output, byte for byte.
  // Nothing is played twice or skipped, whatever the host does.
  struct Run {
    std::vector<uint8_t> sound;
    int64_t passes;
  };
  auto run = [](bool realtime) {
    FakeHostTime host;
    std::mt19937 random(7);
    platform::MachineConfig config = testing_support::showFiles();
    std::unique_ptr<platform::Clock> clock;
    if (realtime) {
      clock = std::make_unique<RealtimeClock>(&host);
    } else {
      clock = std::make_unique<platform::VirtualClock>();
    }
    platform::Machine machine(config, std::move(clock));
    platform::MachineScope scope(machine);
    show::resetShowState();
    testing_support::CapturingConsole console;
    console.keys = "142";
    machine.dos.setConsole(&console);
    testing_support::CallbackObserver observer;
    observer.onPass = [&] {
      if (random() % 40 == 0) host.now += static_cast<int64_t>(random() % 300) * 1'000'000;
      if (show::tickTimerState.tickCounter >= 300) machine.keyboard.receive(0x01);
    };
    machine.setObserver(&observer);
    Recorder recorder;
    machine.sbDsp.setSink(&recorder);
    EXPECT_EQ(machine.run(show::programEntry), 0);
    machine.sbDsp.setSink(nullptr);
    return Run{recorder.bytes, machine.passesEnded()};
  };
  const Run stalled = run(true);
  const Run even = run(false);
  EXPECT_EQ(stalled.passes, even.passes);
  ASSERT_EQ(stalled.sound.size(), even.sound.size());
  EXPECT_TRUE(stalled.sound == even.sound);
}

}  // namespace
