#pragma once
// Plays any bytes as a module through the player and the software mixer,
// as they are and after the module preparation of tuvrik-s3m: the body of
// the fuzz target, and of the test that replays what it found.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "player/module.h"
#include "player/module_prepare.h"
#include "player/sequencer.h"
#include "sound/mixer.h"

namespace sound_fuzz {

// What one play did, for the replay to check.
struct Played {
  bool loaded = false;   // initModule took the image
  int spans = 0;         // 4096-byte spans rendered
  bool sounded = false;  // some output byte was not silence
};

// About six seconds of music: enough rows for every effect to act.
inline constexpr int SpansPlayed = 32;

inline Played playImage(std::span<const uint8_t> data, bool stereo) {
  Played played;
  // Exactly the input's bytes, so that any read past them is seen.
  std::vector<uint8_t> image(data.begin(), data.end());
  image.shrink_to_fit();
  std::vector<uint8_t> mixerMemory(sound::MixerMemoryBytes);
  player::Player p;
  if (stereo) p.state.playerFlags |= player::stereo;
  p.state.mixRate = stereo ? 11111 : 22222;
  sound::setUpMixerMemory(mixerMemory.data());
  sound::buildMixTables(p);
  sound::setUpMixLoop(stereo);
  if (player::initModule(p, image)) {
    played.loaded = true;
    player::processRow(p);
    player::setTickTiming(p);
    std::vector<uint8_t> ring(4096);
    for (; played.spans < SpansPlayed; ++played.spans) {
      sound::renderSpan(p, ring.data(), 4096);
      played.sounded = played.sounded ||
                       std::any_of(ring.begin(), ring.end(), [](uint8_t b) { return b != 0x80; });
    }
  }
  sound::mixerState = {};
  return played;
}

// The bytes as the player's image, mono or stereo by the input's length.
inline Played playModuleBytes(std::span<const uint8_t> data) {
  return playImage(data, (data.size() & 1) != 0);
}

// The bytes prepared as tuvrik-s3m prepares a module file, then played;
// nothing is played when the preparation refuses them.
inline Played playPreparedBytes(std::span<const uint8_t> data) {
  const player::PreparedModule prepared = player::prepareModule(data);
  if (prepared.image.empty()) return {};
  return playImage(prepared.image, (data.size() & 1) != 0);
}

}  // namespace sound_fuzz
