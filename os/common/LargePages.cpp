// os::LargeRegion on every platform: the region's size, its count in BytesMapped() and its
// lifetime; the platform's LargePages.cpp maps and unmaps (LargePagesMap.h).
#include "os/LargePages.h"

#include <atomic>
#include <limits>
#include <new>
#include <utility>

#include "LargePagesMap.h"

namespace os {
namespace {

std::atomic<std::size_t> g_mapped{0};

// Whole regions for bytes (one for none); a size whose rounding up does not fit in a size_t is
// one that no system can map.
std::size_t RoundUp(std::size_t bytes) {
  const std::size_t whole = bytes == 0 ? 1 : bytes;
  if (whole > std::numeric_limits<std::size_t>::max() - (kLargeRegionBytes - 1))
    throw std::bad_alloc();
  return (whole + kLargeRegionBytes - 1) / kLargeRegionBytes * kLargeRegionBytes;
}

}  // namespace

LargeRegion::LargeRegion(std::size_t bytes) {
  const std::size_t size = RoundUp(bytes);
  data_ = detail::MapLargeRegion(size);
  if (data_ == nullptr) throw std::bad_alloc();
  size_ = size;
  g_mapped += size_;
}

void LargeRegion::Release() noexcept {
  if (data_ == nullptr) return;
  detail::UnmapLargeRegion(data_, size_);
  g_mapped -= size_;
  data_ = nullptr;
  size_ = 0;
}

std::size_t LargeRegion::BytesMapped() { return g_mapped.load(); }

LargeRegion::LargeRegion(LargeRegion&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

LargeRegion& LargeRegion::operator=(LargeRegion&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

LargeRegion::~LargeRegion() { Release(); }

}  // namespace os
