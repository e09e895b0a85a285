#pragma once
// A small placeholder S3M module for the show until its music exists.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tools {

// The module, padded with zeros at its end to `totalBytes`. Every sample is
// followed by the 512 continuation bytes the sound outputs read past its end.
std::vector<uint8_t> placeholderModule(size_t totalBytes);

}  // namespace tools
