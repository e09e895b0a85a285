#pragma once
// The web frontend: the machine runs on the page's one thread and gives the
// page its turn at a pass end or a retrace wait, once machine time has got
// far enough ahead of the page's clock, or of the audio worklet when sound
// plays. Machine time itself is virtual, as in a headless run, so the page
// shows the same frames as a headless run of the same ticks. A jump in the
// show runs the machine on, or from a part's kept state, unseen and unheard
// and as fast as it goes, to the first pass end at or after its target.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "host/common/audio_convert.h"
#include "host/common/seeker.h"
#include "host/web/page.h"
#include "platform/audio_sink.h"
#include "platform/machine.h"

namespace host::web {

// The sound card's frames as the worklet takes them: float stereo at the
// rate of the first frames heard (the card's own), whatever width they come
// in.
class PageAudio final : public platform::AudioSink {
 public:
  void audioFrames(std::span<const uint8_t> samples, int channels, uint32_t frameRateHz) override;
  void audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) override;

  // Unheard (on the way to a jump's target), the card's frames are dropped
  // as they come, and are not counted.
  void setHeard(bool heard) { heard_ = heard; }

  // 0 until the first frames have come.
  uint32_t rateHz() const { return rateHz_; }
  // Every frame heard so far, handed on or not.
  int64_t framesMade() const { return framesMade_; }
  // The frames not yet handed on, left first.
  const std::vector<float>& pending() const { return pending_; }
  void clearPending() { pending_.clear(); }

 private:
  void start(uint32_t rateHz);

  bool heard_ = true;
  uint32_t rateHz_ = 0;
  int64_t framesMade_ = 0;
  std::optional<common::FormatConverter> bytes_;
  std::optional<common::Stereo16Converter> words_;
  std::vector<uint8_t> convertedBytes_;
  std::vector<int16_t> convertedWords_;
  std::vector<float> pending_;
};

struct PacingLimits {
  // Sound queued ahead of the worklet: enough for the page's thread to be
  // held up by a busy machine for several animation frames (at 120 ms a 60 s
  // run on a loaded 2-core machine ran dry 6 to 9 times, at 250 ms never).
  // The show is not interactive, and the page holds each picture until its
  // sound is heard, so the lead costs nothing but a moment at the start.
  int64_t audioLeadNs = 250'000'000;
  // Without sound, machine time may trail the page's clock by this much
  // before the show slows down instead of running to catch up.
  int64_t maxLagNs = 250'000'000;
  // Machine time without new frames after which the sound has stopped (the
  // card was stopped) and the page's clock takes over.
  int64_t soundGapNs = 100'000'000;
  // Wall time the machine may hold the page before it presents and waits;
  // on the way to a jump's target, before it waits without presenting.
  double sliceBudgetMs = 12.0;
};

class WebFrontend final : public platform::MachineObserver {
 public:
  WebFrontend(platform::Machine& machine, Page& page, PageAudio& audio, PacingLimits limits = {});
  void onTimePoint(platform::TimePoint point) override;

  // Shows the screen and hands on the sound made so far.
  void present();

  // A key from the page, as PageShow::key takes it. Its bytes wait here
  // while the program has not read the one before, and go to the keyboard
  // one at a time point: the keyboard holds a byte until it is read, so a
  // tap whose release comes with its press (both between two reads of port
  // 0x60) is not lost.
  void key(uint16_t scanCode);
  // Paused, the machine is held at its next time point: no passes run and
  // machine time stands still. The page's clock, when it paces the show,
  // takes up from where the machine stood, not from where it was paused.
  void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }

  // Moves the show to `tick`: the machine runs to the first pass end at or
  // after it unseen, unheard and without waiting for the page's clocks,
  // only giving the page its turns; the sound queued on the page ends with
  // a short fade. There the page's clock takes up afresh and the screen is
  // presented at once; a pause goes on. The states of the parts' starts are
  // kept as the show plays, so a jump to a part seen before is quick.
  // False, and nothing moves, outside the show's main loop (before it runs,
  // as the program asks for the sound card and loads, and once it has
  // ended) or for a tick past the show's end.
  bool seekTo(uint32_t tick);
  // Before the run: the show starts at `tick`, as a jump from its start.
  void startAt(uint32_t tick);
  bool seeking() const { return seeker_.seeking(); }
  std::optional<uint32_t> seekTarget() const { return seeker_.target(); }
  // Whether a jump can start now.
  bool canSeek() const;

  int64_t passesShown() const { return passes_; }
  int64_t presents() const { return presents_; }
  int64_t turns() const { return turns_; }

 private:
  // Whether machine time has got as far as the page's clocks allow.
  bool aheadOfPage(double nowMs);
  void anchorPageClock(double nowMs);
  // Presents and waits for the page's turns while the show is ahead of it or
  // paused.
  void holdForPage();
  void deliverScanCode();
  void depart(uint32_t tick);
  void arrive(double nowMs);
  // Whether the program leaves its main loop after this pass end, by its
  // own rules: Escape read, or the show's last tick reached.
  bool mainLoopEnds() const;

  platform::Machine& machine_;
  Page& page_;
  PageAudio& audio_;
  PacingLimits limits_;
  std::vector<uint32_t> pixels_;
  std::vector<uint8_t> rgba_;
  std::deque<uint8_t> pendingScanCodes_;
  bool paused_ = false;
  common::Seeker seeker_;
  // A pass of the main loop has ended; the program has left the loop.
  bool inMainLoop_ = false;
  bool mainLoopEnded_ = false;
  // The page's clock against machine time: machine time may reach
  // anchorMachineNs_ plus the page time since anchorMs_.
  bool anchored_ = false;
  bool followedAudio_ = false;
  int64_t lastFramesMade_ = 0;
  int64_t lastFrameMachineNs_ = 0;
  double anchorMs_ = 0;
  int64_t anchorMachineNs_ = 0;
  double sliceStartMs_ = 0;
  // By the page's wall clock, on the way to a jump's target.
  double seekSliceStartMs_ = 0;
  int64_t passes_ = 0;
  int64_t presents_ = 0;
  int64_t turns_ = 0;
};

// 0xFFRRGGBB pixels as RGBA bytes, as a canvas takes them.
void toRgba(std::span<const uint32_t> pixels, std::span<uint8_t> rgba);

}  // namespace host::web
