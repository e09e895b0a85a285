#pragma once

namespace effects {

// Puts every effect parameter, buffer, table pointer and piece of effect
// state back to its value at program start (the tables and buffers that the
// loader fills are unset again, the static buffers cleared).
void resetEffectsState();

}  // namespace effects
