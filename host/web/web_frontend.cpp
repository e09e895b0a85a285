#include "host/web/web_frontend.h"

#include "platform/vga.h"
#include "show/status.h"
#include "show/tick_timer.h"

namespace host::web {

namespace {
constexpr size_t ScreenPixels = platform::Vga::Width * platform::Vga::Height;
// More than a moment's worth of taps: a page that sends more keys than the
// program reads loses the newest rather than growing without bound.
constexpr size_t PendingScanCodes = 16;
}  // namespace

void PageAudio::start(uint32_t rateHz) {
  // The worklet's audio context runs at one rate, the card's own: the first
  // frames fix it, and a card that changed its rate later would be held to it.
  if (rateHz_ == 0) rateHz_ = rateHz;
}

void PageAudio::audioFrames(std::span<const uint8_t> samples, int channels, uint32_t frameRateHz) {
  if (!heard_ || frameRateHz == 0 || channels < 1 || channels > 2) return;
  start(frameRateHz);
  if (!bytes_) bytes_.emplace(2, rateHz_);
  convertedBytes_.clear();
  bytes_->convert(samples, channels, frameRateHz, convertedBytes_);
  for (const uint8_t sample : convertedBytes_) {
    pending_.push_back(static_cast<float>(sample - 0x80) / 128.0f);
  }
  framesMade_ += static_cast<int64_t>(convertedBytes_.size() / 2);
}

void PageAudio::audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) {
  if (!heard_ || frameRateHz == 0) return;
  start(frameRateHz);
  if (!words_) words_.emplace(rateHz_);
  convertedWords_.clear();
  words_->convert(samples, frameRateHz, convertedWords_);
  for (const int16_t sample : convertedWords_) {
    pending_.push_back(static_cast<float>(sample) / 32768.0f);
  }
  framesMade_ += static_cast<int64_t>(convertedWords_.size() / 2);
}

WebFrontend::WebFrontend(platform::Machine& machine, Page& page, PageAudio& audio,
                         PacingLimits limits)
    : machine_(machine),
      page_(page),
      audio_(audio),
      limits_(limits),
      pixels_(ScreenPixels),
      rgba_(4 * ScreenPixels) {
  seeker_.keepPartStates();
}

void WebFrontend::onTimePoint(platform::TimePoint point) {
  bool arrived = false;
  if (point == platform::TimePoint::PassEnd) {
    inMainLoop_ = true;
    // The seeker may put the machine back to a part's kept state here.
    arrived = seeker_.passEnded(machine_);
  }
  if (seeker_.seeking()) {
    // On the way to the target: no pictures, no waiting for the page's
    // clocks, only its turns, by the wall clock (the page's clock stands
    // still while the show is paused). The keys wait for the arrival.
    if (page_.wallMs() - seekSliceStartMs_ >= limits_.sliceBudgetMs) {
      page_.waitForTurn();
      ++turns_;
      seekSliceStartMs_ = page_.wallMs();
    }
    return;
  }
  if (point == platform::TimePoint::PassEnd) ++passes_;
  const double now = page_.nowMs();
  if (!anchored_) {
    anchorPageClock(now);
    sliceStartMs_ = now;
  }
  if (arrived) {
    arrive(now);
  } else if (paused_ || aheadOfPage(now) || now - sliceStartMs_ >= limits_.sliceBudgetMs) {
    holdForPage();
  }
  // The keys that came during the turns, before the program reads the port.
  deliverScanCode();
  if (point == platform::TimePoint::PassEnd && mainLoopEnds()) mainLoopEnded_ = true;
}

void WebFrontend::holdForPage() {
  present();
  // The show goes on only once the clocks have caught up with it: a hidden
  // tab, whose clocks stand still, holds it here for as long as it is hidden,
  // and so does a pause. A jump goes at once, paused or not.
  bool wasPaused = false;
  double resumedMs;
  for (;;) {
    page_.waitForTurn();
    ++turns_;
    resumedMs = page_.nowMs();
    if (seeker_.seeking()) break;
    if (paused_) {
      wasPaused = true;
      continue;
    }
    // The time the pause took is not the show's to catch up with.
    if (wasPaused) {
      wasPaused = false;
      anchorPageClock(resumedMs);
    }
    if (!aheadOfPage(resumedMs)) break;
  }
  sliceStartMs_ = resumedMs;
}

bool WebFrontend::mainLoopEnds() const {
  // The main loop's own two conditions, as the program checks them right
  // after the pass end.
  return show::showStatus().tick >= show::ShowLengthTicks ||
         machine_.keyboard.data() == platform::Keyboard::EscapeMake;
}

