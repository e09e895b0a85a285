// The show's script checked against its rules, written out here once by hand
// as tables: the 33 runs of the cue timeline, what each cue handler installs
// and changes on its first call and on every tick, and the rotozoom settings
// and texture of each frame routine. None of the expected values is taken from
// the program's own tables, so a wrong entry there shows up here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/texts.h"
#include "effects/gear.h"
#include "effects/images.h"
#include "effects/layers.h"
#include "effects/palette.h"
#include "effects/resources.h"
#include "effects/rotozoom.h"
#include "effects/text.h"
#include "effects_test_fixture.h"
#include "platform/extender.h"
#include "show/cue_handlers.h"
#include "show/frame_routines.h"
#include "show/script_state.h"
#include "show/tick_timer.h"

namespace {

using show::CueHandler;
using show::FrameRoutine;
using testing_support::ShowFixture;

// ---------------------------------------------------------------------------
// The timeline: which handler runs on which ticks, both ends inclusive.

struct TimelineRun {
  uint32_t firstTick, lastTick;
  CueHandler handler;
};

const TimelineRun TimelineRuns[] = {
    {0, 119, show::cueTitle0},
    {120, 242, show::cueTitle1},
    {243, 365, show::cueTitle2},
    {366, 505, show::cueAnimation},
    {506, 646, show::cuePicture0},
    {647, 786, show::cuePicture1},
    {787, 927, show::cuePicture2},
    {928, 1067, show::cueRotoAnimText0},
    {1068, 1208, show::cueRotoAnimText1},
    {1209, 1348, show::cueRotoAnimText2},
    {1349, 1460, show::cueRotoAnimText3},
    {1461, 1504, show::cueBlackout},
    {1505, 2066, show::cueRotoWords},
    {2067, 2347, show::cueRotoGear},
    {2348, 2627, show::cuePictureAnim},
    {2628, 2908, show::cueMapPair0},
    {2909, 3049, show::cueMapPair1},
    {3050, 3150, show::cueMapShear},
    {3151, 3189, show::cueStrobe},
    {3190, 3927, show::cueSequenceGear},
    {3928, 4173, show::cueAnimationText},
    {4174, 4295, show::cueRotoMapText0},
    {4296, 4418, show::cueRotoMapText1},
    {4419, 4541, show::cueRotoText0},
    {4542, 4664, show::cueRotoText1},
    {4665, 4910, show::cueMapWarp},
    {4911, 5402, show::cuePictureCycle},
    {5403, 5463, show::cueRotoTextB0},
    {5464, 5524, show::cueRotoTextB1},
    {5525, 5586, show::cueRotoTextB2},
    {5587, 5647, show::cueRotoTextB3},
    {5648, 5893, show::cueFinale},
    {5894, 6101, show::cueGearNoise},
};

uint32_t runLength(CueHandler handler) {
  for (const TimelineRun& run : TimelineRuns) {
    if (run.handler == handler) return run.lastTick - run.firstTick + 1;
  }
  return 0;
}

// ---------------------------------------------------------------------------
// The variables that the cue handlers change, as a model can hold them: every
// value as its bits, 8 or 32 wide, or an address.

enum class Width {
  Byte,         // +n and -n wrap modulo 256
  Word32,       // +n and -n wrap modulo 2^32
  LowByteOf32,  // a 32-bit value of which +n changes only the low byte
  Address,
};

struct Variable {
  const char* name;
  Width width;
  uint64_t (*get)();
  void (*set)(uint64_t);
  uint64_t (*preset)(uint32_t random);  // a start value for a test, in the value's range
};

uint64_t bitsOf(uint8_t v) {
  return v;
}
uint64_t bitsOf(uint32_t v) {
  return v;
}
uint64_t bitsOf(int32_t v) {
  return static_cast<uint32_t>(v);
}
uint64_t bitsOf(const char* p) {
  return reinterpret_cast<uintptr_t>(p);
}
void setBits(uint8_t& v, uint64_t bits) {
  v = static_cast<uint8_t>(bits);
}
void setBits(uint32_t& v, uint64_t bits) {
  v = static_cast<uint32_t>(bits);
}
void setBits(int32_t& v, uint64_t bits) {
  v = static_cast<int32_t>(static_cast<uint32_t>(bits));
}
void setBits(const char*& p, uint64_t bits) {
  p = reinterpret_cast<const char*>(bits);
}

uint64_t anyValue(uint32_t random) {
  return random;
}

template <auto& V>
Variable variable(const char* name, Width width, uint64_t (*preset)(uint32_t) = anyValue) {
  return {name, width, [] { return bitsOf(V); }, [](uint64_t bits) { setBits(V, bits); }, preset};
}

const Variable RotoAngle = variable<effects::rotozoomState.rotoAngle>("rotoAngle", Width::Byte);
const Variable RotoZoomPhase =
    variable<effects::rotozoomState.rotoZoomPhase>("rotoZoomPhase", Width::Byte);
const Variable RotoOffsetU =
    variable<effects::rotozoomState.rotoOffsetU>("rotoOffsetU", Width::LowByteOf32);
const Variable RotoWaveIndex =
    variable<effects::rotozoomState.rotoWaveIndex>("rotoWaveIndex", Width::Byte);
const Variable MapShiftU = variable<effects::rotozoomState.mapShiftU>("mapShiftU", Width::Byte);
const Variable MapShiftV = variable<effects::rotozoomState.mapShiftV>("mapShiftV", Width::Byte);
const Variable TextSource = variable<effects::textState.textSource>(
    "textSource", Width::Address,
    [](uint32_t random) { return bitsOf(data::TitleTexts[random % 3]); });
const Variable FlashTargetBlock = variable<effects::paletteState.flashTargetBlock>(
    "flashTargetBlock", Width::Word32,
    [](uint32_t random) -> uint64_t { return 192 * (random % 3); });
const Variable AnimationAdvance =
    variable<effects::animationState.animationAdvance>("animationAdvance", Width::Byte);
const Variable AnimationFrame =
    variable<effects::animationState.animationFrame>("animationFrame", Width::Word32);
const Variable SequenceIndex = variable<effects::animationState.sequenceIndex>(
    "sequenceIndex", Width::Word32, [](uint32_t random) -> uint64_t { return random % 144; });
const Variable GearSpin = variable<effects::gearState.gearSpin>("gearSpin", Width::Byte);
const Variable RotationX = variable<effects::gearState.rotationX>("rotationX", Width::Byte);
const Variable RotationY = variable<effects::gearState.rotationY>("rotationY", Width::Byte);
const Variable ProjectOffsetX =
    variable<effects::gearState.projectOffsetX>("projectOffsetX", Width::Word32);
const Variable ProjectOffsetY =
    variable<effects::gearState.projectOffsetY>("projectOffsetY", Width::Word32);
const Variable PartPhase = variable<show::scriptState.partPhase>("partPhase", Width::LowByteOf32);
const Variable FadeFraction = variable<show::scriptState.fadeFraction>("fadeFraction", Width::Byte);
const Variable PictureIndex = variable<show::scriptState.pictureIndex>(
    "pictureIndex", Width::Word32, [](uint32_t random) -> uint64_t { return random % 3; });
const Variable TextIndex = variable<show::scriptState.textIndex>(
    "textIndex", Width::Word32, [](uint32_t random) -> uint64_t { return random % 5; });
const Variable FlashPhase = variable<show::scriptState.flashPhase>("flashPhase", Width::Byte);
const Variable AnimationPace =
    variable<show::scriptState.animationPace>("animationPace", Width::Byte);
const Variable SequencePace = variable<show::scriptState.sequencePace>("sequencePace", Width::Byte);
const Variable TextPace = variable<show::scriptState.textPace>("textPace", Width::Byte);
const Variable CyclePace = variable<show::scriptState.cyclePace>("cyclePace", Width::Byte);
const Variable CycleResource = variable<show::scriptState.cycleResource>(
    "cycleResource", Width::Word32, [](uint32_t random) -> uint64_t { return 16 + random % 4; });

// Everything a handler may change; each test checks all of them on every tick,
// so a handler that touches what its rule does not name fails as well.
const Variable* const Tracked[] = {
    &RotoAngle,      &RotoZoomPhase, &RotoOffsetU,      &RotoWaveIndex,    &MapShiftU,
    &MapShiftV,      &TextSource,    &FlashTargetBlock, &AnimationAdvance, &AnimationFrame,
    &SequenceIndex,  &GearSpin,      &RotationX,        &RotationY,        &ProjectOffsetX,
    &ProjectOffsetY, &PartPhase,     &FadeFraction,     &PictureIndex,     &TextIndex,
    &FlashPhase,     &AnimationPace, &SequencePace,     &TextPace,         &CyclePace,
    &CycleResource};

// ---------------------------------------------------------------------------
// The steps of a handler, in the words of its rule.

enum class Op {
  Set,               // var = amount
  Add,               // var + amount, and remembers whether it wrapped past 255
  SetIfWrapped,      // after an Add that wrapped: var = amount
  AddIfWrapped,      // after an Add that wrapped: var + amount
  RestartIfWrapped,  // after an Add that wrapped: var = restart when it reached amount
  Flash,             // flashStep
  PictureFade,       // the picture fade step
};

struct Step {
  Op op;
  const Variable* var = nullptr;
  int64_t amount = 0;
  uint64_t restart = 0;
};

Step set(const Variable& v, uint64_t value) {
  return {Op::Set, &v, static_cast<int64_t>(value)};
}
Step setText(const Variable& v, const char* text) {
  return {Op::Set, &v, static_cast<int64_t>(bitsOf(text))};
}
Step add(const Variable& v, int64_t n) {
  return {Op::Add, &v, n};
}
Step thenSet(const Variable& v, uint64_t value) {
  return {Op::SetIfWrapped, &v, static_cast<int64_t>(value)};
}
Step thenAdd(const Variable& v, int64_t n) {
  return {Op::AddIfWrapped, &v, n};
}
// "set to `value` when it reaches `limit`"
Step thenRestart(const Variable& v, int64_t limit, uint64_t value) {
  return {Op::RestartIfWrapped, &v, limit, value};
}
Step flash() {
  return {Op::Flash};
}
Step pictureFade() {
  return {Op::PictureFade};
}

// The values the variables should hold, stepped as the rules say.
class Model {
 public:
  uint64_t& operator[](const Variable& v) { return values_[&v]; }

