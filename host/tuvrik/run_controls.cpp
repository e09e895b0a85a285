/*
 * Carries out the command line's requests during a run. Snapshots are written as PNGs once the
 * show's tick reaches them. Escape is held from a given tick on, or after an interrupt signal.
 * Every time point also feeds the video recorder. The frontend calls frameShown for each shown
 * frame: the seeker may end a pass there, and while a seek goes on only time passes, with no video
 * frame, snapshot or listener call.
 */
#include "host/tuvrik/run_controls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "host/native/interrupt_signals.h"
#include "host/tuvrik/png_writer.h"
#include "host/tuvrik/video_recorder.h"
#include "platform/machine.h"
#include "show/status.h"
#include "show/tick_timer.h"

namespace host::tuvrik {

RunControls::RunControls(std::vector<SnapshotRequest> snapshots, std::optional<uint32_t> escapeAt)
    : pending_(std::move(snapshots)), escapeAt_(escapeAt) {}

void RunControls::seekTo(uint32_t tick) {
  // Only a seek that starts from rest tells the listeners it departed, so a seek redirected on its
  // way does not tell them twice.
  const bool departing = !seeker_.seeking();
  seeker_.seekTo(tick);
  if (!departing) return;
  for (const SeekListener& listener : listeners_) {
    if (listener.departed) listener.departed();
  }
}

void RunControls::frameShown(platform::Machine& machine) {
  // The seeker may put the machine back to a kept state here.
  const bool arrived = seeker_.passEnded(machine);
  if (seeker_.seeking()) {
    timePassed(machine);
    return;
  }
  if (arrived) {
    for (const SeekListener& listener : listeners_) {
      if (listener.arrived) listener.arrived(machine);
    }
  }
  // A snapshot is due when its tick is at or before this one; with requests at 100 and 250 and
  // tick 200, only the first is written and the second stays pending.
  const uint32_t tick = show::showStatus().tick;
  timePassed(machine);
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->tick > tick) {
      ++it;
      continue;
    }
    std::string error;
    if (!writeScreenPng(machine, it->path, error)) errors_.push_back(error);
    // A failed write is also dropped, its message kept; erase returns the next request, so none is
    // skipped.
    it = pending_.erase(it);
  }
}

void RunControls::programEnded(platform::Machine& machine) {
  for (auto it = pending_.begin(); it != pending_.end();) {
    // Requests within the show stay pending for reportUnreached; only those past its last tick
    // take the final screen.
    if (it->tick <= show::ShowLengthTicks) {
      ++it;
      continue;
    }
    std::string error;
    if (!writeScreenPng(machine, it->path, error)) errors_.push_back(error);
    it = pending_.erase(it);
  }
}

void RunControls::timePassed(platform::Machine& machine) {
  if (video_ && !seeker_.seeking()) video_->capture(machine);
  const bool escapeDue = escapeAt_ && show::showStatus().tick >= *escapeAt_;
  // Ctrl+C or SIGTERM during the show ends it as Escape does: fade, digits.
  if ((escapeDue || native::interruptSignal() != 0) &&
      machine.keyboard.data() != platform::Keyboard::EscapeMake) {
    // Escape is fed only while it is not already the keyboard's data, so calling this every time
    // point keeps it held rather than pressing it anew.
    machine.keyboard.receive(platform::Keyboard::EscapeMake);
  }
}

std::vector<std::string> RunControls::unwritableSnapshots() const {
  std::vector<std::string> messages;
  for (const SnapshotRequest& request : pending_) {
    if (!canWriteFile(request.path))
      messages.push_back("cannot write the snapshot " + request.path);
  }
  return messages;
}

void RunControls::reportUnreached() {
  for (const SnapshotRequest& request : pending_) {
    errors_.push_back("no snapshot " + request.path + ": the show ended before tick " +
                      std::to_string(request.tick));
  }
  pending_.clear();
}

bool canWriteFile(const std::string& path) {
  // Whether the file could be made or replaced, without touching it: an
  // existing file must be writable, a new one needs a writable folder.
  if (access(path.c_str(), F_OK) == 0) {
    // A folder or device by that name counts as not writable.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), W_OK) == 0;
  }
  // For example, "shot.png" gives ".", "/shot.png" gives "/" and "out/shot.png" gives "out".
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  // Making an entry in a folder needs both write and search permission on it.
  return access(folder.c_str(), W_OK | X_OK) == 0;
}

ScreenPicture screenPicture(const platform::Machine& machine, std::vector<uint32_t>& pixels) {
  const platform::Vga::PictureFormat format = machine.vga.pictureFormat();
  pixels.resize(static_cast<size_t>(format.width) * format.height);
  machine.vga.renderPicture(pixels.data());
  return {format.width, format.height};
}

bool writeScreenPng(const platform::Machine& machine, const std::string& path, std::string& error) {
  std::vector<uint32_t> pixels;
  const ScreenPicture picture = screenPicture(machine, pixels);
  return writePng(path, pixels.data(), picture.width, picture.height, error);
}

}  // namespace host::tuvrik
