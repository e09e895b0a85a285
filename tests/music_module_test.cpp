// The show's module as the music tool builds it: its shape, its samples and
// their continuation data, the effects its patterns use, where its sections
// land on the show's ticks, how often the mix clips, and whether another
// player takes it in.
#include "tools/music/music_module.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/pack_layout.h"
#include "player/module.h"
#include "player/state.h"
#include "tools/music/composition.h"
#include "tools/music/mix_model.h"

namespace {

// Builds the module once, on first use, and hands every test the same bytes; a build error fails
// the first test that asks for them.
const std::vector<uint8_t>& module() {
  static const std::vector<uint8_t> bytes = [] {
    const music::WriteResult r = music::buildModule();
    EXPECT_EQ(r.error, "");
    return r.bytes;
  }();
  return bytes;
}

// Little-endian 16-bit read from the module, as the S3M header stores it: bytes 0x32 0x00 give 50.
uint32_t word(uint32_t at) {
  return module()[at] | (module()[at + 1] << 8);
}
// Two words, the low one first, make a 32-bit value.
uint32_t dword(uint32_t at) {
  return word(at) | (word(at + 2) << 16);
}

// One instrument header's fields as the file holds them, with offset already turned into a byte
// position.
struct SampleView {
  int index;
  std::string name;
  uint32_t offset, length, loopStart, loopEnd;
  bool loops;
  uint8_t flags;
};

// The instrument pointers follow the 0x60-byte header and the order list, one 16-bit word each,
// and each points in 16-byte units.
std::vector<SampleView> samples() {
  std::vector<SampleView> out;
  const uint32_t orders = word(0x20), instruments = word(0x22);
  for (uint32_t i = 0; i < instruments; ++i) {
    // With 50 orders, instrument 2's pointer sits at 0x60 + 50 + 4 = 150; a pointer of 10 puts its
    // header at byte 160.
    const uint32_t h = word(0x60 + orders + 2 * i) * 16;
    SampleView s;
    s.index = static_cast<int>(i);
    // The name is read up to its terminating zero byte.
    s.name = std::string(reinterpret_cast<const char*>(&module()[h + 0x30]));
    // The sample's position is a three-byte paragraph number, high byte first at 0x0D, then the
    // word at 0x0E; times 16 it becomes a byte offset.
    s.offset = ((module()[h + 0x0D] << 16) | word(h + 0x0E)) * 16;
    s.length = dword(h + 0x10);
    s.loopStart = dword(h + 0x14);
    s.loopEnd = dword(h + 0x18);
    s.flags = module()[h + 0x1F];
    // Flag bit 0 marks a looped sample.
    s.loops = (s.flags & 1) != 0;
    out.push_back(s);
  }
  return out;
}

// Numbered from 1, the way the instruments are counted in the messages.
std::string label(const SampleView& s) {
  return "sample " + std::to_string(s.index + 1) + " (" + s.name + ")";
}

// Every pattern entry, unpacked, with its pattern and row.
struct Entry {
  int pattern, row, channel;
  uint8_t note, instrument, effect, param;
};

// Pattern pointers come after the instrument pointers; each pattern begins with a two-byte length
// that is skipped, then 64 rows of packed entries.
std::vector<Entry> entries() {
  std::vector<Entry> out;
  const uint32_t orders = word(0x20), instruments = word(0x22), patterns = word(0x24);
  for (uint32_t p = 0; p < patterns; ++p) {
    uint32_t at = word(0x60 + orders + 2 * instruments + 2 * p) * 16 + 2;
    for (int row = 0; row < 64; ++row) {
      // A zero byte ends a row; any other byte starts an entry whose low five bits name the
      // channel.
      while (const uint8_t what = module()[at++]) {
        // Note 0xFF stands for no note, so entries without one stay distinct from note 0.
        Entry e{static_cast<int>(p), row, what & 31, 0xFF, 0, 0, 0};
        if (what & 0x20) {
          e.note = module()[at++];
          e.instrument = module()[at++];
        }
        // The volume byte is skipped, since no test here reads it.
        if (what & 0x40) ++at;
        if (what & 0x80) {
          e.effect = module()[at++];
          e.param = module()[at++];
        }
        out.push_back(e);
      }
    }
  }
  return out;
}

TEST(MusicModuleShape, HeaderHoldsTheShippedLayout) {
  struct Case {
    const char* what;
    uint32_t offset;
    int bytes;
    uint32_t expected;
  };
  const Case cases[] = {
      {"order entries", 0x20, 2, 50},  {"instruments", 0x22, 2, 22},
      {"patterns", 0x24, 2, 24},       {"unsigned samples", 0x2A, 2, 2},
      {"global volume", 0x30, 1, 64},  {"initial speed", 0x31, 1, 6},
      {"initial tempo", 0x32, 1, 125}, {"type byte", 0x1D, 1, 16},
  };
  for (const Case& c : cases) {
    const uint32_t v = c.bytes == 2 ? word(c.offset) : module()[c.offset];
    EXPECT_EQ(v, c.expected) << c.what;
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&module()[0x2C]), 4), "SCRM");
  // Only the first eight channels are set up; 0xFF turns the other 24 off.
  const uint8_t settings[] = {0, 9, 10, 3, 4, 13, 14, 7};
  for (int c = 0; c < 32; ++c) {
    EXPECT_EQ(module()[0x40 + c], c < 8 ? settings[c] : 0xFF) << "channel setting " << c;
  }
  for (uint32_t i = 0; i < 50; ++i) {
    const uint8_t order = module()[0x60 + i];
    // Entry 49 must be the 0xFF end marker; every entry before it must name one of the 24
    // patterns.
    if (i == 49) {
      EXPECT_EQ(order, 0xFF) << "the last order entry ends the list";
    } else {
      EXPECT_LT(order, 24) << "order entry " << i;
    }
  }
}

