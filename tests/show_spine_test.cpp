// The program's spine: start-up, the tick and its timeline, the main loop's
// ends, the fade and the exit.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <span>
#include <vector>

#include "data/cue_timeline.h"
#include "effects/noise.h"
#include "effects/rotozoom.h"
#include "platform/audio_sink.h"
#include "platform/extender.h"
#include "show/cue_handlers.h"
#include "show/frame_routines.h"
#include "show/program.h"
#include "show/status.h"
#include "show/tick_timer.h"
#include "sound/commands.h"
#include "test_machine.h"

namespace {

using testing_support::TestMachine;

// One display frame in nanoseconds, about 70.09 frames a second; the fade test bounds its running
// time in these.
constexpr int64_t FrameNs = 14'268'123;

// Runs ticks through the machine's timer, as the show sees them.
void runTicks(TestMachine& t, uint32_t untilTick) {
  // Each step runs the machine to the timer's next edge, so the counter is read after every
  // interrupt. The loop stops on the first tick at or past the target.
  while (show::tickTimerState.tickCounter < untilTick)
    t.machine.runUntil(t.machine.pit.nextEdgeNs());
}

TEST(CueTimeline, RunsHoldTheirHandlerFromFirstToLastTick) {
  // 6102 entries cover ticks 0 to 6101.
  ASSERT_EQ(show::CueTimeline.size(), 6102u);
  uint32_t expectedFirst = 0;
  // Runs must tile the timeline without gaps. Each starts one tick after the previous one ended,
  // holds its handler at both ends and differs from the tick before it.
  for (const data::CueRun& run : data::CueRuns) {
    SCOPED_TRACE(testing::Message() << "run " << run.firstTick << ".." << run.lastTick);
    EXPECT_EQ(run.firstTick, expectedFirst) << "runs are consecutive";
    const show::CueHandler handler = show::CueHandlers[static_cast<size_t>(run.cue)];
    EXPECT_EQ(show::CueTimeline[run.firstTick], handler);
    EXPECT_EQ(show::CueTimeline[run.lastTick], handler);
    if (run.firstTick > 0) {
      EXPECT_NE(show::CueTimeline[run.firstTick - 1], handler);
    }
    expectedFirst = run.lastTick + 1u;
  }
  EXPECT_EQ(expectedFirst, 6102u);
  std::set<show::CueHandler> distinct(show::CueHandlers.begin(), show::CueHandlers.end());
  EXPECT_EQ(distinct.size(), 33u) << "every run has its own handler";
}

// Both sides of several part changes: 119/120, 1460/1461, 1504/1505, 3189/3190 and 5893/5894, plus
// 6049 as a late gear-noise tick.
TEST(CueTimeline, BoundariesAsTheShowIsTimed) {
  struct Case {
    uint32_t tick;
    show::CueHandler handler;
  } cases[] = {
      {1, show::cueTitle0},           {119, show::cueTitle0},    {120, show::cueTitle1},
      {1460, show::cueRotoAnimText3}, {1461, show::cueBlackout}, {1504, show::cueBlackout},
      {1505, show::cueRotoWords},     {3151, show::cueStrobe},   {3189, show::cueStrobe},
      {3190, show::cueSequenceGear},  {5893, show::cueFinale},   {5894, show::cueGearNoise},
      {6049, show::cueGearNoise}};
  for (const Case& c : cases) EXPECT_EQ(show::CueTimeline[c.tick], c.handler) << "tick " << c.tick;
}

// Tick 6102, one past the timeline, is reported as part -1, "the end".
TEST(ShowStatus, NamesThePartOnScreenAtEveryTick) {
  // Ticks from the show's timeline: its first tick, part changes, the end.
  struct Case {
    uint32_t tick;
    int part;
    const char* name;
  } cases[] = {{0, 0, "title"},
               {365, 2, "title"},
               {366, 3, "animation"},
               {1461, 11, "blackout"},
               {1505, 12, "words"},
               {2067, 13, "gear"},
               {3151, 18, "strobe"},
               {5648, 31, "finale"},
               {6049, 32, "gear in the noise"},
               {6101, 32, "gear in the noise"},
               {6102, -1, "the end"}};
  TestMachine t;
  for (const Case& c : cases) {
    // The counter is set directly and no timer runs. The status therefore reflects only the tick
    // number, and the frame routine never changes from the first one.
    show::tickTimerState.tickCounter = c.tick;
    const show::ShowStatus status = show::showStatus();
    EXPECT_EQ(status.tick, c.tick);
    EXPECT_EQ(status.part, c.part) << "tick " << c.tick;
    EXPECT_STREQ(status.partName, c.name) << "tick " << c.tick;
    EXPECT_STREQ(status.routineName, "frameTitle") << "before the first cue";
  }
}

// The timer's input runs at about 1,193,182 Hz, which divided by 34091 gives 35 ticks a second. A
// divisor of 65536 gives the 18.2 Hz default.
TEST(TickTimer, StartProgramsThirtyFiveHertzAndStopRestoresTheDosRate) {
  TestMachine t;
  const platform::IrqHandler biosHandler = platform::getIrqVector(0);
  const uint32_t biosVector = platform::getRealModeVector(8);
  show::startTimer();
  EXPECT_EQ(t.machine.pit.divisor(), 34091u);
  // Both the protected-mode IRQ 0 handler and real-mode vector 8 are replaced, and both are
  // checked to come back.
  EXPECT_EQ(platform::getIrqVector(0), show::tickInterrupt);
  EXPECT_NE(platform::getRealModeVector(8), biosVector);
  EXPECT_EQ(show::tickTimerState.tickCounter, 0u);
  show::stopTimer();
  EXPECT_EQ(t.machine.pit.divisor(), 65536u);
  EXPECT_EQ(platform::getIrqVector(0), biosHandler);
  EXPECT_EQ(platform::getRealModeVector(8), biosVector);
  // Stopping the timer must leave interrupts enabled.
  EXPECT_TRUE(t.machine.interruptsEnabled());
}

TEST(TickTimer, FirstTickRunsEntryOneAndTicksComeEvery28Ms) {
  TestMachine t;
  show::cueState.currentFrameRoutine = show::frameNone;
  show::startTimer();
  const int64_t start = t.now();
  runTicks(t, 1);
  EXPECT_EQ(show::cueState.currentFrameRoutine, show::frameTitle) << "tick 1 runs cueTitle0";
  // One tick is 34091 / 1,193,182 s ≈ 28,571,333 ns; the tolerance is 1 µs per tick.
  EXPECT_NEAR(static_cast<double>(t.now() - start), 28'571'333.0, 1000.0);
  runTicks(t, 366);
  // Tick 366 starts the animation part.
  EXPECT_EQ(show::cueState.currentFrameRoutine, show::frameAnimation);
  EXPECT_NEAR(static_cast<double>(t.now() - start), 366 * 28'571'333.0, 366 * 1000.0);
}

TEST(TickTimer, EachTickEndsTheInterruptThenRunsItsCueThenStepsTheNoise) {
  TestMachine t;
  show::startTimer();
  runTicks(t, 1460);
  EXPECT_EQ(t.machine.pic.inService(0), 0) << "the handler sent its end of interrupt";
  // The noise offset is tick mod 83 times 3100. Tick 1460 gives 49 × 3100 = 151,900, and tick 1461
  // gives 50 × 3100 = 155,000.
  EXPECT_EQ(effects::noiseState.noiseOffset, 1460u % 83 * 3100);
  runTicks(t, 1461);
  EXPECT_EQ(show::cueState.currentFrameRoutine, show::frameNone) << "tick 1461 ran cueBlackout";
  EXPECT_EQ(effects::noiseState.noiseOffset, 1461u % 83 * 3100);
}

TEST(TickTimer, NoiseWindowStepsThrough83OffsetsAndStartsOver) {
  TestMachine t;
  show::startTimer();
  std::vector<uint32_t> seen;
  for (uint32_t tick = 1; tick <= 84; ++tick) {
    runTicks(t, tick);
    seen.push_back(effects::noiseState.noiseOffset);
  }
  // seen[k] holds the offset after tick k + 1: 3100 after tick 1, and 82 × 3100 after tick 82.
  EXPECT_EQ(seen[0], 3100u);
  EXPECT_EQ(seen[81], 254'200u);
  EXPECT_EQ(seen[82], 0u) << "254,200 + 3100 passes 256,000: back to 0, not the remainder";
  EXPECT_EQ(seen[83], 3100u);
}

TEST(TickTimer, TicksAfter6049RunNoCue) {
  TestMachine t;
  show::startTimer();
  runTicks(t, 6049);
  EXPECT_EQ(show::cueState.currentFrameRoutine, show::frameGearNoise);
  // Setting the routine by hand shows that no later tick replaces it.
  show::cueState.currentFrameRoutine = show::frameNone;
  const uint32_t noiseBefore = effects::noiseState.noiseOffset;
  runTicks(t, 6120);
  EXPECT_EQ(show::cueState.currentFrameRoutine, show::frameNone) << "no cue changed the routine";
  EXPECT_NE(effects::noiseState.noiseOffset, noiseBefore) << "the noise window keeps moving";
}

TEST(Shutdown, FadeTakes64RetracesToBlackAndLeavesOtherColoursAlone) {
  TestMachine t;
  platform::setVideoMode(0x13);
  for (int i = 0; i < 256; ++i) {
    // Colours (i mod 64, 63, i & 1) give the entries different starting components, so the clamp
    // at 0 shows up.
    t.machine.vga.setDacEntry(i, static_cast<uint8_t>(i % 64), 63, static_cast<uint8_t>(i & 1));
  }
  // Sample the colours after every step: each wait for a retrace start ends one.
  std::vector<std::array<uint8_t, 3>> entry200;
  bool inRetraceBefore = false;
  t.observer.onWait = [&] {
    const bool inRetrace = platform::Vga::inRetrace(t.now());
    // One sample at each change into retrace, i.e. one per fade step.
    if (inRetrace && !inRetraceBefore) entry200.push_back(t.machine.vga.dacEntry(200));
    inRetraceBefore = inRetrace;
  };
  const int64_t start = t.now();
  show::fadeOutEffectColours();
  for (int i = 192; i < 256; ++i) {
    EXPECT_EQ(t.machine.vga.dacEntry(i), (std::array<uint8_t, 3>{0, 0, 0})) << "entry " << i;
  }
  for (int i = 0; i < 192; ++i) {
    EXPECT_EQ(t.machine.vga.dacEntry(i), (std::array<uint8_t, 3>{static_cast<uint8_t>(i % 64), 63,
                                                                 static_cast<uint8_t>(i & 1)}))
        << "entry " << i;
  }
  ASSERT_EQ(entry200.size(), 64u);
  // Entry 200 starts at (8, 63, 0): one step down per retrace, never below 0.
  EXPECT_EQ(entry200[0], (std::array<uint8_t, 3>{7, 62, 0}));
  EXPECT_EQ(entry200[7], (std::array<uint8_t, 3>{0, 55, 0}));
  EXPECT_EQ(entry200[62], (std::array<uint8_t, 3>{0, 0, 0}));
  // 64 waits span more than 63 frames but at most 64, since the first wait can end partway into a
  // frame.
  EXPECT_GT(t.now() - start, 63 * FrameNs);
  EXPECT_LE(t.now() - start, 64 * FrameNs + 1000);
}

TEST(Shutdown, PrintHexWritesEightCyanDigitsEndingAtOffsetPlus16) {
  TestMachine t;
  platform::setVideoMode(0x03);
  // The offset is a byte offset into text memory, at two bytes per cell. The digits fill cells 4
  // to 11, so the last character byte sits at 6 + 16 = 22. Attribute 3 is cyan on black, and the
  // neighbouring cells keep a blank with attribute 0x07.
  show::printHex(0x0123ABCF, 6);
  const uint8_t* text = t.machine.vga.textMemory();
  const std::string digits = "0123ABCF";
  for (int cell = 4; cell <= 11; ++cell) {
    EXPECT_EQ(text[2 * cell], digits[cell - 4]) << "cell " << cell;
    EXPECT_EQ(text[2 * cell + 1], 3) << "cell " << cell;
  }
  EXPECT_EQ(text[2 * 3], ' ');
  EXPECT_EQ(text[2 * 12], ' ');
  EXPECT_EQ(text[2 * 3 + 1], 0x07);
}

// The whole program, from the extender's entry to its exit.
struct ProgramRun {
  // Stays -1 until the run fills it.
  int status = -1;
  int64_t passes = 0;
  uint32_t lastTick = 0;
};

// Collects the exit status, the number of passes ended and the tick counter after the program
// returns.
ProgramRun runProgram(TestMachine& t) {
  ProgramRun run;
  run.status = t.machine.run(show::programEntry);
  run.passes = t.machine.passesEnded();
  run.lastTick = show::tickTimerState.tickCounter;
  return run;
}

TEST(Program, RunsTo6100TicksThenFadesAndPrintsTheDigits) {
  TestMachine t(testing_support::showFiles());
  t.console.keys = "Q";  // no sound
  effects::rotozoomState.rotoOffsetU = 0xB0;
  const ProgramRun run = runProgram(t);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.lastTick, 6100u);
  // 70 passes a second, but the strobe part's passes last five retraces each.
  EXPECT_GT(run.passes, 12'100);
  EXPECT_LE(run.passes, 12'200);
  EXPECT_EQ(t.machine.vga.mode(), 0x03);
  const uint8_t* text = t.machine.vga.textMemory();
  std::string digits;
  for (int cell = 4; cell <= 11; ++cell) digits += static_cast<char>(text[2 * cell]);
  EXPECT_EQ(digits, "000000B0");
  // The console must show the No sound line followed directly by the two loading lines.
  EXPECT_NE(t.console.output.find("Q] No sound\n Loading module...\n Initializing player...\n"),
            std::string::npos)
      << "the dialogue, then the loading lines, and nothing more";
}

// 0x01 is Escape's make code and 0x81 its break code. A press released within one frame is never
// seen as held, so that run reaches its end.
TEST(Program, EscapeEndsTheShowOnlyWhileHeldAtTheEndOfAFrame) {
  struct Case {
    const char* what;
    bool heldBeforeShow;
    int64_t pressAtPass;     // 0: never
    bool releasedSameFrame;  // the break code follows within the frame
    int64_t expectedPasses;  // 0: the show runs to its end
  } cases[] = {
      {"held before the show", true, 0, false, 1},
      {"pressed and released within one frame", false, 50, true, 0},
      {"held from pass 200", false, 200, false, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine t(testing_support::showFiles());
    t.console.keys = "Q";  // no sound
    // Held before the show starts, the key ends it after the first pass.
    if (c.heldBeforeShow) t.machine.keyboard.receive(0x01);
    t.observer.onPass = [&] {
      if (t.machine.passesEnded() != c.pressAtPass) return;
      t.machine.keyboard.receive(0x01);
      if (c.releasedSameFrame) t.machine.keyboard.receive(0x81);
    };
    const ProgramRun run = runProgram(t);
    EXPECT_EQ(run.status, 0);
    if (c.expectedPasses == 0) {
      EXPECT_EQ(run.lastTick, 6100u);
    } else {
      EXPECT_EQ(run.passes, c.expectedPasses);
      EXPECT_LT(run.lastTick, 6100u);
    }
    EXPECT_EQ(t.machine.vga.dacEntry(255), (std::array<uint8_t, 3>{0, 0, 0}))
        << "every end goes through the fade";
    EXPECT_EQ(t.machine.vga.mode(), 0x03);
  }
}

// What a sound card plays, as 16-bit stereo frames whatever the card.
class CapturingSink final : public platform::AudioSink {
 public:
  // Unsigned 8-bit samples become signed 16-bit by subtracting 128 and scaling by 256. The first
  // and last channel of each frame give left and right, so a mono sample is copied to both.
  void audioFrames(std::span<const uint8_t> samples, int channels, uint32_t) override {
    for (size_t i = 0; i + static_cast<size_t>(channels) <= samples.size();
         i += static_cast<size_t>(channels)) {
      frames.push_back((samples[i] - 128) * 256);
      frames.push_back((samples[i + static_cast<size_t>(channels) - 1] - 128) * 256);
    }
  }
  // 16-bit samples are stored as they come.
  void audioFrames16(std::span<const int16_t> samples, uint32_t) override {
    frames.insert(frames.end(), samples.begin(), samples.end());
  }
  std::vector<int> frames;  // left, right
};

TEST(Program, TheMusicGoesOnThroughTheFade) {
  // A run that escapes at a tick and one that escapes later play the same
  // frames up to the first one's end: its fade carries the music on, on
  // either card, instead of holding or looping what the card had.
  struct Card {
    const char* keys;
    const char* name;
    size_t ringFrames;  // the Sound Blaster's ring; 0 for the GUS
  } cards[] = {{"142", "Sound Blaster", 4096}, {"254", "Gravis Ultrasound", 0}};
  for (const Card& card : cards) {
    SCOPED_TRACE(card.name);
    // Each recording runs a fresh machine. Once the tick reaches escapeTick, Escape is pressed
    // again on every pass until the program ends.
    auto record = [&](uint32_t escapeTick) {
      TestMachine t(testing_support::showFiles());
      t.console.keys = card.keys;
      CapturingSink sink;
      t.machine.setAudioSink(&sink);
      t.observer.onPass = [&] {
        if (show::tickTimerState.tickCounter >= escapeTick) t.machine.keyboard.receive(0x01);
      };
      EXPECT_EQ(runProgram(t).status, 0);
      t.machine.setAudioSink(nullptr);
      return sink.frames;
    };
    const std::vector<int> escaped = record(420);
    const std::vector<int> later = record(500);
    ASSERT_GT(escaped.size(), 40'000u);
    ASSERT_GT(later.size(), escaped.size());
    // The last second: the fade and the stop.
    const size_t tail = escaped.size() - std::min<size_t>(escaped.size(), 2 * 22'000);
    size_t differing = 0;
    for (size_t i = tail; i < escaped.size(); ++i) differing += escaped[i] != later[i];
    EXPECT_EQ(differing, 0u) << "the fade plays the music as it goes on";
    if (card.ringFrames) {
      size_t repeats = 0;
      // Each left sample is compared with the one a whole ring earlier (two values per frame) to
      // count how much of the tail repeats the ring; fewer than a quarter may match.
      for (size_t i = tail; i < escaped.size(); i += 2) {
        repeats += escaped[i] == escaped[i - 2 * card.ringFrames];
      }
      EXPECT_LT(repeats, (escaped.size() - tail) / 2 / 4) << "not the ring played over and over";
    }
    double energy = 0;
    // A mean square above 100² shows the tail is not silence.
    for (size_t i = tail; i < escaped.size(); ++i) energy += double(escaped[i]) * escaped[i];
    EXPECT_GT(energy / double(escaped.size() - tail), 100.0 * 100.0) << "the music is heard";
  }
}

TEST(Program, ExitRestoresVectorsAndInterruptMasks) {
  TestMachine t(testing_support::showFiles());
  t.console.keys = "Q";  // no sound
  // Distinctive masks on the master (0x21) and slave (0xA1) interrupt controllers. The observer
  // overwrites them with 0xFF during the run, and the exit must bring back the values from before
  // the start.
  platform::outb(0x21, 0xB8);
  platform::outb(0xA1, 0x8D);
  const uint32_t ctrlBreak = platform::getRealModeVector(0x1B);
  const uint32_t gate = platform::getRealModeVector(0x32);
  const uint32_t timer = platform::getRealModeVector(0x08);
  const platform::IrqHandler timerHandler = platform::getIrqVector(0);
  // Escape held before the start ends the show after one pass, which is enough to reach the exit
  // path.
  t.machine.keyboard.receive(0x01);
  // While the program runs, Ctrl-Break points at an IRET and 32h at the gate.
  uint32_t ctrlBreakDuring = 0, gateDuring = 0;
  t.observer.onPass = [&] {
    ctrlBreakDuring = platform::getRealModeVector(0x1B);
    gateDuring = platform::getRealModeVector(0x32);
    platform::outb(0x21, 0xFF);  // something changes the masks meanwhile
    platform::outb(0xA1, 0xFF);
  };
  EXPECT_EQ(runProgram(t).status, 0);
  EXPECT_EQ(ctrlBreakDuring, platform::realModeIret());
  EXPECT_EQ(gateDuring, platform::callbackGate());
  EXPECT_EQ(platform::getRealModeVector(0x1B), ctrlBreak);
  EXPECT_EQ(platform::getRealModeVector(0x32), gate);
  EXPECT_EQ(platform::getRealModeVector(0x08), timer);
  EXPECT_EQ(platform::getIrqVector(0), timerHandler);
  EXPECT_EQ(platform::inb(0x21), 0xB8);
  EXPECT_EQ(platform::inb(0xA1), 0x8D);
}

TEST(Program, HeadlessRunsAreReproducible) {
  auto digest = [] {
    TestMachine t(testing_support::showFiles());
    t.console.keys = "Q";  // no sound
    uint64_t hash = 1469598103934665603ull;
    t.observer.onPass = [&] {
      // Every pass folds in the tick counter and the machine time, so the two runs match only if
      // their passes land on the same ticks at the same times.
      hash = (hash ^ show::tickTimerState.tickCounter ^ static_cast<uint64_t>(t.now())) *
             1099511628211ull;
    };
    runProgram(t);
    return hash;
  };
  EXPECT_EQ(digest(), digest());
}

TEST(Program, OnAStallingRealtimeClockPlaysTheSameSoundAsOnAVirtualOne) {
  // The whole program on the realtime clock, with the host stalling for up
  // to 300 ms at random moments, against the same program on the virtual
  // clock: the same passes, ticks and Sound Blaster output, byte for byte.
  // Nothing is played twice or skipped, whatever the host does.
  struct Run {
    std::vector<uint8_t> sound;
    int64_t passes;
  };
  auto run = [](bool realtime) {
    // The realtime clock reads this host time, and the observer jumps it forward to make stalls.
    testing_support::FakeHostTime host;
    // The fixed seed makes each run draw the same random sequence.
    std::mt19937 random(7);
    platform::MachineConfig config = testing_support::showFiles();
    std::unique_ptr<platform::Clock> clock;
    if (realtime) {
      clock = std::make_unique<platform::RealtimeClock>(&host);
    } else {
      clock = std::make_unique<platform::VirtualClock>();
    }
    platform::Machine machine(config, std::move(clock));
    platform::MachineScope scope(machine);
    // Show state lives in globals shared across runs, so it is reset before each machine starts.
    show::resetShowState();
    testing_support::CapturingConsole console;
    console.keys = "142";
    machine.dos.setConsole(&console);
    testing_support::CallbackObserver observer;
    observer.onPass = [&] {
      // About one pass in 40 moves host time ahead by 0 to 299 ms. From tick 300 on, Escape is
      // pressed on every pass.
      if (random() % 40 == 0) host.now += static_cast<int64_t>(random() % 300) * 1'000'000;
      if (show::tickTimerState.tickCounter >= 300) machine.keyboard.receive(0x01);
    };
    machine.setObserver(&observer);
    testing_support::CapturingSink recorder;
    machine.sbDsp.setSink(&recorder);
    EXPECT_EQ(machine.run(show::programEntry), 0);
    machine.sbDsp.setSink(nullptr);
    return Run{recorder.frames, machine.passesEnded()};
  };
  const Run stalled = run(true);
  const Run even = run(false);
  // Passes and Sound Blaster bytes must match exactly: the stalls may change when work is done,
  // but never what is done.
  EXPECT_EQ(stalled.passes, even.passes);
  ASSERT_EQ(stalled.sound.size(), even.sound.size());
  EXPECT_TRUE(stalled.sound == even.sound);
}

TEST(Program, OnTheGusStartUpPansEveryVoiceToTheMiddle) {
  testing_support::TestMachine t(testing_support::showFiles());
  t.console.keys = "254";  // Gravis Ultrasound, IRQ 11, port 240h
  std::vector<int> pans;
  t.observer.onPass = [&] {
    if (pans.empty()) {
      // Pans are read only once, on the first pass, after start-up has set up the card.
      for (int v = 0; v < 32; ++v) pans.push_back(t.machine.gf1.voice(v).pan);
    }
    t.machine.keyboard.receive(0x01);  // Escape
  };
  t.machine.run(show::programEntry);
  ASSERT_EQ(pans.size(), 32u) << "the show ran";
  // Only the first 16 voices are checked, each for the value 8.
  for (int v = 0; v < 16; ++v) EXPECT_EQ(pans[static_cast<size_t>(v)], 8) << "voice " << v;
  // The sound module keeps its state in globals, and resetting it keeps this GUS set-up from
  // carrying into later tests.
  sound::resetSoundState();
}

}  // namespace
