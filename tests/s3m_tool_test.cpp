// tuvrik-s3m: its command line, its errors, where songs end, what render
// writes (sample for sample what the card plays), trace's lines, info, and
// every test module through all three cards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/s3m/commands.h"
#include "host/s3m/s3m_options.h"
#include "host/s3m/song.h"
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
  const std::string raw = testing::TempDir() + "realtime.raw";
  const std::string wavPath = testing::TempDir() + "realtime.wav";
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