// The build must fill the reserved ModuleBytes exactly, zero every byte past its content, and give
// the same bytes each time it runs.
TEST(MusicModuleShape, FillsExactlyTheBytesTheProgramCountsBack) {
  const music::WriteResult r = music::buildModule();
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.bytes.size(), data::ModuleBytes);
  ASSERT_LE(r.contentBytes, data::ModuleBytes);
  for (uint32_t i = r.contentBytes; i < r.bytes.size(); ++i) {
    ASSERT_EQ(r.bytes[i], 0) << "padding byte at " << i;
  }
  EXPECT_EQ(r.bytes, module()) << "two builds differ";
}

TEST(MusicModuleShape, RefusesContentLongerThanTheReservedLength) {
  // A reserved length of 100,000 bytes is too small for the composed song, so the writer must
  // return an error and no bytes.
  const music::WriteResult r = music::writeS3m(music::composeSong(), 100'000);
  EXPECT_NE(r.error, "");
  EXPECT_TRUE(r.bytes.empty());
}

// Each sample is followed by 512 bytes of continuation, so a mixer that reads past a sample's end
// still gets sound that belongs to it.
TEST(MusicModuleSamples, EachIsFollowedByItsContinuationData) {
  for (const SampleView& s : samples()) {
    SCOPED_TRACE(label(s));
    // Flag bits 1 and 2 must be clear, for mono 8-bit data.
    EXPECT_EQ(s.flags & 6, 0) << "mono 8-bit";
    ASSERT_LE(s.offset + s.length + 512, module().size());
    const uint8_t* data = &module()[s.offset];
    // A looped sample's continuation repeats the loop's start, and a loop shorter than 512 bytes
    // could not supply it.
    if (s.loops) {
      EXPECT_EQ(s.loopEnd, s.length);
      ASSERT_GE(s.loopEnd - s.loopStart, 512u) << "loop shorter than the continuation";
      for (uint32_t i = 0; i < 512; ++i) {
        ASSERT_EQ(data[s.length + i], data[s.loopStart + i]) << "continuation byte " << i;
      }
    } else {
      // A sample that doesn't loop must fade toward 0x80, the unsigned silence level, with no byte
      // moving further from it than the byte before, and reach it within 32 bytes.
      int previous = std::abs(data[s.length - 1] - 0x80);
      for (uint32_t i = 0; i < 512; ++i) {
        const int distance = std::abs(data[s.length + i] - 0x80);
        ASSERT_LE(distance, previous) << "continuation byte " << i << " moves away from silence";
        previous = distance;
      }
      EXPECT_EQ(data[s.length + 511], 0x80);
      EXPECT_EQ(data[s.length + 32], 0x80) << "the fall to silence is short";
    }
  }
}

// Only the looped part is measured on a looped sample, since that is the part that repeats.
TEST(MusicModuleSamples, AreCentredAndLoopWithoutAStep) {
  for (const SampleView& s : samples()) {
    SCOPED_TRACE(label(s));
    const uint8_t* data = &module()[s.offset];
    const uint32_t from = s.loops ? s.loopStart : 0;
    double sum = 0;
    int largestStep = 0;
    for (uint32_t i = from; i < s.length; ++i) {
      sum += data[i];
      if (i > from) largestStep = std::max(largestStep, std::abs(data[i] - data[i - 1]));
    }
    const double mean = sum / (s.length - from);
    EXPECT_NEAR(mean, 128.0, 1.5) << "offset from the centre";
    if (s.loops) {
      // The jump from the last byte back to loopStart may be no larger than the largest step
      // inside the loop, so the seam makes no click.
      const int seam = std::abs(data[s.length - 1] - data[s.loopStart]);
      EXPECT_LE(seam, largestStep) << "the loop's seam jumps further than any step inside it";
    }
  }
}

TEST(MusicModulePatterns, UseTheEffectsThePlayerActsOnInTheirSafeForms) {
  const std::set<char> actedOn = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
                                  'J', 'K', 'L', 'O', 'Q', 'S', 'T'};
  std::set<std::string> used;
  const std::vector<SampleView> sample = samples();
  for (const Entry& e : entries()) {
    if (e.effect == 0) continue;
    // Effect numbers start at 1 for 'A', so effect 20 is 'T'.
    const char letter = static_cast<char>('A' + e.effect - 1);
    const std::string where = "pattern " + std::to_string(e.pattern) + " row " +
                              std::to_string(e.row) + " channel " + std::to_string(e.channel);
    EXPECT_TRUE(actedOn.count(letter)) << letter << " at " << where;
    std::string name(1, letter);
    // For S, the high nibble of the parameter picks the command, so SC and SB are recorded
    // separately.
    if (letter == 'S') name += "0123456789ABCDEF"[e.param >> 4];
    used.insert(name);
    switch (letter) {
      case 'E':
        // Only EEx and EFx, the fine slides, pass this check.
        EXPECT_GE(e.param, 0xE0) << "only the fine forms of E, at " << where;
        break;
      case 'J':
      case 'Q':
        // A zero parameter would reuse an earlier one, and players keep that memory in different
        // ways.
        EXPECT_NE(e.param, 0) << "no reliance on the shared parameter memory, at " << where;
        break;
      case 'T':
        // Tempos whose tick rate is whole, so every player keeps the same time.
        EXPECT_GT(e.param, 0x20) << where;
        // param × 50 / 125 is the tick rate in Hz; tempo 140 gives 56 Hz and passes, while 128
        // gives 51.2 Hz and fails.
        EXPECT_EQ(e.param * 50 % 125, 0) << "tempo " << int{e.param} << " at " << where;
        break;
      case 'S':
        // Only SC, SB and SE pass here; SC and SE take a count of at least 2.
        EXPECT_TRUE((e.param >> 4) == 0xC || (e.param >> 4) == 0xB || (e.param >> 4) == 0xE)
            << where;
        EXPECT_GE(e.param & 15, 2) << "cuts on tick 2 or later, at " << where;
        break;
      case 'O':
        ASSERT_NE(e.instrument, 0) << "offset without a note, at " << where;
        // The offset counts 256-byte steps into the sample, so the parameter times 256 must fall
        // inside the instrument that is playing.
        EXPECT_LT(e.param * 256u, sample[e.instrument - 1].length)
            << "offset beyond " << label(sample[e.instrument - 1]) << " at " << where;
        break;
      default:
        break;
    }
  }
  // Each of these effects must be used at least once.
  for (const char* required : {"A", "C", "E", "J", "O", "SC", "T"}) {
    EXPECT_TRUE(used.count(required)) << required << " is never used";
  }
}

