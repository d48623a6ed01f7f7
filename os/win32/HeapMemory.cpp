// os::KeepFreedHeapMemory on Windows: nothing to ask.
#include "os/HeapMemory.h"

namespace os {

void KeepFreedHeapMemory() {}  // the process heap keeps what it was given on its own

}  // namespace os
