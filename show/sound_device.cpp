#include "show/sound_device.h"

#include <cstring>

#include "platform/extender.h"
#include "show/sound_setup.h"

namespace show {

SoundSetup soundSetup;

namespace {

constexpr uint8_t FirstChoiceKey = 0x31;  // the digit 1

// Asks `prompt` until a key 1..6 answers it; returns 0..5.
uint8_t askChoice(const char* prompt) {
  for (;;) {
    platform::printDosString(prompt);
    const uint8_t choice = static_cast<uint8_t>(platform::readKeyNoEcho() - FirstChoiceKey);
    if (choice <= 5) return choice;
  }
}

bool isDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

}  // namespace

uint32_t parseEnvNumber(const uint8_t*& cursor, const uint8_t* end, uint32_t base) {
  while (cursor < end && !isDigit(*cursor)) ++cursor;
  uint32_t value = 0;
  while (cursor < end) {
    const uint8_t c = *cursor++;
    if (!isDigit(c)) break;
    value = value * base + (c - '0');
  }
  return value;
}

bool readUltrasnd() {
  const uint8_t* block = platform::environmentBlock();
  const uint8_t* end = block + platform::environmentBlockBytes();
  for (const uint8_t* entry = block; entry < end && *entry != 0;) {
    const uint8_t* next = static_cast<const uint8_t*>(std::memchr(entry, 0, end - entry));
    if (!next) next = end;
    // Only the first eight characters are compared: ULTRASNDX matches too.
    if (next - entry >= 8 && std::memcmp(entry, "ULTRASND", 8) == 0) {
      const uint8_t* cursor = entry + 8;
      // The numbers are read across the rest of the environment if the entry
      // holds fewer than four, but never past its end.
      const uint32_t port = parseEnvNumber(cursor, end, 16);
      parseEnvNumber(cursor, end, 16);  // the two DMA channels are not used
      parseEnvNumber(cursor, end, 16);
      const uint32_t irq = parseEnvNumber(cursor, end, 10);
      soundSetup.port = static_cast<uint16_t>(port);
      soundSetup.irq = static_cast<uint8_t>(irq);
      return true;
    }
    entry = next + 1;
  }
  return false;
}

void selectSoundDevice() {
  platform::printDosString(
      "\r\n Tuvrik by ZOLM. This PC has a Sound Blaster Pro at 220h, IRQ 7, and a Gravis "
      "Ultrasound at 240h, IRQ 11.\r\n$");
  if (readUltrasnd()) {
    soundSetup.deviceByte = 1;
    return;
  }
  platform::printDosString(
      "What soundcard do you have?\r\n1] Sound Blaster\r\n2] Gravis Ultrasound\r\n"
      "3] Sound Blaster Pro\r\nQ] No sound\r\n$");
  const uint8_t key = platform::readKeyNoEcho();
  // "No sound" runs the show silently.
  if (key == 'Q' || key == 'q') {
    soundSetup.enabled = false;
    return;
  }
  soundSetup.deviceByte = static_cast<uint8_t>(key - FirstChoiceKey);
  if (soundSetup.deviceByte > 2) return;
  soundSetup.irq = IrqChoices[askChoice("Choose IRQ: 1=2, 2=3, 3=5, 4=7, 5=11, 6=15\r\n$")];
  soundSetup.port = PortChoices[askChoice("Choose I/O port: 1=210h, 2=220h etc..\r\n$")];
}

}  // namespace show