  void apply(const Step& s) {
    switch (s.op) {
      case Op::Set:
        (*this)[*s.var] = static_cast<uint64_t>(s.amount);
        break;
      case Op::Add:
        (*this)[*s.var] = added(*s.var, s.amount, &wrapped_);
        break;
      case Op::SetIfWrapped:
        if (wrapped_) (*this)[*s.var] = static_cast<uint64_t>(s.amount);
        break;
      case Op::AddIfWrapped:
        if (wrapped_) (*this)[*s.var] = added(*s.var, s.amount, nullptr);
        break;
      case Op::RestartIfWrapped:
        if (wrapped_ && (*this)[*s.var] >= static_cast<uint64_t>(s.amount)) {
          (*this)[*s.var] = s.restart;
        }
        break;
      case Op::Flash: {
        // flashPhase + 8; on a wrap past 255 the target moves to the next
        // block of 192 entries, 576 and over starting again at 0.
        bool flashWrapped = false;
        (*this)[FlashPhase] = added(FlashPhase, 8, &flashWrapped);
        if (flashWrapped) {
          uint64_t& block = (*this)[FlashTargetBlock];
          block += 192;
          if (block >= 576) block = 0;
        }
        break;
      }
      case Op::PictureFade: {
        // fadeFraction + 140; on a wrap past 255 the 32-bit partPhase falls by 1.
        bool fadeWrapped = false;
        (*this)[FadeFraction] = added(FadeFraction, 140, &fadeWrapped);
        if (fadeWrapped) (*this)[PartPhase] = (static_cast<uint32_t>((*this)[PartPhase]) - 1u);
        break;
      }
    }
  }

