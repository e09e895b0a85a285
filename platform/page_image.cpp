/*
 * Splits a run of bytes into 4096-byte pages for saving and restoring. capture keeps a page only
 * when it differs both from the previous image's page at the same index and from all zeros. A page
 * equal to the previous one shares that page's pointer. An all-zero page stays null. Any other
 * page is copied and counted in newPages_. copyTo and operator== read a null page as ZeroPage.
 */
#include "platform/page_image.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

const PageImage::Page ZeroPage{};

// The bytes of `page` (null: zeros) at its first `n`, with the rest zero.
bool sameBytes(const uint8_t* bytes, size_t n, const PageImage::Page* page) {
  const uint8_t* held = page ? page->data() : ZeroPage.data();
  if (std::memcmp(bytes, held, n) != 0) return false;
  // A short last page is stored padded with zeros, so a match also needs the held page's tail to
  // be zero; for length 5000, page 1 compares 904 bytes and checks the remaining 3192.
  return n == PageImage::PageBytes ||
         std::memcmp(held + n, ZeroPage.data(), PageImage::PageBytes - n) == 0;
}

}  // namespace

PageImage PageImage::capture(const uint8_t* bytes, uint32_t length, const PageImage* previous) {
  PageImage image;
  image.length_ = length;
  // Rounds up: length 5000 gives 2 pages, and length 0 gives none.
  image.pages_.resize((size_t{length} + PageBytes - 1) / PageBytes);
  for (size_t i = 0; i < image.pages_.size(); ++i) {
    const uint8_t* source = bytes + i * PageBytes;
    const size_t n = std::min<size_t>(PageBytes, length - i * PageBytes);
    // The page from before, which is the same as it most of the time.
    if (previous && i < previous->pages_.size() &&
        sameBytes(source, n, previous->pages_[i].get())) {
      image.pages_[i] = previous->pages_[i];
      continue;
    }
    // An all-zero page stays null and is not counted as new.
    if (sameBytes(source, n, nullptr)) continue;
    // Left uninitialised: every byte is written below.
    std::shared_ptr<Page> page(new Page);
    std::memcpy(page->data(), source, n);
    std::memset(page->data() + n, 0, PageBytes - n);
    image.pages_[i] = std::move(page);
    ++image.newPages_;
  }
  return image;
}

void PageImage::copyTo(uint8_t* bytes) const {
  for (size_t i = 0; i < pages_.size(); ++i) {
    uint8_t* target = bytes + i * PageBytes;
    const size_t n = std::min<size_t>(PageBytes, length_ - i * PageBytes);
    const uint8_t* held = pages_[i] ? pages_[i]->data() : ZeroPage.data();
    // Comparing before copying leaves destination bytes that already match unwritten.
    if (std::memcmp(target, held, n) != 0) std::memcpy(target, held, n);
  }
}

bool PageImage::operator==(const PageImage& other) const {
  if (length_ != other.length_) return false;
  for (size_t i = 0; i < pages_.size(); ++i) {
    // Equal lengths mean equal page counts, and a shared pointer or two nulls means equal bytes
    // without comparing them.
    if (pages_[i] == other.pages_[i]) continue;
    const Page& a = pages_[i] ? *pages_[i] : ZeroPage;
    const Page& b = other.pages_[i] ? *other.pages_[i] : ZeroPage;
    if (a != b) return false;
  }
  return true;
}

}  // namespace platform
