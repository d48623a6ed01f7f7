// The mapping behind os::LargeRegion on Windows. Large pages there need a privilege that an
// IDE's user does not have: the region is plain committed memory from VirtualAlloc (aligned to
// 64 KiB, zero-filled), which still keeps a large pool apart from the heap's small blocks.
#include <windows.h>

#include "../common/LargePagesMap.h"
#include "os/LargePages.h"

namespace os::detail {

void* MapLargeRegion(std::size_t size) noexcept {
  return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void UnmapLargeRegion(void* data, std::size_t /*size*/) noexcept {
  VirtualFree(data, 0, MEM_RELEASE);
}

}  // namespace os::detail

namespace os {

void KeepFreedHeapMemory() {}  // the process heap keeps what it was given on its own

}  // namespace os
