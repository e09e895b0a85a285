#pragma once

// The music player: module model, sequencer, effects, pitch and volume.
#include "player/effects.h"
#include "player/module.h"
#include "player/output.h"
#include "player/pitch.h"
#include "player/sequencer.h"
#include "player/state.h"
#include "player/tables.h"
