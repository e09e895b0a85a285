#pragma once
// The machine's physical memory: one linear space of conventional memory
// (below 1 MB, with video memory at 0xA0000 and text memory at 0xB8000) and
// extended memory above it. The extender hands out blocks from two bump
// allocators; their sizes are machine options, so an allocation can fail.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/page_image.h"

namespace platform {

struct MemoryLayout {
  static constexpr uint32_t VectorTable = 0x00000;   // real-mode interrupt vectors
  static constexpr uint32_t BiosData = 0x00400;      // BIOS data area
  static constexpr uint32_t ExtenderCode = 0x0F000;  // the extender's real-mode code
  static constexpr uint32_t Psp = 0x10000;           // the program segment prefix
  static constexpr uint32_t ProgramLow = 0x10100;    // program data that must lie below 1 MB
  static constexpr uint32_t ProgramLowBytes = 0x100;
  static constexpr uint32_t Environment = 0x11000;  // DOS environment block
  static constexpr uint32_t EnvironmentBytes = 0x8000;
  static constexpr uint32_t LowPool = 0x20000;       // allocLow hands out from here
  static constexpr uint32_t LowPoolLimit = 0xA0000;  // video memory starts here
  static constexpr uint32_t VideoMemory = 0xA0000;
  static constexpr uint32_t TextMemory = 0xB8000;
  static constexpr uint32_t TextMemoryBytes = 0x8000;
  static constexpr uint32_t Extended = 0x100000;
};

class Memory {
 public:
  // `lowPoolBytes` is capped to what fits below video memory. With
  // `blockGuardBytes`, every extended-memory block is followed by that many
  // unused bytes, which (with the block's rounding) AddressSanitizer is told
  // are not to be touched: tests use it to catch a read past a block's end,
  // which would otherwise land unseen in the next block.
  Memory(uint32_t lowPoolBytes, uint32_t extendedPoolBytes, uint32_t blockGuardBytes = 0);
  ~Memory();
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;

  // Aborts on an address outside the machine. Inline, with contains: the
  // DMA controller asks for every byte the sound card plays.
  uint8_t* at(uint32_t linear) {
    if (linear >= size_) outsideMachine("address", linear);
    return bytes_.get() + linear;
  }
  const uint8_t* at(uint32_t linear) const {
    if (linear >= size_) outsideMachine("address", linear);
    return bytes_.get() + linear;
  }
  uint32_t linearOf(const void* p) const;  // aborts on a pointer outside the machine
  bool contains(uint32_t linear, uint32_t length) const {
    return linear <= size_ && length <= size_ - linear;
  }
  uint32_t size() const { return size_; }

  // Bump allocation, 16-byte aligned; nullptr when the pool is exhausted.
  uint8_t* allocLow(uint32_t bytes);
  uint8_t* allocHigh(uint32_t bytes);
  uint32_t lowFree() const { return lowEnd_ - pools_.lowNext; }
  uint32_t highFree() const { return highEnd_ - pools_.highNext; }

  // What allocation changes: the pools' next free addresses, and where the
  // guards after extended blocks lie (linear first and end addresses).
  struct Pools {
    uint32_t lowNext;
    uint32_t highNext;
    std::vector<std::pair<uint32_t, uint32_t>> guards;
    bool operator==(const Pools&) const = default;
  };
  // All that a program changes in memory: its bytes, as pages, and the
  // pools. The bytes are all of conventional memory and extended memory up
  // to the highest address handed out; above that nothing has been handed
  // out, and a restore puts zeros back there, as it was at the start.
  struct State {
    PageImage conventional;
    PageImage extended;
    Pools pools;
    bool operator==(const State&) const = default;
  };
  // Pages with the same bytes as in `previous` are its pages (see PageImage).
  State saveState(const State* previous) const;
  // Aborts on a state of a machine with other pools.
  void restoreState(const State& state);

 private:
  [[noreturn]] static void outsideMachine(const char* what, uint64_t address);
  static uint8_t* bump(uint8_t* base, uint32_t& next, uint32_t end, uint32_t bytes);

  struct Free {
    void operator()(uint8_t* bytes) const;
  };
  // The extended memory that saveState keeps: up to the page that holds the
  // highest address handed out.
  uint32_t extendedInUse() const;
  // AddressSanitizer is told that the guards may be touched, or not.
  void poisonGuards(bool poisoned) const;

  uint32_t size_;
  // Zeroed by calloc, which maps a large block's pages lazily: the machine
  // costs the host only the memory the program touches, whatever its pools.
  std::unique_ptr<uint8_t, Free> bytes_;
  uint32_t lowEnd_, highEnd_;
  uint32_t blockGuardBytes_;
  Pools pools_;
};

}  // namespace platform
