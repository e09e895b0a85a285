#pragma once
// The program's entry, start-up, main loop and shutdown.

#include <cstdint>

namespace show {

// Entered once from the extender; never returns.
[[noreturn]] void programEntry();
// Start-up, main loop, shutdown; ends in exitToDos.
[[noreturn]] void main();
// Restores the saved vectors and PIC masks and returns to the extender. A
// start-up failure passes a non-zero status so the process reports it.
[[noreturn]] void exitToDos(int status = 0);
// Writes `value` as 8 hexadecimal digits, cyan on black, into the text
// screen; the last digit goes to byte offset textOffset + 16.
void printHex(uint32_t value, uint32_t textOffset);
// Fades DAC entries 192..255 to black over 64 vertical retraces.
void fadeOutEffectColours();

// Puts the program's variables back to their values at program start.
void resetShowState();

}  // namespace show
