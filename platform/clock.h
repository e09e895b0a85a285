#pragma once
// The machine's one clock. Everything that happens in time (IRQ 0 ticks, the
// vertical retrace, later the sound cards) derives from it. Machine time is
// counted in nanoseconds since the machine was switched on.

#include <chrono>
#include <cstdint>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t nowNs() const = 0;
  // Lets machine time reach `timeNs`: a virtual clock jumps there, a real one
  // sleeps until then. Times in the past return at once.
  virtual void advanceTo(int64_t timeNs) = 0;
  virtual bool isVirtual() const = 0;
};

// Headless runs: time moves only when the machine says so, so a run is
// reproducible bit for bit.
class VirtualClock final : public Clock {
 public:
  int64_t nowNs() const override { return nowNs_; }
  void advanceTo(int64_t timeNs) override {
    if (timeNs > nowNs_) nowNs_ = timeNs;
  }
  bool isVirtual() const override { return true; }

 private:
  int64_t nowNs_ = 0;
};

// Realtime runs: the host's steady clock.
class SteadyClock final : public Clock {
 public:
  SteadyClock();
  int64_t nowNs() const override;
  void advanceTo(int64_t timeNs) override;
  bool isVirtual() const override { return false; }

 private:
  std::chrono::steady_clock::time_point start_;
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
