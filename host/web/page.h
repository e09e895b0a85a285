#pragma once
// What the web frontend asks of the page it runs in: its clock, its canvas,
// its audio worklet and its turn. The browser's side lives in the page's
// script; tests put a page of their own in its place.

#include <cstdint>
#include <span>

namespace host::web {

class Page {
 public:
  virtual ~Page() = default;
  // The page's clock in milliseconds; it stands still while the tab is
  // hidden or the show is paused.
  virtual double nowMs() = 0;
  // Real time in milliseconds, which goes on while the page's clock stands
  // still.
  virtual double wallMs() = 0;
  // The screen as RGBA bytes, 320x200, and the tick of the show it shows.
  virtual void present(std::span<const uint8_t> rgba, uint32_t tick) = 0;
  // Stereo frames (left, right, -1..1) for the audio worklet at rateHz.
  virtual void playAudio(std::span<const float> samples, uint32_t rateHz) = 0;
  // A jump in the show: the sound handed on and not yet heard ends with a
  // short fade and the rest of it is dropped, and so are the pictures that
  // wait for it. The frames dropped count as played.
  virtual void dropQueuedSound() = 0;
  // Frames the worklet has played so far, or -1 while no audio runs (none
  // chosen, not started yet, or refused by the browser).
  virtual double audioFramesPlayed() = 0;
  // Gives the page its turn: returns at its next animation frame, with the
  // show's state as it was.
  virtual void waitForTurn() = 0;
};

}  // namespace host::web
