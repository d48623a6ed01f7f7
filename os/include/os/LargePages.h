// Memory for large pools (the nodes of a menu of a million items): regions taken from the
// system in whole multiples of kLargeRegionBytes, apart from the heap, aligned to that size on
// POSIX (on Windows to the allocation granularity, 64 KiB). They are backed by small pages:
// faulting a large page in costs several times as much per byte on the virtual machines this
// runs on as the TLB misses it would save a pool read at random. Worth it only once a pool has
// grown past a few megabytes; small pools belong on the heap.
#pragma once

#include "os/Api.h"

#include <cstddef>
#include <vector>

namespace os {

inline constexpr std::size_t kLargeRegionBytes = std::size_t{2} << 20;

// One region; owns the mapping, which the destructor gives back. Move-only.
class QZ_OS_API LargeRegion {
 public:
  LargeRegion() = default;
  // At least bytes (rounded up to kLargeRegionBytes), zero-filled; throws std::bad_alloc when
  // the system has no memory for it.
  explicit LargeRegion(std::size_t bytes);
  LargeRegion(LargeRegion&& other) noexcept;
  LargeRegion& operator=(LargeRegion&& other) noexcept;
  LargeRegion(const LargeRegion&) = delete;
  LargeRegion& operator=(const LargeRegion&) = delete;
  ~LargeRegion();

  void* data() const { return data_; }
  std::size_t size() const { return size_; }

  // Bytes of every region alive in the process (memory outside the C heap's own figures).
  static std::size_t BytesMapped();

 private:
  void Release() noexcept;
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

// Asks the C heap to serve blocks of up to 32 MiB from its own arena and to keep up to 64 MiB of
// freed memory at its top rather than give either back to the system at once (glibc's mallopt;
// elsewhere nothing). A menu built from a large folder then reuses the pages of the folder's
// listing, which it frees before the items grow, where each fresh page costs a page fault (and
// zeroing). For a program's start, before it starts a thread.
QZ_OS_API void KeepFreedHeapMemory();

// Hands out blocks carved one after the other from LargeRegions and frees them all at once when
// it is destroyed; a block is never given back alone. Not thread-safe. Owns its regions; what
// callers build in the blocks is theirs to destroy first.
class LargeArena {
 public:
  // A block of bytes aligned to align (a power of two, at most 64 KiB, to which every region's
  // start is aligned on every platform), zero-filled; throws
  // std::bad_alloc when the system has no memory for it.
  void* Allocate(std::size_t bytes, std::size_t align) {
    std::size_t at = (used_ + align - 1) & ~(align - 1);
    // at is at most the region's size (a whole multiple of any align): no wrap for any bytes.
    if (regions_.empty() || bytes > regions_.back().size() - at) {
      regions_.emplace_back(bytes);
      at = 0;
    }
    used_ = at + bytes;
    return static_cast<char*>(regions_.back().data()) + at;
  }
  // Bytes taken from the system.
  std::size_t MappedBytes() const {
    std::size_t total = 0;
    for (const LargeRegion& region : regions_) total += region.size();
    return total;
  }

 private:
  std::vector<LargeRegion> regions_;
  std::size_t used_ = 0;  // bytes handed out of the last region
};

}  // namespace os
