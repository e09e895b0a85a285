#pragma once
// Writing an S3M file's fields: little-endian words and double words at a
// byte offset, and the 16-byte paragraphs its parts are addressed in. Used
// wherever a module is made: the show's music, the player's preparation of
// other modules, and the test and benchmark modules.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace player::s3m {

inline void put16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void put32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  put16(out, at, value & 0xFFFF);
  put16(out, at + 2, value >> 16);
}

// Pads `out` with zeros to the next paragraph; returns its new size, where
// the next part begins.
inline size_t alignParagraph(std::vector<uint8_t>& out) {
  out.resize((out.size() + 15) & ~size_t{15}, 0);
  return out.size();
}

}  // namespace player::s3m
