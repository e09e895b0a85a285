#pragma once
// The Sound Blaster output: the 4096-byte DMA ring that channel 1 feeds to
// the DSP without pause, the DSP's set-up, the start and stop sequences, the
// card's interrupt and the refill of the ring behind the DMA position.

#include <array>
#include <cstdint>

namespace sound {

inline constexpr uint32_t RingBytes = 4096;
inline constexpr uint8_t RateCount = 18;

// Output rate (Hz) and DSP time constant of each rate index; the rate is
// about 1,000,000 / (256 - time constant).
extern const std::array<uint16_t, RateCount> RateTable;
extern const std::array<uint8_t, RateCount> TimeConstantTable;

struct SbOutputState {
  // Unsigned 8-bit samples in conventional memory, inside one 64 KB page.
  uint8_t* dmaRing = nullptr;
  // The ring's physical address as the DMA controller takes it.
  uint16_t dmaRingAddress = 0;
  uint8_t dmaRingPage = 0;
  // Ring offset up to which the ring has been refilled: a multiple of 4.
  uint32_t ringPosition = 0;
};
extern SbOutputState sbOutputState;

// 61,440 bytes of extended memory for the mixer and 8192 bytes of
// conventional memory for the ring; the ring filled with silence, the mixer
// tables built. False when either allocation fails.
bool allocateOutputBuffers();

void dspWrite(uint8_t value);
bool dspReset();
// Reset, speaker on, time constant of rateIndex (held to the table).
bool dspInit(uint8_t rateIndex);
// Channel 1: single transfers, memory to device, auto-init, the whole ring.
void dmaProgram();

// The DMA and DSP start sequence of the device kind, and the stop sequence.
void sbStartOutput();
void sbStopOutput();

// The card's interrupt routine.
void sbInterrupt();

// Renders the stretch of the ring that the DMA has played since the last
// refill.
void refillRing();

// renderSpan of the mixer on the music player, into the ring at offset.
void renderSpan(uint32_t offset, uint32_t count);

}  // namespace sound
