#pragma once
// The show's timeline: which cue runs on which 35 Hz tick, as 33 runs of
// consecutive ticks (both ends inclusive), each a part of the show with its
// name. Entries 0..6101 exist; only ticks 1..6049 are ever run.

#include <array>
#include <cstdint>

namespace data {

enum class Cue : uint8_t {
  Title0,
  Title1,
  Title2,
  Animation,
  Picture0,
  Picture1,
  Picture2,
  RotoAnimText0,
  RotoAnimText1,
  RotoAnimText2,
  RotoAnimText3,
  Blackout,
  RotoWords,
  RotoGear,
  PictureAnim,
  MapPair0,
  MapPair1,
  MapShear,
  Strobe,
  SequenceGear,
  AnimationText,
  RotoMapText0,
  RotoMapText1,
  RotoText0,
  RotoText1,
  MapWarp,
  PictureCycle,
  RotoTextB0,
  RotoTextB1,
  RotoTextB2,
  RotoTextB3,
  Finale,
  GearNoise,
};
inline constexpr int CueCount = 33;

struct CueRun {
  uint16_t firstTick;
  uint16_t lastTick;
  Cue cue;
  // What the run shows, as a person would call it: the part's name in the
  // window's title and the list of parts.
  const char* name;
};

inline constexpr int TimelineEntries = 6102;
inline constexpr uint32_t LastCueTick = 6049;  // ticks after it run no cue

inline constexpr std::array<CueRun, CueCount> CueRuns{{
    {0, 119, Cue::Title0, "title"},
    {120, 242, Cue::Title1, "title"},
    {243, 365, Cue::Title2, "title"},
    {366, 505, Cue::Animation, "animation"},
    {506, 646, Cue::Picture0, "pictures"},
    {647, 786, Cue::Picture1, "pictures"},
    {787, 927, Cue::Picture2, "pictures"},
    {928, 1067, Cue::RotoAnimText0, "rotozoom and animation"},
    {1068, 1208, Cue::RotoAnimText1, "rotozoom and animation"},
    {1209, 1348, Cue::RotoAnimText2, "rotozoom and animation"},
    {1349, 1460, Cue::RotoAnimText3, "rotozoom and animation"},
    {1461, 1504, Cue::Blackout, "blackout"},
    {1505, 2066, Cue::RotoWords, "words"},
    {2067, 2347, Cue::RotoGear, "gear"},
    {2348, 2627, Cue::PictureAnim, "picture and animation"},
    {2628, 2908, Cue::MapPair0, "tunnel"},
    {2909, 3049, Cue::MapPair1, "tunnel"},
    {3050, 3150, Cue::MapShear, "sheared tunnel"},
    {3151, 3189, Cue::Strobe, "strobe"},
    {3190, 3927, Cue::SequenceGear, "flight and gear"},
    {3928, 4173, Cue::AnimationText, "animation and text"},
    {4174, 4295, Cue::RotoMapText0, "rotozoom over the tunnel"},
    {4296, 4418, Cue::RotoMapText1, "rotozoom over the tunnel"},
    {4419, 4541, Cue::RotoText0, "rotozoom and text"},
    {4542, 4664, Cue::RotoText1, "rotozoom and text"},
    {4665, 4910, Cue::MapWarp, "warped tunnel"},
    {4911, 5402, Cue::PictureCycle, "turning cog"},
    {5403, 5463, Cue::RotoTextB0, "texts"},
    {5464, 5524, Cue::RotoTextB1, "texts"},
    {5525, 5586, Cue::RotoTextB2, "texts"},
    {5587, 5647, Cue::RotoTextB3, "texts"},
    {5648, 5893, Cue::Finale, "finale"},
    {5894, 6101, Cue::GearNoise, "gear in the noise"},
}};

}  // namespace data
