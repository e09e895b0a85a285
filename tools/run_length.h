#pragma once
// The run-length coding of pictures, animation frames and sequence images:
// a control byte whose top two bits pick the form, sometimes a count byte.
//   00 vvvv hh, n : value v (0..15), length hh * 256 + n + 1 (up to 1,024)
//   10 vvvv ll    : value v (0..15), length ll + 1 (up to 4)
//   11 v lllll    : value v (0 or 1), length lllll + 1 (up to 32)
//   01 vvvv hh, n : difference 0xF0 + v (-16..-1), length as the first form
// The encoder writes each stretch of equal values in the fewest bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tools {

inline constexpr int LongRunMax = 1024;
inline constexpr int ShortRunMax = 4;
inline constexpr int TinyRunMax = 32;

// Bytes that the shortest coding of `length` copies of `value` takes;
// `value` is -16..15 (negative values are the differences that raise a pixel).
size_t runBytes(int value, size_t length);

// Appends the shortest coding of `values` (each -16..15) to `out`.
void encodeRuns(std::span<const int8_t> values, std::vector<uint8_t>& out);
std::vector<uint8_t> encodeRuns(std::span<const int8_t> values);

// Bytes the coding of `values` would take, without writing it.
size_t encodedBytes(std::span<const int8_t> values);

// Reads `count` values from a run stream as the show does: the 4-bit values,
// the short forms' 0 or 1, and differences as signed bytes -16..-1. Returns
// the number of stream bytes consumed, or 0 when the stream is malformed
// (a run passes `count` or the stream ends early).
size_t decodeRuns(std::span<const uint8_t> stream, std::span<int8_t> out);

}  // namespace tools
