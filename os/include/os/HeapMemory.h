// How the process's C heap keeps memory that it is given back.
#pragma once

#include "os/Api.h"

namespace os {

// Asks the C heap to serve blocks of up to 32 MiB from its own arena and to keep up to 64 MiB of
// freed memory at its top rather than give either back to the system at once (glibc's mallopt;
// elsewhere nothing). A menu built from a large folder then reuses the pages of the folder's
// listing, which it frees before the items grow, where each fresh page costs a page fault (and
// zeroing). For a program's start, before it starts a thread.
QZ_OS_API void KeepFreedHeapMemory();

}  // namespace os
