#include "host/common/seeker.h"

#include "data/cue_timeline.h"
#include "show/status.h"
#include "show/tick_timer.h"

namespace host::common {

namespace {

// How long a part must have played for "back" to mean its own start.
constexpr uint32_t BackToThisPartTicks = 2 * show::TicksPerSecond;

}  // namespace

std::optional<uint32_t> nextPartTick(uint32_t tick) {
  const int part = show::partAt(tick);
  if (part < 0 || static_cast<size_t>(part) + 1 >= data::CueRuns.size()) return std::nullopt;
  return data::CueRuns[static_cast<size_t>(part) + 1].firstTick;
}

uint32_t previousPartTick(uint32_t tick) {
  int part = show::partAt(tick);
  if (part < 0) part = static_cast<int>(data::CueRuns.size()) - 1;
  const uint32_t first = data::CueRuns[static_cast<size_t>(part)].firstTick;
  if (tick - first >= BackToThisPartTicks || part == 0) return first;
  return data::CueRuns[static_cast<size_t>(part) - 1].firstTick;
}

bool Seeker::passEnded(uint32_t tick) {
  if (!target_ || tick < *target_) return false;
  target_.reset();
  return true;
}

}  // namespace host::common
