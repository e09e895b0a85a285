#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "player/output.h"

namespace player {

inline constexpr int ChannelSlots = 32;
inline constexpr int InstrumentSlots = 99;

// voiceUpdate: requests to the GUS output, applied after each row.
inline constexpr uint8_t updateStart = 1;
inline constexpr uint8_t updateVolume = 2;
inline constexpr uint8_t updateStop = 4;

// vibratoFlags.
inline constexpr uint8_t vibratoThisRow = 1;
inline constexpr uint8_t vibratoApplied = 2;

// playerFlags bits used by the player; the software mixer keeps its own bits
// in the same word.
inline constexpr uint16_t breakPending = 0x0008;
inline constexpr uint16_t portaNote = 0x0080;
inline constexpr uint16_t firstTick = 0x0100;
inline constexpr uint16_t instrumentGiven = 0x0200;
inline constexpr uint16_t playing = 0x0400;
inline constexpr uint16_t stereo = 0x0800;

// loopFlags: both bits of loopStartSet are always set and cleared together.
inline constexpr uint8_t loopStartSet = 0x81;
inline constexpr uint8_t loopJumpRequested = 0x02;
inline constexpr uint8_t loopCountRunning = 0x04;

// deviceKind values.
inline constexpr uint8_t deviceSoundBlaster = 0;
inline constexpr uint8_t deviceGravisUltrasound = 1;
inline constexpr uint8_t deviceSoundBlasterPro = 2;

struct ChannelState {
  uint8_t enabled = 1;
  uint8_t sounding = 0;
  uint8_t voiceUpdate = 0;
  uint8_t volume = 0;
  uint8_t instrument = 0;
  uint32_t samplePos = 0;
  uint32_t sampleFrac = 0;
  uint8_t rightSide = 0;
  // First sample byte inside the module image. Only the sampleAvailable
  // bytes from here to the end of the image may be read, whatever
  // sampleLength, the loop fields or samplePos say; sampleData is null only
  // before any instrument was loaded (sampleAvailable 0 then).
  const uint8_t* sampleData = nullptr;
  uint32_t sampleAvailable = 0;
  uint32_t sampleLength = 0;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  uint32_t period = 0;
  uint32_t targetPeriod = 0;
  uint8_t effect = 0;
  uint8_t effectParam = 0;
  uint8_t volSlideParam = 0;
  uint8_t portaSpeed = 0;
  uint8_t vibratoParam = 0;
  uint8_t vibratoPos = 0;
  uint8_t vibratoFlags = 0;
  uint8_t arpeggioStep = 0;
  uint8_t retrigCount = 0;
  uint32_t stepInt = 0;
  uint32_t stepFrac = 0;
};

struct PlayerState {
  // The module's bytes (where moduleBase points, with their count); every
  // read of the module stays inside this span.
  std::span<uint8_t> moduleImage;
  uint32_t orderCount = 0;
  uint8_t instrumentCount = 0;
  uint8_t channelCount = 4;
  uint32_t speed = 6;
  uint32_t tickHz = 50;
  uint32_t tickCountdown = 0;
  uint16_t mixRate = 22222;
  uint32_t samplesPerTick = 0;
  uint32_t samplesToTick = 0;
  uint32_t patternPos = 2;
  uint32_t nextOrder = 1;
  uint8_t row = 0;
  uint32_t loopRowPos = 0;
  uint8_t loopRow = 0;
  uint8_t loopCount = 0;
  uint8_t loopFlags = 0;
  uint16_t playerFlags = 0;
  uint8_t deviceKind = deviceSoundBlaster;
  uint8_t globalVolume = 64;
  uint8_t amplification = 48;
};

// All playback state. A fresh Player is the state before loading.
struct Player {
  PlayerState state;
  std::array<ChannelState, ChannelSlots> channels{};
  std::array<uint16_t, InstrumentSlots> instrumentC2spd = filledC2spd();
  // The GUS output; null on the Sound Blaster path, where the mixer reads
  // the channel records and voiceUpdate is never consumed.
  VoiceOutput* output = nullptr;

 private:
  static constexpr std::array<uint16_t, InstrumentSlots> filledC2spd() {
    std::array<uint16_t, InstrumentSlots> table{};
    table.fill(8363);
    return table;
  }
};

inline bool onGus(const Player& p) {
  return p.output != nullptr;
}

}  // namespace player
