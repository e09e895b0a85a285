#pragma once
// Moving a run of the show to a tick. The machine runs on from where it
// stands, as fast as it goes, unseen and unheard, and the run goes on from
// the first pass of the main loop that ends at or after the target: the
// machine and the show are then exactly as an uninterrupted run leaves them
// there, so the pictures and the sound from there on are the same.

#include <cstdint>
#include <optional>

namespace host::common {

// Where the keys that move through the show take it from `tick`. Forward:
// the next part's first tick, or none from the last part. Back: the first
// tick of the part on screen, or of the part before when this one began
// less than two seconds ago, so that a second press goes on back.
std::optional<uint32_t> nextPartTick(uint32_t tick);
uint32_t previousPartTick(uint32_t tick);

class Seeker {
 public:
  // Asks for `tick`; the run gets there at a later pass end.
  void seekTo(uint32_t tick) { target_ = tick; }
  // Whether the run is on its way to a target: its pictures are not to be
  // shown, its sound not to be heard, and its machine time not to wait.
  bool seeking() const { return target_.has_value(); }
  std::optional<uint32_t> target() const { return target_; }
  // At a pass end, with the show's tick: true when this pass reached the
  // target, which ends the seek.
  bool passEnded(uint32_t tick);

 private:
  std::optional<uint32_t> target_;
};

}  // namespace host::common
