// The benchmark's count of the C++ heap: this executable replaces the global operator new and
// delete, so every allocation made through them in the process (the host's, the add-in's and
// the libraries') is counted with the size malloc gives it. The largest total of those blocks
// since the last ResetHeapPeak is kept, taken at every allocation.
#pragma once

#include <cstddef>

namespace qzbench {

// Bytes held now in blocks from operator new (malloc's usable size plus its 8-byte header).
std::size_t HeapCounted();
// The largest HeapCounted() since the last ResetHeapPeak.
std::size_t HeapPeak();
// Starts a new peak from the bytes held now.
void ResetHeapPeak();

}  // namespace qzbench
