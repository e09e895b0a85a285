#include "player/loop_watch.h"

namespace player {

void LoopWatch::mark(uint32_t order) {
  if (order < played_.size()) played_[order] = true;
}

void LoopWatch::start(const Player& p) {
  played_.assign(65536, false);
  mark(p.state.nextOrder - 1);
}

bool LoopWatch::repeatComes(const Player& p, uint32_t nextOrderBefore) {
  const PlayerState& s = p.state;
  // Only a row 0 can begin an order entry; one reached again by a running
  // pattern loop in the same entry is part of the loop.
  if (s.row != 0) return false;
  if (s.nextOrder == nextOrderBefore && (s.loopFlags & loopCountRunning)) return false;
  const uint32_t order = s.nextOrder - 1;
  if (order < played_.size() && played_[order]) {
    // The next pass starts here.
    played_.assign(played_.size(), false);
    mark(order);
    return true;
  }
  mark(order);
  return false;
}

}  // namespace player
