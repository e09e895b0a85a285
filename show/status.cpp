/*
 * Answers a frontend's questions about the running show by scanning data::CueRuns in order: which
 * part holds a tick, which part a typed number or name picks, and the parts' distinct names.
 * showStatus joins these with the live tick counter and the current frame routine.
 */
#include "show/status.h"

#include <cstddef>

#include "data/cue_timeline.h"
#include "show/cue_handlers.h"
#include "show/frame_routines.h"
#include "show/tick_timer.h"

namespace show {

int partAt(uint32_t tick) {
  for (size_t i = 0; i < data::CueRuns.size(); ++i) {
    // Both ends are inclusive; the first matching run wins.
    if (tick >= data::CueRuns[i].firstTick && tick <= data::CueRuns[i].lastTick) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int partNamed(std::string_view text) {
  // A number: all digits, 1 to the count of parts.
  if (!text.empty() && text.size() <= 3 &&
      text.find_first_not_of("0123456789") == std::string_view::npos) {
    int number = 0;
    // At most three digits, so at most 999 and no overflow; "007" reads as 7.
    for (const char c : text) number = number * 10 + (c - '0');
    // Numbers count from 1: "1" gives index 0, "0" gives -1.
    return number >= 1 && number <= static_cast<int>(data::CueRuns.size()) ? number - 1 : -1;
  }
  // Only ASCII capitals are lowered.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (size_t i = 0; i < data::CueRuns.size(); ++i) {
    const std::string_view name = data::CueRuns[i].name;
    if (name.size() != text.size()) continue;
    bool same = true;
    for (size_t k = 0; k < name.size() && same; ++k) same = lower(name[k]) == lower(text[k]);
    if (same) return static_cast<int>(i);
  }
  return -1;
}

std::string partNames() {
  std::string names;
  for (size_t i = 0; i < data::CueRuns.size(); ++i) {
    const std::string_view name = data::CueRuns[i].name;
    bool earlier = false;
    // A name already seen at a lower index is skipped, so each name keeps its first place.
    for (size_t k = 0; k < i; ++k) earlier = earlier || name == data::CueRuns[k].name;
    if (earlier) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

ShowStatus showStatus() {
  ShowStatus status;
  status.tick = tickTimerState.tickCounter;
  status.part = partAt(status.tick);
  status.partName =
      status.part >= 0 ? data::CueRuns[static_cast<size_t>(status.part)].name : "the end";
  status.routineName = frameRoutineName(cueState.currentFrameRoutine);
  return status;
}

}  // namespace show
