/*
 * Plays one-channel modules built by ModuleBuilder and checks, tick by tick, how each effect
 * changes channel 0's period, volume, sounding flag and sample position, and which card calls it
 * sends. traceLastRow writes the rows into pattern 0 and plays up to the last row. It throws away
 * the card calls seen so far, then snapshots the channel after the row is read and after each
 * traced tick. Case tables feed it and compare whole traces. A few tests drive the Harness
 * directly to reach state the trace does not record, or call effect routines such as portaUp on a
 * bare Player.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "player/player.h"
#include "tests/player_test_module.h"

namespace {

using namespace player;
using namespace player_test;
using Calls = std::vector<std::string>;

// Channel 0 over the ticks of the last of the given rows (rows 0.. of
// pattern 0): entry 0 just after the row is read, entry t after its tick t.
// The last tick also reads the empty row that follows.
struct Trace {
  // All five vectors grow together, one entry per snapshot, so each holds ticks + 1 entries (7
  // with the default options), indexed as at() labels them.
  std::vector<uint32_t> period;
  std::vector<int> volume;
  std::vector<int> sounding;
  std::vector<uint32_t> samplePos;
  std::vector<Calls> calls;  // GUS calls of the tick (entry 0: the tick that read the row)
};

struct TraceOptions {
  // Also the ticks per row of the rows before the last, which traceLastRow multiplies to find how
  // many ticks reach the last row.
  uint8_t speed = 6;
  // Passed to the Harness to choose the card path (true) or the mixer path.
  bool gus = true;
  int ticks = -1;  // ticks of the row to trace; -1 = speed
  // Called before every traced tick (to stand in for the mixer).
  std::function<void(ChannelState&)> beforeTick = nullptr;
};

// Expects the module to load. With a single row, start() itself reads it and entry 0 carries the
// calls start() made.
Trace traceLastRow(const std::vector<Row>& rows, const TraceOptions& options = {}) {
  ModuleBuilder b;
  b.speed = options.speed;
  for (size_t r = 0; r < rows.size(); ++r) {
    for (const Cell& c : rows[r]) b.put(0, r, c);
  }
  Harness h(b, options.gus);
  EXPECT_TRUE(h.loaded);
  Trace trace;
  const auto snapshot = [&] {
    const ChannelState& ch = h.ch(0);
    trace.period.push_back(ch.period);
    trace.volume.push_back(ch.volume);
    trace.sounding.push_back(ch.sounding);
    trace.samplePos.push_back(ch.samplePos);
    // take() drains the recorded calls, so each entry holds only what that tick sent.
    trace.calls.push_back(h.gus.take());
  };
  h.start();
  if (rows.size() > 1) {
    // Example: three rows at speed 6 give 2 × 6 - 1 = 11 ticks, which stop just before the tick
    // that reads row 2.
    h.ticks(static_cast<int>(rows.size() - 1) * options.speed - 1);
    // Drops the earlier rows' calls so entry 0 holds only the calls of the tick that reads the
    // last row.
    h.gus.take();
    h.ticks(1);
  }
  snapshot();
  // Zero traces only the read, as SampleOffset does.
  const int ticks = options.ticks < 0 ? options.speed : options.ticks;
  for (int t = 1; t <= ticks; ++t) {
    // Runs before each traced tick but not before the read, so RetriggerInterval sees 100 added
    // ahead of tick 1.
    if (options.beforeTick) options.beforeTick(h.ch(0));
    h.ticks(1);
    snapshot();
  }
  return trace;
}

std::string at(size_t t) {
  // Label for failure messages, matching the entry index of a Trace.
  return t == 0 ? "on read" : "tick " + std::to_string(t);
}

// The setup row of most cases: C-4 on instrument 1 at volume 32, period 1712.
Row c4(uint8_t volume = 32) {
  return {withVolume(noteCell(0, 0x40), volume)};
}
Row fxRow(char letter, uint8_t param) {
  return {effectCell(0, letter, param)};
}

TEST(TickEffects, VolumeSlide) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    std::vector<int> volume;  // on read, ticks 1..6
  };
  // D0F acts on the read and from tick 2: 32 - 15 = 17, then 2, then it floors at 0. D05 and the
  // fine forms wait for tick 2. DF0 counts as an upward slide of 15 capped at 64 (32, 47, 62, 64).
  // After D05 has run ticks 2..6 (32 - 25 = 7), D00 repeats it from 7.
  const Case cases[] = {
      {"D0F drops at once and on ticks 2..6", {c4(), fxRow('D', 0x0F)}, {17, 17, 2, 0, 0, 0, 0}},
      {"D05 waits for tick 2", {c4(), fxRow('D', 0x05)}, {32, 32, 27, 22, 17, 12, 7}},
      {"D30 slides up", {c4(), fxRow('D', 0x30)}, {32, 32, 35, 38, 41, 44, 47}},
      {"DF3 fine down once", {c4(), fxRow('D', 0xF3)}, {32, 32, 29, 29, 29, 29, 29}},
      {"DFF fine down by 15", {c4(), fxRow('D', 0xFF)}, {32, 32, 17, 17, 17, 17, 17}},
      {"D3F fine up once", {c4(), fxRow('D', 0x3F)}, {32, 32, 35, 35, 35, 35, 35}},
      {"D35 fine up ignores the low nibble",
       {c4(), fxRow('D', 0x35)},
       {32, 32, 35, 35, 35, 35, 35}},
      {"DF0 slides up by 15, limited to 64",
       {c4(), fxRow('D', 0xF0)},
       {32, 32, 47, 62, 64, 64, 64}},
      {"D00 repeats the last slide",
       {c4(), fxRow('D', 0x05), fxRow('D', 0x00)},
       {7, 7, 2, 0, 0, 0, 0}},
      {"L slides like D", {c4(), fxRow('L', 0x05)}, {32, 32, 27, 22, 17, 12, 7}},
      {"K slides like D", {c4(), fxRow('K', 0x30)}, {32, 32, 35, 38, 41, 44, 47}},
  };
  for (const Case& c : cases) {
    const Trace trace = traceLastRow(c.rows);
    for (size_t t = 0; t < c.volume.size(); ++t) {
      EXPECT_EQ(trace.volume[t], c.volume[t]) << c.name << ", " << at(t);
    }
  }
}

TEST(TickEffects, VolumeSlideReachesGusOnItsTicks) {
  // At speed 3 the trace has ticks 1..3, and tick 3 also reads the empty row. The 17 set on the
  // read sends nothing until tick 2 drops the volume to 2.
  const Trace trace = traceLastRow({c4(), fxRow('D', 0x0F)}, {.speed = 3});
  EXPECT_EQ(trace.calls[0], Calls{}) << "the drop on read waits for the next slide step";
  EXPECT_EQ(trace.calls[1], Calls{});
  EXPECT_EQ(trace.calls[2], Calls{"volume 0 42600"}) << "volume 2";
  EXPECT_EQ(trace.calls[3], Calls{"volume 0 6000"}) << "volume 0";
}

TEST(TickEffects, NothingFromTickTwoActsAtSpeedOne) {
  // C-4 then D-4 as a G05 target (speed 1: G moves once, to 1692), so that
  // L has somewhere to go; H41 sets the vibrato that K would continue.
  const std::vector<Row> setup = {c4(), {with(noteCell(0, 0x42, 0), 'G', 5)}, fxRow('H', 0x41)};
  // At speed 1 every tick reads a new row, so neither the read nor the two traced ticks is tick 2
  // or later. Each effect must therefore leave the period 1692 and the volume 32 as they were.
  const std::pair<char, uint8_t> effects[] = {{'D', 0x05}, {'D', 0xF3}, {'D', 0x3F}, {'E', 0x02},
                                              {'E', 0xF2}, {'E', 0xE2}, {'F', 0x02}, {'F', 0xF2},
                                              {'H', 0x41}, {'K', 0x05}, {'L', 0x05}};
  for (const auto& [letter, param] : effects) {
    std::vector<Row> rows = setup;
    rows.push_back(fxRow(letter, param));
    // ticks = 2 traces two further reads, both of empty rows.
    const Trace trace = traceLastRow(rows, {.speed = 1, .ticks = 2});
    // A letter, two hex digits and the terminator fit.
    char name[8];
    std::snprintf(name, sizeof name, "%c%02X", letter, param);
    for (size_t t = 0; t <= 2; ++t) {
      EXPECT_EQ(trace.period[t], 1692u) << name << ", " << at(t);
      EXPECT_EQ(trace.volume[t], 32) << name << ", " << at(t);
    }
    // Reading the next, empty row sends nothing to the card.
    EXPECT_EQ(trace.calls[1], Calls{}) << name;
  }
}

TEST(TickEffects, Portamento) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    std::vector<uint32_t> period;  // on read, ticks 1..6
  };
  // E, F and G steps are four times the parameter (E02 = 8, G05 = 20). Fx forms step x × 4 and Ex
  // forms step x, both once on tick 2. F05 ends at 1712 - 5 × 20 = 1612, and E00 climbs back by
  // 20. G moves from tick 1, L continues it from tick 2, and both stop at the target 1524.
  const Case cases[] = {
      {"E02 on each of ticks 2..6",
       {c4(), fxRow('E', 0x02)},
       {1712, 1712, 1720, 1728, 1736, 1744, 1752}},
      {"EF2 fine, once", {c4(), fxRow('E', 0xF2)}, {1712, 1712, 1720, 1720, 1720, 1720, 1720}},
      {"EE2 extra fine, once",
       {c4(), fxRow('E', 0xE2)},
       {1712, 1712, 1714, 1714, 1714, 1714, 1714}},
      {"F02 slides up", {c4(), fxRow('F', 0x02)}, {1712, 1712, 1704, 1696, 1688, 1680, 1672}},
      {"FF1 fine up", {c4(), fxRow('F', 0xF1)}, {1712, 1712, 1708, 1708, 1708, 1708, 1708}},
      {"FE1 extra fine up", {c4(), fxRow('F', 0xE1)}, {1712, 1712, 1711, 1711, 1711, 1711, 1711}},
      {"E00 after F05 uses 0x05",
       {c4(), fxRow('F', 0x05), fxRow('E', 0x00)},
       {1612, 1612, 1632, 1652, 1672, 1692, 1712}},
      {"G05 moves on all six ticks",
       {c4(), {with(noteCell(0, 0x42, 0), 'G', 5)}},
       {1712, 1692, 1672, 1652, 1632, 1612, 1592}},
      {"L with the same memory moves on five and stops at the target",
       {c4(), {with(noteCell(0, 0x42, 0), 'G', 5)}, fxRow('L', 0x00)},
       {1592, 1592, 1572, 1552, 1532, 1524, 1524}},
      {"G00 keeps the speed",
       {c4(), {with(noteCell(0, 0x42, 0), 'G', 5)}, fxRow('G', 0x00)},
       {1592, 1572, 1552, 1532, 1524, 1524, 1524}},
      {"G downwards",
       {{noteCell(0, 0x42)}, {with(noteCell(0, 0x40, 0), 'G', 5)}},
       {1524, 1544, 1564, 1584, 1604, 1624, 1644}},
      {"G step larger than the distance lands on the target",
       {c4(), {with(noteCell(0, 0x41, 0), 'G', 0x20)}},
       {1712, 1616, 1616, 1616, 1616, 1616, 1616}},
  };
  for (const Case& c : cases) {
    const Trace trace = traceLastRow(c.rows);
    for (size_t t = 0; t < c.period.size(); ++t) {
      EXPECT_EQ(trace.period[t], c.period[t]) << c.name << ", " << at(t);
    }
    // Each change of the period is passed to the card on its tick.
    for (size_t t = 1; t < c.period.size(); ++t) {
      // Only ticks where the period changed must show a period call; other calls on that tick are
      // allowed.
      if (c.period[t] == c.period[t - 1]) continue;
      const std::string call = "period 0 " + std::to_string(c.period[t]);
      EXPECT_NE(std::find(trace.calls[t].begin(), trace.calls[t].end(), call), trace.calls[t].end())
          << c.name << ", " << at(t) << ": " << call;
    }
  }
}

TEST(TickEffects, PortamentoOutOfRangeStopsTheNote) {
  // FDF slides by 892: 1712 -> 820, then 892 >= 820 stops the note.
  const Trace up = traceLastRow({c4(), fxRow('F', 0xDF)}, {.speed = 4});
  // Entries are the read and ticks 1..4; once the note stops, the period is left at 820.
  EXPECT_EQ(up.period, (std::vector<uint32_t>{1712, 1712, 820, 820, 820}));
  EXPECT_EQ(up.sounding, (std::vector<int>{1, 1, 1, 0, 0}));
  EXPECT_EQ(up.calls[3], Calls{"volume 0 6000"});

  // An amount equal to the period stops the note too.
  Player p;
  p.channels[0].period = 8;
  p.channels[0].sounding = 1;
  // Fine slide 2 × 4 = 8, equal to the period, applied by calling portaUp directly on a fresh
  // Player outside any tick.
  p.channels[0].effectParam = 0xF2;
  portaUp(p, 0);
  EXPECT_EQ(p.channels[0].sounding, 0);
  EXPECT_EQ(p.channels[0].period, 8u);

  // E past the 32-bit range.
  p.channels[0].period = 0xFFFFFFF0;
  p.channels[0].sounding = 1;
  // A normal slide of 4 × 4 = 16 from 0xFFFFFFF0 would reach 2^32; the note stops and the period
  // is kept.
  p.channels[0].effectParam = 0x04;
  portaDown(p, 0);
  EXPECT_EQ(p.channels[0].sounding, 0);
  EXPECT_EQ(p.channels[0].period, 0xFFFFFFF0u);
}

TEST(TickEffects, Vibrato) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    uint8_t speed;
    std::vector<Calls> calls;  // ticks 1..speed (the last also reads the next, empty row)
  };
  // Tick 1 sends nothing because the position moves only from tick 2 (H41: 4, 8, 12). The tick
  // that reads a row without vibrato sends the base period back. K00 goes on sliding with row 0's
  // D02, and KF3 slides once on tick 2 with no vibrato for the row.
  const Case cases[] = {
      {"H41: positions 4, 8, 12, then back to the period",
       {c4(), fxRow('H', 0x41)},
       4,
       {{}, {"period 0 1715"}, {"period 0 1717"}, {"period 0 1719", "period 0 1712"}}},
      {"HCF: full depth, floored, down to -120",
       {c4(), fxRow('H', 0xCF)},
       5,
       {{},
        {"period 0 1822"},
        {"period 0 1797"},
        {"period 0 1666"},
        {"period 0 1592", "period 0 1712"}}},
      {"H00 goes on from the position reached",
       {c4(), fxRow('H', 0x41), fxRow('H', 0x00)},
       4,
       {{}, {"period 0 1719"}, {"period 0 1719"}, {"period 0 1717", "period 0 1712"}}},
      {"K00 slides with the old D and goes on with the vibrato",
       {{with(withVolume(noteCell(0, 0x40), 32), 'D', 0x02)}, fxRow('H', 0x41), fxRow('K', 0x00)},
       4,
       {{},
        {"volume 0 55544", "period 0 1719"},
        {"volume 0 55024", "period 0 1719"},
        {"volume 0 54520", "period 0 1717", "period 0 1712"}}},
      {"KF3 slides once and ends the vibrato for the row",
       {c4(), fxRow('H', 0x41), fxRow('K', 0xF3)},
       4,
       {{}, {"volume 0 56784"}, {}, {"period 0 1712"}}},
  };
  for (const Case& c : cases) {
    const Trace trace = traceLastRow(c.rows, {.speed = c.speed});
    // Entry 0, the read, is not compared here.
    for (size_t t = 1; t < trace.calls.size(); ++t) {
      EXPECT_EQ(trace.calls[t], c.calls[t - 1]) << c.name << ", " << at(t);
    }
    EXPECT_EQ(trace.period.back(), 1712u) << c.name << ": vibrato never changes the period";
  }
}

TEST(TickEffects, VibratoEndsAndRestartsFromZero) {
  ModuleBuilder b;
  b.speed = 4;
  b.put(0, 0, noteCell(0, 0x40));
  b.put(0, 1, effectCell(0, 'H', 0x41));
  // Row 3's H00 reuses the kept 0x41, so only the position, reset by row 2, can differ from row 1.
  b.put(0, 3, effectCell(0, 'H', 0x00));
  Harness h(b, true);
  h.start();
  h.ticks(4 + 3);  // row 1's ticks 1..3: positions 4, 8
  EXPECT_EQ(h.ch(0).vibratoPos, 8);
  h.ticks(1);  // reads row 2, which has no vibrato
  // Reading a row without vibrato zeroes both the position and the flags.
  EXPECT_EQ(h.ch(0).vibratoPos, 0);
  EXPECT_EQ(h.ch(0).vibratoFlags, 0);
  h.ticks(4);  // reads row 3: the vibrato starts again at position 0
  h.gus.take();
  h.ticks(2);
  EXPECT_EQ(h.gus.take(), Calls{"period 0 1715"}) << "position 4 again";
}

TEST(RowEffects, VibratoParameterNibbles) {
  struct Case {
    const char* name;
    uint8_t param;
    uint8_t vibratoParam;
  };
  // Each nonzero nibble replaces its half of the kept parameter: H05 keeps the 4 and takes the 5,
  // giving 0x45.
  const Case cases[] = {
      {"H00 keeps both", 0x00, 0x41},
      {"H40 keeps the depth", 0x40, 0x41},
      {"H05 keeps the speed", 0x05, 0x45},
      {"H23 replaces both", 0x23, 0x23},
  };
  for (const Case& c : cases) {
    Player p;
    p.channels[0].vibratoParam = 0x41;
    vibratoSetup(p, 0, c.param);
    EXPECT_EQ(p.channels[0].vibratoParam, c.vibratoParam) << c.name;
    EXPECT_EQ(p.channels[0].vibratoFlags & vibratoThisRow, vibratoThisRow)
        << c.name << ": marks the row";
  }
}

TEST(TickEffects, Arpeggio) {
  struct Case {
    const char* name;
    uint8_t param;
    uint8_t speed;
    std::vector<Calls> calls;  // ticks 1..speed, then the first tick of the next row
  };
  // At speed 3 the cycle +4, +7, 0 ends on tick 3, which also reads the next row. At speed 4, tick
  // 4 starts the cycle again at +4, and that row read does not send 1712. The card therefore keeps
  // 1358 while the period field stays 1712.
  const Case cases[] = {
      {"J47 at speed 3: +4, +7, 0",
       0x47,
       3,
       {{"period 0 1358"}, {"period 0 1142"}, {"period 0 1712"}, {}}},
      {"J47 at speed 4 ends on +4, which keeps sounding",
       0x47,
       4,
       {{"period 0 1358"}, {"period 0 1142"}, {"period 0 1712"}, {"period 0 1358"}, {}}},
      {"a zero offset gives period - 1",
       0x04,
       3,
       {{"period 0 1711"}, {"period 0 1358"}, {"period 0 1712"}, {}}},
  };
  for (const Case& c : cases) {
    // One tick past the row, to show that the next row's first tick sends nothing.
    const Trace trace =
        traceLastRow({c4(), fxRow('J', c.param)}, {.speed = c.speed, .ticks = c.speed + 1});
    for (size_t t = 1; t < trace.calls.size(); ++t) {
      EXPECT_EQ(trace.calls[t], c.calls[t - 1]) << c.name << ", " << at(t);
    }
    EXPECT_EQ(trace.period.back(), 1712u) << c.name;
  }
}

TEST(TickEffects, RetriggerVolume) {
  // Q with interval 1 restarts on tick 1 of its row.
  struct Case {
    uint8_t x;
    uint8_t from;
    int to;
  };
  // The high nibble picks the change after one restart. 1..5 subtract 1, 2, 4, 8, 16; 6 takes two
  // thirds rounded down (32 to 21); 7 halves. 9..D add the same amounts, E takes three halves and
  // F doubles. 0 and 8 leave the volume as it is, and the result stays in 0..64.
  const Case cases[] = {
      {0x0, 32, 32}, {0x1, 32, 31}, {0x2, 32, 30}, {0x3, 32, 28}, {0x4, 32, 24}, {0x5, 32, 16},
      {0x6, 32, 21}, {0x7, 32, 16}, {0x8, 32, 32}, {0x9, 32, 33}, {0xA, 32, 34}, {0xB, 32, 36},
      {0xC, 32, 40}, {0xD, 32, 48}, {0xE, 32, 48}, {0xF, 32, 64}, {0x5, 10, 0},  // floor 0
      {0x6, 1, 0},                                                               // two thirds of 1
      {0xD, 60, 64},                                                             // limited to 64
      {0xE, 50, 64}, {0xF, 40, 64},
  };
  for (const Case& c : cases) {
    const Trace trace =
        traceLastRow({c4(c.from), fxRow('Q', static_cast<uint8_t>(c.x << 4 | 1))}, {.ticks = 1});
    EXPECT_EQ(trace.volume[1], c.to) << "x " << int{c.x} << " from " << int{c.from};
  }
}

TEST(TickEffects, RetriggerInterval) {
  // Q83: every third tick, volume unchanged. On the mixer path the sample
  // position (advanced by the mixer before each tick here) goes back to 0.
  const Trace mixer =
      traceLastRow({c4(), fxRow('Q', 0x83)},
                   {.gus = false, .beforeTick = [](ChannelState& ch) { ch.samplePos += 100; }});
  // Ticks 3 and 6 restart, so the 200 + 100 reached there shows as 0.
  EXPECT_EQ(mixer.samplePos, (std::vector<uint32_t>{0, 100, 200, 0, 100, 200, 0}));
  EXPECT_EQ(mixer.volume, (std::vector<int>{32, 32, 32, 32, 32, 32, 32}));

  const Trace gus = traceLastRow({c4(), fxRow('Q', 0x83)});
  // Each restart stops the voice, starts it from offset 0 and sends the unchanged volume again.
  const Calls restart = {"stop 0", "start 0 0 0", "volume 0 57384"};
  const std::vector<Calls> expected = {{}, {}, {}, restart, {}, {}, restart};
  EXPECT_EQ(gus.calls[0], Calls{}) << "the row's own restart does not reach the card";
  for (size_t t = 1; t < expected.size(); ++t) EXPECT_EQ(gus.calls[t], expected[t]) << at(t);
}

TEST(TickEffects, NoteCut) {
  struct Case {
    const char* name;
    std::vector<Row> rows;
    size_t cutTick;
  };
  // SC0 behaves as SC1. The cut clears sounding and sends a single volume call on the cut tick.
  const Case cases[] = {
      {"SC3 cuts on tick 3", {c4(), fxRow('S', 0xC3)}, 3},
      {"SC1 cuts on tick 1", {c4(), fxRow('S', 0xC1)}, 1},
      {"SC0 cuts on tick 1", {c4(), fxRow('S', 0xC0)}, 1},
      {"S00 reuses the counted-down memory and cuts on tick 1",
       {c4(), fxRow('S', 0xC3), {with(noteCell(0, 0x40), 'S', 0x00)}},
       1},
  };
  for (const Case& c : cases) {
    const Trace trace = traceLastRow(c.rows);
    // Sounding stays 1 up to the tick before the cut and is 0 from the cut on.
    for (size_t t = 0; t <= 6; ++t) {
      EXPECT_EQ(trace.sounding[t], t < c.cutTick ? 1 : 0) << c.name << ", " << at(t);
    }
    EXPECT_EQ(trace.calls[c.cutTick], Calls{"volume 0 20000"}) << c.name;
  }
}

TEST(TickEffects, NoteDelay) {
  // SD2 on a note: silent on its row's read, started on tick 2.
  const std::vector<Row> rows = {c4(), {with(noteCell(0, 0x50), 'S', 0xD2)}};
  // Note 0x50 gives period 856 here. The old C-4 keeps playing on the card until tick 2 restarts
  // the voice with the new note.
  const Trace gus = traceLastRow(rows);
  EXPECT_EQ(gus.calls[0], Calls{}) << "the voice goes on with the old note";
  EXPECT_EQ(gus.calls[1], Calls{});
  EXPECT_EQ(gus.calls[2], (Calls{"stop 0", "period 0 856", "start 0 0 0", "volume 0 61248"}));
  // Sounding is 0 from the read even on the card path, though the card voice is only stopped on
  // tick 2.
  EXPECT_EQ(gus.sounding, (std::vector<int>{0, 0, 1, 1, 1, 1, 1}));

  const Trace mixer = traceLastRow(rows, {.gus = false});
  EXPECT_EQ(mixer.sounding, (std::vector<int>{0, 0, 1, 1, 1, 1, 1}))
      << "the mixer falls silent at once";
  EXPECT_EQ(mixer.period[0], 856u) << "the step is set when the row is read";
}

TEST(TickEffects, PatternDelay) {
  // Row 1 holds the delay, row 2 sets volume 5 on channel 0; channel 1
  // slides up by 1 on every tick but the first.
  struct Case {
    const char* name;
    Row row1;
    uint8_t speed;
    int rowTicks;
  };
  // Row length is speed × (delay + 1), multiplied over every SE on the row: 6 × 3 = 18, 6 × 2 × 3
  // = 36, 1 × 4 = 4.
  const Case cases[] = {
      {"SE2 at speed 6 lasts 18 ticks", {effectCell(2, 'S', 0xE2)}, 6, 18},
      {"SE1 and SE2 on one row multiply",
       {effectCell(2, 'S', 0xE1), effectCell(3, 'S', 0xE2)},
       6,
       36},
      {"SE3 at speed 1 lasts 4 ticks", {effectCell(2, 'S', 0xE3)}, 1, 4},
  };
  for (const Case& c : cases) {
    ModuleBuilder b;
    b.speed = c.speed;
    // Channel 1 starts at volume 0, so its count of slide steps can be read straight off its
    // volume.
    b.put(0, 0, volumeCell(1, 0));
    b.put(0, 1, effectCell(1, 'D', 0x10));
    for (const Cell& cell : c.row1) b.put(0, 1, cell);
    b.put(0, 2, volumeCell(0, 5));
    Harness h(b);
    h.start();
    // Row 0 lasts speed ticks, and the last of them reads row 1.
    h.ticks(c.speed);
    // These are ticks 1 .. rowTicks - 1 of row 1. The slide runs on 2 .. rowTicks - 1, giving
    // rowTicks - 2 steps (16 for SE2 at speed 6).
    h.ticks(c.rowTicks - 1);
    EXPECT_EQ(h.ch(0).volume, 0) << c.name << ": the row is still going";
    EXPECT_EQ(h.ch(1).volume, c.rowTicks - 2)
        << c.name << ": the slide acts on all but the first tick";
    h.ticks(1);
    EXPECT_EQ(h.ch(0).volume, 5) << c.name << ": the next row is read";
  }
}

TEST(RowEffects, SpeedAndTempo) {
  struct Case {
    const char* name;
    Cell cell;
    int rowTicks;
    uint32_t tickHz;
    uint32_t samplesPerTick;
    Calls calls;  // GUS calls on read
  };
  // Starts from speed 6 and 50 Hz. The tempo cases fit tempo × 2 / 5 rounded down: 0x21 = 33 gives
  // 13 and 0x8C = 140 gives 56. T20 leaves the rate and sends nothing; only a changed rate sends a
  // tickrate call.
  const Case cases[] = {
      {"A03: its own row already lasts 3 ticks", effectCell(1, 'A', 3), 3, 50, 444, {}},
      {"A01", effectCell(1, 'A', 1), 1, 50, 444, {}},
      {"A00 is ignored", effectCell(1, 'A', 0), 6, 50, 444, {}},
      {"T20 leaves the tempo", effectCell(1, 'T', 0x20), 6, 50, 444, {}},
      {"T21 gives 13 Hz", effectCell(1, 'T', 0x21), 6, 13, 1709, {"tickrate 13"}},
      {"T8C gives 56 Hz", effectCell(1, 'T', 0x8C), 6, 56, 396, {"tickrate 56"}},
      {"TFF gives 102 Hz", effectCell(1, 'T', 0xFF), 6, 102, 217, {"tickrate 102"}},
  };
  for (const Case& c : cases) {
    ModuleBuilder b;
    b.put(0, 1, c.cell);
    b.put(0, 2, volumeCell(0, 9));
    Harness h(b, true);
    h.start();
    // Ticks 1..5 of row 0 at speed 6; the next tick reads row 1.
    h.ticks(5);
    h.gus.take();
    h.ticks(1);  // reads row 1
    EXPECT_EQ(h.gus.take(), c.calls) << c.name;
    EXPECT_EQ(h.p.state.tickHz, c.tickHz) << c.name;
    EXPECT_EQ(h.p.state.samplesPerTick, c.samplesPerTick) << c.name;
    // The countdown to the next tick restarts with the new length rather than finishing the old
    // one.
    EXPECT_EQ(h.p.state.samplesToTick, c.samplesPerTick) << c.name;
    h.ticks(c.rowTicks - 1);
    EXPECT_EQ(h.ch(0).volume, 0) << c.name << ": row 1 still going";
    h.ticks(1);
    EXPECT_EQ(h.ch(0).volume, 9) << c.name << ": row 2 read after " << c.rowTicks << " ticks";
  }
}

TEST(RowEffects, SampleOffset) {
  // O10 with a note starts 4096 bytes in; without a note the position
  // jumps at once and the card hears of it only at its next start.
  const Trace withNote = traceLastRow({{with(noteCell(0, 0x40), 'O', 0x10)}}, {.ticks = 0});
  EXPECT_EQ(withNote.samplePos[0], 4096u);
  EXPECT_EQ(withNote.calls[0], (Calls{"volume 0 6000", "ramp 0", "stop 0", "period 0 1712",
                                      "start 0 0 4096", "volume 0 61248"}));

  // Without a note, O02 moves samplePos to 2 × 256 = 512 at once and sends nothing.
  const Trace withoutNote = traceLastRow({c4(), fxRow('O', 0x02)}, {.ticks = 0});
  EXPECT_EQ(withoutNote.samplePos[0], 512u);
  EXPECT_EQ(withoutNote.calls[0], Calls{});
}

TEST(RowEffects, EffectParamIsSharedByAllEffects) {
  // Q00 after E03: the retrigger interval comes from the shared memory.
  ModuleBuilder b;
  b.put(0, 0, noteCell(0, 0x40));
  b.put(0, 1, effectCell(0, 'E', 0x03));
  b.put(0, 2, effectCell(0, 'Q', 0x00));
  Harness h(b);
  h.start();
  // At speed 6, tick 12 reads row 2; Q00 takes 0x03 from E03's memory and loads a count of 3.
  h.ticks(12);
  EXPECT_EQ(h.ch(0).effectParam, 0x03);
  EXPECT_EQ(h.ch(0).retrigCount, 3);
  EXPECT_EQ(h.ch(0).effect, fx('Q'));
}

TEST(EffectTables, WhatThePlayerActsOn) {
  // A row action, a tick action or both: A, B, C, D, E, F, G, H, J, K, L, O,
  // Q, S and T. I, M, N, P, R and U..Z do nothing at all.
  const std::string actedOn = "ABCDEFGHJKLOQST";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    EXPECT_EQ(player::actsOnEffect(fx(letter)), actedOn.find(letter) != std::string::npos)
        << letter;
  }
  EXPECT_FALSE(player::actsOnEffect(0)) << "no effect";
  EXPECT_FALSE(player::actsOnEffect(27)) << "beyond Z";
  EXPECT_FALSE(player::actsOnEffect(255));
  // S: SB pattern loop and SD note delay on the row; SC note cut, SD and SE
  // pattern delay on the ticks.
  const std::string specials = "BCDE";
  for (uint8_t x = 0; x < 16; ++x) {
    EXPECT_EQ(player::actsOnSpecial(x), specials.find("0123456789ABCDEF"[x]) != std::string::npos)
        << "S"
        << "0123456789ABCDEF"[x];
  }
  EXPECT_FALSE(player::actsOnSpecial(16));
}

}  // namespace
