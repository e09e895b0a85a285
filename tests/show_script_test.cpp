// The show's script: the cue handlers' counters, the flash, the fades, the
// strobe, the frame routines' first calls, and whole program runs on a
// synthetic pack.

#include <gtest/gtest.h>

#include <vector>

#include "data/show_palette.h"
#include "data/texts.h"
#include "effects/gear.h"
#include "effects/images.h"
#include "effects/layers.h"
#include "effects/palette.h"
#include "effects/resources.h"
#include "effects/rotozoom.h"
#include "effects/tables.h"
#include "effects/text.h"
#include "effects_test_fixture.h"
#include "platform/extender.h"
#include "show/cue_handlers.h"
#include "show/frame_routines.h"
#include "show/program.h"
#include "show/script_state.h"
#include "show/tick_timer.h"

namespace {

using testing_support::ShowFixture;

// Sampling after the 31st and 32nd call of each group of 32 pins the moment of change. The block
// keeps its old value after call 31 and takes the next one after call 32, when the phase, stepping
// 8 per call, has made a full 256. The block cycles 0, 192, 384 and back to 0.
TEST(FlashStep, TargetBlockMovesEvery32Calls) {
  ShowFixture f;
  std::vector<uint32_t> blocks;
  for (int call = 1; call <= 128; ++call) {
    show::flashStep();
    if (call % 32 == 31 || call % 32 == 0) blocks.push_back(effects::paletteState.flashTargetBlock);
  }
  EXPECT_EQ(blocks, (std::vector<uint32_t>{0, 192, 192, 384, 384, 0, 0, 192}));
}

TEST(FlashStep, BlendsTheEffectColoursByHalfTheWave) {
  ShowFixture f;
  for (int call = 0; call < 37; ++call) show::flashStep();  // phase 37 * 8 mod 256 = 40, block 192
  ASSERT_EQ(show::scriptState.flashPhase, 40);
  ASSERT_EQ(effects::paletteState.flashTargetBlock, 192u);
  // Half the wave value is the blend amount. The cube is read as base * 4096 + target * 64 + k,
  // three axes of 64 each, so base and target are 6-bit DAC components.
  const int k = effects::WaveTable[40] >> 1;
  for (int i = 0; i < 64; ++i) {
    for (int c = 0; c < 3; ++c) {
      const int base = data::ShowPalette[3 * (192 + i) + c];
      // The target block is a byte offset into the three-byte palette table: block 192 is entry
      // 64, so effect entry 0xC0 + i blends towards entry 64 + i.
      const int target = data::ShowPalette[3 * (64 + i) + c];
      ASSERT_EQ(f.t.machine.vga.dacEntry(0xC0 + i)[c],
                effects::resourceState.BlendCube[base * 4096 + target * 64 + k]);
    }
  }
}

// Two different handlers, called 20 + 12 = 32 times, move the block exactly once, so both step one
// shared phase. Since 32 × 8 = 256, the phase is also back at 0 before the last two handlers run.
TEST(FlashStep, CountsAcrossEveryFlashingHandler) {
  ShowFixture f;
  for (int i = 0; i < 20; ++i) show::cueTitle0();
  for (int i = 0; i < 12; ++i) show::cueMapWarp();
  EXPECT_EQ(effects::paletteState.flashTargetBlock, 192u);
  show::cueStrobe();
  show::cueRotoAnimText1();
  EXPECT_EQ(show::scriptState.flashPhase, 0) << "these two do not flash";
}

// The loop mirrors the handler's fixed-point fade: 140 is added to a fraction each tick, and the
// phase drops by one whenever the fraction passes 256. Tick 1 leaves a fraction of 140 and phase
// 63; tick 2 reaches 280, keeps 24 and drops the phase to 62.
TEST(PictureFade, StartsAt63AndFalls140Of256PerTick) {
  ShowFixture f;
  int32_t phase = 63;
  uint32_t fraction = 0;
  for (int tick = 1; tick <= 141; ++tick) {
    show::cuePicture0();
    fraction += 140;
    if (fraction >= 256) {
      fraction -= 256;
      --phase;
    }
    ASSERT_EQ(show::scriptState.partPhase, phase) << "tick " << tick;
  }
  EXPECT_LT(show::scriptState.partPhase, 0) << "below 0 after about 115 ticks";
  EXPECT_EQ(show::scriptState.pictureIndex, 0u);
  show::framePictureFade();
  EXPECT_EQ(effects::paletteState.blendAmount, 0) << "a negative phase blends at 0";
  // The next picture restarts at 63 before its first fade step.
  const uint8_t fractionBefore = show::scriptState.fadeFraction;
  show::cuePicture1();
  EXPECT_EQ(show::scriptState.partPhase, fractionBefore + 140 >= 256 ? 62 : 63);
  EXPECT_EQ(show::scriptState.pictureIndex, 1u);
  show::framePictureFade();
  EXPECT_GE(effects::paletteState.blendAmount, 62);
  show::cuePicture2();
  EXPECT_EQ(show::scriptState.pictureIndex, 2u);
  EXPECT_GE(show::scriptState.partPhase, 62);
  // The map shifts accumulate across all three picture handlers. After 141 + 1 + 1 = 143 calls, V
  // has moved by -5 and U by 4 per call, each truncated to a byte.
  EXPECT_EQ(effects::rotozoomState.mapShiftV, static_cast<uint8_t>(-5 * 143));
  EXPECT_EQ(effects::rotozoomState.mapShiftU, static_cast<uint8_t>(4 * 143));
}

// The fields start at values the first call must overwrite: an index past the 144 wrap, text index
// 2 and a negative offset.
TEST(SequenceGear, SequenceAndTextAdvanceOnTheSameTicksAndWrap) {
  ShowFixture f;
  show::scriptState.textIndex = 2;
  effects::animationState.sequenceIndex = 99;
  effects::gearState.projectOffsetX = -40;
  show::cueSequenceGear();
  EXPECT_EQ(effects::animationState.sequenceIndex, 0u) << "first call zeroes, 90 does not wrap yet";
  EXPECT_EQ(show::scriptState.textIndex, 0u);
  EXPECT_EQ(effects::gearState.projectOffsetX, 0);
  uint32_t sequenceAdvances = 0, maxSequence = 0, maxText = 0;
  // After the first call the pace grows by 90 per call. The sequence and the text advance together
  // on each call that carries the pace past 256; the sequence wraps at 144 and the text at 5.
  for (int tick = 2; tick <= 2000; ++tick) {
    const uint32_t sequenceBefore = effects::animationState.sequenceIndex,
                   textBefore = show::scriptState.textIndex;
    show::cueSequenceGear();
    const bool sequenceMoved = effects::animationState.sequenceIndex != sequenceBefore;
    const bool textMoved = show::scriptState.textIndex != textBefore;
    ASSERT_EQ(sequenceMoved, textMoved) << "tick " << tick;
    if (sequenceMoved) {
      ++sequenceAdvances;
      ASSERT_EQ(effects::animationState.sequenceIndex, (sequenceBefore + 1) % 144);
      ASSERT_EQ(show::scriptState.textIndex, (textBefore + 1) % 5);
    }
    maxSequence = std::max(maxSequence, effects::animationState.sequenceIndex);
    maxText = std::max(maxText, show::scriptState.textIndex);
  }
  EXPECT_EQ(maxSequence, 143u);
  EXPECT_EQ(maxText, 4u);
  // 2000 calls × 90 give 180,000 of pace, which passes 256 exactly 703 times (2000 × 90 / 256,
  // truncated).
  EXPECT_EQ(sequenceAdvances, 2000u * 90 / 256);
  // Spin, X and Y move by 8, 9 and -4 per call, kept to a byte: 8 × 2000 = 16,000, which is 128
  // mod 256.
  EXPECT_EQ(effects::gearState.gearSpin, static_cast<uint8_t>(8 * 2000));
  EXPECT_EQ(effects::gearState.rotationX, static_cast<uint8_t>(9 * 2000));
  EXPECT_EQ(effects::gearState.rotationY, static_cast<uint8_t>(-4 * 2000));
}

TEST(Finale, SharesTheSequencePaceWithTheSequencePart) {
  ShowFixture f;
  show::cueSequenceGear();  // sequencePace 90
  show::cueSequenceGear();  // 180
  show::cueFinale();        // 270: wraps
  EXPECT_EQ(effects::animationState.sequenceIndex, 1u);
  // After the wrap at 270 the pace keeps 14. The next three calls bring it to 104, 194 and 284, so
  // only the third advances the index, from 143 past the end to 0.
  effects::animationState.sequenceIndex = 143;
  for (int i = 0; i < 3; ++i) show::cueFinale();
  EXPECT_EQ(effects::animationState.sequenceIndex, 0u) << "wrapped at 144";
}

TEST(PictureCycle, Resources16To19AndAround) {
  ShowFixture f;
  // The first call starts the cycle at resource 16 without advancing it.
  show::cuePictureCycle();
  EXPECT_EQ(show::scriptState.cycleResource, 16u);
  std::vector<uint32_t> seen = {16};
  int changes = 0;
  for (int tick = 2; tick <= 256; ++tick) {
    const uint32_t before = show::scriptState.cycleResource;
    show::cuePictureCycle();
    if (show::scriptState.cycleResource != before) {
      ++changes;
      seen.push_back(show::scriptState.cycleResource);
    }
    ASSERT_GE(show::scriptState.cycleResource, 16u);
    ASSERT_LE(show::scriptState.cycleResource, 19u);
  }
  // 256 calls of 90 add up to 23,040 = 90 × 256, so the pace passes 256 exactly 90 times. Each
  // pass moves the resource on by one, from 19 back to 16.
  EXPECT_EQ(changes, 90);
  EXPECT_EQ(std::vector<uint32_t>(seen.begin(), seen.begin() + 7),
            (std::vector<uint32_t>{16, 17, 18, 19, 16, 17, 18}));
  EXPECT_EQ(effects::animationState.animationAdvance, effects::AnimationAdvanceOn);
}

TEST(RotoGear, AnimationAdvancesOnlyWhenThePaceWraps) {
  ShowFixture f;
  effects::animationState.animationFrame = 9;
  // The first call sets the offset to -248 (a start of -250 plus this call's 2) and rewinds the
  // frame to 0.
  show::cueRotoGear();
  EXPECT_EQ(effects::gearState.projectOffsetX, -248);
  EXPECT_EQ(effects::animationState.animationFrame, 0u);
  int advancing = 0;
  uint32_t pace = 30;
  // The loop tracks the pace the handler keeps: 30 per call, held below 256. The advance flag is
  // on only for the call that wraps the pace.
  for (int tick = 2; tick <= 256; ++tick) {
    show::cueRotoGear();
    pace += 30;
    const bool wraps = pace >= 256;
    pace &= 255;
    ASSERT_EQ(effects::animationState.animationAdvance, wraps ? effects::AnimationAdvanceOn : 0)
        << tick;
    advancing += wraps;
  }
  EXPECT_EQ(advancing, 30);  // 30 * 256 / 256 wraps, none on the first tick
  // 256 calls of +2 from a start of -250.
  EXPECT_EQ(effects::gearState.projectOffsetX, -250 + 2 * 256);
}

TEST(RotoOffsetU, HandlersChangeOnlyTheLowByte) {
  ShowFixture f;
  // The upper three bytes must survive every handler below; only the first-call frame routines
  // replace the whole word.
  effects::rotozoomState.rotoOffsetU = 0x123456FE;
  show::cueRotoWords();
  // 0xFE becomes 0x02 with no carry into the 0x56 byte.
  EXPECT_EQ(effects::rotozoomState.rotoOffsetU, 0x12345602u);
  show::cueRotoAnimText2();
  EXPECT_EQ(effects::rotozoomState.rotoOffsetU, 0x12345603u);
  // The title routine's first call sets the whole word, not just the low byte: 0xFFFFFFC0 is -64.
  show::frameTitle();
  EXPECT_EQ(effects::rotozoomState.rotoOffsetU, 0xFFFFFFC0u);
  EXPECT_EQ(effects::rotozoomState.rotoWaveIndex, 64);
  EXPECT_EQ(effects::rotozoomState.rotoZoomShift, 6);
  EXPECT_EQ(effects::rotozoomState.rotoValueShift, 0);
  show::frameRotoAnimTextA();
  EXPECT_EQ(effects::rotozoomState.rotoOffsetU, 40u);
  EXPECT_EQ(effects::rotozoomState.rotoWaveIndex, 231);
}

TEST(PartPhase, PlusOneChangesOnlyTheLowByte) {
  ShowFixture f;
  // cueRotoAnimText1 adds one to the low byte only. 0xFF wraps to 0x00 and the value becomes
  // 0xFFFFFF00, not 0.
  show::scriptState.partPhase = -1;  // 0xFFFFFFFF
  show::cueRotoAnimText1();
  EXPECT_EQ(show::scriptState.partPhase, static_cast<int32_t>(0xFFFFFF00u));
  show::cueRotoAnimText0();  // first call: 0, then +1
  EXPECT_EQ(show::scriptState.partPhase, 1);
  EXPECT_EQ(effects::textState.textSource, data::RotoAnimText0Text);
  EXPECT_EQ(effects::rotozoomState.rotoAngle, 0);
}

TEST(PictureAnim, FirstFrameBlendsAt63) {
  ShowFixture f;
  show::scriptState.partPhase = 5;
  effects::animationState.animationFrame = 3;
  // The first call blends at 63 whatever the earlier phase was, and leaves the phase at 64, one
  // past 63.
  show::framePictureAnim();
  EXPECT_EQ(show::scriptState.partPhase, 64);
  EXPECT_EQ(effects::paletteState.blendAmount, 63);
  show::cuePictureAnim();
  show::framePictureAnim();
  EXPECT_EQ(show::scriptState.partPhase, 65) << "no second first call";
  // The cue in between does not rearm the first-call path. The routine just steps the phase from
  // 64 to 65 and blends at half the wave.
  EXPECT_EQ(effects::paletteState.blendAmount, effects::WaveTable[65] >> 1);
}

TEST(Strobe, MaskTogglesAndEachCallWaitsFiveRetraces) {
  ShowFixture f;
  platform::setVideoMode(0x13);
  int waits = 0;
  bool inRetraceBefore = false;
  // Only changes into retrace are counted, so several polls inside one retrace count as a single
  // wait.
  f.t.observer.onWait = [&] {
    const bool inRetrace = platform::Vga::inRetrace(f.t.now());
    if (inRetrace && !inRetraceBefore) ++waits;
    inRetraceBefore = inRetrace;
  };
  show::cueStrobe();
  EXPECT_EQ(show::cueState.currentFrameRoutine, show::frameStrobe);
  show::frameStrobe();
  EXPECT_EQ(f.t.machine.vga.pixelMask(), 255) << "the first call after start shows";
  // Each call waits for five retrace starts; four calls give the 20 checked below.
  EXPECT_EQ(waits, 5);
  show::frameStrobe();
  EXPECT_EQ(f.t.machine.vga.pixelMask(), 0);
  show::frameStrobe();
  EXPECT_EQ(f.t.machine.vga.pixelMask(), 255);
  show::frameStrobe();
  EXPECT_EQ(waits, 20);
  EXPECT_EQ(f.t.machine.vga.pixelMask(), 0);
  show::frameSequenceGear();
  EXPECT_EQ(f.t.machine.vga.pixelMask(), 255) << "the sequence part shows again";
}

TEST(Blackout, RestoresThePaletteAndFillsTheScreenWithColourZero) {
  ShowFixture f;
  platform::setVideoMode(0x13);
  std::memset(effects::layerState.frameImage, 40, effects::ImagePixels);
  std::memset(f.t.machine.vga.videoMemory(), 0xC5, effects::ImagePixels);
  // One flash step first changes the effect colours, so the blackout must actually restore the
  // palette rather than find it already loaded.
  show::flashStep();
  show::cueBlackout();
  EXPECT_EQ(show::cueState.currentFrameRoutine, show::frameNone);
  for (int p = 0; p < effects::ImagePixels; ++p) {
    ASSERT_EQ(f.t.machine.vga.videoMemory()[p], 0);
    ASSERT_EQ(effects::layerState.frameImage[p], 0);
  }
  for (int e = 0; e < 256; ++e) {
    // Only the green component of each of the 256 entries is compared against the table.
    ASSERT_EQ(f.t.machine.vga.dacEntry(e)[1], data::ShowPalette[3 * e + 1]) << e;
  }
  show::frameNone();
  EXPECT_EQ(f.t.machine.vga.videoMemory()[1000], 0);
}

TEST(DacFade, EffectColoursFallOneStepPerTickToBlack) {
  ShowFixture f;
  // The fade starts from the uploaded table. The checks below show that entry 255 starts at 63 and
  // entry 191 at 63.
  effects::uploadPalette();
  show::cueRotoAnimText3();
  EXPECT_EQ(f.t.machine.vga.dacEntry(255), (std::array<uint8_t, 3>{62, 62, 62}));
  EXPECT_EQ(f.t.machine.vga.dacEntry(192), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(f.t.machine.vga.dacEntry(191), (std::array<uint8_t, 3>{63, 63, 63})) << "untouched";
  // It takes 63 steps to bring a component of 63 to 0; ticks 2 to 63 are the 62 steps after the
  // first.
  for (int tick = 2; tick <= 63; ++tick) show::cueRotoAnimText3();
  for (int e = 192; e < 256; ++e) {
    ASSERT_EQ(f.t.machine.vga.dacEntry(e), (std::array<uint8_t, 3>{0, 0, 0})) << e;
  }
  EXPECT_EQ(show::scriptState.flashPhase, 0) << "nothing flashes in this run";
}

TEST(GearNoise, MovesTheGearEveryFrameAndDimsTheOverlay) {
  ShowFixture f;
  show::frameGearNoise();
  show::frameGearNoise();
  // Two frames at spin +4, X +2 and Y -1 per frame. Y is held in a byte, so -2 reads as 254.
  EXPECT_EQ(effects::gearState.gearSpin, 8);
  EXPECT_EQ(effects::gearState.rotationX, 4);
  EXPECT_EQ(effects::gearState.rotationY, 254);
  for (int p = 0; p < effects::ImagePixels; ++p) {
    ASSERT_GE(effects::layerState.overlayImage[p], 6);
    ASSERT_LE(effects::layerState.overlayImage[p], 7);
  }
}

TEST(ScriptState, ResetPutsEverythingBack) {
  ShowFixture f;
  // Five gear cues, a strobe frame and a picture cycle leave state behind in several modules. The
  // reset must clear the script, gear, palette and rotozoom state and drop the pack pointers.
  for (int i = 0; i < 5; ++i) show::cueRotoGear();
  show::frameStrobe();
  show::cuePictureCycle();
  show::resetShowState();
  EXPECT_EQ(show::scriptState.flashPhase, 0);
  EXPECT_EQ(show::scriptState.animationPace, 0);
  EXPECT_EQ(show::scriptState.strobeMask, 0);
  EXPECT_EQ(show::scriptState.cycleResource, 0u);
  EXPECT_FALSE(show::scriptState.firstCalls.cueRotoGear);
  EXPECT_EQ(effects::gearState.projectOffsetX, 0);
  EXPECT_EQ(effects::paletteState.flashTargetBlock, 0u);
  EXPECT_EQ(effects::rotozoomState.rotoOffsetU, 0u);
  EXPECT_EQ(effects::resourceState.packResource[3], nullptr);
  EXPECT_EQ(effects::resourceState.BlendCube, nullptr);
}

// Whole program runs on the synthetic pack.
std::string runProgram(ShowFixture& f) {
  // The machine returns the program's exit status; the digits are what the program printed at its
  // end.
  EXPECT_EQ(f.t.machine.run(show::programEntry), 0);
  return f.printedDigits();
}

// Every 500th pass samples every 97th screen pixel, and a non-zero count shows the parts drew
// something. The printed digits are the final rotoOffsetU, 176, in hex.
TEST(ProgramRun, FullShowEndsWithRotoOffsetU176) {
  ShowFixture f;
  uint64_t litPixels = 0;
  f.t.observer.onPass = [&] {
    if (f.t.machine.passesEnded() % 500 != 0) return;
    const uint8_t* screen = f.t.machine.vga.videoMemory();
    for (int p = 0; p < effects::ImagePixels; p += 97) litPixels += screen[p] != 0;
  };
  EXPECT_EQ(runProgram(f), "000000B0");
  EXPECT_EQ(show::tickTimerState.tickCounter, 6100u);
  EXPECT_EQ(effects::rotozoomState.rotoOffsetU, 176u);
  EXPECT_GT(litPixels, 0u) << "the parts drew";
}

TEST(ProgramRun, EscapeDuringTheTitleEndsWithFFFFFFC0) {
  ShowFixture f;
  f.t.observer.onPass = [&] {
    // Scan code 0x01 is the Escape press. At pass 300 the show is still in the title part, whose
    // routine set the offset to 0xFFFFFFC0.
    if (f.t.machine.passesEnded() == 300) f.t.machine.keyboard.receive(0x01);
  };
  EXPECT_EQ(runProgram(f), "FFFFFFC0");
  // Tick 366 is where the animation part begins, so a lower count means the run ended during the
  // title.
  EXPECT_LT(show::tickTimerState.tickCounter, 366u);
}

TEST(ProgramRun, HeadlessShowsAreReproducible) {
  auto digest = [] {
    ShowFixture f;
    // FNV-1a hash over every 13th pixel of every 50th pass. Two independent runs must hash the
    // same, so the run must not depend on anything that differs between them.
    uint64_t hash = 1469598103934665603ull;
    f.t.observer.onPass = [&] {
      if (f.t.machine.passesEnded() % 50 != 0) return;
      const uint8_t* screen = f.t.machine.vga.videoMemory();
      for (int p = 0; p < effects::ImagePixels; p += 13)
        hash = (hash ^ screen[p]) * 1099511628211ull;
    };
    f.t.machine.run(show::programEntry);
    return hash;
  };
  EXPECT_EQ(digest(), digest());
}

}  // namespace
