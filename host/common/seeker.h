#pragma once
// Moving a run of the show to a tick. The run goes on from the first pass of
// the main loop that ends at or after the target: the machine and the show
// are then exactly as an uninterrupted run leaves them there, so the
// pictures and the sound from there on are the same. To get there, the
// machine runs on, as fast as it goes, unseen and unheard; a seeker that
// keeps the parts' states starts instead from the part start nearest before
// the target, when that is nearer than where the run stands or behind it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/machine.h"

namespace show {
struct ShowSnapshot;
}

namespace host::common {

// Where the keys that move through the show take it from `tick`. Forward:
// the next part's first tick, or none from the last part. Back: the first
// tick of the part on screen, or of the part before when this one began
// less than two seconds ago, so that a second press goes on back.
std::optional<uint32_t> nextPartTick(uint32_t tick);
uint32_t previousPartTick(uint32_t tick);

class Seeker {
 public:
  Seeker();
  ~Seeker();
  Seeker(const Seeker&) = delete;
  Seeker& operator=(const Seeker&) = delete;

  // Keeps the machine's and the show's state at the first pass end of every
  // part the run plays through, for later seeks to start from. A state
  // costs the pages of memory that changed since the one kept before it.
  void keepPartStates() { keep_ = true; }

  // Asks for `tick`; the run gets there at a later pass end. A new target
  // replaces one not yet reached.
  void seekTo(uint32_t tick) { target_ = tick; }
  // Whether the run is on its way to a target: its pictures are not to be
  // shown, its sound not to be heard, and its machine time not to wait.
  bool seeking() const { return target_.has_value(); }
  std::optional<uint32_t> target() const { return target_; }

  // At every pass end of the main loop, with the machine as it stands there
  // (the show's code is between two passes): keeps the state of a part that
  // begins here; on the way to a target, puts back the kept state that gets
  // there soonest; true when the run, as it now stands, reached the target,
  // which ends the seek.
  bool passEnded(platform::Machine& machine);

  // How many parts' states are kept, and the host memory they take.
  size_t keptStates() const;
  size_t keptBytes() const { return keptBytes_; }

 private:
  struct Kept {
    uint32_t tick = 0;
    platform::MachineState machine;
    std::shared_ptr<const show::ShowSnapshot> show;
  };
  void keep(platform::Machine& machine, size_t part, uint32_t tick);
  // The kept state to restore for the target from `tick`, or none when
  // running on from here is as near.
  const Kept* startFor(uint32_t target, uint32_t tick) const;

  std::optional<uint32_t> target_;
  bool keep_ = false;
  std::vector<Kept> kept_;  // by part; empty where none is kept
  // The tick of the pass end before, in the run as it now stands.
  std::optional<uint32_t> lastTick_;
  // The state kept or restored last: the next one shares its pages.
  const platform::MachineState* last_ = nullptr;
  size_t keptBytes_ = 0;
};

}  // namespace host::common
