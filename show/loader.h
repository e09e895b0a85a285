#pragma once
// Loading before the show: the resource pack and the work tables, then the
// music module from the end of the program's own file and the player's
// start-up. Both run in text mode; a failure ends the program there.

#include <cstdint>

namespace show {

inline constexpr uint32_t ModuleImageBytes = 500'000;

struct LoaderState {
  // The module's bytes, read whole; the player reads it in place.
  uint8_t* ModuleImage = nullptr;
};
extern LoaderState loaderState;

void loadResourcePack();
void loadMusic();
// "Not enough memory !" and the exit.
[[noreturn]] void outOfMemory();

}  // namespace show