 private:
  uint64_t added(const Variable& v, int64_t n, bool* wrapped) {
    const uint64_t value = (*this)[v];
    const uint64_t sum = value + static_cast<uint64_t>(n);
    switch (v.width) {
      case Width::Byte:
        if (wrapped) *wrapped = n > 0 && (value & 0xFF) + static_cast<uint64_t>(n) > 255;
        return sum & 0xFF;
      case Width::LowByteOf32:
        if (wrapped) *wrapped = false;
        return (value & 0xFFFFFF00u) | (sum & 0xFF);
      case Width::Word32:
        if (wrapped) *wrapped = false;
        return sum & 0xFFFFFFFFu;
      case Width::Address:
        break;
    }
    ADD_FAILURE() << "a rule adds to the address " << v.name;
    return value;
  }

  std::map<const Variable*, uint64_t> values_;
  bool wrapped_ = false;
};

// ---------------------------------------------------------------------------
// The handlers' rules, in timeline order. Each installs its frame routine,
// then on its first call only does the first-call steps, then every tick the
// tick steps in order. "flash" is a call of flashStep.
//
// Some work of the handlers is more than settings and is checked in
// show_script_test.cpp: the colours flashStep writes, the DAC fade of
// cueRotoAnimText3, cueBlackout's palette, clear and copy to the screen.

struct HandlerRule {
  const char* name;
  CueHandler handler;
  FrameRoutine routine;
  std::vector<Step> firstCall;
  std::vector<Step> everyTick;
};

const std::vector<HandlerRule>& handlerRules() {
  static const std::vector<HandlerRule> rules = {
      {"cueTitle0",
       show::cueTitle0,
       show::frameTitle,
       {},
       {add(RotoAngle, -17), add(RotoZoomPhase, -5), set(TextIndex, 0), flash()}},
      {"cueTitle1",
       show::cueTitle1,
       show::frameTitle,
       {},
       {add(RotoAngle, +17), add(RotoZoomPhase, -5), set(TextIndex, 1), flash()}},
      {"cueTitle2",
       show::cueTitle2,
       show::frameTitle,
       {},
       {add(RotoAngle, -17), add(RotoZoomPhase, -5), set(TextIndex, 2), flash()}},
      {"cueAnimation",
       show::cueAnimation,
       show::frameAnimation,
       {},
       {set(AnimationAdvance, 20), flash()}},
      {"cuePicture0",
       show::cuePicture0,
       show::framePictureFade,
       {set(PartPhase, 63)},
       {add(MapShiftV, -5), add(MapShiftU, +4), set(PictureIndex, 0), pictureFade(), flash()}},
      {"cuePicture1",
       show::cuePicture1,
       show::framePictureFade,
       {set(PartPhase, 63)},
       {add(MapShiftV, -5), add(MapShiftU, +4), set(PictureIndex, 1), pictureFade(), flash()}},
      {"cuePicture2",
       show::cuePicture2,
       show::framePictureFade,
       {set(PartPhase, 63)},
       {add(MapShiftV, -5), add(MapShiftU, +4), set(PictureIndex, 2), pictureFade(), flash()}},
      {"cueRotoAnimText0",
       show::cueRotoAnimText0,
       show::frameRotoAnimTextA,
       {set(AnimationFrame, 0), set(PartPhase, 0)},
       {set(AnimationAdvance, 20), add(PartPhase, +1), setText(TextSource, data::RotoAnimText0Text),
        set(RotoAngle, 0), add(RotoZoomPhase, +1)}},
      {"cueRotoAnimText1",
       show::cueRotoAnimText1,
       show::frameRotoAnimTextA,
       {},
       {set(AnimationAdvance, 20), add(PartPhase, +1), add(RotoAngle, -1), add(RotoZoomPhase, +1),
        setText(TextSource, data::RotoAnimText1Text)}},
      {"cueRotoAnimText2",
       show::cueRotoAnimText2,
       show::frameRotoAnimTextB,
       {},
       {set(AnimationAdvance, 20), add(PartPhase, +1), setText(TextSource, data::RotoAnimText2Text),
        add(RotoAngle, -66), add(RotoZoomPhase, +1), add(RotoOffsetU, +1), add(RotoWaveIndex, -3)}},
      // And the DAC fade step.
      {"cueRotoAnimText3",
       show::cueRotoAnimText3,
       show::frameRotoAnimTextB,
       {},
       {set(AnimationAdvance, 20), add(PartPhase, +1), add(RotoAngle, -66), add(RotoZoomPhase, +4),
        setText(TextSource, data::RotoAnimText3Text), add(RotoOffsetU, +1),
        add(RotoWaveIndex, -3)}},
      // The palette, the cleared frameImage and its copy to the screen only.
      {"cueBlackout", show::cueBlackout, show::frameNone, {}, {}},
      {"cueRotoWords",
       show::cueRotoWords,
       show::frameRotoWords,
       {},
       {add(RotoAngle, -66), add(RotoZoomPhase, +10), add(RotoOffsetU, +4), add(RotoWaveIndex, -2),
        flash()}},
      {"cueRotoGear",
       show::cueRotoGear,
       show::frameRotoGear,
       {set(ProjectOffsetX, static_cast<uint32_t>(-250)), set(ProjectOffsetY, 0),
        set(AnimationFrame, 0)},
       {set(AnimationAdvance, 0), add(AnimationPace, +30), thenSet(AnimationAdvance, 20),
        add(RotoAngle, -66), add(RotoZoomPhase, +10), add(RotoOffsetU, +4), add(RotoWaveIndex, -2),
        add(ProjectOffsetX, +2), add(GearSpin, +4), add(RotationX, +3), add(RotationY, -4),
        flash()}},
      {"cuePictureAnim",
       show::cuePictureAnim,
       show::framePictureAnim,
       {},
       {flash(), set(AnimationAdvance, 20), add(PartPhase, +1), add(RotoAngle, -66),
        add(RotoZoomPhase, +10), add(RotoOffsetU, +4), add(RotoWaveIndex, -2), add(GearSpin, +4),
        add(RotationX, +3), add(RotationY, -4)}},
      {"cueMapPair0",
       show::cueMapPair0,
       show::frameMapPair,
       {},
       {add(MapShiftU, +1), add(MapShiftV, +2), flash()}},
      {"cueMapPair1",
       show::cueMapPair1,
       show::frameMapPair,
       {},
       {flash(), add(MapShiftU, -4), add(MapShiftV, -2)}},
      {"cueMapShear",
       show::cueMapShear,
       show::frameMapShear,
       {},
       {add(MapShiftU, +1), add(MapShiftV, +1), flash()}},
      {"cueStrobe", show::cueStrobe, show::frameStrobe, {}, {}},
      {"cueSequenceGear",
       show::cueSequenceGear,
       show::frameSequenceGear,
       {set(TextIndex, 0), set(SequenceIndex, 0)},
       {set(ProjectOffsetX, 0), set(ProjectOffsetY, 0), add(RotoAngle, -17), add(RotoZoomPhase, -5),
        add(SequencePace, +90), thenAdd(SequenceIndex, +1), thenRestart(SequenceIndex, 144, 0),
        flash(), add(TextPace, +90), thenAdd(TextIndex, +1), thenRestart(TextIndex, 5, 0),
        add(GearSpin, +8), add(RotationX, +9), add(RotationY, -4)}},
      {"cueAnimationText",
       show::cueAnimationText,
       show::frameAnimationText,
       {},
       {flash(), set(AnimationAdvance, 20)}},
      {"cueRotoMapText0",
       show::cueRotoMapText0,
       show::frameRotoMapText,
       {},
       {add(RotoAngle, -33), add(RotoZoomPhase, -2), flash(), add(MapShiftU, +1),
        add(MapShiftV, +1), setText(TextSource, data::RotoMapText0Text)}},
      {"cueRotoMapText1",
       show::cueRotoMapText1,
       show::frameRotoMapText,
       {},
       {add(RotoAngle, -6), add(RotoZoomPhase, -1), flash(),
        setText(TextSource, data::RotoMapText1Text), add(MapShiftU, -2), add(MapShiftV, -2)}},
      {"cueRotoText0",
       show::cueRotoText0,
       show::frameRotoText,
       {},
       {add(RotoAngle, -66), add(RotoZoomPhase, -1), flash(),
        setText(TextSource, data::RotoText0Text)}},
      {"cueRotoText1",
       show::cueRotoText1,
       show::frameRotoText,
       {},
       {add(RotoAngle, -6), add(RotoZoomPhase, -1), flash(),
        setText(TextSource, data::RotoText1Text), add(MapShiftU, -2), add(MapShiftV, -2)}},
      {"cueMapWarp",
       show::cueMapWarp,
       show::frameMapWarp,
       {},
       {add(MapShiftU, +4), add(MapShiftV, +3), flash()}},
      // "set to 16 when it passes 19"
      {"cuePictureCycle",
       show::cuePictureCycle,
       show::framePictureCycle,
       {set(CycleResource, 16)},
       {set(AnimationAdvance, 20), add(CyclePace, +90), thenAdd(CycleResource, +1),
        thenRestart(CycleResource, 20, 16), flash()}},
      {"cueRotoTextB0",
       show::cueRotoTextB0,
       show::frameRotoTextB,
       {},
       {add(RotoAngle, -35), add(RotoZoomPhase, -10), flash(),
        setText(TextSource, data::RotoTextB0Text)}},
      {"cueRotoTextB1",
       show::cueRotoTextB1,
       show::frameRotoTextB,
       {},
       {add(RotoAngle, +35), add(RotoZoomPhase, -10), flash(),
        setText(TextSource, data::RotoTextB1Text)}},
      {"cueRotoTextB2",
       show::cueRotoTextB2,
       show::frameRotoTextB,
       {},
       {add(RotoAngle, -35), add(RotoZoomPhase, -10), flash(),
        setText(TextSource, data::RotoTextB2Text)}},
      {"cueRotoTextB3",
       show::cueRotoTextB3,
       show::frameRotoTextB,
       {},
       {add(RotoAngle, +35), add(RotoZoomPhase, -10), flash(),
        setText(TextSource, data::RotoTextB3Text)}},
      {"cueFinale",
       show::cueFinale,
       show::frameFinale,
       {},
       {add(RotoAngle, +4), add(RotoZoomPhase, +30), flash(), add(SequencePace, +90),
        thenAdd(SequenceIndex, +1), thenRestart(SequenceIndex, 144, 0), add(GearSpin, +4),
        add(RotationX, +2), add(RotationY, -1)}},
      {"cueGearNoise", show::cueGearNoise, show::frameGearNoise, {}, {}},
  };
  return rules;
}

std::string nameOf(CueHandler handler) {
  for (const HandlerRule& rule : handlerRules()) {
    if (rule.handler == handler) return rule.name;
  }
  return handler ? "an unknown handler" : "no handler";
}

// ---------------------------------------------------------------------------

TEST(ScriptRules, TheRulesNameEveryHandlerOnceAndTheRunsCoverTheTimeline) {
  // A check of the transcription itself.
  ASSERT_EQ(handlerRules().size(), 33u);
  ASSERT_EQ(std::size(TimelineRuns), 33u);
  uint32_t nextTick = 0;
  for (size_t i = 0; i < std::size(TimelineRuns); ++i) {
    const TimelineRun& run = TimelineRuns[i];
    EXPECT_EQ(run.firstTick, nextTick) << "run " << i;
    EXPECT_EQ(run.handler, handlerRules()[i].handler)
        << "run " << i << " and the rules are both in timeline order";
    nextTick = run.lastTick + 1;
  }
  EXPECT_EQ(nextTick, 6102u);
  int flashing = 0;
  for (const HandlerRule& rule : handlerRules()) {
    for (const Step& s : rule.everyTick) flashing += s.op == Op::Flash;
  }
  EXPECT_EQ(flashing, 26) << "26 of the 33 handlers flash";
}

TEST(ScriptRules, TimelineAsBuiltHoldsTheRunsOnEveryTick) {
  ASSERT_EQ(show::CueTimeline.size(), 6102u);
  int wrongTicks = 0;
  for (const TimelineRun& run : TimelineRuns) {
    for (uint32_t tick = run.firstTick; tick <= run.lastTick; ++tick) {
      if (show::CueTimeline[tick] == run.handler) continue;
      if (++wrongTicks <= 10) {
        ADD_FAILURE() << "tick " << tick << " runs " << nameOf(show::CueTimeline[tick])
                      << ", the timeline has " << nameOf(run.handler) << " on ticks "
                      << run.firstTick << ".." << run.lastTick;
      }
    }
  }
  EXPECT_EQ(wrongTicks, 0);
}

// Writes start values into the variables and the model alike.
void presetAll(Model& model, std::mt19937& random) {
  for (const Variable* v : Tracked) {
    uint64_t value = v->preset(static_cast<uint32_t>(random()));
    if (v->width == Width::Byte) value &= 0xFF;
    v->set(value);
    model[*v] = v->get();
    ASSERT_EQ(model[*v], value) << v->name << " holds what was written";
  }
}

// The first difference between the variables and the model, or "".
std::string firstDifference(Model& model) {
  for (const Variable* v : Tracked) {
    const uint64_t actual = v->get();
    if (actual == model[*v]) continue;
    std::ostringstream s;
    s << v->name << " is " << actual << " (0x" << std::hex << actual << "), the rule gives "
      << std::dec << model[*v] << " (0x" << std::hex << model[*v] << ")";
    return s.str();
  }
  return "";
}

class CueHandlerRules : public testing::TestWithParam<size_t> {};

// Each handler runs for as many ticks as its run in the show, from start
// values drawn at random; after its first call every variable is drawn anew,
// so a first-call step that came again would show.
TEST_P(CueHandlerRules, InstallsItsRoutineAndStepsAsItsRuleSays) {
  const HandlerRule& rule = handlerRules()[GetParam()];
  SCOPED_TRACE(rule.name);
  ShowFixture f;
  platform::setVideoMode(0x13);
  effects::uploadPalette();
  std::mt19937 random(static_cast<uint32_t>(GetParam() + 1));
  Model model;
  presetAll(model, random);
  const uint32_t ticks = runLength(rule.handler);
  ASSERT_GT(ticks, 0u);
  for (uint32_t tick = 1; tick <= ticks; ++tick) {
    if (tick == 2) presetAll(model, random);
    show::cueState.currentFrameRoutine = nullptr;
    rule.handler();
    ASSERT_EQ(show::cueState.currentFrameRoutine, rule.routine) << "tick " << tick;
    if (tick == 1) {
      for (const Step& s : rule.firstCall) model.apply(s);
    }
    for (const Step& s : rule.everyTick) model.apply(s);
    const std::string difference = firstDifference(model);
    ASSERT_TRUE(difference.empty()) << "tick " << tick << " of " << ticks << ": " << difference;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryHandler, CueHandlerRules, testing::Range<size_t>(0, 33),
                         [](const auto& suite) {
                           return std::string(handlerRules()[suite.param].name);
                         });

// ---------------------------------------------------------------------------
// The rotozoom settings of the frame routines. Each routine that draws the
// rotozoom sets both shifts to its constants and rotationZ to rotoAngle just
// before drawing; two also set rotoOffsetU and rotoWaveIndex. The other
// routines leave all four settings alone.

enum class Texture { None, Text, Resource2, Resource13, Resource15 };

const char* textureName(Texture t) {
  switch (t) {
    case Texture::None:
      return "none";
    case Texture::Text:
      return "textTexture";
    case Texture::Resource2:
      return "resource 2";
    case Texture::Resource13:
      return "resource 13";
    case Texture::Resource15:
      return "resource 15";
  }
  return "?";
}

const uint8_t* textureAddress(Texture t) {
  switch (t) {
    case Texture::Text:
      return effects::resourceState.textTexture;
    case Texture::Resource2:
      return effects::resourceState.packResource[2];
    case Texture::Resource13:
      return effects::resourceState.packResource[13];
    case Texture::Resource15:
      return effects::resourceState.packResource[15];
    case Texture::None:
      break;
  }
  return nullptr;
}

struct RotozoomRule {
  const char* name;
  FrameRoutine routine;
  Texture texture;
  uint8_t zoomShift = 0;
  uint8_t valueShift = 0;
  std::optional<uint32_t> offsetU = {};  // unset: left as it was
  std::optional<uint8_t> waveIndex = {};
  bool softMapLayer = false;  // addMapLayerSoft right after the rotozoom
  int dimShift = 1;           // halveDrawLayer 1, quarterDrawLayer 2
};

const RotozoomRule RotozoomRules[] = {
    {"frameTitle", show::frameTitle, Texture::Text, 6, 0, 0xFFFFFFC0u, 64},  // -64 as 32 bits
    {"frameRotoAnimTextA", show::frameRotoAnimTextA, Texture::Resource13, 5, 4, 40u, 231},
    {"frameRotoAnimTextB", show::frameRotoAnimTextB, Texture::Resource13, 5, 5},
    {"frameRotoWords", show::frameRotoWords, Texture::Resource2, 6, 4},
    {"frameRotoGear", show::frameRotoGear, Texture::Resource2, 6, 4},
    {"frameRotoMapText", show::frameRotoMapText, Texture::Resource13, 5, 6, {}, {}, true, 2},
    {"frameRotoText", show::frameRotoText, Texture::Resource13, 4, 5},
    {"frameRotoTextB", show::frameRotoTextB, Texture::Resource15, 5, 6},
    {"frameFinale", show::frameFinale, Texture::Resource15, 6, 6},
    {"frameAnimation", show::frameAnimation, Texture::None},
    {"framePictureFade", show::framePictureFade, Texture::None},
    {"frameNone", show::frameNone, Texture::None},
    {"framePictureAnim", show::framePictureAnim, Texture::None},
    {"frameMapPair", show::frameMapPair, Texture::None},
    {"frameMapShear", show::frameMapShear, Texture::None},
    {"frameStrobe", show::frameStrobe, Texture::None},
    {"frameSequenceGear", show::frameSequenceGear, Texture::None},
    {"frameAnimationText", show::frameAnimationText, Texture::None},
    {"frameMapWarp", show::frameMapWarp, Texture::None},
    {"framePictureCycle", show::framePictureCycle, Texture::None},
    {"frameGearNoise", show::frameGearNoise, Texture::None},
};

// Settings that no routine uses, so that whatever a routine sets shows.
constexpr uint8_t StartAngle = 37, StartZoomPhase = 100, StartWaveIndex = 77;
constexpr uint8_t StartZoomShift = 1, StartValueShift = 2, StartRotationZ = 200;
constexpr uint32_t StartOffsetU = 0x12345678u;
constexpr uint8_t StartMapShiftU = 3, StartMapShiftV = 5;

// The soft map layer, on the pack's UvMap of zeros, adds texel (mapShiftU,
// mapShiftV) of resource 15 >> 6 to every cell; the test makes that texel 64,
// so it adds 1. drawLayer starts at 2 less whatever the map layer adds: then
// a turned texel of 128 or more (>> 6: 2 or 3) still shows in the quartered
// layer of the routine that has both.
uint8_t startDrawLayer(const RotozoomRule& rule) {
  return rule.softMapLayer ? 1 : 2;
}

// drawLayer as a frame leaves it when it draws `texture` with the rule's
// settings into a drawLayer at its start value, adds the soft map layer where
// the rule has it, and dims it by the rule's shift.
std::vector<uint8_t> expectedDrawLayer(const RotozoomRule& rule, Texture texture) {
  std::memset(effects::layerState.drawLayer, startDrawLayer(rule), effects::LayerCells);
  effects::rotozoomState.rotoZoomShift = rule.zoomShift;
  effects::rotozoomState.rotoValueShift = rule.valueShift;
  effects::rotozoomState.rotationZ = effects::rotozoomState.rotoAngle;
  effects::drawRotozoom(textureAddress(texture));
  if (rule.softMapLayer) effects::addMapLayerSoft();
  std::vector<uint8_t> layer(effects::layerState.drawLayer,
                             effects::layerState.drawLayer + effects::LayerCells);
  for (uint8_t& cell : layer) cell = static_cast<uint8_t>(cell >> rule.dimShift);
  return layer;
}

class FrameRoutineRules : public testing::TestWithParam<size_t> {};

TEST_P(FrameRoutineRules, SetsItsSettingsAndTurnsItsTexture) {
  const RotozoomRule& rule = RotozoomRules[GetParam()];
  SCOPED_TRACE(rule.name);
  ShowFixture f;
  platform::setVideoMode(0x13);
  // Four textures of different random texels (those of textTexture at most
  // 60, as the text draws them), so that each turns into its own layer.
  std::mt19937 random(7);
  for (int resource : {2, 13, 15}) {
    uint8_t* texels = f.resource(resource);
    for (int i = 0; i < effects::TextureBytes; ++i) texels[i] = static_cast<uint8_t>(random());
  }
  for (uint32_t i = 0; i < effects::TextTextureBytes; ++i) {
    effects::resourceState.textTexture[i] = static_cast<uint8_t>(random() % 61);
  }
  effects::rotozoomState.rotoAngle = StartAngle;
  effects::rotozoomState.rotoZoomPhase = StartZoomPhase;
  effects::rotozoomState.rotoOffsetU = StartOffsetU;
  effects::rotozoomState.rotoWaveIndex = StartWaveIndex;
  effects::rotozoomState.rotoZoomShift = StartZoomShift;
  effects::rotozoomState.rotoValueShift = StartValueShift;
  effects::rotozoomState.rotationZ = StartRotationZ;
  effects::gearState.gearSpin = 150;
  effects::rotozoomState.mapShiftU = StartMapShiftU;
  effects::rotozoomState.mapShiftV = StartMapShiftV;
  f.resource(15)[StartMapShiftV * 256 + StartMapShiftU] = 64;
  std::memset(effects::layerState.drawLayer, startDrawLayer(rule), effects::LayerCells);

  rule.routine();

  EXPECT_EQ(effects::rotozoomState.rotoAngle, StartAngle) << "a frame routine does not turn";
  EXPECT_EQ(effects::rotozoomState.rotoZoomPhase, StartZoomPhase);
  if (rule.texture == Texture::None) {
    EXPECT_EQ(effects::rotozoomState.rotoZoomShift, StartZoomShift);
    EXPECT_EQ(effects::rotozoomState.rotoValueShift, StartValueShift);
    EXPECT_EQ(effects::rotozoomState.rotoOffsetU, StartOffsetU);
    EXPECT_EQ(effects::rotozoomState.rotoWaveIndex, StartWaveIndex);
    return;
  }
  EXPECT_EQ(effects::rotozoomState.rotoZoomShift, rule.zoomShift);
  EXPECT_EQ(effects::rotozoomState.rotoValueShift, rule.valueShift);
  EXPECT_EQ(effects::rotozoomState.rotoOffsetU, rule.offsetU.value_or(StartOffsetU));
  EXPECT_EQ(effects::rotozoomState.rotoWaveIndex, rule.waveIndex.value_or(StartWaveIndex));

  // Which texture, turned by rotoAngle with these settings, gives the
  // drawLayer that the routine left.
  const std::vector<uint8_t> drawn(effects::layerState.drawLayer,
                                   effects::layerState.drawLayer + effects::LayerCells);
  std::string matching;
  for (Texture t : {Texture::Text, Texture::Resource2, Texture::Resource13, Texture::Resource15}) {
    if (expectedDrawLayer(rule, t) == drawn) matching += std::string(textureName(t)) + ";";
  }
  EXPECT_EQ(matching, std::string(textureName(rule.texture)) + ";");
}

INSTANTIATE_TEST_SUITE_P(EveryFrameRoutine, FrameRoutineRules,
                         testing::Range<size_t>(0, std::size(RotozoomRules)),
                         [](const auto& suite) {
                           return std::string(RotozoomRules[suite.param].name);
                         });

}  // namespace

// The two tables together give the digits the program prints at the end of a
// whole show: the last routine that stores rotoOffsetU is frameRotoAnimTextA
// (40), then the handlers add to its low byte on every tick up to the last
// tick that runs a cue, 6049, leaving 176 (000000B0).
TEST(ScriptRules, TheTablesAddUpToRotoOffsetUAtTheEndOfTheShow) {
  Model model;
  for (const Variable* v : Tracked) model[*v] = 0;
  for (size_t i = 0; i < std::size(TimelineRuns); ++i) {
    const TimelineRun& run = TimelineRuns[i];
    const HandlerRule& rule = handlerRules()[i];
    const uint32_t first = std::max<uint32_t>(run.firstTick, 1);
    const uint32_t last = std::min<uint32_t>(run.lastTick, 6049);
    for (uint32_t tick = first; tick <= last; ++tick) {
      if (tick == first) {
        for (const Step& s : rule.firstCall) model.apply(s);
      }
      for (const Step& s : rule.everyTick) model.apply(s);
    }
    for (const RotozoomRule& frame : RotozoomRules) {
      if (frame.routine == rule.routine && frame.offsetU) model[RotoOffsetU] = *frame.offsetU;
    }
  }
  EXPECT_EQ(model[RotoOffsetU], 0xB0u);
}
