/*
 * Called as the show presents frames and as time passes. frameShown first runs timePassed, then
 * writes a PNG for each pending snapshot whose tick has come. timePassed feeds the video recorder
 * when there is one, and presses Escape at the escape tick or on an interrupt signal.
 */
#include "host/run_controls.h"

#include <algorithm>
#include <vector>

#include "host/interrupt_signals.h"
#include "host/png_writer.h"
#include "host/video_recorder.h"
#include "platform/machine.h"
#include "show/tick_timer.h"

namespace host {

RunControls::RunControls(std::vector<SnapshotRequest> snapshots, std::optional<uint32_t> escapeAt)
    : pending_(std::move(snapshots)), escapeAt_(escapeAt) {}

void RunControls::frameShown(platform::Machine& machine) {
  timePassed(machine);
  const uint32_t tick = show::tickCounter;
  // Each due request gets one try: it is erased whether or not its PNG was written, and any error
  // is kept in errors_.
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->tick > tick) {
      ++it;
      continue;
    }
    std::string error;
    if (!writeScreenPng(machine, it->path, error)) errors_.push_back(error);
    it = pending_.erase(it);
  }
}

void RunControls::timePassed(platform::Machine& machine) {
  if (video_) video_->capture(machine);
  const bool escapeDue = escapeAt_ && show::tickCounter >= *escapeAt_;
  // Ctrl+C or SIGTERM during the show ends it as Escape does: fade, digits.
  if ((escapeDue || interruptSignal() != 0) &&
      machine.keyboard.data() != platform::Keyboard::EscapeMake) {
    // Skipped while the keyboard already holds the Escape make code, so a condition that stays
    // true does not resend it on each call.
    machine.keyboard.receive(platform::Keyboard::EscapeMake);
  }
}

bool writeScreenPng(const platform::Machine& machine, const std::string& path, std::string& error) {
  std::vector<uint32_t> pixels(platform::Vga::Width * platform::Vga::Height);
  machine.vga.renderRgb(pixels.data());
  return writePng(path, pixels.data(), platform::Vga::Width, platform::Vga::Height, error);
}

}  // namespace host
