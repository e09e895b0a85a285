#pragma once
// The two kinds of routine the show's script is made of.

namespace show {

// Draws one frame of a part; called by the main loop over and over.
using FrameRoutine = void (*)();
// Run from the tick interrupt for one tick of the timeline.
using CueHandler = void (*)();

}  // namespace show
