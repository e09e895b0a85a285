// The software mixer: its tables, the channels into the accumulator, the
// output bytes, and the music's ticks counted in output frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player_test_module.h"
#include "sound/mixer.h"

namespace {

using player::ChannelState;
using player::Player;

// The mixer's memory outside any machine, with the tables built.
struct Mixer {
  explicit Mixer(bool stereo = false, uint8_t amplification = 48) {
    p.state.amplification = amplification;
    p.state.channelCount = 8;
    sound::setUpMixerMemory(memory.data());
    sound::buildMixTables(p);
    sound::setUpMixLoop(stereo);
    if (stereo) p.state.playerFlags |= player::stereo;
    p.state.samplesPerTick = 100000;  // no tick unless a case asks for one
    p.state.samplesToTick = 100000;
  }
  ~Mixer() { sound::mixerState = {}; }

  // Channel c plays `sample` from its start at a step of stepInt.stepFrac.
  ChannelState& play(int c, const std::vector<uint8_t>& sample, uint32_t stepInt,
                     uint32_t stepFrac = 0) {
    ChannelState& ch = p.channels[static_cast<size_t>(c)];
    ch.sounding = 1;
    ch.volume = 64;
    ch.sampleData = sample.data();
    ch.sampleAvailable = static_cast<uint32_t>(sample.size());
    ch.sampleLength = static_cast<uint32_t>(sample.size());
    ch.stepInt = stepInt;
    ch.stepFrac = stepFrac;
    return ch;
  }

  // The accumulator after mixing n frames of every channel.
  std::vector<uint16_t> mix(uint32_t n) {
    std::fill_n(sound::mixerState.mixAccumulator, sound::MixAccumulatorWords, sound::MixSilence);
    sound::mixChannels(p, 0, n);
    return {sound::mixerState.mixAccumulator, sound::mixerState.mixAccumulator + n};
  }

  std::vector<uint8_t> render(uint32_t bytes) {
    std::vector<uint8_t> out(bytes);
    sound::renderSpan(p, out.data(), bytes);
    return out;
  }

