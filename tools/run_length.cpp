/*
 * Encodes and decodes the run-length forms described in run_length.h. codeRun alone decides how a
 * stretch of equal values splits into long and short runs, and it hands each piece to a callback.
 * encodeRuns writes those pieces, while runBytes and encodedBytes pass a callback that does
 * nothing, so measured sizes match written sizes. decodeRuns reads the forms back.
 */
#include "tools/run_length.h"

#include <stdexcept>

namespace tools {

namespace {

void putLong(int value, size_t length, std::vector<uint8_t>& out) {
  const size_t n = length - 1;
  const uint8_t form = value < 0 ? 0x40 : 0x00;
  const int nibble = value < 0 ? value + 16 : value;
  // Example: value -3, length 300 gives n = 299 = 0x12B and nibble 13, so the bytes are 0x75 then
  // 0x2B. The decoder reads form 1, nibble 13 becomes -3, and the length is 1 * 256 + 0x2B + 1 =
  // 300.
  out.push_back(static_cast<uint8_t>(form | nibble << 2 | n >> 8));
  out.push_back(static_cast<uint8_t>(n & 0xFF));
}

void putShort(int value, size_t length, std::vector<uint8_t>& out) {
  // Values 0 and 1 take the form with a 5-bit length, bit 5 holding the value: value 1 at length
  // 32 is 0xFF.
  if (value <= 1) {
    out.push_back(static_cast<uint8_t>(0xC0 | value << 5 | (length - 1)));
  } else {
    out.push_back(static_cast<uint8_t>(0x80 | value << 2 | (length - 1)));
  }
}

// The longest run one control byte without a count can carry for `value`.
size_t shortMax(int value) {
  // Negative differences have only the long form.
  if (value < 0) return 0;
  return value <= 1 ? TinyRunMax : ShortRunMax;
}

void checkValue(int value) {
  if (value < -16 || value > 15) throw std::invalid_argument("run value outside -16..15");
}

size_t longRuns(size_t length) {
  return (length + LongRunMax - 1) / LongRunMax;
}

// At most one short byte is ever worth using (two shorts cost as much as one
// long run that covers both), and it best takes as much as it can: so the
// choice is all long runs, or long runs for the rest and one full short.
template <typename Put>
size_t codeRun(int value, size_t length, Put&& put) {
  checkValue(value);
  const size_t tail = shortMax(value) < length ? shortMax(value) : length;
  // Example: value 0 at length 1025 is either two long runs (4 bytes) or a long run of 993 plus a
  // short run of 32 (3 bytes), so the short form is used. Value 5 at length 5 would cost 2 + 1
  // against 2, so it stays long.
  const bool withShort = tail > 0 && 2 * longRuns(length - tail) + 1 < 2 * longRuns(length);
  size_t rest = withShort ? length - tail : length;
  size_t bytes = 0;
  while (rest > 0) {
    const size_t take = rest > LongRunMax ? LongRunMax : rest;
    put(value, take, true);
    bytes += 2;
    rest -= take;
  }
  if (withShort) {
    put(value, tail, false);
    ++bytes;
  }
  return bytes;
}

}  // namespace

size_t runBytes(int value, size_t length) {
  return codeRun(value, length, [](int, size_t, bool) {});
}

void encodeRuns(std::span<const int8_t> values, std::vector<uint8_t>& out) {
  size_t i = 0;
  // Stretches of equal values have no length limit here, because codeRun splits them.
  while (i < values.size()) {
    size_t j = i + 1;
    while (j < values.size() && values[j] == values[i]) ++j;
    codeRun(values[i], j - i, [&out](int v, size_t len, bool isLong) {
      if (isLong) {
        putLong(v, len, out);
      } else {
        putShort(v, len, out);
      }
    });
    i = j;
  }
}

std::vector<uint8_t> encodeRuns(std::span<const int8_t> values) {
  std::vector<uint8_t> out;
  encodeRuns(values, out);
  return out;
}

size_t encodedBytes(std::span<const int8_t> values) {
  size_t bytes = 0;
  size_t i = 0;
  while (i < values.size()) {
    size_t j = i + 1;
    while (j < values.size() && values[j] == values[i]) ++j;
    bytes += runBytes(values[i], j - i);
    i = j;
  }
  return bytes;
}

size_t decodeRuns(std::span<const uint8_t> stream, std::span<int8_t> out) {
  size_t pos = 0;
  size_t total = 0;
  // Decoding stops once `out` is full, so the return value marks where the stream's following data
  // starts.
  while (total < out.size()) {
    if (pos >= stream.size()) return 0;
    const uint8_t c = stream[pos++];
    const int nibble = (c >> 2) & 15;
    size_t length = 0;
    int value = 0;
    switch (c >> 6) {
      case 0:
      case 1:
        if (pos >= stream.size()) return 0;
        length = static_cast<size_t>((c & 3) * 256 + stream[pos++]) + 1;
        value = (c >> 6) == 0 ? nibble : nibble - 16;
        break;
      case 2:
        length = static_cast<size_t>(c & 3) + 1;
        value = nibble;
        break;
      default:
        length = static_cast<size_t>(c & 0x1F) + 1;
        value = (c >> 5) & 1;
        break;
    }
    // A run that would pass the requested count makes the stream malformed rather than being cut
    // short.
    if (total + length > out.size()) return 0;
    for (size_t k = 0; k < length; ++k) out[total + k] = static_cast<int8_t>(value);
    total += length;
  }
  return pos;
}

}  // namespace tools
