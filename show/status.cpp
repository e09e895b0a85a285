#include "show/status.h"

#include <cstddef>

#include "data/cue_timeline.h"
#include "show/cue_handlers.h"
#include "show/frame_routines.h"
#include "show/tick_timer.h"

namespace show {

int partAt(uint32_t tick) {
  for (size_t i = 0; i < data::CueRuns.size(); ++i) {
    if (tick >= data::CueRuns[i].firstTick && tick <= data::CueRuns[i].lastTick) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

ShowStatus showStatus() {
  ShowStatus status;
  status.tick = tickTimerState.tickCounter;
  status.part = partAt(status.tick);
  status.partName =
      status.part >= 0 ? data::CueRuns[static_cast<size_t>(status.part)].name : "the end";
  status.routineName = frameRoutineName(cueState.currentFrameRoutine);
  return status;
}

}  // namespace show
