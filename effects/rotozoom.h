#pragma once
// The rotozoom's parameters that the rest of the show reads.

#include <cstdint>

namespace effects {

// Offset added to the texture's U coordinate; the rotozoom uses only its low
// byte, and its final value is what the program prints at exit.
extern uint32_t rotoOffsetU;

}  // namespace effects
