// tuvrik-s3m: its command line, its errors, where songs end, what render
// writes (sample for sample what the card plays), trace's lines, info, and
// every test module through all three cards.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/s3m/card_session.h"
#include "host/s3m/commands.h"
#include "host/s3m/s3m_options.h"
#include "host/s3m/song.h"
#include "host/s3m/status_line.h"
#include "man_page.h"
#include "player/sequencer.h"
#include "player_test_module.h"
#include "sound/mixer.h"
#include "sound/song_length.h"
#include "test_data.h"

namespace {

using player_test::ModuleBuilder;
using player_test::noteCell;
using player_test::with;

const std::filesystem::path TestModules{TUVRIK_S3M_MODULES};

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

ToolRun run(const std::vector<std::string>& args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = host::s3m::runS3m(args, out, err);
  return {status, out.str(), err.str()};
}

std::string writeTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Wav {
  uint16_t channels = 0;
  uint32_t rateHz = 0;
  uint16_t bits = 0;
  std::vector<uint8_t> data;
  size_t frames() const { return channels ? data.size() / (channels * bits / 8) : 0; }
};

Wav parseWav(const std::vector<uint8_t>& file) {
  Wav w;
  if (file.size() < 44) return w;
  auto u16 = [&file](size_t at) { return static_cast<uint16_t>(file[at] | file[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16; };
  w.channels = u16(22);
  w.rateHz = u32(24);
  w.bits = u16(34);
  const size_t size = std::min<size_t>(u32(40), file.size() - 44);
  w.data.assign(file.begin() + 44, file.begin() + 44 + static_cast<ptrdiff_t>(size));
  return w;
}

// One pattern of 64 rows at speed 6, tempo 125, with a looping sample that
// sounds on two channels, one on each side.
std::vector<uint8_t> twoChannelModule() {
  ModuleBuilder b;
  b.instruments[0].sample.resize(300);
  for (size_t i = 0; i < 300; ++i) b.instruments[0].sample[i] = static_cast<uint8_t>(i * 7);
  b.instruments[0].loops = true;
  b.instruments[0].loopStart = 100;
  b.instruments[0].loopEnd = 300;
  b.put(0, 0, noteCell(0, player_test::note(4, 0)));
  b.put(0, 0, noteCell(1, player_test::note(5, 7)));
  b.put(0, 20, with(noteCell(0, player_test::note(3, 2)), 'D', 0x04));
  b.put(0, 40, player_test::volumeCell(1, 20));
  return b.build().bytes;
}

// --- The command line ---------------------------------------------------

struct ParseCase {
  std::vector<std::string> args;
  const char* error;  // a part of the message, or nullptr when it parses
  host::s3m::Mode mode = host::s3m::Mode::Play;
  sound::Card card = sound::Card::SoundBlaster;
  uint32_t loops = 1;
};

TEST(S3mOptions, CommandLinesParseOrSayWhatIsWrong) {
  using host::s3m::Mode;
  using sound::Card;
  const std::vector<ParseCase> cases = {
      {{"a.s3m", "b.s3m"}, nullptr},
      {{"a.s3m", "--card=gus"}, nullptr, Mode::Play, Card::Gus},
      {{"--card", "sbpro", "a.s3m"}, nullptr, Mode::Play, Card::SoundBlasterPro},
      {{"a.s3m", "--loops", "3"}, nullptr, Mode::Play, Card::SoundBlaster, 3},
      {{"a.s3m", "--loops=0"}, nullptr, Mode::Play, Card::SoundBlaster, 0},
      {{"render", "a.s3m", "-o", "x.wav"}, nullptr, Mode::Render},
      {{"render", "a.s3m", "-o", "-", "--card=gus", "--seconds", "2.5"},
       nullptr,
       Mode::Render,
       Card::Gus},
      {{"render", "a.s3m", "--output=x.wav", "--loops", "2"},
       nullptr,
       Mode::Render,
       Card::SoundBlaster,
       2},
      {{"info", "a.s3m", "b.s3m"}, nullptr, Mode::Info},
      {{"trace", "a.s3m", "--ticks", "10"}, nullptr, Mode::Trace},
      {{"--help"}, nullptr, Mode::Help},
      {{"a.s3m", "--version"}, nullptr, Mode::Version},
      {{}, "no module file"},
      {{"a.s3m", "--frobnicate"}, "unknown option --frobnicate"},
      {{"a.s3m", "--help=yes"}, "--help takes no value"},
      {{"-h"}, nullptr, Mode::Help},
      {{"a.s3m", "-v"}, nullptr, Mode::Version},
      {{"a.s3m", "--card=awe32"}, "--card takes sb, sbpro or gus"},
      {{"a.s3m", "--card"}, "--card needs a value"},
      {{"a.s3m", "--loops=-1"}, "--loops takes"},
      {{"a.s3m", "--loops=two"}, "--loops takes"},
      {{"render", "a.s3m"}, "render needs -o"},
      {{"render", "a.s3m", "b.s3m", "-o", "x.wav"}, "render takes one module file"},
      {{"render", "a.s3m", "-o", "x.wav", "--seconds=0"}, "--seconds takes"},
      {{"render", "a.s3m", "-o", "x.wav", "--seconds=1e9"}, "--seconds takes"},
      {{"render", "a.s3m", "-o", "x.wav", "--seconds=2", "--loops=2"}, "not both"},
      {{"render", "a.s3m", "-o", "x.wav", "--loops=0"}, "for ever"},
      {{"a.s3m", "-o", "x.wav"}, "-o is for render"},
      {{"a.s3m", "--seconds=3"}, "--seconds is for render"},
      {{"trace", "a.s3m"}, "trace needs --ticks"},
      {{"trace", "a.s3m", "--ticks=5", "--card=gus"}, "--card is not for trace"},
      {{"info", "a.s3m", "--card", "gus"}, "--card is not for info"},
      {{"info", "a.s3m", "--loops=2"}, "--loops is for"},
      {{"a.s3m", "--ticks=5"}, "--ticks is for trace"},
      {{"a.s3m", "-"}, "- is not a module file"},
      {{"render", "a.s3m", "-o", "x.wav", "--rate=48000"}, nullptr, Mode::Render},
      {{"render", "a.s3m", "-o", "x.wav", "--rate", "8000", "--card=gus"},
       nullptr,
       Mode::Render,
       Card::Gus},
      {{"render", "a.s3m", "-o", "x.wav", "--rate=0"}, "--rate takes a rate in Hz"},
      {{"render", "a.s3m", "-o", "x.wav", "--rate=-48000"}, "--rate takes a rate in Hz"},
      {{"render", "a.s3m", "-o", "x.wav", "--rate=fast"}, "--rate takes a rate in Hz"},
      {{"render", "a.s3m", "-o", "x.wav", "--rate=44100.5"}, "--rate takes a rate in Hz"},
      {{"render", "a.s3m", "-o", "x.wav", "--rate=7999"}, "--rate takes a rate in Hz"},
      {{"render", "a.s3m", "-o", "x.wav", "--rate=192001"}, "--rate takes a rate in Hz"},
      {{"render", "a.s3m", "-o", "x.wav", "--rate="}, "--rate takes a rate in Hz"},
      {{"render", "a.s3m", "-o", "x.wav", "--rate"}, "--rate needs a value"},
      {{"a.s3m", "--rate=44100"}, "--rate is for render"},
      {{"info", "a.s3m", "--rate", "48000"}, "--rate is for render"},
      {{"trace", "a.s3m", "--ticks=5", "--rate=48000"}, "--rate is for render"},
  };
  for (const ParseCase& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + ' ';
    SCOPED_TRACE(line);
    const host::s3m::S3mParse parsed = host::s3m::parseS3mOptions(c.args);
    if (c.error) {
      EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
      continue;
    }
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.mode, c.mode);
    EXPECT_EQ(parsed.options.card, c.card);
    EXPECT_EQ(parsed.options.loops, c.loops);
  }
  const host::s3m::S3mParse r =
      host::s3m::parseS3mOptions({"render", "a.s3m", "-o", "-", "--seconds", "2.5"});
  EXPECT_EQ(r.options.output, "-");
  ASSERT_TRUE(r.options.seconds.has_value());
  EXPECT_DOUBLE_EQ(*r.options.seconds, 2.5);
  EXPECT_EQ(host::s3m::parseS3mOptions({"trace", "x", "--ticks", "7"}).options.ticks, 7u);
  EXPECT_FALSE(r.options.rate.has_value());
  for (const uint32_t hz : {8000u, 11025u, 44100u, 48000u, 96000u, 192000u}) {
    const host::s3m::S3mParse rated = host::s3m::parseS3mOptions(
        {"render", "a.s3m", "-o", "x.wav", "--rate=" + std::to_string(hz)});
    ASSERT_EQ(rated.error, "") << hz;
    EXPECT_EQ(rated.options.rate, hz);
  }
}

TEST(S3mOptions, HelpAndManualPageDocumentEveryOptionOfTheTable) {
  const std::set<std::string> table = testing_support::optionSpellings(host::s3m::s3mOptionTable());
  const std::string help = host::s3m::s3mHelpText();
  for (const std::string& spelling : table) {
    EXPECT_NE(help.find(spelling), std::string::npos) << spelling << " in --help";
  }
  EXPECT_EQ(testing_support::manPageOptions(TUVRIK_S3M_MAN_PAGE), table)
      << "the manual page's OPTIONS against the table";
}

// --- Errors and the program's own answers -------------------------------

TEST(S3mProgram, HelpVersionAndErrorsGiveTheirStatusAndMessage) {
  const std::string notS3m = writeTemp("not-a-module.s3m", std::vector<uint8_t>(200, 'x'));
  const std::vector<uint8_t> whole = twoChannelModule();
  const std::string cut = writeTemp("cut.s3m", {whole.begin(), whole.begin() + 0x61});
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* inOut;
    const char* inErr;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0, "Usage: tuvrik-s3m FILE...", ""},
      {{"--version"}, 0, "tuvrik-s3m ", ""},
      {{"--frobnicate", "a.s3m"}, 2, "", "unknown option --frobnicate"},
      {{"info", "/nonexistent/tune.s3m"},
       1,
       "",
       "cannot open /nonexistent/tune.s3m: No such file or directory"},
      {{"info", testing::TempDir()}, 1, "", "is a directory"},
      {{"render", notS3m, "-o", testing::TempDir() + "x.wav"},
       1,
       "",
       "not an S3M module: expected the signature \"SCRM\" at offset 44 and the type 16 at "
       "offset 29"},
      {{"trace", cut, "--ticks", "3"}, 1, "", "cut short"},
      {{"info", notS3m}, 1, "", "not-a-module.s3m: not an S3M module"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const ToolRun r = run(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.out.find(c.inOut), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
  }
}

// --- Where songs end ------------------------------------------------------

struct EndCase {
  const char* name;
  ModuleBuilder module;
  uint32_t passes;
  uint64_t ticks;  // until the tick that reads the first row of the repeat
};

ModuleBuilder withRows(std::vector<std::pair<size_t, player_test::Cell>> cells,
                       std::vector<uint8_t> orders = {0}) {
  ModuleBuilder b;
  b.orders = std::move(orders);
  for (const auto& [at, cell] : cells) b.put(at / 64, at % 64, cell);
  if (b.patterns.empty()) b.patterns.resize(1);
  return b;
}

TEST(S3mSong, ASongEndsWhereItComesBackToAnOrderItPlayed) {
  using player_test::effectCell;
  const std::vector<EndCase> cases = {
      // 64 rows of 6 ticks, then the order list wraps to its start.
      {"one pattern", withRows({}), 1, 384},
      {"one pattern twice", withRows({}), 2, 768},
      {"two orders", withRows({}, {0, 0}), 1, 768},
      // Skipped entries and the end marker: 0, skip, 0, end.
      {"a skipped entry", withRows({}, {0, 0xFE, 0}), 1, 768},
      // C on row 1 of pattern 0 (2 rows), pattern 1 plays whole, then back.
      {"a break", withRows({{1, effectCell(0, 'C', 0)}}, {0, 1}), 1, 12 + 384},
      // B back to order 0 from row 2 of order 1: 64 + 3 rows.
      {"a jump back", withRows({{64 + 2, effectCell(0, 'B', 0)}}, {0, 1}), 1, (64 + 3) * 6},
      // B forward to order 2 from row 0 of order 0 skips order 1 (both pattern 1).
      {"a jump forward", withRows({{0, effectCell(0, 'B', 2)}}, {0, 1, 1}), 1, (1 + 64) * 6},
      // SB0 on row 0, SB1 on row 3: rows 0..3 twice, then on; no repeat.
      {"a pattern loop", withRows({{0, effectCell(0, 'S', 0xB0)}, {3, effectCell(0, 'S', 0xB1)}}),
       1, (64 + 4) * 6},
      // A row that breaks back into itself: row 0 again after one row.
      {"a break into the only order", withRows({{0, effectCell(0, 'C', 0)}}), 1, 6},
      // SE2 on row 10 makes it last 18 ticks.
      {"a pattern delay", withRows({{10, effectCell(0, 'S', 0xE2)}}), 1, 384 + 12},
      // A03 from row 0: 64 rows of 3 ticks.
      {"speed 3", withRows({{0, effectCell(0, 'A', 3)}}), 1, 192},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image = c.module.build().bytes;
    player::Player p;
    ASSERT_TRUE(sound::loadPlayer(image, sound::Card::SoundBlaster, p));
    const sound::SongEnd end =
        sound::findSongEnd(p, sound::Card::SoundBlaster, c.passes, host::s3m::SongLimitNs);
    EXPECT_TRUE(end.found);
    EXPECT_EQ(end.ticks, c.ticks);
  }
}

TEST(S3mSong, TheEndFallsOnEachCardsOwnTicks) {
  std::vector<uint8_t> image = withRows({}).build().bytes;
  struct Case {
    sound::Card card;
    int64_t ns;
  };
  // 384 ticks at tempo 125, tickHz 50. Sound Blaster: 22222 / 50 = 444
  // frames a tick at 45 us a byte; the Pro in stereo 11111 / 50 = 222 frames
  // at 90 us. Gravis Ultrasound: q = 12500 / 100 = 125, an interrupt every
  // 126 x 80 us, the first tick on the first interrupt and then every second.
  const std::vector<Case> cases = {
      {sound::Card::SoundBlaster, 384LL * 444 * 45'000},
      {sound::Card::SoundBlasterPro, 384LL * 222 * 90'000},
      {sound::Card::Gus, 126LL * 80'000 + 383LL * 2 * 126 * 80'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(sound::cardName(c.card));
    player::Player p;
    ASSERT_TRUE(sound::loadPlayer(image, c.card, p));
    EXPECT_EQ(sound::findSongEnd(p, c.card, 1, host::s3m::SongLimitNs).ns, c.ns);
  }
}

// --- render --------------------------------------------------------------

// The mixer's own output for a module on the Sound Blaster path: the ring's
// bytes in the order the DSP plays them.
std::vector<uint8_t> mixedDirectly(std::vector<uint8_t> image, bool stereo, size_t bytes) {
  std::vector<uint8_t> memory(sound::MixerMemoryBytes);
  player::Player p;
  EXPECT_TRUE(sound::loadPlayer(
      image, stereo ? sound::Card::SoundBlasterPro : sound::Card::SoundBlaster, p));
  if (stereo) p.state.playerFlags |= player::stereo;
  sound::setUpMixerMemory(memory.data());
  sound::buildMixTables(p);
  sound::setUpMixLoop(stereo);
  player::processRow(p);
  player::setTickTiming(p);
  std::vector<uint8_t> out((bytes + 4095) / 4096 * 4096);
  for (size_t at = 0; at < out.size(); at += 4096) sound::renderSpan(p, out.data() + at, 4096);
  sound::mixerState = {};
  out.resize(bytes);
  return out;
}

TEST(S3mRender, TheSoundBlastersPlayExactlyWhatTheMixerMixed) {
  const std::vector<uint8_t> module = twoChannelModule();
  const std::string path = writeTemp("two.s3m", module);
  struct Case {
    const char* card;
    uint16_t channels;
    uint32_t rateHz;
    size_t frames;  // 384 ticks of 444 (mono) or 222 (stereo) frames
  };
  for (const Case& c : {Case{"sb", 1, 22222, 384 * 444}, Case{"sbpro", 2, 11111, 384 * 222}}) {
    SCOPED_TRACE(c.card);
    const std::string wavPath = testing::TempDir() + "two-" + c.card + ".wav";
    const ToolRun r = run({"render", path, "-o", wavPath, std::string("--card=") + c.card});
    ASSERT_EQ(r.status, 0) << r.err;
    const Wav wav = parseWav(readFile(wavPath));
    EXPECT_EQ(wav.channels, c.channels);
    EXPECT_EQ(wav.rateHz, c.rateHz);
    EXPECT_EQ(wav.bits, 8);
    ASSERT_EQ(wav.frames(), c.frames);
    const player::PreparedModule prepared = player::prepareModule(module);
    const std::vector<uint8_t> mixed =
        mixedDirectly(prepared.image, c.channels == 2, wav.data.size());
    size_t differ = 0;
    for (size_t i = 0; i < mixed.size(); ++i) differ += mixed[i] != wav.data[i] ? 1 : 0;
    EXPECT_EQ(differ, 0u) << "of " << mixed.size() << " bytes";
    // Both sides of the Pro carry sound, and not the same.
    if (c.channels == 2) {
      size_t sidesDiffer = 0;
      for (size_t i = 0; i + 1 < wav.data.size(); i += 2)
        sidesDiffer += wav.data[i] != wav.data[i + 1];
      EXPECT_GT(sidesDiffer, wav.data.size() / 4);
    }
  }
}

TEST(S3mRender, ALengthPastWhatAPlainWavSaysIsWrittenAsRf64) {
  // The most a plain WAV's sizes say: 4 GiB less its header, 7 h 43 min of
  // the Gravis Ultrasound's 38,588 four-byte frames a second, 53 h of the
  // Sound Blaster's 22,222 bytes.
  const auto bytes = [](const char* card, double seconds, std::optional<uint32_t> rate) {
    host::s3m::S3mOptions o;
    o.card = *sound::cardNamed(card);
    o.rate = rate;
    return host::s3m::renderBytesAtMost(o, static_cast<int64_t>(seconds * 1e9));
  };
  const uint64_t limit = 0xFFFFFFFFu - 36;
  EXPECT_GT(bytes("gus", 86400, std::nullopt), limit) << "a day on the GUS";
  EXPECT_GT(bytes("gus", 7.75 * 3600, std::nullopt), limit) << "just past 4 GiB on the GUS";
  EXPECT_LT(bytes("gus", 3600, std::nullopt), limit) << "an hour on the GUS";
  EXPECT_LT(bytes("sb", 86400, std::nullopt), limit) << "a day on the Sound Blaster";
  EXPECT_GT(bytes("sb", 86400, 48000), limit) << "a day resampled to 48 kHz";
  EXPECT_GE(bytes("sbpro", 10, std::nullopt), 10u * 22222) << "never below the true size";
}

TEST(S3mRender, LengthsFollowTheSongTheLoopsAndTheSeconds) {
  const std::string path = writeTemp("lengths.s3m", twoChannelModule());
  struct Case {
    std::vector<std::string> extra;
    uint16_t bits;
    uint16_t channels;
    uint32_t rateHz;
    size_t frames;
  };
  // The GF1 plays 617,400 / 16 voices = 38,587.5, taken as 38,588 frames a
  // second; the song's end at 7,731.36 ms is 298,337.7 of them.
  const std::vector<Case> cases = {
      {{"--card=sb", "--loops", "2"}, 8, 1, 22222, 2 * 384 * 444},
      {{"--card=sb", "--seconds", "1.5"}, 8, 1, 22222, 33333},
      {{"--card=gus"}, 16, 2, 38588, 298337},
      {{"--card=gus", "--seconds=1"}, 16, 2, 38588, 38588},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra[0] + " " + c.extra.back());
    std::vector<std::string> args = {"render", path, "-o", testing::TempDir() + "lengths.wav"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ToolRun r = run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Wav wav = parseWav(readFile(testing::TempDir() + "lengths.wav"));
    EXPECT_EQ(wav.bits, c.bits);
    EXPECT_EQ(wav.channels, c.channels);
    EXPECT_EQ(wav.rateHz, c.rateHz);
    EXPECT_EQ(wav.frames(), c.frames);
  }
}

TEST(S3mRender, ToStandardOutputTheWholeFileWithItsLength) {
  const std::string path = writeTemp("stdout.s3m", twoChannelModule());
  const ToolRun r = run({"render", path, "-o", "-", "--seconds=0.5"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint8_t> bytes(r.out.begin(), r.out.end());
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(r.out.substr(0, 4), "RIFF");
  const Wav wav = parseWav(bytes);
  EXPECT_EQ(wav.frames(), 11111u);
  // An odd data chunk is followed by its pad byte.
  EXPECT_EQ(44 + wav.data.size() + (wav.data.size() & 1), bytes.size());
}

// --- render --rate ---------------------------------------------------------

struct Header {
  uint16_t channels;
  uint32_t rateHz;
  uint32_t byteRate;
  uint16_t blockAlign;
  uint16_t bits;
};

Header wavHeader(const std::vector<uint8_t>& file) {
  if (file.size() < 44) return {};
  auto u16 = [&file](size_t at) { return static_cast<uint16_t>(file[at] | file[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16; };
  return {u16(22), u32(24), u32(28), u16(32), u16(34)};
}

// Channel `channel` of a 16-bit WAV's frames, from -1 to 1.
std::vector<double> channelOf(const Wav& wav, size_t channel) {
  std::vector<double> out;
  for (size_t f = 0; f < wav.frames(); ++f) {
    const size_t at = (f * wav.channels + channel) * 2;
    out.push_back(static_cast<int16_t>(wav.data[at] | wav.data[at + 1] << 8) / 32768.0);
  }
  return out;
}

// With --rate the card's frames come out resampled, as 16-bit in the card's
// channels (mono from the Sound Blaster, stereo from the Pro and the Gravis
// Ultrasound) at the asked rate, the header saying so, and as long in time
// as the card's own recording: within two frames at the new rate.
TEST(S3mRender, ResampledToTheAskedRateAs16BitInTheCardsChannels) {
  const std::string path = writeTemp("rated.s3m", twoChannelModule());
  struct Case {
    const char* card;
    uint32_t rateHz;
    uint16_t channels;
    bool toStdout;
  };
  const std::vector<Case> cases = {
      {"sb", 44100, 1, false},   {"sb", 192000, 1, false}, {"sbpro", 48000, 2, false},
      {"sbpro", 8000, 2, false}, {"gus", 48000, 2, false}, {"gus", 44100, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.card) + " at " + std::to_string(c.rateHz));
    const std::string card = std::string("--card=") + c.card;
    const std::string ownPath = testing::TempDir() + "rated-own.wav";
    ASSERT_EQ(run({"render", path, "-o", ownPath, card}).status, 0);
    const Wav own = parseWav(readFile(ownPath));
    ASSERT_GT(own.frames(), 0u);

    const std::string ratedPath = testing::TempDir() + "rated.wav";
    const std::string rate = "--rate=" + std::to_string(c.rateHz);
    const ToolRun r = run({"render", path, "-o", c.toStdout ? "-" : ratedPath, card, rate});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<uint8_t> file =
        c.toStdout ? std::vector<uint8_t>(r.out.begin(), r.out.end()) : readFile(ratedPath);
    const Header h = wavHeader(file);
    EXPECT_EQ(h.channels, c.channels);
    EXPECT_EQ(h.rateHz, c.rateHz);
    EXPECT_EQ(h.bits, 16);
    EXPECT_EQ(h.blockAlign, 2 * c.channels);
    EXPECT_EQ(h.byteRate, c.rateHz * 2 * c.channels);
    const Wav rated = parseWav(file);
    EXPECT_EQ(44 + rated.data.size(), file.size()) << "the data chunk ends the file";
    const double seconds = static_cast<double>(own.frames()) / own.rateHz;
    EXPECT_NEAR(static_cast<double>(rated.frames()), seconds * c.rateHz, 2.0);
  }
}

// A sine through the card and the resampler keeps the frequency the card
// plays it at: a looping sample of 32 bytes a cycle, played at C-5 (period
// 856, an octave above C-4's 1712). The Sound Blasters step through it at
// its C2SPD of 8363 bytes a second at C-4, twice that at C-5: 2 x 8363 / 32
// Hz. The Gravis Ultrasound's voice takes Frequency Control = 371,882 /
// period (whole numbers: 434) / 1024 bytes in each of its 617,400 / 16
// frames a second: 434 / 1024 x 38,587.5 / 32 Hz, a little flat.
TEST(S3mRender, AResampledSineKeepsItsFrequency) {
  ModuleBuilder b;
  b.instruments[0].sample.resize(256);
  for (size_t i = 0; i < 256; ++i) {
    b.instruments[0].sample[i] = static_cast<uint8_t>(
        std::lround(128 + 100 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / 32)));
  }
  b.instruments[0].loops = true;
  b.instruments[0].loopStart = 0;
  b.instruments[0].loopEnd = 256;
  b.put(0, 0, noteCell(0, player_test::note(5, 0)));
  const std::string path = writeTemp("sine.s3m", b.build().bytes);
  struct Case {
    const char* card;
    double hz;
  };
  const double gusHz = 434.0 / 1024 * 617400 / 16 / 32;
  for (const Case& c :
       {Case{"sb", 2 * 8363.0 / 32}, Case{"sbpro", 2 * 8363.0 / 32}, Case{"gus", gusHz}}) {
    SCOPED_TRACE(c.card);
    const std::string wavPath = testing::TempDir() + "sine.wav";
    const ToolRun r = run({"render", path, "-o", wavPath, std::string("--card=") + c.card,
                           "--seconds=2", "--rate=48000"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Wav wav = parseWav(readFile(wavPath));
    ASSERT_EQ(wav.rateHz, 48000u);
    // The left channel (channel 1 of the module is a left one), from 0.25 s
    // to 1.75 s, about its mean.
    std::vector<double> v = channelOf(wav, 0);
    ASSERT_GE(v.size(), 96000u);
    v = std::vector<double>(v.begin() + 12000, v.begin() + 84000);
    double mean = 0;
    for (const double x : v) mean += x / static_cast<double>(v.size());
    double peak = 0;
    for (double& x : v) {
      x -= mean;
      peak = std::max(peak, std::abs(x));
    }
    ASSERT_GT(peak, 0.05) << "the sine is heard";
    // Rising zero crossings, each after the signal went below a fifth of its
    // peak, placed between their two frames.
    std::vector<double> rises;
    bool below = false;
    for (size_t i = 1; i < v.size(); ++i) {
      if (v[i] < -peak / 5) below = true;
      if (below && v[i - 1] < 0 && v[i] >= 0) {
        rises.push_back(static_cast<double>(i - 1) + v[i - 1] / (v[i - 1] - v[i]));
        below = false;
      }
    }
    ASSERT_GE(rises.size(), 100u);
    const double hz =
        static_cast<double>(rises.size() - 1) * 48000 / (rises.back() - rises.front());
    EXPECT_NEAR(hz, c.hz, c.hz * 0.002);
  }
}

// Every module of the test collection through every card: the song as
// long as the player plays it once, and something heard.
TEST(S3mRender, EveryTestModuleRendersThroughEveryCard) {
  SKIP_WITHOUT_TEST_MODULES(TestModules);
  int rendered = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TestModules)) {
    if (entry.path().extension() != ".s3m") continue;
    std::vector<uint8_t> image = player::prepareModule(readFile(entry.path())).image;
    for (const sound::Card card : sound::AllCards) {
      SCOPED_TRACE(entry.path().filename().string() + " on " + sound::cardName(card));
      const std::string wavPath = testing::TempDir() + "every.wav";
      const ToolRun r = run({"render", entry.path().string(), "-o", wavPath,
                             std::string("--card=") + sound::cardName(card)});
      ASSERT_EQ(r.status, 0) << r.err;
      const Wav wav = parseWav(readFile(wavPath));
      player::Player p;
      ASSERT_TRUE(sound::loadPlayer(image, card, p));
      const sound::SongEnd end = sound::findSongEnd(p, card, 1, host::s3m::SongLimitNs);
      const size_t expected = card == sound::Card::Gus
                                  ? static_cast<size_t>(end.ns * 38588 / 1'000'000'000)
                                  : static_cast<size_t>(end.ns / sound::sbFramePeriodNs(card));
      EXPECT_EQ(wav.frames(), expected);
      ++rendered;
    }
  }
  EXPECT_GE(rendered, 3 * 25);
}

// The realtime path through SDL's disk audio driver, which writes what the
// device is given to a file, here taking each 256-frame buffer every 40 ms,
// about 3.5 times slower than real time, so that a busy test machine does
// not starve it: the song comes out byte for byte as render writes it, as
// one piece without a gap, since the machine is paced by the device.
TEST(S3mPlay, TheRealtimePathPlaysWhatRenderWrites) {
  ModuleBuilder b = withRows({});
  b.speed = 1;
  b.instruments[0].sample.resize(300);
  for (size_t i = 0; i < 300; ++i) b.instruments[0].sample[i] = static_cast<uint8_t>(i * 7);
  b.put(0, 0, noteCell(0, player_test::note(4, 0)));
  b.put(0, 30, noteCell(1, player_test::note(5, 2)));
  const std::string module = writeTemp("realtime.s3m", b.build().bytes);
  // Named for this process: another build's tests may run at the same time.
  const std::string own = std::to_string(getpid());
  const std::string raw = testing::TempDir() + "realtime-" + own + ".raw";
  const std::string wavPath = testing::TempDir() + "realtime-" + own + ".wav";
  std::remove(raw.c_str());
  const std::string play = "SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=40 SDL_DISKAUDIOFILE='" + raw +
                           "' '" + TUVRIK_S3M_PROGRAM + "' '" + module +
                           "' >/dev/null 2>&1 </dev/null";
  ASSERT_EQ(std::system(play.c_str()), 0);
  ASSERT_EQ(run({"render", module, "-o", wavPath}).status, 0);
  const std::vector<uint8_t> heard = readFile(raw);
  const Wav rendered = parseWav(readFile(wavPath));
  // 64 rows of one tick, 444 frames each.
  ASSERT_EQ(rendered.frames(), 64u * 444);
  // The device may start with silence while its queue fills.
  const auto start =
      std::search(heard.begin(), heard.end(), rendered.data.begin(), rendered.data.begin() + 1000);
  ASSERT_NE(start, heard.end()) << "the song's start is not in what the device played";
  const size_t at = static_cast<size_t>(start - heard.begin());
  ASSERT_GE(heard.size(), at + rendered.data.size());
  size_t differ = 0;
  for (size_t i = 0; i < rendered.data.size(); ++i) differ += heard[at + i] != rendered.data[i];
  EXPECT_EQ(differ, 0u) << "of " << rendered.data.size() << " bytes, from byte " << at;
}

// --- The status line of playing --------------------------------------------

// Three orders of 64 rows at speed 6, tempo 125, a looping sample sounding
// at volume 64 on the first of the four channels.
std::vector<uint8_t> threeOrderModule() {
  ModuleBuilder b = withRows({}, {0, 1, 2});
  b.instruments[0].loops = true;
  b.instruments[0].loopStart = 0;
  b.instruments[0].loopEnd = 256;
  for (size_t pattern = 0; pattern < 3; ++pattern)
    b.put(pattern, 0, noteCell(0, player_test::note(4, 0)));
  return b.build().bytes;
}

// The song's length is found once, as it starts, and stays on the status
// line through an order seek, which moves the position and where playing
// stops. On the Sound Blaster one pass is 3 x 64 rows x 6 ticks of 444
// frames at 45 us: 23.01696 s.
TEST(S3mStatus, AnOrderSeekMovesThePositionNotTheLength) {
  struct Case {
    uint32_t loops;
    int64_t lengthNs;
    const char* shown;  // the length and what follows it
  };
  const int64_t passNs = 3LL * 64 * 6 * 444 * 45'000;
  const std::vector<Case> cases = {
      {1, passNs, " / 0:23.017 |"},
      {2, 2 * passNs, " / 0:46.034 |"},
      {0, passNs, " / 0:23.017 for ever |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("--loops " + std::to_string(c.loops));
    std::vector<uint8_t> image = player::prepareModule(threeOrderModule()).image;
    player::Player loaded;
    ASSERT_TRUE(sound::loadPlayer(image, sound::Card::SoundBlaster, loaded));
    host::s3m::SongTimes times = host::s3m::songTimes(loaded, sound::Card::SoundBlaster, c.loops);
    EXPECT_TRUE(times.length.found);
    EXPECT_EQ(times.length.ns, c.lengthNs);
    EXPECT_EQ(times.stopNs, c.loops == 0 ? INT64_MAX : c.lengthNs);

    std::string error;
    std::unique_ptr<host::s3m::CardSession> session =
        host::s3m::CardSession::open(sound::Card::SoundBlaster, image, nullptr, true, error);
    ASSERT_TRUE(session) << error;
    const auto line = [&](int64_t heardNs) {
      return host::s3m::statusLine("three.s3m", sound::Card::SoundBlaster, session->player(), times,
                                   heardNs, false);
    };
    session->runUntil(1'000'000'000);
    // The first entry of four (three and the end marker), counted from 1.
    const std::string before = line(1'000'000'000);
    EXPECT_EQ(before.rfind("three.s3m [sb] order 1/4 row ", 0), 0u) << before;
    EXPECT_NE(before.find("pattern 0 speed 6 50 Hz 0:01.000"), std::string::npos) << before;
    EXPECT_NE(before.find(c.shown), std::string::npos) << before;

    ASSERT_TRUE(host::s3m::seekOrder(*session, times, true));
    session->runUntil(3'000'000'000);
    const std::string after = line(3'000'000'000);
    EXPECT_EQ(after.rfind("three.s3m [sb] order 2/4 row ", 0), 0u) << after;
    EXPECT_NE(after.find("pattern 1 speed 6 50 Hz 0:03.000"), std::string::npos) << after;
    EXPECT_NE(after.find(c.shown), std::string::npos) << after;
    EXPECT_EQ(times.length.ns, c.lengthNs);
    // Playing now stops where the song comes back to the entry it went to:
    // the passes counted from the seek, past the length.
    if (c.loops == 0) {
      EXPECT_EQ(times.stopNs, INT64_MAX);
    } else {
      EXPECT_GT(times.stopNs, c.lengthNs + 1'000'000'000);
      EXPECT_LT(times.stopNs, c.lengthNs + 1'500'000'000);
    }
    // The first channel sounds at volume 64; the other three are silent.
    EXPECT_EQ(after.substr(after.size() - 6), "|@   |") << after;
    // Paused, the word follows the length.
    const std::string paused = host::s3m::statusLine("three.s3m", sound::Card::SoundBlaster,
                                                     session->player(), times, 0, true);
    const std::string shown = c.shown;
    EXPECT_NE(paused.find(shown.substr(0, shown.size() - 2) + " paused |"), std::string::npos)
        << paused;
  }
}

// The meter's character for a channel: its volume (0 to 64) in nine steps
// of 64/9, ". : - = + * # % @" from volume 8, blank below and when silent.
TEST(S3mStatus, TheMeterShowsEachChannelsVolumeInNineSteps) {
  struct Case {
    bool enabled;
    bool sounding;
    uint8_t volume;
    char glyph;
  };
  const std::vector<Case> cases = {
      {true, true, 0, ' '},  {true, true, 7, ' '},  {true, true, 8, '.'},   {true, true, 14, '.'},
      {true, true, 15, ':'}, {true, true, 22, '-'}, {true, true, 28, '-'},  {true, true, 29, '='},
      {true, true, 36, '+'}, {true, true, 43, '*'}, {true, true, 50, '#'},  {true, true, 57, '%'},
      {true, true, 63, '%'}, {true, true, 64, '@'}, {false, true, 64, ' '}, {true, false, 64, ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.volume) + (c.enabled ? "" : " disabled") +
                 (c.sounding ? "" : " not sounding"));
    player::ChannelState ch;
    ch.enabled = c.enabled;
    ch.sounding = c.sounding;
    ch.volume = c.volume;
    EXPECT_EQ(host::s3m::volumeGlyph(ch), c.glyph);
  }
}

// --- trace and info -------------------------------------------------------

TEST(S3mTrace, OneTickLineAndOneLinePerPlayedChannelAfterEachTick) {
  const std::string path = writeTemp("trace.s3m", twoChannelModule());
  const ToolRun r = run({"trace", path, "--ticks", "6"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  // 7 ticks (after StartPlayback and after 6 ticks), each with 4 channels.
  ASSERT_EQ(all.size(), 7u * 5);
  // After StartPlayback row 0 has been read: the next row is 1 of order
  // entry 0 (nextOrder 1), 6 ticks to go at speed 6, 50 Hz, 22222 / 50 frames.
  EXPECT_EQ(all[0], "T 0 1 1 6 6 50 444");
  // Channel 0: the note C-4 on instrument 0 at volume 64, period 1712 and
  // its step 0 + 1616362680 / 2^32 at 22222 Hz; nothing mixed yet.
  EXPECT_EQ(all[1], "C 0 1 1 0 64 1712 1712 0 1616362680 0 0 0");
  // After 6 ticks row 1 is read: the next row is 2, speed 6 again.
  EXPECT_EQ(all[6 * 5], "T 6 1 2 6 6 50 444");
  // 6 x 444 frames at 8363 / 22222 bytes a frame: 1002.9 bytes, past the
  // loop end at 300 and wrapped by 200 bytes until below it: 202.
  EXPECT_EQ(all[6 * 5 + 1].substr(0, 40), "C 0 1 1 0 64 1712 1712 0 1616362680 0 0 ");
  EXPECT_EQ(all[6 * 5 + 1].substr(40), "202");
}

TEST(S3mInfo, SaysWhatThePlayerMakesOfTheModule) {
  ModuleBuilder b;
  b.instruments = {player_test::TestInstrument{}, player_test::TestInstrument{}};
  b.instruments[1].type = 2;
  b.put(0, 0, with(noteCell(0, player_test::note(4, 0)), 'J', 0x47));
  b.put(0, 1, player_test::effectCell(1, 'X', 0x40));
  b.put(0, 2, player_test::effectCell(1, 'S', 0x80));
  b.put(0, 3, player_test::effectCell(1, 'S', 0xC2));
  const std::string path = writeTemp("info.s3m", b.build().bytes);
  const ToolRun r = run({"info", path});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* part : {"Channels (4 counted", "  2: R1, right", "Orders (2): 0 end",
                           "Instruments (2):", "2: \"\" AdLib instrument: silent here",
                           "  sb 0:07.672 (384 ticks)", "  gus 0:07.731 (384 ticks)",
                           "Effects used: J S8x* SCx X*", "not acted on by this player: S8x X"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  }
}

}  // namespace