// Plays the module as the show does, through the player core and the mixer's
// arithmetic, for the show's 6100 ticks and its closing fade.
struct ShowRun {
  music::MixStats stats;
  std::vector<std::vector<double>> rowTicks;  // per play position, per row
};

// The mixer's row callback gives a frame number; dividing by the mix rate and multiplying by
// ShowTickHz turns that frame into show ticks.
ShowRun playShow(bool stereo) {
  std::vector<uint8_t> image = module();
  player::Player p;
  music::MixModel mixer(48, stereo);
  ShowRun run;
  EXPECT_TRUE(mixer.start(p, image));
  const uint32_t rate = p.state.mixRate;
  // Row 0 of the first play position is set to tick 0 beforehand, and a callback for row 0 opens
  // the next position.
  run.rowTicks = {{0.0}};
  int position = 0;
  std::vector<uint8_t> out;
  mixer.render(
      p, (music::ShowEndTick + 32) * rate / music::ShowTickHz, out, [&](uint64_t frame, int row) {
        if (row == 0) {
          ++position;
          run.rowTicks.emplace_back();
        }
        run.rowTicks[position].push_back(static_cast<double>(frame) * music::ShowTickHz / rate);
      });
  run.stats = mixer.stats();
  return run;
}

TEST(MusicModuleTimeline, EachPartOfTheShowStartsOnItsSection) {
  // No tempo makes the GUS's tick as short as the Sound Blaster's, so the
  // sections are timed between the two: on every card, and in players that
  // keep the exact tempo, within four show ticks (114 ms) of the part.
  const ShowRun run = playShow(false);
  const std::vector<music::ComposedPattern> patterns = music::composePatterns();
  const std::vector<uint8_t> orders = music::orderList();
  for (const music::PartCue& cue : music::partCues()) {
    ASSERT_LT(cue.playIndex, static_cast<int>(run.rowTicks.size())) << cue.part;
    ASSERT_LT(cue.row, static_cast<int>(run.rowTicks[cue.playIndex].size())) << cue.part;
    const double sb = run.rowTicks[cue.playIndex][cue.row];
    EXPECT_NEAR(sb, cue.tick, 4.0) << cue.part << " on the Sound Blaster";
    for (const music::TickClock clock : {music::TickClock::Gus, music::TickClock::Nominal}) {
      // rowStartSeconds times 35, the show's ticks per second, gives the planned row in show
      // ticks.
      const double at =
          music::rowStartSeconds(patterns, orders, cue.playIndex, cue.row, clock) * 35;
      EXPECT_NEAR(at, cue.tick, 4.0)
          << cue.part << (clock == music::TickClock::Gus ? " on the GUS" : " at the exact tempo");
    }
  }
}

