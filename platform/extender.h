#pragma once
// The services the show takes from its 32-bit DOS extender and, through it,
// from DOS and the video BIOS; plus port I/O. This is all the show knows of
// the machine it runs on.

#include <cstdint>

#include "platform/irq_handler.h"

namespace platform {

// Port I/O.
uint8_t inb(uint16_t port);
void outb(uint16_t port, uint8_t value);
uint16_t inw(uint16_t port);
void outw(uint16_t port, uint16_t value);

// CLI and STI.
void disableInterrupts();
void enableInterrupts();

// Bump allocation from conventional (below 1 MB) or extended memory; nothing
// is ever freed. nullptr when there is not enough.
uint8_t* allocLow(uint32_t bytes);
uint8_t* allocHigh(uint32_t bytes);

// Linear addresses (video memory, text memory, DMA buffers) to pointers the
// program can use, and back.
uint8_t* linearToNear(uint32_t linear);
uint32_t nearToLinear(const void* p);
// Bytes inside the program's own segment that lie below 1 MB (for real-mode
// stubs), ProgramLowBytes long.
uint8_t* programLowArea();
// The DOS environment block: NAME=VALUE strings, zero-terminated, ending with
// an empty one.
const uint8_t* environmentBlock();
uint32_t environmentBlockBytes();

// The 16 PIC mask bits and the protected-mode handlers of IRQ 0..15.
void setIrqMask(int irq, bool masked);
IrqHandler getIrqVector(int irq);
void setIrqVector(int irq, IrqHandler handler);

// Real-mode interrupt vectors, as segment << 16 | offset.
uint32_t getRealModeVector(int number);
void setRealModeVector(int number, uint32_t farPointer);
// A real-mode IRET in the extender's code (for vectors that must do nothing)
// and the gate through which real-mode IRQ stubs reach protected mode.
uint32_t realModeIret();
uint32_t callbackGate();
// Writes a 21-byte real-mode stub into `stubMemory` (conventional memory)
// that passes IRQ `irq` to `handler` through the callback gate, points the
// IRQ's real-mode vector at it and returns the previous vector.
uint32_t installRealModeIrqStub(int irq, IrqHandler handler, uint8_t* stubMemory);
void restoreRealModeIrqVector(int irq, uint32_t vector);

// The extender's exit path: leaves protected mode and ends the process.
struct ProgramExit {
  int status;
};
[[noreturn]] void exitProgram(int status);

// DOS and the video BIOS.
void printDosString(const char* text);       // up to '$'
void printDosErrorString(const char* text);  // up to '$', to standard error
uint8_t readKeyNoEcho();
bool openFile(const char* name);
// Function 59h: why the last open failed.
inline constexpr uint16_t DosFileNotFound = 2;
inline constexpr uint16_t DosAccessDenied = 5;
uint16_t extendedError();
void closeFile();
int64_t seekFile(int method, int32_t offset);
int64_t fileSize();
int64_t readFile(uint8_t* dest, uint32_t count);
void setVideoMode(uint8_t mode);

}  // namespace platform
