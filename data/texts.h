#pragma once
// The show's texts. A CR (13) starts a new line; lines are centred by the
// leading spaces they hold; the full-screen texts start with runs of CRs.

#include <array>

namespace data {

inline constexpr int WordCount = 76;
inline constexpr int WordBytes = 18;  // 17 characters and a 0

// The title screens: the group and the title, then one name each.
extern const char* const TitleTexts[3];
// Drawn into the texture that the title's rotozoom turns.
extern const char TextureText[];
// The lines under the flight of the sequence part, one after another.
extern const char* const SequenceTexts[5];
// Words flashed one at a time; entries of blanks are beats without a word.
extern const char WordTable[WordCount][WordBytes];

// The texts of the parts, named after the cue handler or frame routine that
// shows them.
extern const char RotoAnimText0Text[];
extern const char RotoAnimText1Text[];
extern const char RotoAnimText2Text[];
extern const char RotoAnimText3Text[];
extern const char RotoGearText[];
extern const char PictureAnimText[];
extern const char AnimationTextText[];
extern const char RotoMapText0Text[];
extern const char RotoMapText1Text[];
extern const char RotoText0Text[];
extern const char RotoText1Text[];
extern const char RotoTextB0Text[];
extern const char RotoTextB1Text[];
extern const char RotoTextB2Text[];
extern const char RotoTextB3Text[];

}  // namespace data
