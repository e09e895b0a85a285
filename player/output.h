#pragma once

#include <cstdint>

namespace player {

// The voice operations of the Gravis Ultrasound output, as the sequencer and
// the effects call them. Voice v belongs to channel v (0..31); the card
// model decides which voices are active. A player without an output takes
// the Sound Blaster path: the software mixer reads the channel records
// directly, and none of these calls are made.
class VoiceOutput {
 public:
  virtual ~VoiceOutput() = default;

  // Slide the voice's volume to a 16-bit level (a GusVolumeTable entry,
  // GusSilentLevel, or GusCutLevel for a note cut).
  virtual void gusSetVolume(uint8_t voice, uint16_t level) = 0;

  // Set the voice's frequency from a period; a period of 0 leaves the
  // frequency as it is.
  virtual void gusSetPeriod(uint8_t voice, uint32_t period) = 0;

  // Start the voice on an instrument, samplePos bytes into its sample (0
  // for a fresh note, the offset of effect O otherwise). The instrument
  // index is the channel's `instrument` as the pattern named it and may be
  // anything 0..254: indexes beyond the uploaded instruments must be
  // bounded by the implementation.
  virtual void gusStartVoice(uint8_t voice, uint8_t instrument, uint32_t samplePos) = 0;

  // Stop the voice (Voice Control OR 3).
  virtual void gusStopVoice(uint8_t voice) = 0;

  // Wait up to 20 reads of the voice's Volume Control register for its
  // ramp to stop, then write 3 (ramp stopped) with the double write; run
  // by the row update before a voice is stopped or restarted.
  virtual void gusStopRamp(uint8_t voice) = 0;

  // Program the card's timer for a tick rate of tickHz (interrupts at twice
  // that rate, a tick on every second one); tickHz is at least 1.
  virtual void gusSetTickRate(uint32_t tickHz) = 0;
};

}  // namespace player