  std::vector<uint8_t> memory = std::vector<uint8_t>(sound::MixerMemoryBytes);
  Player p;
};

// A sample of exactly `length` bytes with no spare capacity, so that a
// sanitizer sees any read past it.
std::vector<uint8_t> exactSample(std::vector<uint8_t> bytes) {
  bytes.shrink_to_fit();
  return bytes;
}

std::vector<uint8_t> ramp(size_t length, uint8_t first = 0) {
  std::vector<uint8_t> s(length);
  for (size_t i = 0; i < length; ++i) s[i] = static_cast<uint8_t>(first + i);
  return exactSample(s);
}

TEST(MixTables, ClipTableSlopeFollowsAmplification) {
  struct Case {
    uint8_t amplification;
    uint32_t index;
    uint8_t value;
  } cases[] = {
      {48, 0, 0},       {48, 682, 0},    {48, 683, 0},     {48, 1024, 128}, {48, 1151, 175},
      {48, 1364, 255},  {48, 1365, 255}, {48, 2047, 255},  {16, 0, 0},      {16, 8, 1},
      {16, 1024, 128},  {16, 2047, 255}, {5, 1024, 128},   {5, 2047, 255},  {0x90, 8, 1},
      {127, 1024, 128}, {127, 894, 0},   {127, 1153, 255}, {64, 768, 0},    {64, 1279, 255},
  };
  for (const Case& c : cases) {
    Mixer m(false, c.amplification);
    EXPECT_EQ(sound::mixerState.ClipTable[c.index], c.value)
        << "amplification " << int{c.amplification} << ", index " << c.index;
  }
}

TEST(MixTables, VolumeTableScalesAroundTheMiddle) {
  struct Case {
    uint32_t row, column;
    int16_t value;
  } cases[] = {{64, 0, -128}, {64, 255, 127}, {64, 128, 0}, {0, 0, 0},  {0, 255, 0},
               {32, 1, -63},  {32, 255, 63},  {1, 255, 1},  {1, 0, -2}, {63, 0, -126}};
  Mixer m;
  for (const Case& c : cases) {
    EXPECT_EQ(sound::mixerState.VolumeTable[c.row * 256 + c.column], c.value)
        << "row " << c.row << ", column " << c.column;
  }
}

TEST(Mixer, MonoOutputBytes) {
  const std::vector<uint8_t> full = exactSample(std::vector<uint8_t>(600, 0xFF));
  struct Case {
    const char* name;
    int channels;
    uint8_t volume;
    uint8_t expected;
  } cases[] = {
      {"one channel at 64, byte FFh adds 127", 1, 64, 175},
      {"two channels", 2, 64, 223},  // 1024 + 254 = 1278: (595 * 256) / 682
      {"three channels clip", 3, 64, 255},
      {"volume 0 is silence", 1, 0, 128},
      {"a volume above 64 plays as 64", 1, 200, 175},
  };
  for (const Case& c : cases) {
    Mixer m;
    for (int ch = 0; ch < c.channels; ++ch) m.play(ch, full, 1).volume = c.volume;
    const std::vector<uint8_t> out = m.render(64);
    for (size_t k = 0; k < out.size(); ++k) {
      ASSERT_EQ(out[k], c.expected) << c.name << ", byte " << k;
    }
  }
}

TEST(Mixer, StereoSidesHearEachOther) {
  const std::vector<uint8_t> full = exactSample(std::vector<uint8_t>(600, 0xFF));
  struct Case {
    const char* name;
    bool left, right;
    uint8_t leftByte, rightByte;
  } cases[] = {
      // x = 127: 5x/4 = 158 -> 1182 -> 187; 2x/4 = 63 -> 1087 -> 151; 7x/4 = 222 -> 1246 -> 211.
      {"left alone", true, false, 187, 151},
      {"right alone", false, true, 151, 187},
      {"both sides equal", true, true, 211, 211},
      {"silence", false, false, 128, 128},
  };
  for (const Case& c : cases) {
    Mixer m(true);
    if (c.left) m.play(0, full, 1).rightSide = 0;
    if (c.right) m.play(1, full, 1).rightSide = 1;
    const std::vector<uint8_t> out = m.render(64);
    for (size_t i = 0; i < out.size(); i += 2) {
      ASSERT_EQ(out[i], c.leftByte) << c.name << ", frame " << i / 2 << " left";
      ASSERT_EQ(out[i + 1], c.rightByte) << c.name << ", frame " << i / 2 << " right";
    }
    EXPECT_EQ(m.p.channels[0].samplePos, c.left ? 32u : 0u) << c.name << ": 64 bytes, 32 frames";
  }
}

// The conversion of the accumulator: the stereo shifts round toward minus
// infinity, and sums that more channels than the module's eight can reach
// are held at the ends of ClipTable.
TEST(Mixer, OutputShiftsFloorAndSumsStayInsideTheClipTable) {
  const std::vector<uint8_t> zeros = exactSample(std::vector<uint8_t>(600, 0x00));
  const std::vector<uint8_t> full = exactSample(std::vector<uint8_t>(600, 0xFF));
  struct Case {
    const char* name;
    bool stereo;
    uint8_t amplification;
    int channels;  // on the left side in stereo
    const std::vector<uint8_t>* sample;
    uint8_t volume;
    uint8_t first, second;  // mono: every byte; stereo: left and right
  } cases[] = {
      // Amplification 127: w = 258, lo = 895. One channel at volume 1 plays
      // byte 00h as -2: left 1024 + (-10 >> 2) = 1021 gives 125 (truncating
      // would give 1022 and 126); right 1024 + (-4 >> 2) = 1023 gives 127.
      {"stereo floors", true, 127, 1, &zeros, 1, 125, 127},
      {"sixteen channels of FFh hold at 2047", false, 48, 16, &full, 64, 255, 255},
      {"sixteen channels of 00h hold at 0", false, 48, 16, &zeros, 64, 0, 0},
      {"thirty-two channels of 00h wrap no further", false, 16, 32, &zeros, 64, 0, 0},
      {"sixteen a side clip in stereo", true, 48, 16, &full, 64, 255, 255},
  };
  for (const Case& c : cases) {
    Mixer m(c.stereo, c.amplification);
    m.p.state.channelCount = 32;
    for (int ch = 0; ch < c.channels; ++ch) {
      ChannelState& state = m.play(ch, *c.sample, 1);
      state.volume = c.volume;
      state.rightSide = 0;
    }
    const std::vector<uint8_t> out = m.render(64);
    for (size_t k = 0; k < out.size(); ++k) {
      ASSERT_EQ(out[k], (c.stereo && k % 2 == 1) ? c.second : c.first) << c.name << ", byte " << k;
    }
  }
}

TEST(Mixer, ChannelsThatDoNotSoundAreSkippedAndCleared) {
  const std::vector<uint8_t> full = exactSample(std::vector<uint8_t>(600, 0xFF));
  Mixer m;
  m.play(0, full, 1).enabled = 0;
  m.play(1, full, 1).sounding = 0;
  const std::vector<uint16_t> acc = m.mix(32);
  for (uint16_t word : acc) ASSERT_EQ(word, 1024);
  EXPECT_EQ(m.p.channels[0].sounding, 0) << "disabled: sounding cleared";
  EXPECT_EQ(m.p.channels[0].samplePos, 0u);
}

// Which position each frame read: the accumulator holds 896 + byte for a
// channel at volume 64 (1024 + byte - 128), 1024 where it was silent.
struct RunCase {
  const char* name;
  uint32_t length, loopStart, loopEnd;
  uint32_t stepInt, stepFrac;
  uint32_t startPos;
  uint32_t frames;
  std::vector<int> reads;  // position read by each frame, -1 for silence
  uint32_t endPos;
  uint8_t sounding;
  // The bytes after the sample copy the loop's start, as in a module; when
  // false they go on as their own ramp, so that every wrap point shows.
  bool loopCopy = true;
};

std::vector<RunCase> runCases() {
  auto seq = [](int first, int count, int step = 1) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(first + i * step);
    return v;
  };
  // Positions first + floor(1.5 i).
  auto seqHalf = [](int first, int count) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(first + i * 3 / 2);
    return v;
  };
  auto join = [](std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  return {
      // One-shot, step 1: the run goes 128 bytes past the end into the
      // continuation, then the channel ends and the rest is silent.
      {"one-shot runs past its end by 128", 16, 0, 0, 1, 0, 0, 200,
       join(seq(0, 144), std::vector<int>(56, -1)), 144, 0},
      // Loop 50..100 at step 3: one run of 40 frames reads up to 117 (the
      // continuation), then the overshoot carries over: 120 -> 70.
      {"loop keeps its phase", 100, 50, 100, 3, 0, 0, 40, seq(0, 40, 3), 70, 1},
      // A run of 76 frames reads up to 225, far into the continuation: 228
      // wraps to 78, and the next run goes on from there.
      {"a long run wraps by whole loops", 100, 50, 100, 3, 0, 0, 80,
       join(seq(0, 76, 3), seq(78, 4, 3)), 90, 1},
      {"loop end equal to loop start ends at the limit", 16, 16, 16, 1, 0, 0, 200,
       join(seq(0, 144), std::vector<int>(56, -1)), 144, 0},
      // Step 1.5: the run's length comes from the whole step alone, (100 +
      // 128) / 1 = 228 frames, reading up to 340 in bytes that are not the
      // loop's; 342 wraps to 92, and the last run of 12 frames ends at 110,
      // which wraps to 60.
      {"a fractional step runs by its whole part", 100, 50, 100, 1, 0x80000000, 0, 240,
       join(seqHalf(0, 228), seqHalf(92, 12)), 60, 1, false},
      // Effect O past the sample: nothing readable, the channel ends at once.
      {"offset far past the sample", 16, 0, 0, 1, 0, 60000, 32, std::vector<int>(32, -1), 60000, 0},
      {"step 0 stays put", 16, 0, 0, 0, 0, 5, 20, std::vector<int>(20, 5), 5, 1},
      // k = (16 + 128) / 200 = 0: a step of more than 128 bytes ends at once.
      {"step above 128 ends at once", 16, 0, 0, 200, 0, 0, 8, std::vector<int>(8, -1), 0, 0},
  };
}