bool WebFrontend::canSeek() const {
  return inMainLoop_ && !mainLoopEnded_ && !mainLoopEnds();
}

bool WebFrontend::seekTo(uint32_t tick) {
  if (tick >= show::ShowLengthTicks || !canSeek()) return false;
  depart(tick);
  return true;
}

void WebFrontend::startAt(uint32_t tick) {
  if (tick < show::ShowLengthTicks) depart(tick);
}

void WebFrontend::depart(uint32_t tick) {
  if (!seeker_.seeking()) {
    // What was made before the jump and not yet heard is not to be heard.
    audio_.setHeard(false);
    audio_.clearPending();
    page_.dropQueuedSound();
    seekSliceStartMs_ = page_.wallMs();
  }
  seeker_.seekTo(tick);
}

void WebFrontend::arrive(double nowMs) {
  // The sound from here on is heard, and the page's clocks take up from the
  // target: the worklet's queue holds at most the old sound's fade.
  audio_.setHeard(true);
  anchorPageClock(nowMs);
  followedAudio_ = false;
  lastFramesMade_ = audio_.framesMade();
  lastFrameMachineNs_ = machine_.clock().nowNs();
  // The screen at once, then the page's turn, as long as a pause lasts.
  holdForPage();
}

void WebFrontend::key(uint16_t scanCode) {
  // An extended key's prefix and code come together or not at all.
  const bool extended = scanCode > 0xFF;
  if (pendingScanCodes_.size() + (extended ? 2 : 1) > PendingScanCodes) return;
  if (extended) pendingScanCodes_.push_back(static_cast<uint8_t>(scanCode >> 8));
  pendingScanCodes_.push_back(static_cast<uint8_t>(scanCode));
}

void WebFrontend::deliverScanCode() {
  if (seeker_.seeking() || pendingScanCodes_.empty() || machine_.keyboard.outputFull()) return;
  machine_.keyboard.receive(pendingScanCodes_.front());
  pendingScanCodes_.pop_front();
}

void WebFrontend::anchorPageClock(double nowMs) {
  anchored_ = true;
  anchorMs_ = nowMs;
  anchorMachineNs_ = machine_.clock().nowNs();
}

bool WebFrontend::aheadOfPage(double nowMs) {
  const int64_t machineNs = machine_.clock().nowNs();
  const double played = page_.audioFramesPlayed();
  if (audio_.framesMade() != lastFramesMade_) {
    lastFramesMade_ = audio_.framesMade();
    lastFrameMachineNs_ = machineNs;
  }
  const bool soundComes = machineNs - lastFrameMachineNs_ <= limits_.soundGapNs;
  if (audio_.rateHz() != 0 && played >= 0 && soundComes) {
    // Sound plays: machine time follows the worklet, keeping a lead of
    // frames queued for it. While the worklet is held (a hidden tab), so is
    // the machine, and the two stay in step.
    followedAudio_ = true;
    const double queuedFrames = static_cast<double>(audio_.framesMade()) - played;
    return queuedFrames * 1e9 >= static_cast<double>(limits_.audioLeadNs) * audio_.rateHz();
  }
  // No sound, or no more: the page's clock, from where machine time stands
  // when it takes over.
  if (followedAudio_) {
    followedAudio_ = false;
    anchorPageClock(nowMs);
  }
  const int64_t allowedNs = anchorMachineNs_ + static_cast<int64_t>((nowMs - anchorMs_) * 1e6);
  // After a stall the show goes on from where it stood rather than racing
  // through the time it lost.
  if (allowedNs - machineNs > limits_.maxLagNs) {
    anchorPageClock(nowMs);
    return true;
  }
  return machineNs >= allowedNs;
}

void WebFrontend::present() {
  // The sound first: the page shows the picture once the sound made up to
  // it is heard.
  if (!audio_.pending().empty()) {
    page_.playAudio(audio_.pending(), audio_.rateHz());
    audio_.clearPending();
  }
  machine_.vga.renderRgb(pixels_.data());
  toRgba(pixels_, rgba_);
  page_.present(rgba_, show::showStatus().tick);
  ++presents_;
}

void toRgba(std::span<const uint32_t> pixels, std::span<uint8_t> rgba) {
  for (size_t i = 0; i < pixels.size() && 4 * i + 3 < rgba.size(); ++i) {
    const uint32_t pixel = pixels[i];
    rgba[4 * i] = static_cast<uint8_t>(pixel >> 16);
    rgba[4 * i + 1] = static_cast<uint8_t>(pixel >> 8);
    rgba[4 * i + 2] = static_cast<uint8_t>(pixel);
    rgba[4 * i + 3] = static_cast<uint8_t>(pixel >> 24);
  }
}

}  // namespace host::web
