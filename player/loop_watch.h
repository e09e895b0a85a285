#pragma once
// Where a song comes back to what it played: the end of one pass through it.

#include <cstdint>
#include <vector>

#include "player/state.h"

namespace player {

// Notices the song coming back to where it was: a row read that enters an
// order entry already played (by the end of a pattern, a break or a jump,
// or the order list wrapping at its end). A pattern loop is no repeat.
class LoopWatch {
 public:
  // Before the first row is read; the first order entry counts as played.
  void start(const Player& p);
  // After a tick (or StartPlayback) read a row, with nextOrder as it was
  // before: true when the row read next is the start of a repeat.
  bool repeatComes(const Player& p, uint32_t nextOrderBefore);

 private:
  std::vector<bool> played_;
  void mark(uint32_t order);
};

}  // namespace player
