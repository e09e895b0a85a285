#include "host/common/seeker.h"

#include "data/cue_timeline.h"
#include "show/program.h"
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

Seeker::Seeker() = default;
Seeker::~Seeker() = default;

size_t Seeker::keptStates() const {
  size_t count = 0;
  for (const Kept& kept : kept_) count += kept.machine.empty() ? 0 : 1;
  return count;
}

void Seeker::keep(platform::Machine& machine, size_t part, uint32_t tick) {
  if (kept_.size() < data::CueRuns.size()) kept_.resize(data::CueRuns.size());
  Kept& kept = kept_[part];
  if (!kept.machine.empty()) return;
  platform::MachineState state = machine.saveState(last_);
  // A file is the host's and is not in a state: the show has none open
  // between its passes, and a state with one would not be whole.
  if (state.fileWasOpen()) return;
  kept.tick = tick;
  kept.machine = std::move(state);
  kept.show = show::saveShowState();
  keptBytes_ += kept.machine.newBytes();
  last_ = &kept.machine;
}

const Seeker::Kept* Seeker::startFor(uint32_t target, uint32_t tick) const {
  const Kept* first = nullptr;
  const Kept* best = nullptr;
  for (const Kept& kept : kept_) {
    if (kept.machine.empty()) continue;
    if (!first) first = &kept;
    if (kept.tick <= target) best = &kept;
  }
  // Behind the run, the target can only be reached from a kept state (from
  // the earliest when the target comes before all of them; with none, the
  // run stays where it is); ahead of it, a kept state helps where it is
  // nearer than the run.
  if (target < tick) return best ? best : first;
  if (best && best->tick > tick) return best;
  return nullptr;
}

bool Seeker::passEnded(platform::Machine& machine) {
  uint32_t tick = show::showStatus().tick;
  if (keep_) {
    // The first pass end of a part: the one that a seek to the part's start
    // arrives at.
    const int part = show::partAt(tick);
    if (part >= 0) {
      const uint32_t first = data::CueRuns[static_cast<size_t>(part)].firstTick;
      if (tick >= first && (!lastTick_ || *lastTick_ < first)) {
        keep(machine, static_cast<size_t>(part), tick);
      }
    }
  }
  // The first pass end at or after the target is where the run gets there,
  // even when its tick is past the target's (a pass that took more than a
  // tick): going back from it would only come to this same pass end again.
  const bool justReached = target_ && lastTick_ && *lastTick_ < *target_ && tick >= *target_;
  if (target_ && !justReached) {
    if (const Kept* start = startFor(*target_, tick)) {
      machine.restoreState(start->machine);
      show::restoreShowState(*start->show);
      last_ = &start->machine;
      tick = start->tick;
    }
  }
  lastTick_ = tick;
  if (!target_ || tick < *target_) return false;
  target_.reset();
  return true;
}

}  // namespace host::common