// The plan for the Sound Blaster clock must match the mixer's rows to within a hundredth of a
// tick.
TEST(MusicModuleTimeline, PlannedTimingMatchesThePlayersRows) {
  const ShowRun run = playShow(false);
  const std::vector<music::ComposedPattern> patterns = music::composePatterns();
  const std::vector<uint8_t> orders = music::orderList();
  for (const music::PartCue& cue : music::partCues()) {
    const double planned = music::rowStartSeconds(patterns, orders, cue.playIndex, cue.row,
                                                  music::TickClock::SoundBlaster) *
                           music::ShowTickHz;
    EXPECT_NEAR(run.rowTicks[cue.playIndex][cue.row], planned, 0.01) << cue.part;
  }
}

TEST(MusicModuleLevels, EightChannelsRarelyClipAtTheMixersGain) {
  for (const bool stereo : {false, true}) {
    const ShowRun run = playShow(stereo);
    // The share of output bytes clipped must stay under 0.1% in both mono and stereo, and the
    // mixer must never read past a sample's data.
    const double share =
        static_cast<double>(run.stats.clippedBytes) / static_cast<double>(run.stats.outputBytes);
    EXPECT_LT(share, 0.001) << (stereo ? "stereo" : "mono");
    EXPECT_EQ(run.stats.overreadBytes, 0u) << (stereo ? "stereo" : "mono");
  }
}

