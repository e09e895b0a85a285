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

Memory::Memory(uint32_t lowPoolBytes, uint32_t extendedPoolBytes, uint32_t blockGuardBytes)
    : size_(MemoryLayout::Extended + extendedPoolBytes),
      bytes_(static_cast<uint8_t*>(std::calloc(size_, 1))),
      lowNext_(MemoryLayout::LowPool),
      lowEnd_(MemoryLayout::LowPool +
              std::min(lowPoolBytes, MemoryLayout::LowPoolLimit - MemoryLayout::LowPool)),
      highNext_(MemoryLayout::Extended),
      highEnd_(size_),
      blockGuardBytes_(blockGuardBytes) {
  if (!bytes_) throw std::bad_alloc();
}

void Memory::Free::operator()(uint8_t* bytes) const {
  std::free(bytes);
}

Memory::~Memory() {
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
  const uint64_t rounded = (static_cast<uint64_t>(bytes) + 15) & ~uint64_t{15};
  if (rounded > end - next) return nullptr;
  uint8_t* block = base + next;
  next += static_cast<uint32_t>(rounded);
  return block;
}

uint8_t* Memory::allocLow(uint32_t bytes) {
  return bump(bytes_.get(), lowNext_, lowEnd_, bytes);
}

uint8_t* Memory::allocHigh(uint32_t bytes) {
  if (blockGuardBytes_ == 0) return bump(bytes_.get(), highNext_, highEnd_, bytes);
  const uint64_t guarded = uint64_t{bytes} + blockGuardBytes_;
  if (guarded > UINT32_MAX) return nullptr;
  uint8_t* block = bump(bytes_.get(), highNext_, highEnd_, static_cast<uint32_t>(guarded));
  if (block) ASAN_POISON_MEMORY_REGION(block + bytes, bytes_.get() + highNext_ - (block + bytes));
  return block;
}

}  // namespace platform
