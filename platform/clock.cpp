#include "platform/clock.h"

#include <thread>

namespace platform {

SteadyClock::SteadyClock() : start_(std::chrono::steady_clock::now()) {}

int64_t SteadyClock::nowNs() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              start_)
      .count();
}

void SteadyClock::advanceTo(int64_t timeNs) {
  const auto deadline = start_ + std::chrono::nanoseconds(timeNs);
  if (deadline > std::chrono::steady_clock::now()) std::this_thread::sleep_until(deadline);
}

}  // namespace platform
