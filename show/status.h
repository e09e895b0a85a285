#pragma once
// What a frontend may know of the running show, and nothing it could change:
// the tick, the part on screen and the frame routine the main loop calls.
// Frontends read the show through this view, never through its variables.

#include <cstdint>
#include <string>
#include <string_view>

namespace show {

struct ShowStatus {
  uint32_t tick = 0;
  // The part whose run of the timeline holds the tick: its index into
  // data::CueRuns and its name; -1 and "the end" past the timeline.
  int part = -1;
  const char* partName = "";
  const char* routineName = "";
};
ShowStatus showStatus();

// The index of the part whose run holds `tick`, or -1 past the timeline.
int partAt(uint32_t tick);

// The index of the part that `text` names: its number, 1 to 33, or its
// name, whatever the case of its letters (the first part of that name when
// several share it); -1 when it names none.
int partNamed(std::string_view text);
// The parts' names, each once, in the show's order.
std::string partNames();

}  // namespace show
