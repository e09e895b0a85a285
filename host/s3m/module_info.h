#pragma once
// What the player makes of a module, as `tuvrik-s3m info` prints it and the
// page's panel shows it: the title, the samples' format, the channels, the
// orders, the instruments, the song's length on each card and the effects
// used, marking those the player does not act on.

#include <cstdint>
#include <span>
#include <string>

#include "host/s3m/song.h"

namespace host::s3m {

// The text, its first line naming m.path. The module's image is loaded
// into a player for the length, as the cards load it.
std::string moduleInfo(ModuleFile& m);

// The module's title as the header holds it (28 bytes up to the first
// zero), with every byte outside printable ASCII as a dot.
std::string moduleTitle(std::span<const uint8_t> bytes);

// Text from a module with every byte outside printable ASCII as a dot.
std::string printable(const std::string& text);

}  // namespace host::s3m