// The sample, then its 512 continuation bytes: the loop's start again for a
// loop, 0x80 after a one-shot; a ramp so each byte is known.
std::vector<uint8_t> runCaseBytes(const RunCase& c) {
  std::vector<uint8_t> bytes(c.length + 512);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const bool looping = c.loopCopy && c.loopEnd > c.loopStart;
    size_t src = i;
    if (i >= c.length) src = looping ? c.loopStart + (i - c.length) % (c.loopEnd - c.loopStart) : i;
    bytes[i] = static_cast<uint8_t>(src);
  }
  return exactSample(bytes);
}

ChannelState& playRunCase(Mixer& m, int c, const RunCase& rc, const std::vector<uint8_t>& bytes) {
  ChannelState& ch = m.play(c, bytes, rc.stepInt, rc.stepFrac);
  ch.sampleLength = rc.length;
  ch.loopStart = rc.loopStart;
  ch.loopEnd = rc.loopEnd;
  ch.samplePos = rc.startPos;
  return ch;
}

// Checks the words of one channel's side against the positions it read.
void expectReads(const RunCase& c, const std::vector<uint8_t>& bytes,
                 const std::vector<uint16_t>& acc, uint32_t stride, const std::string& label) {
  ASSERT_EQ(c.reads.size(), c.frames) << label;
  for (uint32_t f = 0; f < c.frames; ++f) {
    const int expected = c.reads[f] < 0 ? 1024 : 896 + bytes[static_cast<size_t>(c.reads[f])];
    ASSERT_EQ(acc[f * stride], expected) << label << ", frame " << f;
  }
}

