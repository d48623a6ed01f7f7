#include "os/LargePages.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

namespace os {
namespace {

std::atomic<std::size_t> g_mapped{0};

std::size_t RoundUp(std::size_t bytes) {
  const std::size_t whole = bytes == 0 ? 1 : bytes;
  return (whole + kLargeRegionBytes - 1) / kLargeRegionBytes * kLargeRegionBytes;
}

}  // namespace

LargeRegion::LargeRegion(std::size_t bytes) {
  const std::size_t size = RoundUp(bytes);
  // mmap aligns only to a page: map one region more and give back the ends, so that the
  // region starts on a large page's boundary and can be backed by large pages throughout.
  const std::size_t mapped = size + kLargeRegionBytes;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kLargeRegionBytes - 1) & ~(kLargeRegionBytes - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + mapped;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  data_ = reinterpret_cast<void*>(aligned);
  size_ = size;
#ifdef MADV_HUGEPAGE
  // Advice only: where large pages are off or none are free, the region has small pages.
  madvise(data_, size_, MADV_HUGEPAGE);
#endif
  g_mapped += size_;
}

void LargeRegion::Release() noexcept {
  if (data_ == nullptr) return;
  munmap(data_, size_);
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
