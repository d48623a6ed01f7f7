// os::KeepFreedHeapMemory on POSIX: glibc's thresholds, where the C library is glibc.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "os/HeapMemory.h"

namespace os {

void KeepFreedHeapMemory() {
#if defined(__GLIBC__)
  // Fixed values also stop glibc from moving its thresholds as blocks come and go.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace os
