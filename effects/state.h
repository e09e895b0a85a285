#pragma once

namespace effects {

// Puts every effect parameter back to its value at program start.
void resetEffectsState();

}  // namespace effects
