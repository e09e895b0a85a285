#include "host/tuvrik/record_progress.h"

#include <algorithm>
#include <cmath>

#include "show/tick_timer.h"

namespace host::tuvrik {

namespace {

// The line is rewritten at most this often.
constexpr auto ShowEvery = std::chrono::milliseconds(250);
// An estimate beyond this many wall seconds says nothing useful.
constexpr double LongestEstimate = 100.0 * 3600.0;

}  // namespace

std::string formatRecordProgress(uint32_t tick, uint32_t endTick, double speed) {
  const uint32_t done = std::min(tick, endTick);
  const int percent = endTick == 0 ? 100 : static_cast<int>(uint64_t{done} * 100 / endTick);
  std::string text = "recording: " + std::to_string(percent) + "% of the show";
  if (!(speed > 0.0)) return text;
  char part[64];
  std::snprintf(part, sizeof part, speed < 1.0 ? ", %.2fx real time" : ", %.1fx real time", speed);
  text += part;
  const double leftSeconds = std::ceil((endTick - done) / double{show::TicksPerSecond} / speed);
  if (leftSeconds < LongestEstimate) {
    const auto left = static_cast<long>(leftSeconds);
    std::snprintf(part, sizeof part, ", %ld:%02ld left", left / 60, left % 60);
    text += part;
  }
  return text;
}

void RecordProgress::update(uint32_t tick, int64_t machineNs, WallClock::time_point now) {
  if (tick == 0) return;
  if (!started_) {
    // The speed is measured from here on: the wait at the sound card
    // question, if any, is no part of it.
    started_ = true;
    startWall_ = now;
    startMachineNs_ = machineNs;
    lastShown_ = now;
    return;
  }
  if (now - lastShown_ < ShowEvery) return;
  lastShown_ = now;
  const double wallSeconds = std::chrono::duration<double>(now - startWall_).count();
  const double machineSeconds = static_cast<double>(machineNs - startMachineNs_) / 1e9;
  show(formatRecordProgress(tick, endTick_, wallSeconds > 0 ? machineSeconds / wallSeconds : 0));
}

void RecordProgress::status(std::string_view text) {
  show(text);
}

void RecordProgress::show(std::string_view text) {
  // Back to the start of the line, the text, then the rest of the line
  // cleared of what a longer text left there.
  std::fprintf(out_, "\r%.*s\x1b[K", static_cast<int>(text.size()), text.data());
  std::fflush(out_);
  shown_ = true;
}

void RecordProgress::clear() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", out_);
  std::fflush(out_);
  shown_ = false;
}

}  // namespace host::tuvrik
