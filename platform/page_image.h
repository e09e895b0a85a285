#pragma once
// A copy of a run of bytes (machine memory, the GF1's DRAM) made of 4 KB
// pages that copies share: a page whose bytes are the same as in the copy
// taken before is that copy's page, and every page of zeros is no page at
// all. So a machine state saved after little has changed costs only the
// pages that did change.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class PageImage {
 public:
  static constexpr uint32_t PageBytes = 4096;
  using Page = std::array<uint8_t, PageBytes>;

  PageImage() = default;
  // The `length` bytes at `bytes`, whole pages (the last one padded with
  // zeros). A page takes `previous`'s page at the same place where the
  // bytes are the same.
  static PageImage capture(const uint8_t* bytes, uint32_t length, const PageImage* previous);
  // Writes the bytes back to `bytes`, length() of them; a page whose bytes
  // are there already is not written, so memory the program never touched
  // stays untouched.
  void copyTo(uint8_t* bytes) const;

  uint32_t length() const { return length_; }
  size_t pageCount() const { return pages_.size(); }
  // Pages that capture copied, rather than took from `previous` or left out
  // as zeros.
  size_t newPages() const { return newPages_; }
  // The host memory the image holds that no earlier image shares: its new
  // pages and its table of pages.
  size_t newBytes() const {
    return newPages_ * (sizeof(Page) + SharedPageOverhead) + pages_.capacity() * sizeof(pages_[0]);
  }
  // The same bytes, whichever pages hold them.
  bool operator==(const PageImage& other) const;

 private:
  // What shared ownership adds to a page: its control block, allocated apart.
  static constexpr size_t SharedPageOverhead = 32;

  std::vector<std::shared_ptr<const Page>> pages_;  // null: all zeros
  uint32_t length_ = 0;
  size_t newPages_ = 0;
};

}  // namespace platform
