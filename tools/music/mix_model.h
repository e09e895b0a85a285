#pragma once
// Plays the module through the player's own core (sequencer, effects,
// pitch) and the software mixer's arithmetic: 8-bit samples through the
// volume table, summed around 1024, out through the clipping table set by
// the amplification. Used to listen to the music and to measure how often
// the mix clips.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "player/state.h"

namespace music {

struct MixStats {
  uint64_t outputBytes = 0;
  uint64_t clippedBytes = 0;   // accumulator beyond the clipping table's slope
  uint64_t overreadBytes = 0;  // sample bytes read past the module's data
};

class MixModel {
 public:
  explicit MixModel(uint8_t amplification = 48, bool stereo = false);

  // Starts playback as the show does: the first row at once, then the song
  // goes on from order entry 0 again after the first pattern.
  bool start(player::Player& p, std::span<uint8_t> image);

  // Renders frames of output bytes (one byte a frame in mono, left and right
  // in stereo), running player ticks at their output frames. onRow is called
  // with the frame at which each row starts sounding and the row number.
  void render(player::Player& p, uint32_t frames, std::vector<uint8_t>& out,
              const std::function<void(uint64_t frame, int row)>& onRow = {});

  const MixStats& stats() const { return stats_; }

 private:
  void mixChannels(player::Player& p, uint32_t n);
  bool mixChannel(player::Player& p, int c, uint32_t n, std::span<int32_t> words);
  void tick(player::Player& p, const std::function<void(uint64_t, int)>& onRow);

  bool stereo_;
  int lo_ = 0, hi_ = 0;
  std::vector<uint8_t> clip_;
  std::vector<int32_t> left_, right_;
  uint32_t pos_ = 0;
  uint64_t frame_ = 0;
  MixStats stats_;
};

}  // namespace music
