// The command line of tuvrik.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/common/sound_keys.h"
#include "host/tuvrik/file_kinds.h"
#include "host/tuvrik/options.h"
#include "host/tuvrik/session.h"
#include "man_page.h"

namespace {

using host::tuvrik::isVideoPath;
using host::tuvrik::machineConfig;
using host::tuvrik::Options;
using host::tuvrik::parseOptions;

// parseOptions returns an error string, which is empty on success, next to the parsed options.
TEST(Options, DefaultsPlayInAWindowAt70Passes) {
  const auto r = parseOptions({});
  ASSERT_EQ(r.error, "");
  EXPECT_FALSE(r.options.headless);
  EXPECT_EQ(r.options.fps, 70);
  EXPECT_EQ(r.options.scale, 3);
  EXPECT_TRUE(r.options.keepAspect);
  EXPECT_EQ(r.options.sound, "");
}

TEST(Options, AcceptedValues) {
  const auto r =
      parseOptions({"--headless", "--sound=gus", "--fps=35", "--snapshot=100:a.png",
                    "--snapshot=0:dir/b:c.png", "--escape-at=500", "--scale=2", "--no-aspect",
                    "--fullscreen", "--extended-memory=2048", "--conventional-memory=64"});
  ASSERT_EQ(r.error, "");
  const host::tuvrik::Options& o = r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.sound, "gus");
  EXPECT_EQ(o.fps, 35);
  ASSERT_EQ(o.snapshots.size(), 2u);
  EXPECT_EQ(o.snapshots[0].tick, 100u);
  EXPECT_EQ(o.snapshots[0].path, "a.png");
  EXPECT_EQ(o.snapshots[1].tick, 0u);
  // --snapshot splits at its first colon only, so the path keeps any later colons.
  EXPECT_EQ(o.snapshots[1].path, "dir/b:c.png") << "only the first colon separates";
  EXPECT_EQ(o.escapeAt, 500u);
  EXPECT_EQ(o.scale, 2);
  EXPECT_FALSE(o.keepAspect);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.extendedMemoryKb, 2048u);
  EXPECT_EQ(o.conventionalMemoryKb, 64u);
  // fps 0 is accepted here without --headless. The same value together with --headless is rejected
  // in the next test.
  EXPECT_EQ(parseOptions({"--fps=0"}).options.fps, 0) << "unpaced is fine in realtime";
}

