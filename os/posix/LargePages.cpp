// The mapping behind os::LargeRegion on POSIX: anonymous mmap, aligned to a large page's size;
// and os::KeepFreedHeapMemory.
#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <limits>

#include "../common/LargePagesMap.h"
#include "os/LargePages.h"

namespace os::detail {

void* MapLargeRegion(std::size_t size) noexcept {
  // mmap aligns only to a page: map one region more and give back the ends, so that the
  // region starts on a large page's boundary and can be backed by large pages throughout.
  if (size > std::numeric_limits<std::size_t>::max() - kLargeRegionBytes) return nullptr;
  const std::size_t mapped = size + kLargeRegionBytes;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kLargeRegionBytes - 1) & ~(kLargeRegionBytes - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + mapped;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  // No large pages are asked for (MADV_HUGEPAGE): on the virtual machines this runs on, a large
  // page takes about six times as long per byte to fault in as small pages do (the kernel
  // zeroes and the hypervisor backs 2 MiB at once), which costs a menu of a million items more
  // than the TLB misses of its random lookups.
  return reinterpret_cast<void*>(aligned);
}

void UnmapLargeRegion(void* data, std::size_t size) noexcept { munmap(data, size); }

}  // namespace os::detail

namespace os {

void KeepFreedHeapMemory() {
#if defined(__GLIBC__)
  // Fixed values also stop glibc from moving its thresholds as blocks come and go.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace os
