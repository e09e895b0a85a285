// The web page's frontend without a browser: the sound it hands the audio
// worklet, how machine time follows the page's clocks, and the page's runs
// of the whole program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/web/web_session.h"
#include "show/status.h"
#include "show/tick_timer.h"

namespace {

using host::web::PageAudio;

// Each case feeds unsigned 8-bit frames and expects interleaved stereo floats of (byte − 128) /
// 128: 0x00 → −1, 0xC0 → 0.5, 0x40 → −0.5, 0xFF → 127/128. A mono byte fills both sides, and
// framesMade counts stereo pairs, half the floats.
TEST(PageAudio, CardFramesBecomeFloatStereoAtTheCardsRate) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int channels;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {"silence is 0x80", {0x80}, 1, {0.0f, 0.0f}},
      {"mono goes to both sides", {0x00, 0xC0}, 1, {-1.0f, -1.0f, 0.5f, 0.5f}},
      {"the top byte is just below full", {0xFF}, 1, {127.0f / 128, 127.0f / 128}},
      {"stereo keeps its sides", {0x40, 0xC0}, 2, {-0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    // A fresh PageAudio per case, so pending holds only this case's floats.
    PageAudio audio;
    audio.audioFrames(c.bytes, c.channels, 22222);
    EXPECT_EQ(audio.pending(), c.expected) << c.name;
    EXPECT_EQ(audio.rateHz(), 22222u) << c.name;
    EXPECT_EQ(audio.framesMade(), static_cast<int64_t>(c.expected.size() / 2)) << c.name;
  }
}

TEST(PageAudio, SixteenBitFramesAndALaterRateHeldToTheFirst) {
  PageAudio audio;
  const std::vector<int16_t> words = {-32768, 16384};
  // Signed 16-bit words scale by 1/32768 (−32768 → −1, 16384 → 0.5). The two words form one stereo
  // frame, as framesMade shows below.
  audio.audioFrames16(words, 38588);
  EXPECT_EQ(audio.pending(), (std::vector<float>{-1.0f, 0.5f}));
  EXPECT_EQ(audio.rateHz(), 38588u);
  // clearPending empties the floats but keeps the count of frames made.
  audio.clearPending();
  EXPECT_TRUE(audio.pending().empty());
  EXPECT_EQ(audio.framesMade(), 1) << "frames handed on still count as made";

  PageAudio slower;
  slower.audioFrames(std::vector<uint8_t>{0x80}, 1, 22222);
  // The second call's rate, 11,111 Hz, is half the first's 22,222 Hz, and the first rate is kept.
  // So each of its mono frames is written twice: 0xC0 gives two 0.5 pairs and 0x40 two −0.5 pairs,
  // after the silent pair.
  slower.audioFrames(std::vector<uint8_t>{0xC0, 0x40}, 1, 11111);
  EXPECT_EQ(slower.rateHz(), 22222u);
  EXPECT_EQ(slower.pending(),
            (std::vector<float>{0, 0, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f, -0.5f, -0.5f}))
      << "frames at half the rate last twice as many frames";
  PageAudio odd;
  // Three channels is rejected whole, as is a rate of 0 on the next call; neither adds a frame.
  odd.audioFrames(std::vector<uint8_t>{1, 2, 3}, 3, 22222);
  odd.audioFrames(std::vector<uint8_t>{1}, 1, 0);
  EXPECT_EQ(odd.framesMade(), 0) << "three channels or no rate are not frames";
}

// A page whose clock is a number: each turn is a 60 Hz animation frame, and
// its audio worklet plays the frames it was given at the card's rate.
class FakePage final : public host::web::Page {
 public:
  // Each read moves the clock by msPerCall ms, so a caller timing its work by reading the clock
  // sees that work take time. With the default of 0, the clock moves only in waitForTurn.
  double nowMs() override {
    pageMs += msPerCall;
    return pageMs;
  }
  // Wall time reads the same counter, so it advances the clock as well.
  double wallMs() override { return nowMs(); }
  void present(std::span<const uint8_t> rgba, uint32_t tick) override {
    ++presents;
    lastScreen.assign(rgba.begin(), rgba.end());
    lastTick = tick;
  }
  // As the page's worklet counts them, frames dropped count as played.
  void dropQueuedSound() override {
    ++drops;
    // `dropped` stays set until the next playAudio, so turns between a drop and new sound count no
    // underrun.
    dropped = true;
    framesPlayed = framesGiven;
  }
  void playAudio(std::span<const float> samples, uint32_t rateHz) override {
    dropped = false;
    // Each pair of floats is one stereo frame. The last rate given becomes the worklet's rate.
    framesGiven += static_cast<double>(samples.size() / 2);
    audioRateHz = rateHz;
  }
  // Returns −1 until some audio has set a rate, standing for a page with no worklet yet.
  double audioFramesPlayed() override { return audioRateHz ? framesPlayed : -1; }
  // Order within a turn: the test hook runs; then, unless hidden, the page clock advances one
  // turn; then, unless there is no rate or audio is held, the worklet plays. At 22,222 Hz a turn
  // wants 16.67 / 1000 × 22,222 ≈ 370.4 frames, and it plays at most what was given.
  void waitForTurn() override {
    ++turns;
    if (onTurn) onTurn(*this);
    // A hidden tab gets no clock time and plays nothing this turn.
    if (hidden) return;
    pageMs += turnMs;
    if (!audioRateHz || audioHeld) return;
    const double wanted = framesPlayed + turnMs / 1000 * audioRateHz;
    // After a drop the worklet waits for the new sound: no underrun.
    if (wanted > framesGiven && framesPlayed > 0 && !dropped) ++underruns;
    framesPlayed = std::min(wanted, framesGiven);
    // The queue depth after this turn's playing, in ms, keeping the largest seen.
    maxQueued = std::max(maxQueued, (framesGiven - framesPlayed) / audioRateHz * 1000);
  }

