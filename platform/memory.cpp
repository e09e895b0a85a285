/*
 * Implements the machine's memory as one calloc'd linear block reaching the top of the extended
 * pool, with two bump allocators: the low pool below video memory and the high pool from 1 MB.
 * Their next-free offsets and the guard ranges after extended blocks live in pools_. saveState and
 * restoreState unpoison every guard while pages are copied and poison them again afterwards, so
 * the copies never touch poisoned bytes under AddressSanitizer.
 */
#include "platform/memory.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace platform {

void Memory::outsideMachine(const char* what, uint64_t address) {
  std::fprintf(stderr, "tuvrik: internal error: %s 0x%llx is outside machine memory\n", what,
               static_cast<unsigned long long>(address));
  std::abort();
}

// lowEnd_ never passes video memory: asking for 512 KB gives 0x20000 + min(0x80000, 0x80000) =
// 0xA0000, and anything larger gives the same.
Memory::Memory(uint32_t lowPoolBytes, uint32_t extendedPoolBytes, uint32_t blockGuardBytes)
    : size_(MemoryLayout::Extended + extendedPoolBytes),
      bytes_(static_cast<uint8_t*>(std::calloc(size_, 1))),
      lowEnd_(MemoryLayout::LowPool +
              std::min(lowPoolBytes, MemoryLayout::LowPoolLimit - MemoryLayout::LowPool)),
      highEnd_(size_),
      blockGuardBytes_(blockGuardBytes),
      pools_{MemoryLayout::LowPool, MemoryLayout::Extended, {}} {
  if (!bytes_) throw std::bad_alloc();
}

void Memory::Free::operator()(uint8_t* bytes) const {
  std::free(bytes);
}

Memory::~Memory() {
  // Guards poisoned by allocHigh are cleared before the block goes back to free.
  ASAN_UNPOISON_MEMORY_REGION(bytes_.get(), size_);
}

uint32_t Memory::linearOf(const void* p) const {
  const auto* byte = static_cast<const uint8_t*>(p);
  if (byte < bytes_.get() || byte >= bytes_.get() + size_) {
    outsideMachine("pointer", reinterpret_cast<uintptr_t>(p));
  }
  return static_cast<uint32_t>(byte - bytes_.get());
}

uint8_t* Memory::bump(uint8_t* base, uint32_t& next, uint32_t end, uint32_t bytes) {
  // Rounding is done in 64 bits so a size near UINT32_MAX cannot wrap to a small one; 17 bytes
  // takes 32. next never passes end, so end - next is the space left.
  const uint64_t rounded = (static_cast<uint64_t>(bytes) + 15) & ~uint64_t{15};
  if (rounded > end - next) return nullptr;
  uint8_t* block = base + next;
  next += static_cast<uint32_t>(rounded);
  return block;
}

uint8_t* Memory::allocLow(uint32_t bytes) {
  return bump(bytes_.get(), pools_.lowNext, lowEnd_, bytes);
}

uint8_t* Memory::allocHigh(uint32_t bytes) {
  if (blockGuardBytes_ == 0) return bump(bytes_.get(), pools_.highNext, highEnd_, bytes);
  // A guarded size past 32 bits fails the same way an exhausted pool does.
  const uint64_t guarded = uint64_t{bytes} + blockGuardBytes_;
  if (guarded > UINT32_MAX) return nullptr;
  uint8_t* block = bump(bytes_.get(), pools_.highNext, highEnd_, static_cast<uint32_t>(guarded));
  if (block) {
    // The guard runs from just past the requested bytes to the new highNext, so it also covers the
    // rounding: 10 bytes with 16 guard bytes rounds to 32, leaving a 22-byte guard.
    const uint32_t guard = linearOf(block) + bytes;
    pools_.guards.emplace_back(guard, pools_.highNext);
    ASAN_POISON_MEMORY_REGION(bytes_.get() + guard, pools_.highNext - guard);
  }
  return block;
}

uint32_t Memory::extendedInUse() const {
  const uint32_t used = pools_.highNext - MemoryLayout::Extended;
  // Use is rounded up to whole pages, but clamped so it never runs past the pool's end.
  const uint32_t pages = (used + PageImage::PageBytes - 1) / PageImage::PageBytes;
  return std::min(pages * PageImage::PageBytes, size_ - MemoryLayout::Extended);
}

void Memory::poisonGuards(bool poisoned) const {
  for (const auto& [first, end] : pools_.guards) {
    if (poisoned) {
      ASAN_POISON_MEMORY_REGION(bytes_.get() + first, end - first);
    } else {
      ASAN_UNPOISON_MEMORY_REGION(bytes_.get() + first, end - first);
    }
  }
}

Memory::State Memory::saveState(const State* previous) const {
  State state;
  state.pools = pools_;
  state.conventional = PageImage::capture(bytes_.get(), MemoryLayout::Extended,
                                          previous ? &previous->conventional : nullptr);
  // The guards are copied with the pages around them.
  poisonGuards(false);
  state.extended = PageImage::capture(bytes_.get() + MemoryLayout::Extended, extendedInUse(),
                                      previous ? &previous->extended : nullptr);
  poisonGuards(true);
  return state;
}

void Memory::restoreState(const State& state) {
  // Conventional memory must be exactly 1 MB, and the saved image and cursors must fit inside this
  // machine's pools.
  if (state.conventional.length() != MemoryLayout::Extended ||
      state.extended.length() > size_ - MemoryLayout::Extended || state.pools.lowNext > lowEnd_ ||
      state.pools.highNext > highEnd_) {
    std::fprintf(stderr, "tuvrik: internal error: a memory state of another machine\n");
    std::abort();
  }
  poisonGuards(false);
  state.conventional.copyTo(bytes_.get());
  state.extended.copyTo(bytes_.get() + MemoryLayout::Extended);
  // What was handed out after the state was saved is zeros again.
  const uint32_t inUse = extendedInUse();
  if (inUse > state.extended.length()) {
    std::memset(bytes_.get() + MemoryLayout::Extended + state.extended.length(), 0,
                inUse - state.extended.length());
  }
  pools_ = state.pools;
  poisonGuards(true);
}

}  // namespace platform
