/*
 * Turns the chosen sound card and the machine's configured IRQ and port into the keys that answer
 * the card question: "Q" for none, otherwise a card key followed by one digit each for the IRQ and
 * the port.
 */
#include "host/common/sound_keys.h"

#include "show/sound_device.h"

namespace host::common {

std::string soundKeys(const std::string& sound, const platform::MachineConfig& config) {
  if (sound == "none") return "Q";
  auto choice = [](const auto& choices, unsigned value) {
    for (size_t i = 0; i < choices.size(); ++i) {
      // A value's digit is its position in the list counted from '1'; a value absent from the list
      // also gives '1'.
      if (choices[i] == value) return static_cast<char>('1' + i);
    }
    return '1';
  };
  if (sound == "gus") {
    return std::string("2") + choice(show::IrqChoices, static_cast<unsigned>(config.gusIrq)) +
           choice(show::PortChoices, config.gusPort);
  }
  // Any name other than gus or sbpro answers as card "1".
  const char* card = sound == "sbpro" ? "3" : "1";
  return std::string(card) + choice(show::IrqChoices, static_cast<unsigned>(config.sbIrq)) +
         choice(show::PortChoices, config.sbPort);
}

}  // namespace host::common
