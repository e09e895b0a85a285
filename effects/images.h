#pragma once
// Run-length pictures, key-and-difference animations enlarged four times, and
// the image sequence.

#include <cstdint>

namespace effects {

inline constexpr int AnimationWidth = 78;
inline constexpr int AnimationHeight = 48;
inline constexpr int AnimationPixels = AnimationWidth * AnimationHeight;  // 3,744
inline constexpr int SequencePixels = 160 * 100;                          // 16,000
inline constexpr uint8_t AnimationAdvanceOn = 0x14;

// The animation's and the image sequence's state, with its start values.
struct AnimationState {
  const uint8_t* animationResource = nullptr;
  uint32_t animationFrame = 0;
  uint8_t animationAdvance = 0;
  uint32_t sequenceIndex = 0;
  // The current animation frame (first 3,744 bytes) or sequence image.
  alignas(64) uint8_t animationFrameBuffer[SequencePixels]{};
  alignas(64) uint8_t animationDeltaBuffer[AnimationPixels]{};
};
extern AnimationState animationState;

// Decodes a picture resource of the pack (3 bytes skipped, 16-bit size,
// runs) into a 320 x 200 image as intensities 4 * N; writes at most 64,000
// bytes and reads nothing past the pack's end.
void decodeImage(const uint8_t* resource, uint8_t* image);
// Decodes `count` 4-bit values and deltas from the run stream that lies
// between `stream` and `streamEnd`; values the stream does not reach are 0.
// Returns the address after the last run read.
const uint8_t* decodeRuns(const uint8_t* stream, const uint8_t* streamEnd, uint8_t* dest,
                          uint32_t count);
// Whether an animation resource of `bytes` bytes holds a frame count of at
// least 1, an offset table that ends inside it and frame offsets that lie
// inside it.
bool animationFitsIn(const uint8_t* resource, uint32_t bytes);
// One step of animationResource (a resource of the pack) into overlayImage.
void stepAnimation();
// 4 x 4 linear enlargement of a 78 x 48 frame of values 0..15.
void upscaleFrame(const uint8_t* frame, uint8_t* image);
// Image sequenceIndex of resource 8, doubled into overlayImage; reads nothing
// past the pack's end.
void showSequenceFrame();

}  // namespace effects
