#pragma once
// One run of the show's program on a machine, as every frontend starts it.

#include "platform/machine.h"

namespace host::common {

// Puts the show's state back to its start, makes `machine` the one the
// show's code talks to, and runs the program from its entry until it exits;
// returns the exit status.
int runProgram(platform::Machine& machine);

}  // namespace host::common
