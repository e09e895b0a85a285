#pragma once
// The machine's one clock. Everything that happens in time (IRQ 0 ticks, the
// vertical retrace, later the sound cards) derives from it. Machine time is
// counted in nanoseconds since the machine was switched on.

#include <chrono>
#include <cstdint>
#include <memory>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t nowNs() const = 0;
  // Lets machine time reach `timeNs`: a virtual clock jumps there, a real one
  // sleeps until then. Times in the past return at once.
  virtual void advanceTo(int64_t timeNs) = 0;
  // The machine time that may be reached now without waiting: what an
  // unpaced main loop runs up to.
  virtual int64_t dueNs() const { return nowNs(); }
  // Puts machine time at `timeNs`, earlier or later than now, without
  // waiting: what restoring a saved machine state does (Machine::restoreState).
  virtual void setNowNs(int64_t timeNs) = 0;
};

// Headless runs: time moves only when the machine says so, so a run is
// reproducible bit for bit.
class VirtualClock final : public Clock {
 public:
  int64_t nowNs() const override { return nowNs_; }
  void advanceTo(int64_t timeNs) override {
    if (timeNs > nowNs_) nowNs_ = timeNs;
  }
  void setNowNs(int64_t timeNs) override { nowNs_ = timeNs; }

 private:
  int64_t nowNs_ = 0;
};

// What the listener hears: while sound plays, the audio device tells how
// much machine time it has been given and not yet played.
class AudioPace {
 public:
  virtual ~AudioPace() = default;
  // True while frames flow to a working device.
  virtual bool pacing() const = 0;
  // How much sound the machine should keep ready ahead of the listener.
  virtual int64_t leadNs() const = 0;
  // Waits until at most leadNs() of sound wait to be played, or until
  // `deadline`; true when the sound is that far along.
  virtual bool waitUntilQueuedAtMost(std::chrono::steady_clock::time_point deadline) = 0;
  virtual int64_t queuedNs() const = 0;
};

// Realtime runs. Machine time is the machine's own, as on the virtual clock,
// and moves only when the machine lets it; advanceTo waits until the host
// has caught up with it: while sound plays, until the audio device has no
// more than its lead of it left to play, else until the host's steady
// clock reaches it. So the machine runs in order whatever happens on the
// host: after a stall it runs its ticks and card interrupts one after the
// other at their own times, as fast as it can, and the sound comes out
// whole; only the picture skips frames.
class RealtimeClock final : public Clock {
 public:
  // The host's own time, in nanoseconds since the clock was made; the
  // steady clock and real sleeps unless a test gives its own.
  class HostTime {
   public:
    virtual ~HostTime() = default;
    virtual int64_t nowNs() = 0;
    virtual void sleepUntilNs(int64_t ns) = 0;
  };

  // When the device stops taking sound, the steady clock takes over after
  // this much waiting.
  static constexpr int64_t SoundSlackNs = 250'000'000;
  // The most the machine catches up on the steady clock after a stall; a
  // longer one (a suspended process, a long wait for a key) just pauses it.
  static constexpr int64_t MaxLagNs = 250'000'000;

  explicit RealtimeClock(HostTime* host = nullptr);
  int64_t nowNs() const override { return nowNs_; }
  void advanceTo(int64_t timeNs) override;
  int64_t dueNs() const override;

  // The host's present moment becomes `timeNs` of machine time, as resync
  // does for the time the machine already has: machine time goes on from
  // there at the host's pace, neither waiting for the time it had before
  // nor catching up to it. After a restore the host calls resync() once
  // more when it lets the machine run again, so that what it did in between
  // (loading, drawing) is not caught up either.
  void setNowNs(int64_t timeNs) override;

  void setAudioPace(AudioPace* pace) { pace_ = pace; }
  // Takes the present moment as the machine's present: after a pause.
  void resync();
  // Running ahead, machine time goes on without waiting for the host or the
  // sound: what a seek through the show does. Turned off, the present moment
  // becomes the machine's present (resync).
  void setRunAhead(bool runAhead);
  bool runningAhead() const { return runAhead_; }
  // How far an unpaced main loop runs per pass while running ahead: a frame.
  static constexpr int64_t RunAheadStepNs = 1'000'000'000 / 70;

 private:
  int64_t wallNs() const { return host_->nowNs(); }
  int64_t wallDeadline(int64_t machineNs) const {
    return anchorWallNs_ + (machineNs - anchorMachineNs_);
  }

  std::unique_ptr<HostTime> steady_;
  HostTime* host_;
  std::chrono::steady_clock::time_point start_;
  int64_t nowNs_ = 0;
  int64_t anchorWallNs_ = 0;
  int64_t anchorMachineNs_ = 0;
  AudioPace* pace_ = nullptr;
  bool runAhead_ = false;
};

// 128-bit intermediate products: a long show times a MHz clock overflows 64 bits.
__extension__ typedef __int128 Wide;

// Exact conversions between machine time and the clocks of the devices.
inline int64_t ticksAt(int64_t timeNs, int64_t rateHz) {
  return static_cast<int64_t>(static_cast<Wide>(timeNs) * rateHz / 1'000'000'000);
}
// The first nanosecond at which `ticks` clock ticks have passed.
inline int64_t timeOfTicks(int64_t ticks, int64_t rateHz) {
  const Wide scaled = static_cast<Wide>(ticks) * 1'000'000'000;
  return static_cast<int64_t>((scaled + rateHz - 1) / rateHz);
}

}  // namespace platform
