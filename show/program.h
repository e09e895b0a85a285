#pragma once
// The program's entry, start-up, main loop and shutdown.

#include <cstdint>
#include <memory>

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

// A copy of the whole show's state: the program's, the effects' and the
// sound output's, every file's struct. With the machine's state saved at
// the same pass end of the main loop, restoring both there puts the run back
// where it was: the show's code stands at the same place in its loop.
struct ShowSnapshot;
std::shared_ptr<const ShowSnapshot> saveShowState();
void restoreShowState(const ShowSnapshot& snapshot);

}  // namespace show
