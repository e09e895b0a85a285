#pragma once
// Every file of the effects keeps its state in one struct whose members hold
// their values at program start; a fresh run puts them all back here.

#include <memory>
#include <type_traits>

namespace effects {

// Puts `state` back to its start values in place: the layer buffers are too
// large to build as a temporary on a small stack, such as the page's.
template <class State>
void restart(State& state) {
  static_assert(std::is_trivially_destructible_v<State>);
  std::construct_at(&state);
}

// Every effect parameter, buffer, table pointer and piece of effect state
// back to its value at program start.
void resetEffectsState();

}  // namespace effects