// Each option that takes a value accepts it as the following argument too.
TEST(Options, ValuesAfterASpaceAsAfterAnEqualsSign) {
  const auto r = parseOptions({"--sound", "sbpro", "--snapshot", "10:a.png", "--record", "x.mkv",
                               "--record-fps", "60", "--scale", "2", "--headless"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.sound, "sbpro");
  ASSERT_EQ(r.options.snapshots.size(), 1u);
  EXPECT_EQ(r.options.snapshots[0].path, "a.png");
  EXPECT_EQ(r.options.recordPath, "x.mkv");
  EXPECT_EQ(r.options.recordFps, 60);
  EXPECT_EQ(r.options.scale, 2);
  EXPECT_TRUE(r.options.headless);
}

// Each refused command line must yield an error containing the named text. That is usually the
// option, but for an unknown part name it is a listed part name, and for clashes with --start it
// is a phrase. A snapshot at tick 100 and an escape at 2000 both lie before gear's first tick of
// 2067.
TEST(Options, RejectedCommandLinesNameWhatWasWrong) {
  const struct {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {{{"--sound=adlib"}, "--sound"},
               {{"--sound"}, "--sound"},
               {{"--fps=-1"}, "--fps"},
               {{"--fps=70x"}, "--fps"},
               {{"--fps="}, "--fps"},
               {{"--scale=0"}, "--scale"},
               {{"--scale", "big"}, "--scale"},
               {{"--snapshot=100"}, "--snapshot"},
               {{"--snapshot=x:a.png"}, "--snapshot"},
               {{"--snapshot=5:"}, "--snapshot"},
               {{"--snapshot=10:x.jpg"}, "--snapshot"},
               {{"--snapshot=10:.png"}, "--snapshot"},
               {{"--escape-at=soon"}, "--escape-at"},
               {{"--headless=yes"}, "--headless"},
               {{"--frobnicate"}, "--frobnicate"},
               {{"--headless", "-x"}, "-x"},
               {{"play"}, "play"},
               {{"--headless", "--fps=0"}, "--fps=0"},
               {{"--conventional-memory=600"}, "--conventional-memory"},
               {{"--extended-memory=lots"}, "--extended-memory"},
               {{"--sound=none", "--record=x.wav"}, "--sound=none"},
               {{"--start=99"}, "--start"},
               {{"--start=0"}, "--start"},
               {{"--start=nonsense"}, "gear in the noise"},
               {{"--start-tick=-1"}, "--start-tick"},
               {{"--start-tick=6100"}, "--start-tick"},
               {{"--start=gear", "--start-tick=5"}, "give one"},
               {{"--start=gear", "--snapshot=100:a.png"}, "before the start"},
               {{"--start=gear", "--escape-at=2000"}, "before the start"}};
  for (const auto& c : cases) {
    const auto r = parseOptions(c.args);
    EXPECT_NE(r.error.find(c.named), std::string::npos)
        << testing::PrintToString(c.args) << ": " << (r.error.empty() ? "accepted" : r.error);
  }
}

// Parts can be named by number or by name, and names match case-insensitively. A name shared by
// two parts picks the earlier one. --start-tick accepts 4000 but refuses 6100, as the previous
// test shows.
TEST(Options, StartAtAPartByItsNumberOrItsNameOrAtATick) {
  // First ticks of the show's parts: 1 title at 0, 14 gear at 2067, 16 and
  // 17 tunnel at 2628 and 2909, 33 gear in the noise at 5894.
  const struct {
    std::vector<std::string> args;
    uint32_t tick;
  } cases[] = {{{"--start=1"}, 0},         {{"--start=14"}, 2067},
               {{"--start=gear"}, 2067},   {{"--start", "GEAR"}, 2067},
               {{"--start=Tunnel"}, 2628},  // the first of two parts of that name
               {{"--start=17"}, 2909},     {{"--start=gear in the noise"}, 5894},
               {{"--start=33"}, 5894},     {{"--start-tick=4000"}, 4000},
               {{"--start-tick", "0"}, 0}};
  for (const auto& c : cases) {
    const auto r = parseOptions(c.args);
    ASSERT_EQ(r.error, "") << testing::PrintToString(c.args);
    ASSERT_TRUE(r.options.startTick.has_value());
    EXPECT_EQ(*r.options.startTick, c.tick) << testing::PrintToString(c.args);
  }
  EXPECT_FALSE(parseOptions({}).options.startTick.has_value()) << "from the start by default";
}

// Only the last extension decides, matched case-insensitively against .wav, .mp4 and .mkv. A bare
// extension with no name before it is refused, and so is a missing value.
TEST(Options, RecordTakesAWavFile) {
  struct Case {
    const char* arg;
    const char* path;  // nullptr: refused
  } cases[] = {
      {"--record=show.wav", "show.wav"},
      {"--record=dir/Show.WAV", "dir/Show.WAV"},
      {"--record=a:b.wav", "a:b.wav"},
      {"--record=show.mp4", "show.mp4"},
      {"--record=show.MKV", "show.MKV"},
      {"--record=.mp4", nullptr},
      {"--record=show.mp3", nullptr},
      {"--record=show.wavx", nullptr},
      {"--record=.wav", nullptr},
      {"--record=", nullptr},
      {"--record", nullptr},
  };
  for (const Case& c : cases) {
    const auto r = parseOptions({c.arg});
    if (c.path) {
      EXPECT_EQ(r.error, "") << c.arg;
      EXPECT_EQ(r.options.recordPath, c.path) << c.arg;
    } else {
      EXPECT_NE(r.error, "") << c.arg << " accepted";
    }
  }
  EXPECT_EQ(parseOptions({}).options.recordPath, "") << "no recording by default";
  // With no sound, a .wav recording is refused (see the rejected cases) but a video is accepted.
  EXPECT_EQ(parseOptions({"--sound=none", "--record=quiet.mkv"}).error, "")
      << "a video without sound is a video";
  // What the parser takes as a video is recorded as one, whatever the case.
  for (const char* video : {"show.mp4", "show.MP4", "a/Show.Mkv"}) {
    EXPECT_TRUE(isVideoPath(video)) << video;
  }
  // "mp4" has no dot, and "show.mp4.wav" ends in .wav, so neither counts as a video.
  for (const char* sound : {"show.wav", "show.WAV", "mp4", "show.mp4.wav"}) {
    EXPECT_FALSE(isVideoPath(sound)) << sound;
  }
}

// A video's rate defaults to 70. Values from 24 to 70 are accepted and 23 and 71 are refused. A
// rate is refused outright with a .wav file or with no recording. Every refusal names --record.
TEST(Options, RecordFpsTakesFramesASecondOfAVideo) {
  EXPECT_EQ(parseOptions({"--record=show.mp4"}).options.recordFps, 70)
      << "one frame per VGA frame unless asked";
  struct Case {
    std::vector<std::string> args;
    int fps;  // 0: refused
  } cases[] = {
      {{"--record=show.mp4", "--record-fps=60"}, 60},
      {{"--record-fps=70", "--record=show.mkv"}, 70},  // in either order
      {{"--record=show.MP4", "--record-fps=24"}, 24},
      {{"--record=show.mp4", "--record-fps=23"}, 0},
      {{"--record=show.mp4", "--record-fps=71"}, 0},
      {{"--record=show.mp4", "--record-fps=0"}, 0},
      {{"--record=show.mp4", "--record-fps=-60"}, 0},
      {{"--record=show.mp4", "--record-fps=60x"}, 0},
      {{"--record=show.mp4", "--record-fps=sixty"}, 0},
      {{"--record=show.mp4", "--record-fps="}, 0},
      {{"--record=show.mp4", "--record-fps"}, 0},
      {{"--record=show.wav", "--record-fps=60"}, 0},  // a sound has no frames
      {{"--record-fps=60"}, 0},                       // nor has no recording
  };
  for (const Case& c : cases) {
    const auto r = parseOptions(c.args);
    if (c.fps) {
      EXPECT_EQ(r.error, "") << testing::PrintToString(c.args);
      EXPECT_EQ(r.options.recordFps, c.fps) << testing::PrintToString(c.args);
    } else {
      EXPECT_NE(r.error, "") << "accepted: " << testing::PrintToString(c.args);
      EXPECT_NE(r.error.find("--record"), std::string::npos) << r.error;
    }
  }
}

TEST(Options, UnknownRecordingExtensionNamesTheAcceptedOnes) {
  // The error for an unknown extension lists all three accepted ones.
  const auto r = parseOptions({"--record=show.avi"});
  for (const char* ext : {".wav", ".mp4", ".mkv"}) {
    EXPECT_NE(r.error.find(ext), std::string::npos) << r.error;
  }
}

TEST(Options, SoundOnTheCommandLineWinsOverUltrasnd) {
  // The environment is a null-terminated array of mutable char pointers, so the entries live in
  // local char arrays.
  char ultrasnd[] = "ULTRASND=240,1,1,11,5";
  char home[] = "HOME=/home/user";
  char* environment[] = {home, ultrasnd, nullptr};
  auto hasUltrasnd = [](const platform::MachineConfig& config) {
    for (const std::string& entry : config.environment) {
      if (entry.starts_with("ULTRASND")) return true;
    }
    return false;
  };
  for (const char* sound : {"sb", "sbpro", "none", "gus"}) {
    Options options;
    options.sound = sound;
    // With any --sound, machineConfig drops the ULTRASND entry and keeps the remaining entries in
    // order, with HOME still first.
    const platform::MachineConfig config = machineConfig(options, "/x/tuvrik", environment);
    EXPECT_FALSE(hasUltrasnd(config)) << "--sound=" << sound;
    EXPECT_EQ(config.environment.front(), "HOME=/home/user") << "the rest stays";
  }
  // With no --sound, ULTRASND passes through to the machine's environment.
  EXPECT_TRUE(hasUltrasnd(machineConfig(Options{}, "/x/tuvrik", environment)))
      << "without --sound, ULTRASND chooses the card";
}

TEST(Options, ShortFormsOfHelpAndVersion) {
  EXPECT_TRUE(parseOptions({"-h"}).options.help);
  EXPECT_TRUE(parseOptions({"-v"}).options.version);
  EXPECT_NE(parseOptions({"-x"}).error, "");
  // A short form takes no value, just as --headless=yes is refused.
  EXPECT_NE(parseOptions({"-h=1"}).error, "");
}

TEST(Options, HelpAndManualPageDocumentEveryOptionOfTheTable) {
  // Every spelling in the option table must appear in the help text. The manual page's OPTIONS
  // section must list exactly the table's spellings, no more and no fewer.
  const std::set<std::string> table = testing_support::optionSpellings(host::tuvrik::optionTable());
  const std::string help = host::tuvrik::helpText();
  for (const std::string& spelling : table) {
    EXPECT_NE(help.find(spelling), std::string::npos) << spelling << " in --help";
  }
  EXPECT_EQ(testing_support::manPageOptions(TUVRIK_MAN_PAGE), table)
      << "the manual page's OPTIONS against the table";
}

TEST(SoundDevice, CommandLineAnswersWithTheMachinesCards) {
  const platform::MachineConfig config;
  // soundKeys gives the keys typed at the program's sound-card question for each card, using a
  // default machine configuration. "none" answers with Q, as in ShowFixture.
  EXPECT_EQ(host::common::soundKeys("sb", config), "142");
  EXPECT_EQ(host::common::soundKeys("sbpro", config), "342");
  EXPECT_EQ(host::common::soundKeys("gus", config), "254");
  EXPECT_EQ(host::common::soundKeys("none", config), "Q");
}

}  // namespace
