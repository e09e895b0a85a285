/*
 * Holds the one ScriptState and steps the low byte of partPhase, wrapping without carry.
 */
#include "show/script_state.h"

namespace show {

ScriptState scriptState;

void stepPartPhase() {
  const uint32_t phase = static_cast<uint32_t>(scriptState.partPhase);
  scriptState.partPhase = static_cast<int32_t>((phase & 0xFFFFFF00u) | ((phase + 1) & 0xFFu));
}

}  // namespace show
