/*
 * Free functions through which the program reaches the machine: each one looks up the current
 * machine anew and forwards to its port bus, interrupt flag, memory, IRQ vectors or DOS services.
 * Real-mode interrupt vectors are 4-byte far pointers in machine memory at
 * MemoryLayout::VectorTable, read and written directly. A real-mode IRQ stub copied into program
 * memory is recorded in that table, and the vector it replaces is returned so that
 * restoreRealModeIrqVector can put it back.
 */
#include "platform/extender.h"

#include <cstring>

#include "platform/machine.h"

namespace platform {

namespace {
Machine& machine() {
  return currentMachine();
}

// IRQs 0..7 use vectors 8..15 and IRQs 8..15 use 0x70..0x77: IRQ 5 gives 13, IRQ 10 gives 0x72.
constexpr int realModeVectorOf(int irq) {
  return irq < 8 ? 8 + irq : 0x70 + irq - 8;
}
}  // namespace

uint8_t inb(uint16_t port) {
  return machine().ports.read8(port);
}
void outb(uint16_t port, uint8_t value) {
  machine().ports.write8(port, value);
}
uint16_t inw(uint16_t port) {
  return machine().ports.read16(port);
}
void outw(uint16_t port, uint16_t value) {
  machine().ports.write16(port, value);
}

void disableInterrupts() {
  machine().setInterruptsEnabled(false);
}
void enableInterrupts() {
  machine().setInterruptsEnabled(true);
}

uint8_t* allocLow(uint32_t bytes) {
  return machine().memory.allocLow(bytes);
}
uint8_t* allocHigh(uint32_t bytes) {
  return machine().memory.allocHigh(bytes);
}

uint8_t* linearToNear(uint32_t linear) {
  return machine().memory.at(linear);
}
uint32_t nearToLinear(const void* p) {
  return machine().memory.linearOf(p);
}
uint8_t* programLowArea() {
  return machine().memory.at(MemoryLayout::ProgramLow);
}
const uint8_t* environmentBlock() {
  return machine().memory.at(MemoryLayout::Environment);
}
uint32_t environmentBlockBytes() {
  return MemoryLayout::EnvironmentBytes;
}

// Read-modify-write of the interrupt controller's mask register, so the other lines keep their
// mask bits. IRQ 10, for example, uses port 0xA1, bit 2 (0x04).
void setIrqMask(int irq, bool masked) {
  const uint16_t port = irq < 8 ? 0x21 : 0xA1;
  const uint8_t bit = static_cast<uint8_t>(1u << (irq & 7));
  const uint8_t mask = inb(port);
  outb(port, static_cast<uint8_t>(masked ? mask | bit : mask & ~bit));
}

IrqHandler getIrqVector(int irq) {
  return machine().irqVector(irq);
}
void setIrqVector(int irq, IrqHandler handler) {
  machine().setIrqVector(irq, handler);
}

// The number is taken modulo 256, so the offset stays inside the 1 KB table; memcpy reads the 4
// bytes whatever their alignment.
uint32_t getRealModeVector(int number) {
  uint32_t vector;
  std::memcpy(&vector, machine().memory.at(MemoryLayout::VectorTable + 4u * (number & 255)), 4);
  return vector;
}

void setRealModeVector(int number, uint32_t farPointer) {
  std::memcpy(machine().memory.at(MemoryLayout::VectorTable + 4u * (number & 255)), &farPointer, 4);
}

// A far pointer with the segment in the high 16 bits: the paragraph of ExtenderCode, at offset 0
// (the gate below uses offset 0x300).
uint32_t realModeIret() {
  return (MemoryLayout::ExtenderCode >> 4) << 16 | 0x0000;
}
uint32_t callbackGate() {
  return (MemoryLayout::ExtenderCode >> 4) << 16 | 0x0300;
}

uint32_t installRealModeIrqStub(int irq, IrqHandler, uint8_t* stubMemory) {
  // The stub saves the registers, raises the callback gate (INT 32h) with the
  // IRQ's number, restores the registers and returns. Real-mode code never
  // runs on this machine, so the bytes only stand for it; interrupts reach
  // the protected-mode handler directly.
  static constexpr uint8_t Stub[21] = {0x60, 0x1E, 0x06, 0xB8, 0x00, 0x00, 0x8E,
                                       0xD8, 0xB0, 0x00, 0xCD, 0x32, 0x07, 0x1F,
                                       0x61, 0xCF, 0x90, 0x90, 0x90, 0x90, 0x90};
  std::memcpy(stubMemory, Stub, sizeof Stub);
  // Byte 9 is the stub's IRQ operand.
  stubMemory[9] = static_cast<uint8_t>(irq);
  const uint32_t linear = nearToLinear(stubMemory);
  const int number = realModeVectorOf(irq);
  const uint32_t previous = getRealModeVector(number);
  // A far pointer for the stub's linear address: 0x12345, for example, gives segment 0x1234,
  // offset 0x0005.
  setRealModeVector(number, (linear >> 4) << 16 | (linear & 15));
  return previous;
}

void restoreRealModeIrqVector(int irq, uint32_t vector) {
  setRealModeVector(realModeVectorOf(irq), vector);
}

// The exit unwinds as a C++ exception: whoever runs the program catches ProgramExit and takes its
// status.
void exitProgram(int status) {
  throw ProgramExit{status};
}

void printDosString(const char* text) {
  machine().dos.printString(text);
}
void printDosErrorString(const char* text) {
  machine().dos.printErrorString(text);
}
uint8_t readKeyNoEcho() {
  return machine().dos.readKeyNoEcho();
}
bool openFile(const char* name) {
  return machine().dos.openFile(name);
}
uint16_t extendedError() {
  return machine().dos.extendedError();
}
void closeFile() {
  machine().dos.closeFile();
}
int64_t seekFile(int method, int32_t offset) {
  return machine().dos.seekFile(method, offset);
}
int64_t fileSize() {
  return machine().dos.fileSize();
}
int64_t readFile(uint8_t* dest, uint32_t count) {
  return machine().dos.readFile(dest, count);
}
void setVideoMode(uint8_t mode) {
  machine().dos.setVideoMode(mode);
}

}  // namespace platform
