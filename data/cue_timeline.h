#pragma once
// The show's timeline: which cue runs on which 35 Hz tick, as 33 runs of
// consecutive ticks (both ends inclusive). Entries 0..6101 exist; only ticks
// 1..6049 are ever run.

#include <array>
#include <cstdint>

namespace data {

enum class Cue : uint8_t {
  Title0, Title1, Title2, Animation, Picture0, Picture1, Picture2, RotoAnimText0,
  RotoAnimText1, RotoAnimText2, RotoAnimText3, Blackout, RotoWords, RotoGear, PictureAnim,
  MapPair0, MapPair1, MapShear, Strobe, SequenceGear, AnimationText, RotoMapText0,
  RotoMapText1, RotoText0, RotoText1, MapWarp, PictureCycle, RotoTextB0, RotoTextB1,
  RotoTextB2, RotoTextB3, Finale, GearNoise,
};
inline constexpr int CueCount = 33;

struct CueRun {
  uint16_t firstTick;
  uint16_t lastTick;
  Cue cue;
};

inline constexpr int TimelineEntries = 6102;
inline constexpr uint32_t LastCueTick = 6049;  // ticks after it run no cue

inline constexpr std::array<CueRun, CueCount> CueRuns{{
    {0, 119, Cue::Title0},
    {120, 242, Cue::Title1},
    {243, 365, Cue::Title2},
    {366, 505, Cue::Animation},
    {506, 646, Cue::Picture0},
    {647, 786, Cue::Picture1},
    {787, 927, Cue::Picture2},
    {928, 1067, Cue::RotoAnimText0},
    {1068, 1208, Cue::RotoAnimText1},
    {1209, 1348, Cue::RotoAnimText2},
    {1349, 1460, Cue::RotoAnimText3},
    {1461, 1504, Cue::Blackout},
    {1505, 2066, Cue::RotoWords},
    {2067, 2347, Cue::RotoGear},
    {2348, 2627, Cue::PictureAnim},
    {2628, 2908, Cue::MapPair0},
    {2909, 3049, Cue::MapPair1},
    {3050, 3150, Cue::MapShear},
    {3151, 3189, Cue::Strobe},
    {3190, 3927, Cue::SequenceGear},
    {3928, 4173, Cue::AnimationText},
    {4174, 4295, Cue::RotoMapText0},
    {4296, 4418, Cue::RotoMapText1},
    {4419, 4541, Cue::RotoText0},
    {4542, 4664, Cue::RotoText1},
    {4665, 4910, Cue::MapWarp},
    {4911, 5402, Cue::PictureCycle},
    {5403, 5463, Cue::RotoTextB0},
    {5464, 5524, Cue::RotoTextB1},
    {5525, 5586, Cue::RotoTextB2},
    {5587, 5647, Cue::RotoTextB3},
    {5648, 5893, Cue::Finale},
    {5894, 6101, Cue::GearNoise},
}};

}  // namespace data
