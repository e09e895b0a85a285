#pragma once
// The frame routines of the parts. Each draws one complete frame and puts it
// on the screen; the cue handlers choose which one the main loop calls.

#include <array>

#include "show/types.h"

namespace show {

void frameTitle();
void frameAnimation();
void framePictureFade();
void frameRotoAnimTextA();
void frameRotoAnimTextB();
void frameNone();
void frameRotoWords();
void frameRotoGear();
void framePictureAnim();
void frameMapPair();
void frameMapShear();
void frameStrobe();
void frameSequenceGear();
void frameAnimationText();
void frameRotoMapText();
void frameRotoText();
void frameMapWarp();
void framePictureCycle();
void frameRotoTextB();
void frameFinale();
void frameGearNoise();

// Every frame routine with its name, for the frontends and the profiles.
struct NamedFrameRoutine {
  FrameRoutine routine;
  const char* name;
};
inline constexpr std::array<NamedFrameRoutine, 21> FrameRoutines = {{
    {frameTitle, "frameTitle"},
    {frameAnimation, "frameAnimation"},
    {framePictureFade, "framePictureFade"},
    {frameRotoAnimTextA, "frameRotoAnimTextA"},
    {frameRotoAnimTextB, "frameRotoAnimTextB"},
    {frameNone, "frameNone"},
    {frameRotoWords, "frameRotoWords"},
    {frameRotoGear, "frameRotoGear"},
    {framePictureAnim, "framePictureAnim"},
    {frameMapPair, "frameMapPair"},
    {frameMapShear, "frameMapShear"},
    {frameStrobe, "frameStrobe"},
    {frameSequenceGear, "frameSequenceGear"},
    {frameAnimationText, "frameAnimationText"},
    {frameRotoMapText, "frameRotoMapText"},
    {frameRotoText, "frameRotoText"},
    {frameMapWarp, "frameMapWarp"},
    {framePictureCycle, "framePictureCycle"},
    {frameRotoTextB, "frameRotoTextB"},
    {frameFinale, "frameFinale"},
    {frameGearNoise, "frameGearNoise"},
}};
// The routine's name; "another routine" for one not in the table.
const char* frameRoutineName(FrameRoutine routine);

}  // namespace show
