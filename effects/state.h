#pragma once
// Every file of the effects keeps its state in one struct whose members hold
// their values at program start: a fresh run puts them all back, and a jump
// in the show saves and restores them, all together.

#include <memory>
#include <tuple>
#include <type_traits>

namespace effects {

// Puts `state` back to its start values in place: the layer buffers are too
// large to build as a temporary on a small stack, such as the page's.
template <class State>
void restart(State& state) {
  static_assert(std::is_trivially_destructible_v<State>);
  std::construct_at(&state);
}

// The values of a tuple of references, as a tuple of their own.
template <class... State>
std::tuple<State...> valuesOf(std::tuple<State&...>);

// Every effect parameter, buffer, table pointer and piece of effect state
// back to its value at program start.
void resetEffectsState();

// A copy of the effects' whole state, on the heap (the layers are large).
struct EffectsSnapshot;
std::shared_ptr<const EffectsSnapshot> saveEffectsState();
void restoreEffectsState(const EffectsSnapshot& snapshot);

}  // namespace effects
