#include "os/LargePages.h"

#include <windows.h>

#include <atomic>
#include <new>
#include <utility>

namespace os {
namespace {

std::atomic<std::size_t> g_mapped{0};

}  // namespace

// Large pages on Windows need a privilege that an IDE's user does not have: the region is
// plain committed memory from VirtualAlloc (aligned to 64 KiB, zero-filled), which still keeps
// a large pool apart from the heap's small blocks.
LargeRegion::LargeRegion(std::size_t bytes) {
  const std::size_t whole = bytes == 0 ? 1 : bytes;
  const std::size_t size = (whole + kLargeRegionBytes - 1) / kLargeRegionBytes * kLargeRegionBytes;
  data_ = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (data_ == nullptr) throw std::bad_alloc();
  size_ = size;
  g_mapped += size_;
}

void LargeRegion::Release() noexcept {
  if (data_ == nullptr) return;
  VirtualFree(data_, 0, MEM_RELEASE);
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
