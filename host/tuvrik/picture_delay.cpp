#include "host/tuvrik/picture_delay.h"

#include <utility>

namespace host::tuvrik {

PictureDelay::Picture& PictureDelay::capture(int64_t machineNs) {
  // Machine time stands still (paused): the newest picture is made again.
  if (!pictures_.empty() && pictures_.back().machineNs >= machineNs) return pictures_.back();
  if (!pictures_.empty() && pictures_.size() >= capacity_) {
    spare_.push_back(std::move(pictures_.front()));
    pictures_.pop_front();
  }
  if (spare_.empty()) {
    pictures_.emplace_back();
  } else {
    pictures_.push_back(std::move(spare_.back()));
    spare_.pop_back();
  }
  Picture& picture = pictures_.back();
  picture.machineNs = machineNs;
  return picture;
}

const PictureDelay::Picture* PictureDelay::due(int64_t heardNs) {
  // Let go of every picture that a later due one replaces.
  while (pictures_.size() >= 2 && pictures_[1].machineNs <= heardNs) {
    spare_.push_back(std::move(pictures_.front()));
    pictures_.pop_front();
  }
  if (pictures_.empty()) return nullptr;
  // When the delay is longer than the pictures kept, the oldest is shown;
  // when heard time steps back (a longer delay after an underrun), the one
  // shown stays.
  if (pictures_.front().machineNs <= heardNs || pictures_.size() >= capacity_ || frontShown_) {
    frontShown_ = true;
    return &pictures_.front();
  }
  return nullptr;
}

void PictureDelay::clear() {
  frontShown_ = false;
  while (!pictures_.empty()) {
    spare_.push_back(std::move(pictures_.front()));
    pictures_.pop_front();
  }
}

}  // namespace host::tuvrik