TEST(Mixer, RunsLoopsAndEnds) {
  for (const RunCase& c : runCases()) {
    const std::vector<uint8_t> bytes = runCaseBytes(c);
    Mixer m;
    ChannelState& ch = playRunCase(m, 0, c, bytes);
    expectReads(c, bytes, m.mix(c.frames), 1, c.name);
    EXPECT_EQ(ch.samplePos, c.endPos) << c.name;
    EXPECT_EQ(ch.sounding, c.sounding) << c.name;
  }
}

// Channels that add into the same words are mixed two at a time. A channel
// still reads, wraps and ends where it would alone, whichever channel shares
// its words: here partners at volume 0, which add nothing but cut the
// shared passes at their own run ends, loop wraps and endings.
TEST(Mixer, AChannelPlaysTheSameWhicheverChannelItIsMixedWith) {
  struct Partner {
    const char* name;
    uint32_t length, loopStart, loopEnd;
    uint32_t stepInt, stepFrac;
  };
  const Partner partners[] = {
      {"a one-shot that ends after a few frames", 4, 0, 0, 7, 0},
      {"a short loop that wraps often", 40, 30, 40, 1, 0x60000000},
      {"a slow loop", 300, 0, 300, 0, 0x30000000},
  };
  for (const bool stereo : {false, true}) {
    for (const Partner& q : partners) {
      std::vector<uint8_t> partnerBytes(q.length + 512, 0xFF);
      partnerBytes = exactSample(partnerBytes);
      for (const bool partnerFirst : {true, false}) {
        for (const RunCase& c : runCases()) {
          const std::string label = std::string(c.name) + " with " + q.name +
                                    (partnerFirst ? " before it" : " after it") +
                                    (stereo ? ", stereo" : ", mono");
          const std::vector<uint8_t> bytes = runCaseBytes(c);
          // The partner alone, for where it should end.
          Mixer alone(stereo);
          ChannelState& solo = alone.play(0, partnerBytes, q.stepInt, q.stepFrac);
          solo.sampleLength = q.length;
          solo.loopStart = q.loopStart;
          solo.loopEnd = q.loopEnd;
          alone.mix(c.frames);

          Mixer m(stereo);
          ChannelState& ch = playRunCase(m, partnerFirst ? 1 : 0, c, bytes);
          ChannelState& other = m.play(partnerFirst ? 0 : 1, partnerBytes, q.stepInt, q.stepFrac);
          other.volume = 0;
          other.sampleLength = q.length;
          other.loopStart = q.loopStart;
          other.loopEnd = q.loopEnd;
          std::fill_n(sound::mixerState.mixAccumulator, sound::MixAccumulatorWords,
                      sound::MixSilence);
          sound::mixChannels(m.p, 0, c.frames);
          const uint16_t* acc = sound::mixerState.mixAccumulator;
          const uint32_t stride = stereo ? 2 : 1;
          expectReads(c, bytes, {acc, acc + c.frames * stride}, stride, label);
          EXPECT_EQ(ch.samplePos, c.endPos) << label;
          EXPECT_EQ(ch.sounding, c.sounding) << label;
          EXPECT_EQ(other.samplePos, solo.samplePos) << label;
          EXPECT_EQ(other.sampleFrac, solo.sampleFrac) << label;
          EXPECT_EQ(other.sounding, solo.sounding) << label;
        }
      }
    }
  }
}

