/*
 * Resets the show's state before the scope makes machine current, so that each run starts from
 * program start.
 */
#include "host/common/run_program.h"

#include "show/program.h"

namespace host::common {

int runProgram(platform::Machine& machine) {
  show::resetShowState();
  platform::MachineScope scope(machine);
  return machine.run(show::programEntry);
}

}  // namespace host::common
