#pragma once
// The window's picture, held back as long as the sound takes to be heard.
// The machine makes its sound and its pictures at the same machine time, but
// the sound reaches the ear only after the audio queue and the device's
// buffer (about a tenth of a second); shown at once, every picture would
// come that much before its beat. The window keeps the pictures it captured,
// stamped with machine time, and shows the newest one whose time is heard.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace host::tuvrik {

class PictureDelay {
 public:
  struct Picture {
    int64_t machineNs = 0;
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
  };

  // Keeps at most `capacity` pictures: a delay longer than they span shows
  // the oldest kept, a little early, rather than none.
  explicit PictureDelay(size_t capacity) : capacity_(capacity) {}

  // A picture to fill, stamped `machineNs`; the newest again when machine
  // time has not moved since it.
  Picture& capture(int64_t machineNs);
  // The newest picture made at or before `heardNs`, the machine time being
  // heard now; older ones are let go. Null while none is due yet.
  const Picture* due(int64_t heardNs);
  void clear();
  size_t size() const { return pictures_.size(); }

 private:
  size_t capacity_;
  std::deque<Picture> pictures_;
  std::vector<Picture> spare_;  // let-go pictures, their memory reused
  bool frontShown_ = false;
};

}  // namespace host::tuvrik
