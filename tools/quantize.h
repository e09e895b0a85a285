#pragma once
// Steps rendered pictures down to the 16 stored levels so that they code in
// few runs: a pixel keeps the level of the run it continues (or, in an
// animation, the level it had in the frame before) while its value stays
// within `hold` levels of it. The picture loses only the flicker between
// neighbouring levels along soft gradients, not its shapes.

#include <cstddef>
#include <string>
#include <vector>

#include "tools/pack_format.h"
#include "tools/raster.h"

namespace tools {

Levels quantizeHeld(const Gray& g, double hold);

// The finest quantisation of a fixed ladder (ordered dither first, then
// plain rounding, then wider and wider holds) whose coding fits `budget`
// bytes; the last rung when none fits, so the builder reports the overshoot.
Levels fitPicture(const Gray& g, size_t budget);

// Animation frames: each frame is held against the frame before as well as
// along its rows.
std::vector<Levels> quantizeFrames(const std::vector<Gray>& frames, double hold);
std::vector<Levels> fitAnimation(const std::vector<Gray>& frames, size_t budget);

// A sequence of independent images sharing one budget.
std::vector<Levels> fitSequence(const std::vector<Gray>& images, size_t budget);

}  // namespace tools