  double pageMs = 0;
  double msPerCall = 0;
  // 16.67 ms, one 60 Hz animation frame.
  double turnMs = 1000.0 / 60;
  bool hidden = false;
  // The worklet stands still (the page suspends it while paused).
  bool audioHeld = false;
  double framesGiven = 0;
  double framesPlayed = 0;
  uint32_t audioRateHz = 0;
  int underruns = 0;
  double maxQueued = 0;
  int presents = 0;
  int turns = 0;
  int drops = 0;
  bool dropped = false;
  std::vector<uint8_t> lastScreen;
  uint32_t lastTick = 0;
  std::function<void(FakePage&)> onTurn;
};

// Converts the machine clock's nanoseconds to milliseconds.
double machineMs(const host::web::PageShow& show) {
  return static_cast<double>(show.machine().clock().nowNs()) / 1e6;
}

// Plays the show on `page` and holds Escape from its `escapeTurn`th turn.
int playUntilTurn(host::web::PageShow& show, FakePage& page, int escapeTurn,
                  std::function<void(FakePage&)> onTurn = {}) {
  // The test's own hook runs first, so its checks on the Escape turn still see the show before
  // Escape. Escape's make code 0x01 is sent only on the turn whose count equals escapeTurn. `show`
  // is captured by reference and `onTurn` by copy.
  page.onTurn = [&show, escapeTurn, onTurn](FakePage& p) {
    if (onTurn) onTurn(p);
    if (p.turns == escapeTurn) show.key(0x01);
  };
  // Returns the show's exit status; the tests expect 0 after Escape.
  return show.run();
}

TEST(PagePacing, MachineTimeFollowsThePageClockWithoutSound) {
  FakePage page;
  host::web::PageShow show("none", TUVRIK_PACK_DIR, page);
  double lagMs = 0, leadMs = 0;
  double pageStartMs = -1, machineStartMs = 0;
  EXPECT_EQ(playUntilTurn(show, page, 180,
                          [&](FakePage& p) {
                            // The first turn sets the baseline. Each later turn compares elapsed
                            // machine time with elapsed page time, positive when the machine is
                            // ahead.
                            if (pageStartMs < 0) {
                              pageStartMs = p.pageMs;
                              machineStartMs = machineMs(show);
                              return;
                            }
                            const double ahead =
                                (machineMs(show) - machineStartMs) - (p.pageMs - pageStartMs);
                            lagMs = std::max(lagMs, -ahead);
                            leadMs = std::max(leadMs, ahead);
                          }),
            0);
  EXPECT_EQ(page.audioRateHz, 0u) << "no sound, no worklet";
  EXPECT_LE(lagMs, 1000.0 / 60) << "the machine keeps up with the page to within a turn";
  // 1000 / 70 ≈ 14.29 ms is one pass at 70 passes a second; the 0.001 absorbs floating-point
  // rounding.
  EXPECT_LE(leadMs, 1000.0 / 70 + 0.001) << "and is never more than a pass ahead";
  // 180 turns at 60 Hz is 3 s, or 210 passes at 70 a second; 200 leaves some slack.
  EXPECT_GE(show.frontend().passesShown(), 200) << "three seconds at 70 passes a second";
  EXPECT_EQ(page.presents, show.frontend().presents());
  // 320 × 200 pixels of 4 RGBA bytes = 256,000 bytes.
  EXPECT_EQ(page.lastScreen.size(), 320u * 200 * 4);
}

TEST(PagePacing, WithSoundTheWorkletNeverRunsDry) {
  struct Case {
    const char* sound;
    uint32_t rateHz;
  } cases[] = {{"sb", 22222}, {"sbpro", 22222}, {"gus", 38588}};
  for (const Case& c : cases) {
    FakePage page;
    host::web::PageShow show(c.sound, TUVRIK_PACK_DIR, page);
    EXPECT_EQ(playUntilTurn(show, page, 180), 0) << c.sound;
    EXPECT_EQ(page.audioRateHz, c.rateHz) << c.sound << ": the worklet runs at the card's rate";
    EXPECT_EQ(page.underruns, 0) << c.sound;
    const host::web::PacingLimits limits;
    // The aim in ms, plus one pass (14.29 ms), plus one turn (16.67 ms).
    EXPECT_LE(page.maxQueued,
              static_cast<double>(limits.audioLeadNs) / 1e6 + 1000.0 / 70 + 1000.0 / 60)
        << c.sound << ": the lead stays within a pass and a turn of its aim";
    EXPECT_EQ(page.framesGiven, static_cast<double>(show.audio().framesMade()))
        << c.sound << ": every frame made reaches the worklet";
    // Machine time and played frames go together: the sound leads by the aim.
    const double playedMs = page.framesPlayed / c.rateHz * 1000;
    EXPECT_NEAR(machineMs(show) - playedMs, static_cast<double>(limits.audioLeadNs) / 1e6, 100)
        << c.sound;
  }
}

TEST(PagePacing, AHiddenTabHoldsTheMachineAndTheSoundTogether) {
  FakePage page;
  host::web::PageShow show("sb", TUVRIK_PACK_DIR, page);
  double machineWhenHidden = 0, movedWhileHidden = 0, playedWhenHidden = 0;
  EXPECT_EQ(playUntilTurn(show, page, 240,
                          [&](FakePage& p) {
                            // Hidden from turn 60 to turn 120; in that span neither the page clock
                            // nor the fake worklet moves.
                            if (p.turns == 60) {
                              p.hidden = true;
                              machineWhenHidden = machineMs(show);
                              playedWhenHidden = p.framesPlayed;
                            }
                            if (p.hidden) {
                              // Overwritten on each hidden turn, so it ends as the machine time
                              // moved over the whole hidden span.
                              movedWhileHidden = machineMs(show) - machineWhenHidden;
                            }
                            if (p.turns == 120) p.hidden = false;
                          }),
            0);
  EXPECT_LE(movedWhileHidden, 1000.0 / 70 + 1) << "at most the pass that was under way";
  EXPECT_GT(page.framesPlayed, playedWhenHidden) << "and it goes on afterwards";
  EXPECT_EQ(page.underruns, 0);
}

TEST(PagePacing, AfterAStallWithoutSoundTheShowGoesOnFromWhereItStood) {
  FakePage page;
  host::web::PageShow show("none", TUVRIK_PACK_DIR, page);
  double before = 0, after = 0;
  EXPECT_EQ(playUntilTurn(show, page, 100,
                          [&](FakePage& p) {
                            if (p.turns == 30) {
                              before = machineMs(show);
                              // The page clock jumps 5000 ms at turn 30; `after` is read two turns
                              // later.
                              p.pageMs += 5000;  // the page did not get its frames for 5 s
                            }
                            if (p.turns == 32) after = machineMs(show);
                          }),
            0);
  const host::web::PacingLimits limits;
  // Over those two turns the machine may move at most the allowed lag plus two turns of page time,
  // far less than the 5 s jump.
  EXPECT_LE(after - before, static_cast<double>(limits.maxLagNs) / 1e6 + 2 * 1000.0 / 60)
      << "no rush through the lost seconds";
}

TEST(PagePacing, ABusyMachineGivesThePageItsTurnWithinTheBudget) {
  FakePage page;
  page.msPerCall = 5;  // each pass seems to take 5 ms of the page's time
  host::web::PageShow show("none", TUVRIK_PACK_DIR, page);
  int64_t mostPassesInATurn = 0, passesBefore = 0;
  EXPECT_EQ(playUntilTurn(show, page, 60,
                          [&](FakePage&) {
                            // Counts passes since the previous turn's hook; the first turn counts
                            // from 0.
                            const int64_t passes = show.frontend().passesShown();
                            mostPassesInATurn = std::max(mostPassesInATurn, passes - passesBefore);
                            passesBefore = passes;
                          }),
            0);
  EXPECT_LE(mostPassesInATurn, 3) << "12 ms of budget is three passes of 5 ms";
}

TEST(PagePacing, APauseHoldsTheMachineAndTheShowGoesOnFromWhereItStood) {
  FakePage page;
  host::web::PageShow show("none", TUVRIK_PACK_DIR, page);
  // Shorter than the lag the page's clock allows after a stall, so that only
  // the pause's own rule keeps the show from catching up with it.
  constexpr int PauseTurn = 30, ResumeTurn = 42, MeasureTurn = 47;
  double machineWhenPaused = 0, movedWhilePaused = 0, machineWhenResumed = 0, after = 0;
  int64_t passesWhenPaused = 0, passesWhilePaused = 0;
  EXPECT_EQ(playUntilTurn(show, page, 100,
                          [&](FakePage& p) {
                            if (p.turns == PauseTurn) {
                              show.setPaused(true);
                              machineWhenPaused = machineMs(show);
                              passesWhenPaused = show.frontend().passesShown();
                            }
                            if (show.paused()) {
                              movedWhilePaused =
                                  std::max(movedWhilePaused, machineMs(show) - machineWhenPaused);
                              passesWhilePaused = show.frontend().passesShown() - passesWhenPaused;
                            }
                            if (p.turns == ResumeTurn) {
                              show.setPaused(false);
                              machineWhenResumed = machineMs(show);
                            }
                            if (p.turns == MeasureTurn) after = machineMs(show);
                          }),
            0);
  EXPECT_EQ(movedWhilePaused, 0.0) << "machine time stands still from the turn of the pause";
  EXPECT_EQ(passesWhilePaused, 0);
  EXPECT_EQ(machineWhenResumed, machineWhenPaused);
  // 5 turns × 16.67 ms = 83.3 ms of page time. The machine may move up to 83.3 + 14.29 ms and no
  // less than 83.3 − 16.67 − 14.29 ≈ 52.4 ms.
  const double pageMoved = (MeasureTurn - ResumeTurn) * page.turnMs;
  EXPECT_LE(after - machineWhenResumed, pageMoved + 1000.0 / 70 + 0.001)
      << "the show does not race through the time it was paused";
  EXPECT_GE(after - machineWhenResumed, pageMoved - page.turnMs - 1000.0 / 70)
      << "and goes on with the page's clock";
}

TEST(PagePacing, APauseWithSoundHoldsTheMachineAndTheWorkletTogether) {
  FakePage page;
  host::web::PageShow show("sb", TUVRIK_PACK_DIR, page);
  double machineWhenPaused = 0, movedWhilePaused = 0, playedWhenResumed = 0;
  EXPECT_EQ(playUntilTurn(show, page, 240,
                          [&](FakePage& p) {
                            // The page suspends its worklet with the show.
                            if (p.turns == 60) {
                              show.setPaused(true);
                              // `audioHeld` stops the fake worklet from playing while paused, so
                              // the queued frames wait.
                              p.audioHeld = true;
                              machineWhenPaused = machineMs(show);
                            }
                            if (show.paused()) {
                              movedWhilePaused =
                                  std::max(movedWhilePaused, machineMs(show) - machineWhenPaused);
                            }
                            if (p.turns == 120) {
                              show.setPaused(false);
                              p.audioHeld = false;
                              playedWhenResumed = p.framesPlayed;
                            }
                          }),
            0);
  EXPECT_EQ(movedWhilePaused, 0.0);
  EXPECT_GT(page.framesPlayed, playedWhenResumed) << "the sound goes on afterwards";
  EXPECT_EQ(page.underruns, 0) << "without running dry";
  const host::web::PacingLimits limits;
  // Frames played, converted to ms at the worklet's rate.
  const double playedMs = page.framesPlayed / page.audioRateHz * 1000;
  EXPECT_NEAR(machineMs(show) - playedMs, static_cast<double>(limits.audioLeadNs) / 1e6, 100)
      << "and machine time follows it by the usual lead";
}

// Passes of the main loop on a bare machine, with the web frontend looking on
// and a card that makes 1/70 s of frames a pass until it is stopped.
TEST(PagePacing, SoundThatStopsComingNoLongerPacesTheMachine) {
  // A bare machine on a virtual clock, made current by MachineScope. No show program runs here, so
  // passEnd alone produces the time points.
  platform::Machine machine({}, std::make_unique<platform::VirtualClock>());
  platform::MachineScope scope(machine);
  FakePage page;
  PageAudio audio;
  host::web::WebFrontend frontend(machine, page, audio);
  // Hands the card's frames to PageAudio before the frontend sees the time point, so each pass's
  // sound exists when the frontend paces it.
  struct CardThenFrontend final : platform::MachineObserver {
    void onTimePoint(platform::TimePoint point) override {
      // 317 silent mono frames, since 22,222 / 70 ≈ 317.46 is one pass of sound at 22,222 Hz.
      if (playing) card->audioFrames(std::vector<uint8_t>(317, 0x80), 1, 22222);
      next->onTimePoint(point);
    }
    bool playing = true;
    PageAudio* card;
    platform::MachineObserver* next;
  } observer;
  observer.card = &audio;
  observer.next = &frontend;
  machine.setObserver(&observer);
  // 140 passes at 70 a second is 2 s of machine time.
  for (int pass = 0; pass < 140; ++pass) machine.passEnd();
  EXPECT_EQ(page.underruns, 0);
  observer.playing = false;
  const double pageBefore = page.pageMs;
  const double machineBefore = static_cast<double>(machine.clock().nowNs()) / 1e6;
  for (int pass = 0; pass < 140; ++pass) machine.passEnd();
  const double pageMoved = page.pageMs - pageBefore;
  const double machineMoved = static_cast<double>(machine.clock().nowNs()) / 1e6 - machineBefore;
  // Machine and page time must agree to within 150 ms plus one turn.
  EXPECT_NEAR(machineMoved, pageMoved, 150 + 1000.0 / 60)
      << "the page's clock paces the machine, not the budget alone";
}

TEST(PageSeek, AJumpIsUnseenAndUnheardAndArrivesAtTheFirstPassOfItsTarget) {
  // Jumps in one run with sound, each asked for at a turn: on to a part not
  // played yet (flight and gear, whose first pass ends a tick past its first
  // tick), on again, back to a part's kept start, to a tick inside a part,
  // and one while paused, which shows the arrival and stays paused.
  struct Jump {
    // The turn on which the jump is asked for.
    int turn;
    // The target tick.
    uint32_t to;
    // Whether the show is paused, with the worklet held, just before asking.
    bool paused;
  };
  const Jump jumps[] = {
      {20, 3190, false},  {80, 5894, false}, {140, 2067, false},
      {200, 3000, false}, {260, 1505, true},
  };
  constexpr int ResumeTurns = 20, EscapeTurn = 360;
  struct Seen {
    bool departed = false;
    bool arrived = false;
    int presents = 0;
    double framesGiven = 0;
    bool shownOnTheWay = false;
    bool heardOnTheWay = false;
    int turnsOnTheWay = 0;
    uint32_t arrivalTick = 0;
    std::vector<uint8_t> arrivalScreen;
    // Stays −1 until arrival. At arrival it holds passesShown; at a paused jump's resume turn it
    // becomes the passes since arrival.
    int64_t passesAfterArrival = -1;
  };
  std::vector<Seen> seen(std::size(jumps));
  FakePage page;
  // 0.02 ms per clock read, so a long jump takes more than one turn.
  page.msPerCall = 0.02;  // the machine's work takes time: turns on the way
  host::web::PageShow show("sb", TUVRIK_PACK_DIR, page);
  EXPECT_FALSE(show.seekTo(100)) << "no jump before the show's main loop runs";
  bool refusedAfterTheEnd = false;
  EXPECT_EQ(playUntilTurn(show, page, EscapeTurn,
                          [&](FakePage& p) {
                            // Each turn checks every jump. The branches, in order: the ask on its
                            // own turn; counting turns while the frontend is still seeking; the
                            // first turn after seeking ends, which is the arrival; and, for a
                            // paused jump, unpausing 20 turns after the ask.
                            for (size_t i = 0; i < std::size(jumps); ++i) {
                              const Jump& jump = jumps[i];
                              Seen& s = seen[i];
                              if (p.turns == jump.turn) {
                                if (jump.paused) {
                                  show.setPaused(true);
                                  p.audioHeld = true;
                                }
                                s.presents = p.presents;
                                s.framesGiven = p.framesGiven;
                                s.departed = show.seekTo(jump.to);
                              } else if (s.departed && !s.arrived && show.frontend().seeking()) {
                                ++s.turnsOnTheWay;
                                s.shownOnTheWay = s.shownOnTheWay || p.presents != s.presents;
                              } else if (s.departed && !s.arrived) {
                                s.arrived = true;
                                // Becomes the number of presents between the ask and the arrival
                                // turn.
                                s.presents = p.presents - s.presents;
                                s.heardOnTheWay = p.framesGiven != s.framesGiven;
                                s.arrivalTick = p.lastTick;
                                s.arrivalScreen = p.lastScreen;
                                s.passesAfterArrival = show.frontend().passesShown();
                              } else if (jump.paused && p.turns == jump.turn + ResumeTurns) {
                                s.passesAfterArrival =
                                    show.frontend().passesShown() - s.passesAfterArrival;
                                show.setPaused(false);
                                p.audioHeld = false;
                              }
                            }
                            // Well into the fade that follows the main loop.
                            if (p.turns == EscapeTurn + 10) refusedAfterTheEnd = !show.seekTo(100);
                          }),
            0);
  for (size_t i = 0; i < std::size(jumps); ++i) {
    const Jump& jump = jumps[i];
    const Seen& s = seen[i];
    SCOPED_TRACE("the jump to tick " + std::to_string(jump.to));
    ASSERT_TRUE(s.departed && s.arrived);
    EXPECT_FALSE(s.shownOnTheWay) << "no picture on the way";
    EXPECT_FALSE(s.heardOnTheWay) << "no sound from the way, then or at the arrival";
    EXPECT_EQ(s.presents, 1) << "the arrival is presented at once";
    // renderAtTick produces the expected screen in a separate run, without this page.
    EXPECT_EQ(s.arrivalScreen, host::web::renderAtTick(jump.to, TUVRIK_PACK_DIR))
        << "the screen of the first pass at or after the target";
    EXPECT_GE(s.arrivalTick, jump.to);
    // The arrival may be a tick past the target, but it stays within the target's part.
    EXPECT_EQ(show::partAt(s.arrivalTick), show::partAt(jump.to));
    if (jump.paused) {
      EXPECT_EQ(s.passesAfterArrival, 0) << "and stays paused";
    }
  }
  EXPECT_GT(seen[0].turnsOnTheWay, 0) << "the page has its turns on a long way";
  // Exactly one dropQueuedSound per jump.
  EXPECT_EQ(page.drops, static_cast<int>(std::size(jumps))) << "the queued sound ends at each jump";
  EXPECT_EQ(page.underruns, 0) << "and the new sound comes before the worklet runs dry";
  EXPECT_EQ(page.framesGiven, static_cast<double>(show.audio().framesMade()))
      << "every frame heard reaches the worklet";
  EXPECT_TRUE(refusedAfterTheEnd) << "no jump once the main loop has ended";
}

TEST(PageShow, EscapeEndsTheShowAndLeavesTheDigitsOnTheTextScreen) {
  FakePage page;
  host::web::PageShow show("none", TUVRIK_PACK_DIR, page);
  // Escape arrives on turn 5, so the show's tick counter stays well under 100.
  EXPECT_EQ(playUntilTurn(show, page, 5), 0);
  EXPECT_LT(show::tickTimerState.tickCounter, 100u);
  const std::string rows = show.textScreenHtml();
  EXPECT_EQ(rows.substr(0, 4), "    ") << rows;
  EXPECT_NE(rows.find("<span style=\"color:#00aaaa;background:#000000\">"), std::string::npos)
      << "the digits in cyan on black: " << rows;
  EXPECT_NE(show.consoleText().find("What soundcard do you have?"), std::string::npos);
}

TEST(PageShow, KeysSentTogetherReachTheProgramOneReadAtATime) {
  // A tap of an arrow key and a tap of Escape, each release right behind its
  // press, all between two reads of the keyboard port: the program still
  // reads Escape's make code, and ends.
  FakePage page;
  host::web::PageShow show("none", TUVRIK_PACK_DIR, page);
  page.onTurn = [&show](FakePage& p) {
    if (p.turns != 5) return;
    // Set-1 scan codes: 0xE048 is the up arrow's make with the extended prefix and 0xE0C8 its
    // break (0x48 | 0x80); 0x01 is Escape's make and 0x81 its break. All four are sent within one
    // turn.
    const uint16_t taps[] = {0xE048, 0xE0C8, 0x01, 0x81};
    for (const uint16_t code : taps) show.key(code);
  };
  EXPECT_EQ(show.run(), 0);
  EXPECT_LT(show::tickTimerState.tickCounter, 100u) << "the show ran on past the tap";
}

TEST(PageShow, MissingOrShortContentEndsWithTheMessage) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tuvrik-web-content";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    uintmax_t packBytes;  // 0: no pack at all
    bool module;
    const char* message;
  } cases[] = {
      {"no pack", 0, true, "Cannot open brazmol.dat"},
      {"a pack cut short", 1000, true, "brazmol.dat is too short"},
      {"no module", 1'105'917, false, "Cannot open the program's own file"},
  };
  // Each case removes both files, then copies the pack truncated to packBytes and copies the
  // module only if `module` is set.
  for (const Case& c : cases) {
    std::filesystem::remove(dir / "brazmol.dat");
    std::filesystem::remove(dir / host::web::ModuleFileName);
    if (c.packBytes) {
      std::filesystem::copy_file(std::filesystem::path(TUVRIK_PACK_DIR) / "brazmol.dat",
                                 dir / "brazmol.dat");
      std::filesystem::resize_file(dir / "brazmol.dat", c.packBytes);
    }
    if (c.module) {
      std::filesystem::copy_file(std::filesystem::path(TUVRIK_PACK_DIR) / "tuvrik.s3m",
                                 dir / host::web::ModuleFileName);
    }
    FakePage page;
    host::web::PageShow show("sb", dir.string(), page);
    // Exit status 1, with the case's message in the console text.
    EXPECT_EQ(show.run(), 1) << c.name;
    EXPECT_NE(show.consoleText().find(c.message), std::string::npos)
        << c.name << ": " << show.consoleText();
    // No waitForTurn happens before the failure.
    EXPECT_EQ(page.turns, 0) << c.name << ": it ends before the show starts";
  }
  std::filesystem::remove_all(dir);
}

TEST(PageShow, TheProfileNamesEveryRoutineOfTheShow) {
  const host::web::ShowProfile profile = host::web::profileShow("none", TUVRIK_PACK_DIR);
  EXPECT_EQ(profile.status, 0);
  int64_t passes = 0;
  for (const host::web::RoutineTime& time : profile.routines) {
    EXPECT_NE(time.routine, "another routine");
    EXPECT_GT(time.passes, 0) << time.routine;
    // Each routine must have bestTenMs ≤ meanMs and medianMs ≤ maxMs.
    EXPECT_LE(time.bestTenMs, time.meanMs) << time.routine;
    EXPECT_LE(time.medianMs, time.maxMs) << time.routine;
    passes += time.passes;
  }
  EXPECT_EQ(profile.routines.size(), 21u) << "every part's routine runs in the whole show";
  // 6100 ticks × 2 passes per tick − 70 (one second of passes) = 12,130.
  EXPECT_GT(passes, 6100 * 2 - 70) << "70 passes a second, 35 ticks a second";
}

}  // namespace
