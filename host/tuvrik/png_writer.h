#pragma once

#include <cstdint>
#include <string>

namespace host::tuvrik {

// Writes 0xFFRRGGBB pixels as an 8-bit RGB PNG; false with `error` set when
// the file cannot be written.
bool writePng(const std::string& path, const uint32_t* pixels, int width, int height,
              std::string& error);

}  // namespace host::tuvrik