TEST(MusicModuleOtherPlayer, LibopenmptLoadsAndPlaysIt) {
  int error = 0;
  const char* message = nullptr;
  openmpt_module* mod =
      openmpt_module_create_from_memory2(module().data(), module().size(), nullptr, nullptr,
                                         nullptr, nullptr, &error, &message, nullptr);
  ASSERT_NE(mod, nullptr) << (message ? message : "no message");
  const char* type = openmpt_module_get_metadata(mod, "type");
  EXPECT_STREQ(type, "s3m");
  openmpt_free_string(type);
  // The file holds 50 order entries, but the 0xFF end marker is not counted, which leaves 49.
  EXPECT_EQ(openmpt_module_get_num_orders(mod), 49);
  EXPECT_EQ(openmpt_module_get_num_patterns(mod), 24);
  EXPECT_EQ(openmpt_module_get_num_samples(mod), 22);
  EXPECT_EQ(openmpt_module_get_num_channels(mod), 8);
  // The song must play for between 174 and 200 seconds.
  const double seconds = openmpt_module_get_duration_seconds(mod);
  EXPECT_GT(seconds, 174.0);
  EXPECT_LT(seconds, 200.0);
  // A stretch of the drop is far from silent.
  openmpt_module_set_position_seconds(mod, 50.0);
  std::vector<int16_t> frames(48000);
  // One second of mono at 48 kHz, starting 50 seconds in; its RMS must be above 1000.
  ASSERT_EQ(openmpt_module_read_mono(mod, 48000, frames.size(), frames.data()), frames.size());
  double energy = 0;
  for (int16_t v : frames) energy += static_cast<double>(v) * v;
  EXPECT_GT(std::sqrt(energy / static_cast<double>(frames.size())), 1000.0);
  openmpt_module_destroy(mod);
}

TEST(MusicTool, ParsesItsCommandLine) {
  struct Case {
    std::vector<std::string> args;
    std::string output;
    bool timeline;
    bool fails;
  };
  const Case cases[] = {
      {{"out.s3m"}, "out.s3m", false, false},
      {{"--timeline", "out.s3m"}, "out.s3m", true, false},
      {{"--timeline"}, "", true, false},
      {{}, "", false, true},
      {{"a.s3m", "b.s3m"}, "a.s3m", false, true},
      {{"--loud", "out.s3m"}, "", false, true},
  };
  for (const Case& c : cases) {
    std::string name;
    // Joins the arguments into the command line used in the failure messages.
    for (const std::string& a : c.args) name += a + " ";
    const music::Arguments a = music::parseArguments(c.args);
    // The error message must be set exactly when the case expects a failure; the path and the
    // timeline flag are checked only for cases that succeed.
    EXPECT_EQ(!a.error.empty(), c.fails) << "make_music " << name;
    if (!c.fails) {
      EXPECT_EQ(a.outputPath, c.output) << "make_music " << name;
      EXPECT_EQ(a.timeline, c.timeline) << "make_music " << name;
    }
  }
}

}  // namespace
