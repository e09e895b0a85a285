#pragma once
// The keys that answer the sound card question, for every frontend: the
// command line's --sound and the page's form.

#include <string>

#include "platform/machine.h"

namespace host::common {

// The keys that answer the question for sb, sbpro, gus or none with the
// card that this machine holds: the card, then its IRQ and its port.
std::string soundKeys(const std::string& sound, const platform::MachineConfig& config);

}  // namespace host::common