TEST(Mixer, FastStepStopsAtTheEndOfTheImage) {
  // Step 1.99 on a 400-byte one-shot: the run estimate (528 frames) would
  // read about 1050 bytes, past the 912 that exist; the run is cut at the
  // last readable byte and the channel ends.
  std::vector<uint8_t> bytes = exactSample(std::vector<uint8_t>(400 + 512, 0xFF));
  Mixer m;
  ChannelState& ch = m.play(0, bytes, 1, 0xFD70A3D7);
  ch.sampleLength = 400;
  const std::vector<uint16_t> acc = m.mix(1000);
  uint32_t sounded = 0;
  while (sounded < acc.size() && acc[sounded] == 1024 + 127) ++sounded;
  EXPECT_EQ(sounded, 459u) << "frames whose read lies below 912";
  for (uint32_t f = sounded; f < acc.size(); ++f) ASSERT_EQ(acc[f], 1024) << "frame " << f;
  EXPECT_EQ(ch.sounding, 0);
}

TEST(Mixer, PiecesOfMoreThan1024FramesContinue) {
  const std::vector<uint8_t> bytes = ramp(256);
  Mixer m;
  ChannelState& ch = m.play(0, bytes, 0, 0x10000000);  // 1/16 byte a frame
  ch.loopStart = 0;
  ch.loopEnd = 256;
  const std::vector<uint16_t> acc = m.mix(3000);
  for (uint32_t f = 0; f < 3000; ++f) ASSERT_EQ(acc[f], 896 + f / 16) << "frame " << f;
  EXPECT_EQ(ch.samplePos, 3000u / 16);
}

TEST(Mixer, TicksRunAtFrameBoundaries) {
  struct Case {
    const char* name;
    bool stereo;
    uint32_t toTick, perTick, bytes;
    uint32_t ticks, toTickAfter;
  } cases[] = {
      {"no boundary inside", false, 100, 100, 40, 0, 60},
      {"a tick due at the start runs first", false, 0, 100, 40, 1, 60},
      {"ending on a boundary leaves it for the next span", false, 40, 100, 40, 0, 0},
      {"several boundaries", false, 10, 100, 400, 4, 10},
      {"stereo counts frames, not bytes", true, 10, 100, 400, 2, 10},
      {"the whole ring", false, 444, 444, 4096, 9, 444 - (4096 - 444) % 444},
  };
  for (const Case& c : cases) {
    player_test::ModuleBuilder builder;
    builder.speed = 255;
    player_test::Harness h(builder);
    ASSERT_TRUE(h.loaded);
    h.start();
    Mixer m(c.stereo);
    m.p = h.p;
    if (c.stereo) m.p.state.playerFlags |= player::stereo;
    m.p.state.samplesToTick = c.toTick;
    m.p.state.samplesPerTick = c.perTick;
    const uint32_t countdown = m.p.state.tickCountdown;
    m.render(c.bytes);
    EXPECT_EQ(countdown - m.p.state.tickCountdown, c.ticks) << c.name;
    EXPECT_EQ(m.p.state.samplesToTick, c.toTickAfter) << c.name;
  }
}

}  // namespace
