#pragma once
// How the content is laid out in the pack's resources, and the reading back
// that the tests and the contact sheets use.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools {

inline constexpr int PictureWidth = 320;
inline constexpr int PictureHeight = 200;
inline constexpr int PicturePixels = PictureWidth * PictureHeight;
inline constexpr int AnimWidth = 78;
inline constexpr int AnimHeight = 48;
inline constexpr int AnimPixels = AnimWidth * AnimHeight;
inline constexpr int SequenceWidth = 160;
inline constexpr int SequenceHeight = 100;
inline constexpr int SequencePixels = SequenceWidth * SequenceHeight;
inline constexpr int LayerCells = 16000;

using Levels = std::vector<int8_t>;  // 4-bit values 0..15, row by row

// Three unread bytes, the pixel count as 16 bits, then the runs.
std::vector<uint8_t> pictureResource(std::span<const int8_t> levels);

// Frame count, frame offsets (frame 0 at 4, an unread field at 8, frame f at
// 8 + 4f), then the key frame and the differences each frame subtracts from
// the one before.
std::vector<uint8_t> animationResource(const std::vector<Levels>& frames);

struct SequenceResource {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> offsets;
};
SequenceResource sequenceResource(const std::vector<Levels>& images);

// Reading back. Each throws std::runtime_error naming what is wrong.
Levels decodePicture(std::span<const uint8_t> resource);
std::vector<Levels> decodeAnimation(std::span<const uint8_t> resource);
Levels decodeSequenceImage(std::span<const uint8_t> resource, uint32_t offset);

// The show's four-fold enlargement of a 78x48 frame of levels to 320x200
// intensities 0..60, rising from zero at the top and left edges.
std::vector<uint8_t> upscaleFrame(std::span<const int8_t> frame);

// The C++ source of the sequence offset table.
std::string sequenceOffsetsSource(std::span<const uint32_t> offsets, const std::string& tool);

}  // namespace tools
