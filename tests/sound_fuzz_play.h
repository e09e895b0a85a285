#pragma once
// Plays any bytes as a module through the player and the software mixer:
// the body of the fuzz target, and of the test that replays what it found.

#include <cstdint>
#include <span>
#include <vector>

#include "player/module.h"
#include "player/sequencer.h"
#include "sound/mixer.h"

namespace sound_fuzz {

inline void playModuleBytes(std::span<const uint8_t> data) {
  // Exactly the input's bytes, so that any read past them is seen.
  std::vector<uint8_t> image(data.begin(), data.end());
  image.shrink_to_fit();
  std::vector<uint8_t> mixerMemory(sound::MixerMemoryBytes);
  player::Player p;
  const bool stereo = (data.size() & 1) != 0;
  if (stereo) p.state.playerFlags |= player::stereo;
  p.state.mixRate = stereo ? 11111 : 22222;
  sound::setUpMixerMemory(mixerMemory.data());
  sound::buildMixTables(p);
  sound::setUpMixLoop(stereo);
  if (player::initModule(p, image)) {
    player::processRow(p);
    player::setTickTiming(p);
    std::vector<uint8_t> ring(4096);
    // About six seconds of music: enough rows for every effect to act.
    for (int span = 0; span < 32; ++span) sound::renderSpan(p, ring.data(), 4096);
  }
  sound::resetMixer();
}

}  // namespace sound_fuzz
