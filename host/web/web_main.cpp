// The show's entry points for the page's script, and the page as the web
// frontend sees it: each call below reaches the page's object that the
// script handed to the module (Module.tuvrikPage).

#include <emscripten.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "data/cue_timeline.h"
#include "host/common/seeker.h"
#include "host/web/web_session.h"
#include "show/status.h"

namespace {

// Where the page's script writes the pack and the module before the show.
constexpr const char* ContentDirectory = "/content";

// clang-format off
EM_JS(double, pageNowMs, (), { return Module.tuvrikPage.nowMs(); });
EM_JS(double, pageWallMs, (), { return Module.tuvrikPage.wallMs(); });
EM_JS(void, pagePresent, (const uint8_t* rgba, size_t bytes, uint32_t tick), {
  Module.tuvrikPage.present(HEAPU8.subarray(rgba, rgba + bytes), tick >>> 0);
});
EM_JS(void, pageDropQueuedSound, (), { Module.tuvrikPage.dropQueuedSound(); });
EM_JS(void, pagePlayAudio, (const float* samples, size_t count, uint32_t rateHz), {
  const first = samples >> 2;
  Module.tuvrikPage.playAudio(HEAPF32.subarray(first, first + count), rateHz >>> 0);
});
EM_JS(double, pageAudioFramesPlayed, (), { return Module.tuvrikPage.audioFramesPlayed(); });
// The show's code stays where it is (its stack is put aside) until the
// page's next animation frame.
EM_ASYNC_JS(void, pageWaitForTurn, (), { await Module.tuvrikPage.nextTurn(); });
// clang-format on

class BrowserPage final : public host::web::Page {
 public:
  double nowMs() override { return pageNowMs(); }
  double wallMs() override { return pageWallMs(); }
  void present(std::span<const uint8_t> rgba, uint32_t tick) override {
    pagePresent(rgba.data(), rgba.size(), tick);
  }
  void dropQueuedSound() override { pageDropQueuedSound(); }
  void playAudio(std::span<const float> samples, uint32_t rateHz) override {
    pagePlayAudio(samples.data(), samples.size(), rateHz);
  }
  double audioFramesPlayed() override { return pageAudioFramesPlayed(); }
  void waitForTurn() override { pageWaitForTurn(); }
};

host::web::PageShow* playing = nullptr;
// The lead of sound the show that plays keeps ahead of the worklet.
int64_t playingAudioLeadNs = 0;
std::string consoleText;
std::string textScreen;
std::string answer;
std::vector<uint8_t> snapshot;

}  // namespace

