// Where the music's sections are heard against the show's part changes, on
// both cards: the whole program runs headless on the machine with the module
// the build appended to it, and the player's rows are traced against the
// machine's clock and the show's tickCounter. Prints the table and holds
// every part change to four show ticks on both cards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/extender.h"
#include "show/program.h"
#include "show/tick_timer.h"
#include "sound/commands.h"
#include "sound/sb_output.h"
#include "test_machine.h"
#include "tools/music/composition.h"

namespace {

// The show's tick: the PIT's 1,193,182 Hz divided by 34091.
constexpr double ShowTickNs = 1e9 * 34091 / 1193182;

// The first tick of each of the show's 33 runs of cues: where its parts
// change.
constexpr uint32_t PartChangeTicks[] = {0,    120,  243,  366,  506,  647,  787,  928,  1068,
                                        1209, 1349, 1461, 1505, 2067, 2348, 2628, 2909, 3050,
                                        3151, 3190, 3928, 4174, 4296, 4419, 4542, 4665, 4911,
                                        5403, 5464, 5525, 5587, 5648, 5894};

// The most a section may be heard away from its part change, in show ticks
// (114 ms).
constexpr double MostTicksApart = 4.0;

enum class Card { SoundBlaster, Gus };

// What the interrupt wrappers record. The handlers are plain functions, so
// the trace is one static record.
struct Trace {
  platform::Machine* machine = nullptr;
  platform::IrqHandler showTick = nullptr;
  platform::IrqHandler cardInterrupt = nullptr;
  std::vector<int64_t> tickNs;  // machine time of each tick, by tickCounter
  // Per play position, per row: the machine time a row is heard (GUS), or
  // the output frame it starts at (Sound Blaster); -1 where not traced.
  std::vector<std::vector<int64_t>> rows;
  // Sound Blaster: frames rendered into the ring so far, and the DSP's
  // progress through the same stream at each tick (time, bytes played).
  uint64_t renderedFrames = 0;
  uint32_t ringPosition = 0;
  uint64_t playedLaps = 0;
  uint32_t lastPlayedOffset = 0;
  std::vector<std::pair<int64_t, uint64_t>> played;
  int64_t bytePeriodNs = 0;  // while the show plays (the stop sets another rate)
  bool severalRowsInOnePoll = false;
};
Trace trace;

const player::PlayerState& playerState() {
  return sound::commandState.musicPlayer.state;
}

void rowRead(uint8_t row, int64_t at) {
  if (row == 0 || trace.rows.empty()) trace.rows.emplace_back();
  std::vector<int64_t>& rows = trace.rows.back();
  if (rows.size() <= row) rows.resize(row + 1u, -1);
  rows[row] = at;
}

void tickSeen(int64_t at) {
  trace.tickNs.resize(show::tickTimerState.tickCounter + 1, at);
  trace.tickNs[show::tickTimerState.tickCounter] = at;
}

// The bytes the DSP has taken from the ring since playback started.
uint64_t bytesPlayed() {
  const uint32_t offset = static_cast<uint16_t>(trace.machine->dma.channel(1).currentAddress -
                                                sound::sbOutputState.dmaRingAddress);
  if (offset < trace.lastPlayedOffset) ++trace.playedLaps;
  trace.lastPlayedOffset = offset;
  return trace.playedLaps * sound::RingBytes + offset;
}

// The show's tick on the Sound Blaster: its poll renders the stretch of the
// ring the DSP has just played, a lap ahead of the ear, and the music's ticks
// fall every samplesPerTick frames of that stream. From the player's state
// before the poll, the next row starts once the current row's remaining
// ticks have run: that frame of the stream is when it is heard.
void sbShowTick() {
  const int64_t now = trace.machine->clock().nowNs();
  trace.played.emplace_back(now, bytesPlayed());
  trace.bytePeriodNs = trace.machine->sbDsp.bytePeriodNs();
  const player::PlayerState before = playerState();
  const uint64_t spanStart = trace.renderedFrames;
  trace.showTick();
  tickSeen(now);
  trace.renderedFrames +=
      (sound::sbOutputState.ringPosition - trace.ringPosition) % sound::RingBytes;
  trace.ringPosition = sound::sbOutputState.ringPosition;
  if (playerState().patternPos == before.patternPos) return;
  const uint64_t rowFrame =
      spanStart + before.samplesToTick + uint64_t{before.tickCountdown - 1} * before.samplesPerTick;
  // A row lasts longer than the stretch of one poll, so a poll reads one
  // row at most; this one must start inside the stretch.
  const uint64_t nextRowFrame =
      rowFrame + uint64_t{playerState().tickCountdown} * playerState().samplesPerTick;
  if (rowFrame > trace.renderedFrames || nextRowFrame <= trace.renderedFrames) {
    trace.severalRowsInOnePoll = true;
  }
  rowRead(before.row, static_cast<int64_t>(rowFrame));
}

void gusShowTick() {
  const int64_t now = trace.machine->clock().nowNs();
  trace.showTick();
  tickSeen(now);
}

// The card's timer interrupt runs the music's ticks: a row read there sounds
// at that moment.
void gusInterrupt() {
  const player::PlayerState before = playerState();
  trace.cardInterrupt();
  if (playerState().patternPos != before.patternPos) {
    rowRead(before.row, trace.machine->clock().nowNs());
  }
}

// Per play position, per row: the show tick (with its fraction) at which a
// row is heard; NaN where not traced.
using HeardTicks = std::vector<std::vector<double>>;

struct CardRun {
  HeardTicks ticks;
  std::string digits;          // what the show printed at its end
  double dspStartTicks = NAN;  // Sound Blaster: the stream's first byte
  bool dspKeptItsPace = true;
  bool severalRowsInOnePoll = false;
};

CardRun runShow(Card card) {
  testing_support::TestMachine t(testing_support::showFiles());
  trace = Trace{};
  trace.machine = &t.machine;
  t.console.keys = card == Card::SoundBlaster ? "142" : "254";
  bool wrapped = false;
  t.observer.onPass = [&] {
    if (wrapped) return;
    wrapped = true;
    // The first pass ends before the first tick. Row 0 was read by
    // StartPlayback, and on the Sound Blaster so were the rows of the first
    // ring; rows from here on are traced.
    EXPECT_EQ(show::tickTimerState.tickCounter, 0u);
    trace.rows = {std::vector<int64_t>(playerState().row, -1)};
    trace.rows[0][0] = 0;
    trace.showTick = t.machine.irqVector(0);
    platform::setIrqVector(0, card == Card::SoundBlaster ? sbShowTick : gusShowTick);
    if (card == Card::Gus) {
      trace.cardInterrupt = t.machine.irqVector(11);
      platform::setIrqVector(11, gusInterrupt);
    } else {
      trace.renderedFrames = sound::RingBytes;
      trace.ringPosition = sound::sbOutputState.ringPosition;
    }
  };
  CardRun run;
  EXPECT_EQ(t.machine.run(show::programEntry), 0);
  const uint8_t* text = t.machine.vga.textMemory();
  for (int cell = 4; cell <= 11; ++cell) run.digits += static_cast<char>(text[2 * cell]);
  sound::resetSoundState();
  if (trace.tickNs.size() < 2) return run;

  const double tickZeroNs = static_cast<double>(trace.tickNs[1]) - ShowTickNs;
  const auto toTicks = [&](double ns) { return (ns - tickZeroNs) / ShowTickNs; };
  if (card == Card::SoundBlaster && !trace.played.empty()) {
    // Every tick finds the DSP at the same start of its stream, give or take
    // a byte: it plays without a gap, and the ring never falls a lap behind.
    const double byteNs = static_cast<double>(trace.bytePeriodNs);
    const double startNs = static_cast<double>(trace.played[0].first) -
                           static_cast<double>(trace.played[0].second) * byteNs;
    for (const auto& [ns, bytes] : trace.played) {
      const double s = static_cast<double>(ns) - static_cast<double>(bytes) * byteNs;
      if (std::abs(s - startNs) > byteNs) run.dspKeptItsPace = false;
    }
    run.dspStartTicks = toTicks(startNs);
    run.severalRowsInOnePoll = trace.severalRowsInOnePoll;
    for (const std::vector<int64_t>& position : trace.rows) {
      run.ticks.emplace_back();
      for (int64_t frame : position) {
        run.ticks.back().push_back(
            frame < 0 ? NAN : toTicks(startNs + static_cast<double>(frame) * byteNs));
      }
    }
  } else {
    for (const std::vector<int64_t>& position : trace.rows) {
      run.ticks.emplace_back();
      for (int64_t ns : position) {
        run.ticks.back().push_back(ns < 0 ? NAN : toTicks(static_cast<double>(ns)));
      }
    }
    // Row 0 was read by StartPlayback, right before the timer started: no
    // machine time passes between the two (the Sound Blaster's stream shows
    // it).
    run.ticks[0][0] = 0;
  }
  return run;
}

// Both whole shows, run once for all the tests here.
const CardRun& shown(Card card) {
  static const CardRun sb = runShow(Card::SoundBlaster);
  static const CardRun gus = runShow(Card::Gus);
  return card == Card::SoundBlaster ? sb : gus;
}

double heardAt(Card card, const music::PartCue& cue) {
  const HeardTicks& ticks = shown(card).ticks;
  if (cue.playIndex >= static_cast<int>(ticks.size())) return NAN;
  const std::vector<double>& rows = ticks[static_cast<size_t>(cue.playIndex)];
  if (cue.row >= static_cast<int>(rows.size())) return NAN;
  return rows[static_cast<size_t>(cue.row)];
}

TEST(MusicTiming, PartCuesAreTheShowsPartChanges) {
  const std::vector<music::PartCue>& cues = music::partCues();
  ASSERT_EQ(cues.size(), std::size(PartChangeTicks));
  for (size_t i = 0; i < cues.size(); ++i) {
    EXPECT_EQ(cues[i].tick, PartChangeTicks[i]) << cues[i].part;
  }
}

TEST(MusicTiming, EveryPartChangeHearsItsRowWithinFourTicksOnBothCards) {
  for (const Card card : {Card::SoundBlaster, Card::Gus}) {
    const char* name = card == Card::SoundBlaster ? "Sound Blaster" : "GUS";
    EXPECT_EQ(shown(card).digits, "000000B0") << "the show on the " << name << " ran to its end";
  }
  const CardRun& sbRun = shown(Card::SoundBlaster);
  EXPECT_NEAR(sbRun.dspStartTicks, 0, 0.002) << "the DSP starts with the timer";
  EXPECT_TRUE(sbRun.dspKeptItsPace) << "the DSP's stream slipped";
  EXPECT_FALSE(sbRun.severalRowsInOnePoll);

  std::printf("part                      tick  play row   SB tick  (diff)   GUS tick  (diff)\n");
  double worstSb = 0, worstGus = 0;
  for (const music::PartCue& cue : music::partCues()) {
    const double sb = heardAt(Card::SoundBlaster, cue);
    const double gus = heardAt(Card::Gus, cue);
    const double dSb = sb - cue.tick, dGus = gus - cue.tick;
    std::printf("%-24s %5u  %4d %3d  %8.2f  (%+5.2f)  %8.2f  (%+5.2f)\n", cue.part, cue.tick,
                cue.playIndex, cue.row, sb, dSb, gus, dGus);
    if (std::abs(dSb) > std::abs(worstSb)) worstSb = dSb;
    if (std::abs(dGus) > std::abs(worstGus)) worstGus = dGus;
    EXPECT_LE(std::abs(dSb), MostTicksApart)
        << cue.part << " on the Sound Blaster, tick " << cue.tick << ": heard at " << sb;
    EXPECT_LE(std::abs(dGus), MostTicksApart)
        << cue.part << " on the GUS, tick " << cue.tick << ": heard at " << gus;
  }
  std::printf("worst: Sound Blaster %+.2f ticks, GUS %+.2f ticks\n", worstSb, worstGus);
}

// The composition plans its lengths from the two cards' tick lengths; the
// plan and what the cards play agree.
TEST(MusicTiming, CardsPlayWhereTheCompositionPlans) {
  const std::vector<music::ComposedPattern> patterns = music::composePatterns();
  const std::vector<uint8_t> orders = music::orderList();
  for (const music::PartCue& cue : music::partCues()) {
    for (const Card card : {Card::SoundBlaster, Card::Gus}) {
      const music::TickClock clock =
          card == Card::SoundBlaster ? music::TickClock::SoundBlaster : music::TickClock::Gus;
      const double planned =
          music::rowStartSeconds(patterns, orders, cue.playIndex, cue.row, clock) * 35;
      EXPECT_NEAR(heardAt(card, cue), planned, 0.1)
          << cue.part << (card == Card::SoundBlaster ? " on the Sound Blaster" : " on the GUS");
    }
  }
}

}  // namespace
