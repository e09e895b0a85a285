#pragma once
// What the command line asks of a run, whichever frontend shows it:
// snapshots at ticks and a held Escape from a tick on.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/common/seeker.h"
#include "host/tuvrik/options.h"

namespace platform {
class Machine;
}

namespace host::tuvrik {

class VideoRecorder;

class RunControls {
 public:
  RunControls(std::vector<SnapshotRequest> snapshots, std::optional<uint32_t> escapeAt);

  // A frame has been shown: take the snapshots that are due.
  void frameShown(platform::Machine& machine);
  // Time has passed: hold Escape once its tick has come.
  void timePassed(platform::Machine& machine);
  // The program has exited: snapshots asked for after the show's last tick
  // take the screen it left, the text screen with the digits.
  void programEnded(platform::Machine& machine);

  // Every time point also feeds the video recording, when there is one.
  void setVideoRecorder(VideoRecorder* recorder) { video_ = recorder; }

  // Moves the run to `tick` (the command line's start, a key): until it
  // gets there the run is unseen and unheard, and nothing is recorded.
  void seekTo(uint32_t tick);
  bool seeking() const { return seeker_.seeking(); }
  std::optional<uint32_t> seekTarget() const { return seeker_.target(); }
  // Keeps the state at the start of every part played, so that a seek
  // back, or on to a part seen before, starts from there.
  void keepPartStates() { seeker_.keepPartStates(); }
  // What the frontend and the outputs do when a seek begins, and at the
  // pass end that reaches its target, with the machine as it stands there.
  struct SeekListener {
    std::function<void()> departed;
    std::function<void(platform::Machine&)> arrived;
  };
  void addSeekListener(SeekListener listener) { listeners_.push_back(std::move(listener)); }

  // Snapshots that could not be written, one message each.
  const std::vector<std::string>& errors() const { return errors_; }
  // Before the run: a message for each snapshot file that could not be
  // written, so nobody waits for the show to learn it.
  std::vector<std::string> unwritableSnapshots() const;
  // After the run: a message for each snapshot whose tick never came.
  void reportUnreached();

 private:
  std::vector<SnapshotRequest> pending_;
  std::optional<uint32_t> escapeAt_;
  std::vector<std::string> errors_;
  VideoRecorder* video_ = nullptr;
  common::Seeker seeker_;
  std::vector<SeekListener> listeners_;
};

// The screen as shown, as 0xFFRRGGBB pixels of the picture's own size: mode
// 13h through the DAC and the pixel mask (320x200), text mode through the
// character ROM (720x400). Both fill a 4:3 screen.
struct ScreenPicture {
  int width;
  int height;
};
ScreenPicture screenPicture(const platform::Machine& machine, std::vector<uint32_t>& pixels);

// True when `path` can be created or overwritten.
bool canWriteFile(const std::string& path);

// Writes the screen as shown, as screenPicture gives it, to a PNG.
bool writeScreenPng(const platform::Machine& machine, const std::string& path, std::string& error);

}  // namespace host::tuvrik