extern "C" {

// Plays the show with the form's answer (sb, sbpro, gus or none) to its end;
// the exit status. The script calls it asynchronously: it returns to the page
// at every turn. A lead of sound other than 0 ms replaces the usual one (the
// page keeps it within a range that plays; see Lead in page.js). A start
// tick other than 0 starts the show there (a link to a part).
EMSCRIPTEN_KEEPALIVE int tuvrikPlay(const char* sound, int audioLeadMs, int startTick) {
  if (playing) return -1;
  BrowserPage page;
  host::web::PacingLimits limits;
  if (audioLeadMs > 0) limits.audioLeadNs = int64_t{audioLeadMs} * 1'000'000;
  host::web::PageShow show(sound, ContentDirectory, page, limits);
  if (startTick > 0) show.startAt(static_cast<uint32_t>(startTick));
  playing = &show;
  playingAudioLeadNs = limits.audioLeadNs;
  const int status = show.run();
  playing = nullptr;
  consoleText = show.consoleText();
  textScreen = show.textScreenHtml();
  return status;
}

// A key's set-1 scan code, while the show plays.
EMSCRIPTEN_KEEPALIVE void tuvrikKey(int scanCode) {
  if (playing) playing->key(static_cast<uint16_t>(scanCode));
}

// Pauses the show that plays (machine time stands still) or lets it go on.
EMSCRIPTEN_KEEPALIVE void tuvrikPause(int paused) {
  if (playing) playing->setPaused(paused != 0);
}

// Moves the show that plays to `tick`: 1 when it goes there, 0 when it
// cannot move now (before its main loop runs, once it has ended, or a tick
// past its end).
EMSCRIPTEN_KEEPALIVE int tuvrikSeek(int tick) {
  return playing && tick >= 0 && playing->seekTo(static_cast<uint32_t>(tick)) ? 1 : 0;
}

// The keys' jumps from the tick on the page's screen, or from the target of
// the jump under way: `step` 1 to the next part, -1 back to this part's start
// or, within two seconds of it, to the part before. The tick it goes to, or
// -1 when the show does not move.
EMSCRIPTEN_KEEPALIVE int tuvrikSeekPart(int step, int shownTick) {
  if (!playing || shownTick < 0) return -1;
  const uint32_t from = playing->frontend().seekTarget().value_or(static_cast<uint32_t>(shownTick));
  std::optional<uint32_t> target;
  if (step > 0) {
    target = host::common::nextPartTick(from);
  } else if (step < 0) {
    target = host::common::previousPartTick(from);
  }
  if (!target || !playing->seekTo(*target)) return -1;
  return static_cast<int>(*target);
}

// The show's parts, as JSON: number (1 to 33), name, first and last tick.
EMSCRIPTEN_KEEPALIVE const char* tuvrikParts() {
  answer = "[";
  for (size_t i = 0; i < data::CueRuns.size(); ++i) {
    const data::CueRun& run = data::CueRuns[i];
    if (i > 0) answer += ',';
    answer += "{\"number\":" + std::to_string(i + 1) + ",\"name\":\"" + run.name +
              "\",\"firstTick\":" + std::to_string(run.firstTick) +
              ",\"lastTick\":" + std::to_string(run.lastTick) + "}";
  }
  answer += "]";
  return answer.c_str();
}

// The index of the part that `text` names (its number or its name, as
// show::partNamed takes them), or -1.
EMSCRIPTEN_KEEPALIVE int tuvrikPartNamed(const char* text) {
  return show::partNamed(text);
}

// What the last show wrote on the console, and its text screen as HTML rows.
EMSCRIPTEN_KEEPALIVE const char* tuvrikConsoleText() {
  return consoleText.c_str();
}
EMSCRIPTEN_KEEPALIVE const char* tuvrikTextScreen() {
  return textScreen.c_str();
}

// Where the show that plays stands, as JSON: `part` is the number of the
// part on the machine's tick (1 to 33; 0 past the timeline), `seeking`
// whether a jump is under way.
EMSCRIPTEN_KEEPALIVE const char* tuvrikStats() {
  if (!playing) return "{}";
  const show::ShowStatus status = show::showStatus();
  char buffer[576];
  std::snprintf(buffer, sizeof buffer,
                "{\"passes\":%lld,\"presents\":%lld,\"turns\":%lld,\"machineMs\":%.3f,"
                "\"tick\":%u,\"audioRateHz\":%u,\"audioFramesMade\":%lld,\"paused\":%s,"
                "\"keyboardData\":%u,\"audioLeadMs\":%lld,\"seeking\":%s,\"part\":%d,"
                "\"partName\":\"%s\"}",
                static_cast<long long>(playing->frontend().passesShown()),
                static_cast<long long>(playing->frontend().presents()),
                static_cast<long long>(playing->frontend().turns()),
                static_cast<double>(playing->machine().clock().nowNs()) / 1e6, status.tick,
                playing->audio().rateHz(), static_cast<long long>(playing->audio().framesMade()),
                playing->paused() ? "true" : "false",
                static_cast<unsigned>(playing->machine().keyboard.data()),
                static_cast<long long>(playingAudioLeadNs / 1'000'000),
                playing->frontend().seeking() ? "true" : "false", status.part + 1, status.partName);
  answer = buffer;
  return answer.c_str();
}

// The screen at `tick` of a headless, silent run: 320x200 RGBA bytes, or
// null when the show ended before or plays now.
EMSCRIPTEN_KEEPALIVE const uint8_t* tuvrikRenderAtTick(uint32_t tick) {
  if (playing) return nullptr;
  snapshot = host::web::renderAtTick(tick, ContentDirectory);
  return snapshot.empty() ? nullptr : snapshot.data();
}

// The time the passes of the main loop take, by frame routine, in one
// headless run of the whole show with `sound`; JSON.
EMSCRIPTEN_KEEPALIVE const char* tuvrikProfile(const char* sound) {
  if (playing) return "{}";
  const host::web::ShowProfile profile = host::web::profileShow(sound, ContentDirectory);
  answer = "{\"status\":" + std::to_string(profile.status) +
           ",\"startMs\":" + std::to_string(profile.startMs) +
           ",\"wallMs\":" + std::to_string(profile.wallMs) + ",\"routines\":[";
  for (size_t i = 0; i < profile.routines.size(); ++i) {
    const host::web::RoutineTime& time = profile.routines[i];
    if (i > 0) answer += ',';
    answer += "{\"routine\":\"" + time.routine + "\",\"passes\":" + std::to_string(time.passes) +
              ",\"bestTenMs\":" + std::to_string(time.bestTenMs) +
              ",\"meanMs\":" + std::to_string(time.meanMs) +
              ",\"medianMs\":" + std::to_string(time.medianMs) +
              ",\"p99Ms\":" + std::to_string(time.p99Ms) +
              ",\"maxMs\":" + std::to_string(time.maxMs) + "}";
  }
  answer += "]}";
  return answer.c_str();
}

}  // extern "C"
