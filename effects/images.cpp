#include "effects/images.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/sequence_offsets.h"
#include "effects/layers.h"
#include "effects/palette.h"
#include "effects/resources.h"
#include "platform/extender.h"

namespace effects {

AnimationState animationState;

namespace {

// Upscaler scratch: the bordered frame and the row-enlarged intermediate
// (with its trailing zero row).
constexpr int BorderWidth = 80, BorderHeight = 50;
alignas(64) uint8_t bordered[BorderWidth * BorderHeight];
alignas(64) uint8_t widened[ImageWidth * (BorderHeight + 1)];

enum class Values { Picture, Runs };

// One run at `in`, written at dest + total; returns the address after it.
// The value of each form follows the run format; a run that would pass
// `count` is cut there, so nothing is written past the destination.
template <Values kind>
inline const uint8_t* decodeRun(const uint8_t* in, uint8_t* dest, uint32_t& total, uint32_t count) {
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
  return in;
}

// One run stream of `count` values, read from `in` and never at or past
// `end`. A stream that ends early (damaged, or cut by the pack's end) leaves
// the rest of the destination at 0. Returns the address after the last byte
// read.
template <Values kind>
const uint8_t* decode(const uint8_t* in, const uint8_t* end, uint8_t* dest, uint32_t count) {
  uint32_t total = 0;
  // A run takes at most two bytes and writes at least one value: with two
  // bytes of input for every value still to come, the input cannot end
  // before the count does, and the runs need no check of their own. That is
  // so for every stream of the show but where the pack's end is near.
  if (static_cast<uint64_t>(end - in) >= 2 * uint64_t{count}) {
    while (total < count) in = decodeRun<kind>(in, dest, total, count);
    return in;
  }
  // Otherwise the input is checked once per run, never per value.
  while (total < count && in < end) {
    if (!(*in & 0x80) && end - in < 2) break;  // a long form whose count byte is missing
    in = decodeRun<kind>(in, dest, total, count);
  }
  if (total < count) std::memset(dest + total, 0, count - total);
  return in;
}

uint32_t word32(const uint8_t* at) {
  return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

// Where the offset of frame f lies in an animation resource: frame 0's at 4,
// frame f's at 8 + 4f (the field at 8 is not read).
uint64_t frameOffsetField(uint32_t frame) {
  return frame == 0 ? 4 : 8 + 4 * uint64_t{frame};
}

}  // namespace

namespace {

// The pictures decoded last, each with the run stream it came from. A
// picture fades in over many frames and is decoded again for every one of
// them: when the stream's bytes are the ones decoded before, its values are
// copied instead. Only the bytes are compared, never where they lie, so
// whatever pack and machine the picture comes from, the values are those the
// stream decodes to. Host memory, not the show's state: it neither saves
// nor resets, and a run never sees it but in its speed.
struct DecodedPicture {
  std::vector<uint8_t> stream;
  std::vector<uint8_t> values;
};
constexpr size_t DecodedPictures = 4;  // the show fades three pictures in
std::array<DecodedPicture, DecodedPictures> decodedPictures;
size_t nextDecodedPicture = 0;

}  // namespace

void decodeImage(const uint8_t* resource, uint8_t* image) {
  // The runs are read no further than the pack's end.
  const uint32_t available = packBytesFrom(resource);
  if (available < 5) return;
  const uint32_t size = resource[3] | (static_cast<uint32_t>(resource[4]) << 8);
  // Runs are decoded to the stored size; nothing goes past the image's end.
  const uint32_t count = size < ImagePixels ? size : ImagePixels;
  if (count == 0) return;
  const uint8_t* stream = resource + 5;
  const size_t streamBytes = available - 5;
  for (const DecodedPicture& picture : decodedPictures) {
    // The stream ends where the decoder stopped reading: bytes past it
    // are not the picture's.
    if (picture.values.size() == count && picture.stream.size() <= streamBytes &&
        std::memcmp(picture.stream.data(), stream, picture.stream.size()) == 0) {
      std::memcpy(image, picture.values.data(), count);
      return;
    }
  }
  const uint8_t* read = decode<Values::Picture>(stream, stream + streamBytes, image, count);
  // Kept only when the whole stream was there: a stream cut short by the
  // pack's end leaves zeros that more bytes would have filled.
  if (streamBytes < 2 * uint64_t{count}) return;
  DecodedPicture& kept = decodedPictures[nextDecodedPicture];
  nextDecodedPicture = (nextDecodedPicture + 1) % DecodedPictures;
  kept.stream.assign(stream, read);
  kept.values.assign(image, image + count);
}

const uint8_t* decodeRuns(const uint8_t* stream, const uint8_t* streamEnd, uint8_t* dest,
                          uint32_t count) {
  return decode<Values::Runs>(stream, streamEnd, dest, count);
}

bool animationFitsIn(const uint8_t* resource, uint32_t bytes) {
  if (bytes < 8) return false;
  const uint32_t frames = word32(resource);
  if (frames == 0) return false;
  const uint64_t tableEnd = frameOffsetField(frames - 1) + 4;
  if (tableEnd > bytes) return false;
  for (uint32_t f = 0; f < frames; ++f) {
    if (word32(resource + frameOffsetField(f)) >= bytes) return false;
  }
  return true;
}

void stepAnimation() {
  const uint8_t* resource = animationState.animationResource;
  // Every offset the resource holds is followed only as far as the pack's
  // end: a frame whose offset or table entry lies outside decodes as an empty
  // stream.
  const uint32_t available = packBytesFrom(resource);
  if (available == 0) return;
  // A cue handler's store of animationFrame = 0 must not fall inside the
  // step's read, decode and update.
  platform::disableInterrupts();
  if (animationState.animationAdvance == AnimationAdvanceOn) {
    constexpr uint32_t Outside = UINT32_MAX;
    auto word = [resource, available](uint64_t at) {
      return at + 4 <= available ? word32(resource + at) : Outside;
    };
    const uint32_t frames = word(0);
    // A frame number left over from another animation, past this one's
    // count, starts this one from its key frame rather than reading past
    // its offset table.
    const uint32_t frame =
        animationState.animationFrame < frames ? animationState.animationFrame : 0;
    const uint32_t offset = word(frameOffsetField(frame));
    const uint8_t* stream = resource + (offset < available ? offset : available);
    const uint8_t* end = resource + available;
    if (frame == 0) {
      decodeRuns(stream, end, animationState.animationFrameBuffer, AnimationPixels);
    } else {
      decodeRuns(stream, end, animationState.animationDeltaBuffer, AnimationPixels);
      for (int p = 0; p < AnimationPixels; ++p) {
        animationState.animationFrameBuffer[p] = static_cast<uint8_t>(
            animationState.animationFrameBuffer[p] - animationState.animationDeltaBuffer[p]);
      }
    }
    // The frame count is at least 1; a count of 0 is taken as 1.
    animationState.animationFrame = frame + 1 >= frames ? 0 : frame + 1;
  }
  platform::enableInterrupts();
  upscaleFrame(animationState.animationFrameBuffer, layerState.overlayImage);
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
  const uint8_t* resource = resourceState.packResource[8];
  // The stream is read no further than the pack's end.
  const uint32_t available = packBytesFrom(resource);
  if (available == 0) return;
  const uint32_t index =
      animationState.sequenceIndex < data::SequenceImages ? animationState.sequenceIndex : 0;
  const uint32_t offset = data::SequenceOffsets[index];
  decodeRuns(resource + (offset < available ? offset : available), resource + available,
             animationState.animationFrameBuffer, SequencePixels);
  const uint8_t* in = animationState.animationFrameBuffer;
  uint8_t* top = layerState.overlayImage;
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
