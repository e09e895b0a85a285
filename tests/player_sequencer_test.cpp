/*
 * Drives the sequencer through Harness: each test builds a module, starts it with processRow and
 * setTickTiming, then calls playerTick and reads channel and player state. Rows usually mark
 * themselves through channel 0's volume column, so that channel's volume shows which row or
 * pattern was read last. On the GUS path the RecordingOutput logs voice calls in the order made.
 * On the mixer path the player writes steps and flags into the channel instead.
 */
#include <gtest/gtest.h>

#include "player/player.h"
#include "tests/player_test_module.h"

namespace {

using namespace player;
using namespace player_test;

// At speed s, tick t has read row t / s. tickCountdown runs s - t % s, and firstTick is set only
// on ticks that read a new row. With speed 3, ticks 3 and 6 read rows 1 and 2 and leave the
// countdown at 3.
TEST(Sequencer, RowLastsSpeedTicks) {
  // Each row marks itself in channel 0's volume column: row r sets r + 10.
  struct Case {
    const char* name;
    uint8_t speed;
  };
  const Case cases[] = {{"speed 6", 6}, {"speed 3", 3}, {"speed 1", 1}};
  for (const Case& c : cases) {
    ModuleBuilder b;
    b.speed = c.speed;
    for (size_t r = 0; r < 64; ++r) b.put(0, r, volumeCell(0, static_cast<uint8_t>(r)));
    Harness h(b);
    ASSERT_TRUE(h.loaded);
    h.start();
    EXPECT_EQ(h.ch(0).volume, 0) << c.name << ": row 0 is read at start";
    for (int t = 1; t <= 3 * c.speed; ++t) {
      h.ticks(1);
      EXPECT_EQ(h.ch(0).volume, t / c.speed) << c.name << ", tick " << t;
      EXPECT_EQ(h.p.state.tickCountdown, c.speed - t % c.speed) << c.name << ", tick " << t;
      EXPECT_EQ((h.p.state.playerFlags & firstTick) != 0, t % c.speed == 0)
          << c.name << ", tick " << t;
    }
  }
}

// After 63 ticks row 63 has been read. nextOrder, patternPos and row already point at row 0 of the
// second order's pattern, so the next tick reads that row and leaves row at 1.
TEST(Sequencer, PatternEndGoesToNextOrderAtRowZero) {
  ModuleBuilder b;
  b.speed = 1;
  b.orders = {0, 1};
  b.put(0, 63, volumeCell(0, 63));
  b.put(1, 0, volumeCell(0, 1));
  Harness h(b);
  ASSERT_TRUE(h.loaded);
  h.start();
  h.ticks(63);
  EXPECT_EQ(h.ch(0).volume, 63) << "row 63 of the first pattern";
  EXPECT_EQ(h.p.state.nextOrder, 2u);
  EXPECT_EQ(h.p.state.patternPos, h.module.patternStart[1]);
  EXPECT_EQ(h.p.state.row, 0);
  h.ticks(1);
  EXPECT_EQ(h.ch(0).volume, 1) << "row 0 of the second pattern";
  EXPECT_EQ(h.p.state.row, 1);
}

// With orders 0xFE, 1, 0xFE, 2 the markers read 2, 3, 2, 3. Both 0xFE entries are skipped, and the
// end of the list wraps to pattern 1 rather than to entry 0.
TEST(Sequencer, OrderListLoopsToFirstPlayableEntry) {
  // Every pattern lasts two rows (C00 on row 1) and marks itself on row 0
  // with its number + 1.
  struct Case {
    const char* name;
    std::vector<uint8_t> orders;
    bool closeOrders;
    bool nextOrderZeroAfterStart;  // as the show does after starting its timer
    std::vector<int> markers;      // after start, then after every pattern
  };
  const Case cases[] = {
      {"skips leading and inner 0xFE", {0xFE, 1, 0xFE, 2}, true, false, {2, 3, 2, 3, 2}},
      {"list without its closing 0xFF ends at the count", {1, 2}, false, false, {2, 3, 2, 3}},
      {"nextOrder 0 plays the first entry once more", {0xFE, 1, 2}, true, true, {2, 2, 3, 2, 3}},
  };
  for (const Case& c : cases) {
    ModuleBuilder b;
    b.speed = 1;
    b.orders = c.orders;
    b.closeOrders = c.closeOrders;
    for (size_t pattern = 0; pattern < 3; ++pattern) {
      b.put(pattern, 0, volumeCell(0, static_cast<uint8_t>(pattern + 1)));
      b.put(pattern, 1, effectCell(1, 'C', 0));
    }
    Harness h(b);
    ASSERT_TRUE(h.loaded) << c.name;
    h.start();
    // Setting nextOrder to 0 after start makes the next pattern change scan again from entry 0.
    // The first pattern is therefore read twice in a row.
    if (c.nextOrderZeroAfterStart) h.p.state.nextOrder = 0;
    for (size_t k = 0; k < c.markers.size(); ++k) {
      // At speed 1, two ticks read row 1's C00 and then row 0 of the next pattern.
      if (k > 0) h.ticks(2);
      EXPECT_EQ(h.ch(0).volume, c.markers[k]) << c.name << ", pattern " << k;
    }
  }
}

// B sets the next order, while C moves on to the next pattern at row 0 whatever its parameter.
// When both share a row, B's order is used whichever channel holds it, and a B beyond the list
// wraps to the first entry. In the last case, C overrides the SB1 loop jump back to row 1.
TEST(Sequencer, BreaksAndJumps) {
  // Orders 0..3 name patterns 0..3; row 0 of pattern n sets volume n + 1.
  // The effects sit on row 2 of pattern 0; speed 1, so tick 3 reads the
  // row that follows.
  struct Case {
    const char* name;
    Row row2;
    int marker;
    uint32_t nextOrder;
  };
  const Case cases[] = {
      {"C00 starts the next pattern", {effectCell(1, 'C', 0)}, 2, 2},
      {"C's row number is not used", {effectCell(1, 'C', 0x32)}, 2, 2},
      {"B02 jumps to order 2", {effectCell(1, 'B', 2)}, 3, 3},
      {"B and C on one row: B's order", {effectCell(1, 'B', 3), effectCell(2, 'C', 0x10)}, 4, 4},
      {"C and B on one row: B's order", {effectCell(1, 'C', 0x10), effectCell(2, 'B', 3)}, 4, 4},
      {"B00 goes back to the start", {effectCell(1, 'B', 0)}, 1, 1},
      {"B past the list wraps to the first entry", {effectCell(1, 'B', 0x40)}, 1, 1},
      {"break wins over a loop jump on its row",
       {effectCell(1, 'S', 0xB1), effectCell(2, 'C', 0)},
       2,
       2},
  };
  for (const Case& c : cases) {
    ModuleBuilder b;
    b.speed = 1;
    b.orders = {0, 1, 2, 3};
    for (size_t pattern = 0; pattern < 4; ++pattern) {
      b.put(pattern, 0, volumeCell(0, static_cast<uint8_t>(pattern + 1)));
    }
    b.put(0, 1, effectCell(3, 'S', 0xB0));  // a loop start for the last case
    for (const Cell& cell : c.row2) b.put(0, 2, cell);
    Harness h(b);
    ASSERT_TRUE(h.loaded) << c.name;
    h.start();
    // Tick 1 reads row 1, tick 2 reads row 2 with the effects, and tick 3 reads row 0 of the
    // chosen pattern, which leaves row at 1.
    h.ticks(3);
    EXPECT_EQ(h.ch(0).volume, c.marker) << c.name;
    // nextOrder is one past the entry just started: B02 starts entry 2 and leaves 3.
    EXPECT_EQ(h.p.state.nextOrder, c.nextOrder) << c.name;
    EXPECT_EQ(h.p.state.row, 1) << c.name;
  }
}

// SB0 marks the loop start, and SBx jumps back to it x times. Once that loop has run out, a later
// SBx does nothing until a new SB0, so the count is taken once. An SBx with no SB0 before it is
// ignored.
TEST(Sequencer, PatternLoop) {
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, uint8_t>> loopEffects;  // row, S parameter
    std::vector<int> rows;                                // rows read, in order
  };
  const Case cases[] = {
      {"SB0 on 8, SB2 on 15 plays 8..15 three times",
       {{8, 0xB0}, {15, 0xB2}},
       {0, 1,  2,  3,  4,  5,  6,  7, 8, 9,  10, 11, 12, 13, 14, 15, 8,
        9, 10, 11, 12, 13, 14, 15, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
      {"a second SB2 without a new SB0 does nothing",
       {{1, 0xB0}, {2, 0xB1}, {4, 0xB2}},
       {0, 1, 2, 1, 2, 3, 4, 5, 6}},
      {"SB1 without SB0 does nothing", {{3, 0xB1}}, {0, 1, 2, 3, 4, 5}},
      {"loop from row 0", {{0, 0xB0}, {2, 0xB1}}, {0, 1, 2, 0, 1, 2, 3}},
      {"count is taken once per loop", {{1, 0xB0}, {2, 0xB1}, {3, 0xB3}}, {0, 1, 2, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    ModuleBuilder b;
    b.speed = 1;
    for (size_t r = 0; r < 64; ++r) b.put(0, r, volumeCell(0, static_cast<uint8_t>(r)));
    for (const auto& [row, param] : c.loopEffects) b.put(0, row, effectCell(1, 'S', param));
    Harness h(b);
    ASSERT_TRUE(h.loaded) << c.name;
    h.start();
    for (size_t k = 0; k < c.rows.size(); ++k) {
      if (k > 0) h.ticks(1);
      EXPECT_EQ(h.ch(0).volume, c.rows[k]) << c.name << ", read " << k;
    }
  }
}

// After row 1, a note with G only sets targetPeriod, and L restarts at the new pitch. An
// instrument alone reloads its default volume and sample but keeps samplePos. Channel instrument
// numbers count from 0, so instrument 2 in a cell reads back as 1.
TEST(Sequencer, EntryPartsOnAPlayingChannel) {
  // Row 0 plays C-4 on instrument 1 at volume 40; before row 1 the sample
  // has run to position 1000 and fallen silent. Row 1 holds the case.
  struct Expect {
    uint32_t period;
    uint32_t targetPeriod;
    uint32_t samplePos;
    uint8_t sounding;
    uint8_t instrument;
    uint8_t volume;
    uint8_t voiceUpdate;
    size_t sample;  // which instrument's sample is loaded
  };
  struct Case {
    const char* name;
    Cell cell;
    Expect expect;
  };
  const uint8_t startVolume = updateStart | updateVolume;
  const Case cases[] = {
      {"note with G only sets the target",
       with(noteCell(0, 0x42, 0), 'G', 5),
       {1712, 1524, 1000, 1, 0, 40, updateVolume, 0}},
      {"note with L restarts at the new pitch",
       with(noteCell(0, 0x42, 0), 'L', 0),
       {1524, 1524, 0, 1, 0, 40, startVolume, 0}},
      {"note-off ignores its instrument",
       noteCell(0, NoteOff, 2),
       {1712, 1712, 1000, 0, 0, 40, updateStop, 0}},
      {"instrument without note resets volume, keeps position",
       noteCell(0, NoNote, 1),
       {1712, 1712, 1000, 1, 0, 50, updateVolume, 0}},
      {"new instrument without note switches the sample",
       noteCell(0, NoNote, 2),
       {1712, 1712, 1000, 1, 1, 20, updateVolume, 1}},
      {"note without instrument keeps instrument and volume",
       noteCell(0, 0x50, 0),
       {856, 856, 0, 1, 0, 40, startVolume, 0}},
      {"note on another instrument uses its rate",
       noteCell(0, 0x40, 2),
       {856, 856, 0, 1, 1, 20, startVolume, 1}},
      {"volume column alone", volumeCell(0, 12), {1712, 1712, 1000, 0, 0, 12, updateVolume, 0}},
      {"volume above 64 is taken as 64",
       volumeCell(0, 99),
       {1712, 1712, 1000, 0, 0, 64, updateVolume, 0}},
      {"volume column after the instrument's default",
       withVolume(noteCell(0, NoNote, 2), 7),
       {1712, 1712, 1000, 1, 1, 7, updateVolume, 1}},
  };
  for (const Case& c : cases) {
    ModuleBuilder b;
    b.instruments.resize(2);
    b.instruments[0].volume = 50;
    b.instruments[1].volume = 20;
    b.instruments[1].c2spd = 16726;
    b.instruments[1].sample.assign(128, 0x90);
    b.put(0, 0, withVolume(noteCell(0, 0x40, 1), 40));
    b.put(0, 1, c.cell);
    Harness h(b);
    ASSERT_TRUE(h.loaded) << c.name;
    h.start();
    // Clearing voiceUpdate here means the expected value holds only the flags that row 1 sets.
    ChannelState& ch = h.ch(0);
    ch.samplePos = 1000;
    ch.sounding = 0;
    ch.voiceUpdate = 0;
    // Six ticks at the builder's default speed of 6 read row 1.
    h.ticks(6);
    EXPECT_EQ(ch.period, c.expect.period) << c.name;
    EXPECT_EQ(ch.targetPeriod, c.expect.targetPeriod) << c.name;
    EXPECT_EQ(ch.samplePos, c.expect.samplePos) << c.name;
    EXPECT_EQ(ch.sounding, c.expect.sounding) << c.name;
    EXPECT_EQ(ch.instrument, c.expect.instrument) << c.name;
    EXPECT_EQ(ch.volume, c.expect.volume) << c.name;
    EXPECT_EQ(ch.voiceUpdate, c.expect.voiceUpdate) << c.name;
    // The comparison is by pointer, so the channel must point into the harness's own module bytes
    // at the expected sample's offset.
    EXPECT_EQ(ch.sampleData, h.module.bytes.data() + h.module.sampleStart[c.expect.sample])
        << c.name;
    EXPECT_EQ(ch.sampleLength, b.instruments[c.expect.sample].sample.size()) << c.name;
  }
}

// A note sets the mixer step on both outputs. A G target sets no step. On the first slide tick the
// period moves from 1712 to 1708, and only the mixer recomputes its step; on the GUS the step
// stays at middle C's.
TEST(Sequencer, NoteSetsMixStepOnEitherOutput) {
  for (const bool gus : {false, true}) {
    ModuleBuilder b;
    b.put(0, 0, noteCell(0, 0x40));
    b.put(0, 1, with(noteCell(0, 0x50), 'G', 1));  // a target: no new step
    Harness h(b, gus);
    h.start();
    EXPECT_EQ(h.ch(0).stepFrac, 1616362680u) << (gus ? "GUS" : "mixer");
    h.ticks(6);
    EXPECT_EQ(h.ch(0).targetPeriod, 856u);
    EXPECT_EQ(h.ch(0).stepFrac, 1616362680u) << "a G target sets no step";
    h.ticks(1);
    EXPECT_EQ(h.ch(0).period, 1708u);
    if (gus) {
      EXPECT_EQ(h.ch(0).stepFrac, 1616362680u) << "on the GUS the slide goes to the card";
    } else {
      EXPECT_EQ(h.ch(0).stepFrac, 1620034914u) << "the mixer follows the slide";
    }
  }
}

// Per row, the GUS first sets volume 6000 on voices that stop, restart or are muted, then ramps
// and stops those being stopped or restarted. Next comes period, start and volume for each new
// note, and last the volume-only changes. 6000 and 61248 are the silence and full levels (0x1770,
// 0xEF40) from the volume test.
TEST(Sequencer, GusRowUpdateOrder) {
  // Channel 1 is counted but muted; channel 2 only changes volume; channel
  // 3 gets a note-off.
  ModuleBuilder b;
  b.channelSettings[1] = 0x88;
  b.put(0, 0, noteCell(0, 0x40));
  b.put(0, 0, volumeCell(2, 30));
  b.put(0, 0, noteCell(3, NoteOff));
  Harness h(b, true);
  ASSERT_TRUE(h.loaded);
  h.start();
  const std::vector<std::string> expected = {
      "volume 0 6000",  "volume 1 6000",  "volume 3 6000",  // silence what stops or restarts
      "ramp 0",         "stop 0",         "ramp 3",
      "stop 3",         "period 0 1712",  "start 0 0 0",  // start the new note
      "volume 0 61248", "volume 2 56992",                 // volumes 64 and 30
  };
  EXPECT_EQ(h.gus.take(), expected);
  // After the row, every channel's voiceUpdate is back to 0, including the one that only changed
  // volume.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(h.ch(c).voiceUpdate, 0) << "channel " << c;

  h.ticks(6);  // an empty row: only the muted channel is silenced again
  EXPECT_EQ(h.gus.take(), std::vector<std::string>{"volume 1 6000"});
}

// On the mixer path voiceUpdate flags pile up across rows. The note-off on row 1 adds updateStop
// to the start and volume flags that row 0 set.
TEST(Sequencer, MixerPathNeverConsumesVoiceUpdate) {
  ModuleBuilder b;
  b.put(0, 0, noteCell(0, 0x40));
  b.put(0, 1, noteCell(0, NoteOff));
  Harness h(b);
  h.start();
  EXPECT_EQ(h.ch(0).voiceUpdate, updateStart | updateVolume);
  h.ticks(6);
  EXPECT_EQ(h.ch(0).voiceUpdate, updateStart | updateVolume | updateStop);
}

// With orders 0xFE, 1, 0xFE, 0, seekOrder skips 0xFE from the given index and wraps any index at
// or past the end to the first pattern entry. It then sets nextOrder one past the entry found,
// patternPos to that pattern's first row, and row to 0.
TEST(SeekOrder, IndexesAndWrapping) {
  struct Case {
    const char* name;
    uint32_t index;
    bool found;
    uint32_t nextOrder;
    size_t pattern;
  };
  // Orders: 0xFE, 1, 0xFE, 0, 0xFF.
  const Case cases[] = {
      {"index 0 skips to the first pattern", 0, true, 2, 1},
      {"index at a pattern", 3, true, 4, 0},
      {"index at the end wraps", 4, true, 2, 1},
      {"index far past the list wraps", 0xFFFFFFFF, true, 2, 1},
  };
  for (const Case& c : cases) {
    ModuleBuilder b;
    b.orders = {0xFE, 1, 0xFE, 0};
    b.patterns.resize(2);
    Harness h(b);
    ASSERT_TRUE(h.loaded);
    // Row starts at 9 so that the reset to 0 can be seen.
    h.p.state.row = 9;
    EXPECT_EQ(seekOrder(h.p, c.index), c.found) << c.name;
    EXPECT_EQ(h.p.state.nextOrder, c.nextOrder) << c.name;
    EXPECT_EQ(h.p.state.patternPos, h.module.patternStart[c.pattern]) << c.name;
    EXPECT_EQ(h.p.state.row, 0) << c.name;
  }
}

}  // namespace
