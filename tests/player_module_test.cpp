/*
 * Checks how the player's loader reads a built module image: header speed and tempo, channel
 * settings, instrument rates and loops, and the first playable order. Tests build an image with
 * ModuleBuilder, sometimes alter the built bytes, and load it through Harness. They then inspect
 * Player state or the image bytes, which loading rewrites in places. The malformed and randomly
 * damaged cases expect each image either to be refused or to load and play many ticks.
 * playAndCheckBounds checks after every tick that no channel points outside the image.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "player/player.h"
#include "tests/player_test_module.h"

namespace {

using namespace player;
using namespace player_test;

uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
  // Little-endian. The top byte is cast first because b[at + 3] promotes to int, and a byte of
  // 0x80 or more shifted by 24 would not fit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void write16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  // Little-endian, low byte first, matching read32.
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

TEST(InitModule, HeaderSpeedAndTempo) {
  struct Case {
    const char* name;
    uint8_t speed;
    uint8_t tempo;
    uint32_t expectSpeed;
    uint32_t expectTickHz;
  };
  // Tempo cases fit tempo × 2 / 5 rounded down (140 gives 56, 3 gives 1). A tempo below 3 falls
  // back to 50 Hz, and speed 0 falls back to 6.
  const Case cases[] = {
      {"shipped values", 6, 125, 6, 50},
      {"tempo 140", 3, 140, 3, 56},
      {"tempo 255", 31, 255, 31, 102},
      {"lowest tempo with ticks", 1, 3, 1, 1},
      {"tempo below 3 keeps 50 Hz", 6, 2, 6, 50},
      {"speed 0 keeps 6", 0, 125, 6, 50},
  };
  for (const Case& c : cases) {
    ModuleBuilder b;
    b.speed = c.speed;
    b.tempo = c.tempo;
    Harness h(b);
    ASSERT_TRUE(h.loaded) << c.name;
    EXPECT_EQ(h.p.state.speed, c.expectSpeed) << c.name;
    EXPECT_EQ(h.p.state.tickHz, c.expectTickHz) << c.name;
    // Every case expects 2 orders and 1 instrument, whatever its speed and tempo.
    EXPECT_EQ(h.p.state.orderCount, 2u) << c.name;
    EXPECT_EQ(h.p.state.instrumentCount, 1) << c.name;
  }
}

TEST(InitModule, ChannelSettings) {
  struct Case {
    const char* name;
    std::vector<uint8_t> settings;  // the rest are 0xFF
    uint8_t channelCount;
    std::vector<uint8_t> enabled;    // channels 0 .. size-1
    std::vector<uint8_t> rightSide;  // channels 0 .. size-1
  };
  // The count is the number of settings other than 0xFF, so a gap still lets later settings count.
  // Settings with 0x80 set are counted but disabled. A channel is on the right when its low seven
  // bits are 8 or more: 0x80 left, 0x88 right, 7 left, 16 right.
  const Case cases[] = {
      {"shipped layout",
       {0, 9, 10, 3, 4, 13, 14, 7},
       8,
       {1, 1, 1, 1, 1, 1, 1, 1, 0},
       {0, 1, 1, 0, 0, 1, 1, 0}},
      {"muted settings count but never sound",
       {0x80, 0x88, 0xFE, 2},
       4,
       {0, 0, 0, 1, 0},
       {0, 1, 1, 0}},
      {"settings after a gap are counted", {0, 0xFF, 1}, 2, {1, 0, 1, 0}, {0, 0, 0}},
      {"type 16 and above is right", {16, 0x7F, 8, 7}, 4, {1, 1, 1, 1}, {1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    ModuleBuilder b;
    // Every setting the case does not give is 0xFF.
    b.channelSettings.fill(0xFF);
    std::copy(c.settings.begin(), c.settings.end(), b.channelSettings.begin());
    Harness h(b);
    ASSERT_TRUE(h.loaded) << c.name;
    EXPECT_EQ(h.p.state.channelCount, c.channelCount) << c.name;
    for (size_t k = 0; k < c.enabled.size(); ++k) {
      EXPECT_EQ(h.ch(static_cast<int>(k)).enabled, c.enabled[k]) << c.name << ", channel " << k;
    }
    for (size_t k = 0; k < c.rightSide.size(); ++k) {
      EXPECT_EQ(h.ch(static_cast<int>(k)).rightSide, c.rightSide[k]) << c.name << ", channel " << k;
    }
  }
}

TEST(InitModule, ChannelBeyondCountIsReadButNotPlayed) {
  // Settings 0, 0xFF, 1: two channels, so channel 2 is outside the count.
  ModuleBuilder b;
  b.channelSettings.fill(0xFF);
  b.channelSettings[0] = 0;
  b.channelSettings[2] = 1;
  // D20 slides the volume up by 2 per tick, so 40 would change if channel 2 were played.
  b.put(0, 0, with(withVolume(noteCell(2, note(4, 0)), 40), 'D', 0x20));
  Harness h(b, true);
  ASSERT_TRUE(h.loaded);
  h.start();
  EXPECT_EQ(h.ch(2).volume, 40) << "the entry still fills the channel's record";
  EXPECT_EQ(h.ch(2).period, 1712u);
  h.gus.take();
  // Ticks 1..5 of row 0 at the default speed, where the slide would act.
  h.ticks(5);
  EXPECT_EQ(h.ch(2).volume, 40) << "no tick effects outside the count";
  for (const std::string& call : h.gus.calls) {
    EXPECT_EQ(call.find(" 2"), std::string::npos) << "voice 2 was touched: " << call;
  }
}

TEST(InitModule, InstrumentRatesAndLoops) {
  ModuleBuilder b;
  b.instruments.resize(3);
  b.instruments[0].c2spd = 0x12345;  // only the low 16 bits are kept
  b.instruments[1].loops = true;
  b.instruments[1].loopStart = 16;
  b.instruments[1].loopEnd = 200;
  b.instruments[2].loops = false;  // loop values without the loop flag
  b.instruments[2].loopStart = 16;
  b.instruments[2].loopEnd = 200;
  // Twice 8363, so C-4 plays at half of 1712, the 856 checked below.
  b.instruments[2].c2spd = 16726;
  // Instrument 3 is index 2, the one-shot sample.
  b.put(0, 0, noteCell(0, note(4, 0), 3));
  Harness h(b);
  ASSERT_TRUE(h.loaded);

  EXPECT_EQ(h.p.instrumentC2spd[0], 0x2345);
  EXPECT_EQ(h.p.instrumentC2spd[1], 8363);
  EXPECT_EQ(h.p.instrumentC2spd[2], 16726);
  EXPECT_EQ(h.p.instrumentC2spd[3], 8363) << "entries beyond the count keep 8363";

  // The loader rewrites the image itself; offsets 0x14 and 0x18 of an instrument header hold loop
  // start and loop end.
  const auto& bytes = h.module.bytes;
  EXPECT_EQ(read32(bytes, h.module.instrumentHeader[1] + 0x14), 16u)
      << "looping sample keeps its loop";
  EXPECT_EQ(read32(bytes, h.module.instrumentHeader[1] + 0x18), 200u);
  EXPECT_EQ(read32(bytes, h.module.instrumentHeader[2] + 0x14), 0u)
      << "one-shot loop start cleared";
  EXPECT_EQ(read32(bytes, h.module.instrumentHeader[2] + 0x18), 0u) << "one-shot loop end cleared";

  h.start();
  EXPECT_EQ(h.ch(0).loopEnd, 0u) << "the one-shot sample plays once";
  EXPECT_EQ(h.ch(0).period, 856u);
  // The channel points into the image at the sample's start, and what is available runs to the
  // image's end rather than to the sample length.
  EXPECT_EQ(h.ch(0).sampleData, bytes.data() + h.module.sampleStart[2]);
  EXPECT_EQ(h.ch(0).sampleLength, 256u);
  EXPECT_EQ(h.ch(0).sampleAvailable, bytes.size() - h.module.sampleStart[2]);
}

TEST(InitModule, PositionsAtFirstPlayableOrder) {
  struct Case {
    const char* name;
    std::vector<uint8_t> orders;  // the closing 0xFF is added
    bool loads;
    uint32_t nextOrder;
    size_t pattern;
  };
  // 0xFE entries are skipped and 0xFF ends the list. nextOrder is the index after the order
  // played, so two leading skips give 3. A list with no playable order refuses the module.
  const Case cases[] = {
      {"first entry", {1, 0}, true, 1, 1},
      {"leading skips", {0xFE, 0xFE, 1, 0}, true, 3, 1},
      {"only skips", {0xFE, 0xFE}, false, 0, 0},
      {"empty list", {}, false, 0, 0},
      {"end marker before patterns", {0xFF, 0}, false, 0, 0},
  };
  for (const Case& c : cases) {
    ModuleBuilder b;
    b.orders = c.orders;
    b.patterns.resize(2);
    Harness h(b);
    EXPECT_EQ(h.loaded, c.loads) << c.name;
    if (!c.loads) continue;
    EXPECT_EQ(h.p.state.nextOrder, c.nextOrder) << c.name;
    // patternStart gives where each pattern begins in the built image.
    EXPECT_EQ(h.p.state.patternPos, h.module.patternStart[c.pattern]) << c.name;
    EXPECT_EQ(h.p.state.row, 0) << c.name;
  }
}

// Plays a loaded module for a while and checks that everything the outputs
// read stays inside the image.
void playAndCheckBounds(Harness& h, int tickCount, const std::string& name) {
  const uint8_t* begin = h.module.bytes.data();
  const uint8_t* end = begin + h.module.bytes.size();
  h.start();
  for (int t = 0; t < tickCount; ++t) {
    h.ticks(1);
    for (int c = 0; c < ChannelSlots; ++c) {
      const ChannelState& ch = h.ch(c);
      ASSERT_LE(ch.volume, 64) << name << ", tick " << t << ", channel " << c;
      if (ch.sampleData == nullptr) continue;
      ASSERT_GE(ch.sampleData, begin) << name << ", tick " << t << ", channel " << c;
      // Every sample pointer must reach exactly the image's end, so reading sampleAvailable bytes
      // from it stays inside.
      ASSERT_EQ(ch.sampleData + ch.sampleAvailable, end)
          << name << ", tick " << t << ", channel " << c;
      // The volatile read of the last available byte forces a real access, so a memory checker
      // would catch an out-of-range pointer.
      volatile uint8_t sink = 0;
      if (ch.sampleAvailable > 0) sink = ch.sampleData[ch.sampleAvailable - 1];
      (void)sink;
    }
    // The row stays in 0..63 and the tick countdown is never 0 between ticks.
    ASSERT_LT(h.p.state.row, 64) << name << ", tick " << t;
    ASSERT_GT(h.p.state.tickCountdown, 0u) << name << ", tick " << t;
  }
}

// A module with notes on every row, to be damaged by the cases below.
ModuleBuilder busyModule() {
  // 64 rows at speed 2 last 128 ticks, so a 200-tick run reaches pattern 1.
  ModuleBuilder b;
  b.speed = 2;
  b.orders = {0, 1};
  b.instruments.resize(2);
  b.instruments[1].loops = true;
  b.instruments[1].loopStart = 10;
  b.instruments[1].loopEnd = 250;
  for (size_t r = 0; r < 64; ++r) {
    // Pattern 0 gives channel 0 a note on every row, alternating instruments 1 and 2. Pattern 1
    // does the same for channel 1 with instrument 2 at volume 30.
    b.put(0, r, noteCell(0, note(4, static_cast<int>(r % 12)), static_cast<uint8_t>(1 + r % 2)));
    b.put(1, r, withVolume(noteCell(1, note(3, static_cast<int>(r % 12)), 2), 30));
  }
  return b;
}

TEST(InitModule, MalformedModulesLoadAndPlayOrAreRefused) {
  struct Case {
    const char* name;
    std::function<void(ModuleBuilder&)> changeModule;
    std::function<void(BuiltModule&)> changeBytes;
    bool loads;
    std::function<void(Harness&)> check;  // after playing, optional
  };
  const auto noBuilderChange = [](ModuleBuilder&) {};
  const auto noByteChange = [](BuiltModule&) {};
  // Header offsets 0x20 and 0x22 hold the order count and the instrument count; pointers are
  // written as 16-bit little-endian values.
  const Case cases[] = {
      {"header cut short", noBuilderChange, [](BuiltModule& m) { m.bytes.resize(0x50); }, false,
       nullptr},
      {"instrument count 100", noBuilderChange, [](BuiltModule& m) { m.bytes[0x22] = 100; }, false,
       nullptr},
      {"instrument count 255", noBuilderChange, [](BuiltModule& m) { m.bytes[0x22] = 255; }, false,
       nullptr},
      {"instrument count 0: notes name an empty instrument", noBuilderChange,
       [](BuiltModule& m) { m.bytes[0x22] = 0; }, true,
       [](Harness& h) { EXPECT_EQ(h.ch(0).sampleAvailable, 0u); }},
      {"order list without its closing 0xFF", [](ModuleBuilder& b) { b.closeOrders = false; },
       noByteChange, true, nullptr},
      {"image ends inside the order list", noBuilderChange,
       [](BuiltModule& m) { m.bytes.resize(0x61); }, true,
       [](Harness& h) {
         EXPECT_EQ(h.p.state.patternPos, 0x61u) << "pattern pointer outside: empty pattern";
       }},
      {"order count far beyond the image", noBuilderChange,
       [](BuiltModule& m) { write16(m.bytes, 0x20, 0xFFFF); }, true, nullptr},
      {"pattern pointer past the end", noBuilderChange,
       [](BuiltModule& m) { write16(m.bytes, m.patternPointers, 0xFFFF); }, true, nullptr},
      {"instrument pointer past the end", noBuilderChange,
       [](BuiltModule& m) { write16(m.bytes, m.instrumentPointers, 0xFFFF); }, true,
       [](Harness& h) { EXPECT_EQ(h.p.instrumentC2spd[0], 8363); }},
      {"sample pointer past the end", noBuilderChange,
       [](BuiltModule& m) { write16(m.bytes, m.instrumentHeader[1] + 0x0E, 0xFFFF); }, true,
       nullptr},
      {"sample length beyond the image", noBuilderChange,
       [](BuiltModule& m) { write16(m.bytes, m.instrumentHeader[0] + 0x12, 0x7FFF); }, true,
       nullptr},
      {"C2SPD 0", noBuilderChange,
       [](BuiltModule& m) { write16(m.bytes, m.instrumentHeader[0] + 0x20, 0); }, true, nullptr},
      {"volumes above 64 play at 64",
       [](ModuleBuilder& b) {
         b.instruments[0].volume = 200;
         b.put(0, 0, volumeCell(2, 99));
       },
       noByteChange, true, nullptr},
      {"notes with semitone 12..15 and instruments beyond the count",
       [](ModuleBuilder& b) {
         // Low nibbles 0xD and 0xF are semitones 13 and 15; instruments 50 and 255 lie past the
         // two built.
         b.put(0, 3, noteCell(2, 0x4D, 50));
         b.put(0, 4, noteCell(3, 0x9F, 255));
       },
       noByteChange, true, nullptr},
      {"pattern cut off by the end of the image", noBuilderChange,
       [](BuiltModule& m) {
         // Point pattern 1 at the image's last two bytes: an entry
         // that needs six bytes.
         m.bytes.resize(m.bytes.size() + 4, 0);
         const size_t size = m.bytes.size();
         // Pointers count 16-byte units, so the division rounds the target down to a unit boundary
         // at or before size - 4.
         write16(m.bytes, m.patternPointers + 2, static_cast<uint16_t>((size - 4) / 16));
         m.bytes[size - 2] = 0xE1;
         m.bytes[size - 1] = 0x40;
       },
       true, nullptr},
      {"speed and tempo effects with out-of-range values",
       [](ModuleBuilder& b) {
         b.put(0, 1, effectCell(2, 'A', 0));
         b.put(0, 2, effectCell(3, 'T', 0));
         b.put(0, 3, effectCell(2, 'B', 200));
         b.put(1, 5, effectCell(3, 'O', 0xFF));
       },
       noByteChange, true, nullptr},
  };
  // Each case starts from a fresh busyModule, alters the builder and then the bytes, and hands the
  // image to the Harness.
  for (const Case& c : cases) {
    ModuleBuilder b = busyModule();
    c.changeModule(b);
    BuiltModule m = b.build();
    c.changeBytes(m);
    Harness h(std::move(m));
    // A refused image must fail to load; a loaded one must stay in bounds for 300 ticks before its
    // own check runs.
    ASSERT_EQ(h.loaded, c.loads) << c.name;
    if (!h.loaded) continue;
    playAndCheckBounds(h, 300, c.name);
    if (c.check) c.check(h);
  }
}

TEST(InitModule, RandomlyDamagedModulesStayInBounds) {
  // Deterministic damage: each seed overwrites a few bytes of a valid
  // module, header and parapointers included.
  const BuiltModule valid = busyModule().build();
  int loadedCount = 0;
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    std::mt19937 random(seed);
    BuiltModule damaged = valid;
    auto& bytes = damaged.bytes;
    // The first three writes land before pattern 0, the last three anywhere in the image.
    const size_t headerEnd = valid.patternStart[0];
    for (int k = 0; k < 6; ++k) {
      const size_t limit = k < 3 ? headerEnd : bytes.size();
      bytes[random() % limit] = static_cast<uint8_t>(random());
    }
    // Every third seed also cuts the image to a random shorter length; even seeds play through the
    // card path.
    if (seed % 3 == 0) bytes.resize(random() % bytes.size());
    Harness h(std::move(damaged), seed % 2 == 0);
    if (!h.loaded) continue;
    ++loadedCount;
    playAndCheckBounds(h, 200, "seed " + std::to_string(seed));
  }
  EXPECT_GT(loadedCount, 50) << "too few damaged modules loaded to say anything";
}

}  // namespace
