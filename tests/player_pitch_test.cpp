/*
 * Checks the pitch and volume helpers directly on a bare Player. notePeriod turns a note byte and
 * an instrument rate into a period, and computeMixStep turns a period and the output rate into a
 * channel step held in an integer part and a fraction. applyPitch and applyVolume send their
 * result to one of two places: the channel fields when Player::output is unset, or calls on that
 * output when it is set.
 */
#include <gtest/gtest.h>

#include "player/player.h"
#include "tests/player_test_module.h"

namespace {

using namespace player;
using player_test::RecordingOutput;

// The note byte has the octave in its high nibble and the semitone in its low one, as note() in
// the test module builds it. So 0x40 is C of octave 4 at 1712, and each octave up halves the
// period (856) while each octave down doubles it (3424). A rate of 0 gives the same period as
// 8363.
TEST(NotePeriod, FromNoteAndInstrumentRate) {
  struct Case {
    const char* name;
    uint8_t note;
    uint16_t c2spd;
    uint32_t period;
  };
  const Case cases[] = {
      {"middle C", 0x40, 8363, 1712},
      {"octave up halves", 0x50, 8363, 856},
      {"octave down doubles", 0x30, 8363, 3424},
      {"C# of octave 4", 0x41, 8363, 1616},
      {"B of octave 4", 0x4B, 8363, 907},
      {"octave 0 is not shifted", 0x0B, 8363, 14512},
      {"octave 0 C", 0x00, 8363, 27392},
      {"octave 7 B", 0x7B, 8363, 113},
      {"lower instrument rate", 0x40, 8280, 1729},
      {"double rate sounds an octave up", 0x40, 16726, 856},
      {"exact half shifted out rounds up", 0x5B, 1, 3792621},
      {"semitone 12 counts on into the next octave", 0x4C, 8363, 856},
      {"semitone 15 of octave 0", 0x0F, 8363, 11520},
      {"top octave shifts the period to 0", 0xFB, 8363, 0},
      {"rate 0 plays at the standard rate", 0x40, 0, 1712},
  };
  for (const Case& c : cases) {
    Player p;
    // Only slot 3 is given a rate, and slot 3 is the instrument passed in, so each case hears just
    // its own rate.
    p.instrumentC2spd[3] = c.c2spd;
    EXPECT_EQ(notePeriod(p, c.note, 3), c.period) << c.name;
  }
}

// Instrument numbers 98, 99 and 254 all give the period that rate 8363 gives for middle C.
TEST(NotePeriod, InstrumentBeyondTableUsesStandardRate) {
  Player p;
  EXPECT_EQ(notePeriod(p, 0x40, 98), 1712u);
  EXPECT_EQ(notePeriod(p, 0x40, 99), 1712u);
  EXPECT_EQ(notePeriod(p, 0x40, 254), 1712u);
}

// Period 0 gives the same step as period 1. A period so large that the rate falls below 1 Hz
// leaves both parts 0, and so does a mixRate of 0.
TEST(ComputeMixStep, StepFromWholeHertzRate) {
  struct Case {
    const char* name;
    uint16_t mixRate;
    uint32_t period;
    uint32_t stepInt;
    uint32_t stepFrac;
  };
  const Case cases[] = {
      {"middle C", 22222, 1712, 0, 1616362680},
      {"faster than the output", 22222, 360, 1, 3391597790u},
      {"rate truncated to whole hertz", 22222, 1713, 0, 1615396303},
      {"period 0 taken as 1", 22222, 0, 644, 1253971191},
      {"period 1", 22222, 1, 644, 1253971191},
      {"rate below 1 Hz gives no step", 22222, 0xFFFFFFFF, 0, 0},
      {"another output rate", 44100, 1712, 0, 814485521},
      {"no output rate yet", 0, 1712, 0, 0},
  };
  for (const Case& c : cases) {
    Player p;
    p.state.mixRate = c.mixRate;
    // Both step fields start at 77. A case that expects 0 therefore shows computeMixStep wrote the
    // field rather than skipping it.
    p.channels[5].stepInt = 77;
    p.channels[5].stepFrac = 77;
    computeMixStep(p, 5, c.period);
    EXPECT_EQ(p.channels[5].stepInt, c.stepInt) << c.name;
    EXPECT_EQ(p.channels[5].stepFrac, c.stepFrac) << c.name;
  }
}

// Without an output, the step lands in the channel. With an output, only a period call is recorded
// and the step stays 0. Neither path stores the period in the channel.
TEST(ApplyPitch, GoesToTheActiveOutputOnly) {
  Player mixer;
  applyPitch(mixer, 2, 1712);
  EXPECT_EQ(mixer.channels[2].stepFrac, 1616362680u);
  EXPECT_EQ(mixer.channels[2].period, 0u) << "applyPitch must not store the period";

  Player gus;
  RecordingOutput out;
  gus.output = &out;
  applyPitch(gus, 2, 1712);
  EXPECT_EQ(out.take(), std::vector<std::string>{"period 2 1712"});
  EXPECT_EQ(gus.channels[2].stepFrac, 0u) << "the GUS path leaves the mixer step alone";
  EXPECT_EQ(gus.channels[2].period, 0u);
}

// The level follows volume scaled by global volume: volume 64 at global 32 gives the same level as
// volume 32 at global 64 (0xE028). Global volumes above 64 give the full level.
TEST(ApplyVolume, GusGetsTableLevelOfEffectiveVolume) {
  struct Case {
    const char* name;
    uint8_t volume;
    uint8_t globalVolume;
    uint16_t level;
  };
  const Case cases[] = {
      {"silence", 0, 64, 0x1770},
      {"volume 1", 1, 64, 0x9C44},
      {"volume 32", 32, 64, 0xE028},
      {"full", 64, 64, 0xEF40},
      {"half global volume", 64, 32, 0xE028},
      {"global volume above 64 stays in the table", 64, 255, 0xEF40},
  };
  for (const Case& c : cases) {
    Player p;
    RecordingOutput out;
    p.output = &out;
    p.channels[1].volume = c.volume;
    p.state.globalVolume = c.globalVolume;
    applyVolume(p, 1);
    EXPECT_EQ(out.take(), std::vector<std::string>{"volume 1 " + std::to_string(c.level)})
        << c.name;
  }

  // With no output set, applyVolume leaves the channel's volume field as it was.
  Player mixer;
  mixer.channels[1].volume = 40;
  applyVolume(mixer, 1);
  EXPECT_EQ(mixer.channels[1].volume, 40) << "the mixer reads volume itself";
}

}  // namespace
