#include "effects/images.h"

#include <cstring>

#include "data/sequence_offsets.h"
#include "effects/layers.h"
#include "effects/palette.h"
#include "effects/resources.h"
#include "platform/extender.h"

namespace effects {

const uint8_t* animationResource = nullptr;
uint32_t animationFrame = 0;
uint8_t animationAdvance = 0;
uint32_t sequenceIndex = 0;
alignas(64) uint8_t animationFrameBuffer[SequencePixels];
alignas(64) uint8_t animationDeltaBuffer[AnimationPixels];

namespace {

// Upscaler scratch: the bordered frame and the row-enlarged intermediate
// (with its trailing zero row).
constexpr int BorderWidth = 80, BorderHeight = 50;
alignas(64) uint8_t bordered[BorderWidth * BorderHeight];
alignas(64) uint8_t widened[ImageWidth * (BorderHeight + 1)];

enum class Values { Picture, Runs };

// One run stream. The value of each form follows the run format; a
// run that would pass `count` is cut there, so nothing is written past the
// destination. Returns the address after the last byte read.
template <Values kind>
const uint8_t* decode(const uint8_t* in, uint8_t* dest, uint32_t count) {
  uint32_t total = 0;
  do {
    const uint8_t c = *in++;
    const uint8_t nibble = static_cast<uint8_t>((c >> 2) & 15);
    uint32_t length;
    uint8_t value;
    switch (c >> 6) {
      case 0:  // 0,0: long run of N
        length = ((static_cast<uint32_t>(c & 3) << 8) | *in++) + 1;
        value = kind == Values::Picture ? static_cast<uint8_t>(c & 0x3C) : nibble;
        break;
      case 2:  // 1,0: short run of N
        length = (c & 3u) + 1;
        value = kind == Values::Picture ? static_cast<uint8_t>(c & 0x3C) : nibble;
        break;
      case 3:  // 1,1: run of 0 or 1
        length = (c & 0x1Fu) + 1;
        value = static_cast<uint8_t>(kind == Values::Picture ? (c >> 3) & 4 : (c >> 5) & 1);
        break;
      default:  // 0,1: long run of a negative delta
        length = ((static_cast<uint32_t>(c & 3) << 8) | *in++) + 1;
        value = kind == Values::Picture ? static_cast<uint8_t>(0xC0 | (c & 0x3C))
                                        : static_cast<uint8_t>(0xF0 | nibble);
        break;
    }
    const uint32_t room = count - total;
    if (length <= 32 && room >= 32) {
      // Short runs: 32 bytes in four 8-byte stores; the bytes past the run
      // are written over by the runs that follow.
      uint64_t fill = value;
      fill |= fill << 8;
      fill |= fill << 16;
      fill |= fill << 32;
      uint8_t* out = dest + total;
      std::memcpy(out, &fill, 8);
      std::memcpy(out + 8, &fill, 8);
      std::memcpy(out + 16, &fill, 8);
      std::memcpy(out + 24, &fill, 8);
    } else {
      std::memset(dest + total, value, length < room ? length : room);
    }
    total += length;
  } while (total < count);
  return in;
}

}  // namespace

void decodeImage(const uint8_t* resource, uint8_t* image) {
  if (!resource) return;
  const uint32_t size = resource[3] | (static_cast<uint32_t>(resource[4]) << 8);
  // Runs are decoded to the stored size; nothing goes past the image's end.
  const uint32_t count = size < ImagePixels ? size : ImagePixels;
  if (count == 0) return;
  decode<Values::Picture>(resource + 5, image, count);
}

const uint8_t* decodeRuns(const uint8_t* stream, uint8_t* dest, uint32_t count) {
  return decode<Values::Runs>(stream, dest, count);
}

void stepAnimation() {
  const uint8_t* resource = animationResource;
  if (!resource) return;
  // A cue handler's store of animationFrame = 0 must not fall inside the
  // step's read, decode and update.
  platform::disableInterrupts();
  if (animationAdvance == AnimationAdvanceOn) {
    auto word = [resource](uint32_t at) {
      return resource[at] | (resource[at + 1] << 8) | (resource[at + 2] << 16) |
             (static_cast<uint32_t>(resource[at + 3]) << 24);
    };
    const uint32_t frames = word(0);
    // A frame number left over from another animation, past this one's
    // count, starts this one from its key frame rather than reading past
    // its offset table.
    const uint32_t frame = animationFrame < frames ? animationFrame : 0;
    if (frame == 0) {
      decodeRuns(resource + word(4), animationFrameBuffer, AnimationPixels);
    } else {
      decodeRuns(resource + word(8 + 4 * frame), animationDeltaBuffer, AnimationPixels);
      for (int p = 0; p < AnimationPixels; ++p) {
        animationFrameBuffer[p] = static_cast<uint8_t>(animationFrameBuffer[p] - animationDeltaBuffer[p]);
      }
    }
    // The frame count is at least 1; a count of 0 is taken as 1.
    animationFrame = frame + 1 >= frames ? 0 : frame + 1;
  }
  platform::enableInterrupts();
  upscaleFrame(animationFrameBuffer, overlayImage);
}

void upscaleFrame(const uint8_t* frame, uint8_t* image) {
  // 1. The frame, times 4, inside a border of zeros.
  for (int y = 0; y < AnimationHeight; ++y) {
    uint8_t* row = bordered + (y + 1) * BorderWidth;
    row[0] = 0;
    for (int x = 0; x < AnimationWidth; ++x) row[x + 1] = static_cast<uint8_t>(frame[x] << 2);
    row[BorderWidth - 1] = 0;
    frame += AnimationWidth;
  }
  std::memset(bordered, 0, BorderWidth);
  std::memset(bordered + (BorderHeight - 1) * BorderWidth, 0, BorderWidth);

  // 2. Rows: each pair of neighbours gives the four values of Lerp4Table[a][b].
  for (int y = 0; y < BorderHeight; ++y) {
    const uint8_t* b = bordered + y * BorderWidth;
    uint8_t* m = widened + y * ImageWidth;
    for (int x = 0; x < BorderWidth - 1; ++x) {
      const int from = b[x] & 63, to = b[x + 1] & 63;
      for (int k = 0; k < 4; ++k) m[4 * x + k] = lerp4Entry(from, to, k);
    }
    std::memset(m + 316, 0, 4);
  }
  std::memset(widened + BorderHeight * ImageWidth, 0, ImageWidth);

  // 3. Columns: four destination rows from each pair of intermediate rows,
  // a pass over whole rows that the compiler vectorises.
  uint8_t* out = image;
  for (int y = 0; y < BorderHeight - 1; ++y) {
    const uint8_t* top = widened + y * ImageWidth;
    const uint8_t* bottom = top + ImageWidth;
    for (int x = 0; x < ImageWidth; ++x) {
      const int from = top[x] & 63, to = bottom[x] & 63;
      for (int k = 0; k < 4; ++k) out[k * ImageWidth + x] = lerp4Entry(from, to, k);
    }
    out += 4 * ImageWidth;
  }
  std::memset(out, 0, 4 * ImageWidth);  // rows 196..199
}

void showSequenceFrame() {
  const uint8_t* resource = packResource[8];
  if (!resource) return;
  const uint32_t index = sequenceIndex < data::SequenceImages ? sequenceIndex : 0;
  decodeRuns(resource + data::SequenceOffsets[index], animationFrameBuffer, SequencePixels);
  const uint8_t* in = animationFrameBuffer;
  uint8_t* top = overlayImage;
  for (int r = 0; r < 100; ++r) {
    for (int c = 0; c < 160; ++c) {
      const uint8_t v = static_cast<uint8_t>(in[c] << 2);
      top[2 * c] = v;
      top[2 * c + 1] = v;
    }
    std::memcpy(top + ImageWidth, top, ImageWidth);
    in += 160;
    top += 2 * ImageWidth;
  }
}

}  // namespace effects
