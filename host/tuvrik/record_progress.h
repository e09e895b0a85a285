#pragma once
// One line on the terminal while a video is recorded: how much of the show is
// done, how fast against real time, and about how long is left. Rewritten in
// place a few times a second and cleared at the end.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace host::tuvrik {

// The line's text, e.g. "recording: 42% of the show, 1.6x real time, 1:05
// left". `speed` is machine seconds per wall second; 0 or less while it is
// not known yet, and then the line says only how much is done.
std::string formatRecordProgress(uint32_t tick, uint32_t endTick, double speed);

class RecordProgress {
 public:
  using WallClock = std::chrono::steady_clock;

  // Writes to `out`, a terminal; the show counts as done at `endTick`.
  RecordProgress(std::FILE* out, uint32_t endTick) : out_(out), endTick_(endTick) {}
  ~RecordProgress() { clear(); }
  RecordProgress(const RecordProgress&) = delete;
  RecordProgress& operator=(const RecordProgress&) = delete;

  // The show is at `tick` and the machine's clock at `machineNs`. Before the
  // first tick nothing is shown: the show may still be writing on the
  // terminal then.
  void update(uint32_t tick, int64_t machineNs, WallClock::time_point now = WallClock::now());
  // A line of its own in place of the progress (the last step's name).
  void status(std::string_view text);
  // Removes the line.
  void clear();

 private:
  void show(std::string_view text);

  std::FILE* out_;
  uint32_t endTick_;
  bool started_ = false;
  bool shown_ = false;
  WallClock::time_point startWall_{};
  int64_t startMachineNs_ = 0;
  WallClock::time_point lastShown_{};
};

}  // namespace host::tuvrik
