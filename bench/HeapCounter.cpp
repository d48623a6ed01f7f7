/*
 * Replaces global allocation operators so that the heap cost of blocks made with new is added to a
 * running total, and taken off again on delete. A second counter keeps the highest total reached,
 * which can be restarted between measurements. Both are process-wide atomics shared by all
 * threads; memory taken by calling malloc directly is not counted.
 */
#include "HeapCounter.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

namespace qzbench {

namespace {

std::atomic<std::size_t> counted{0};
std::atomic<std::size_t> peak{0};

// What a block costs the heap: its usable size and malloc's header before it.
std::size_t Cost(void* block) { return malloc_usable_size(block) + sizeof(std::size_t); }

// fetch_add returns the total before the addition, so the cost is added again to get the new one:
// 100 held and a block costing 32 give 132. A failed exchange reloads high, so the loop ends once
// this thread stores its total or another has stored one at least as large.
void Count(void* block) {
  const std::size_t now = counted.fetch_add(Cost(block), std::memory_order_relaxed) + Cost(block);
  std::size_t high = peak.load(std::memory_order_relaxed);
  while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
  }
}

void* Take(std::size_t bytes) {
  // malloc(0) may return null, which would look like exhaustion here, so an empty request takes
  // one byte.
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) throw std::bad_alloc();
  Count(block);
  return block;
}

void* TakeAligned(std::size_t bytes, std::align_val_t align) {
  const std::size_t alignment = static_cast<std::size_t>(align);
  void* block = nullptr;
  // posix_memalign rejects alignments below the size of a pointer, so smaller ones are raised to
  // it.
  if (posix_memalign(&block, alignment < sizeof(void*) ? sizeof(void*) : alignment,
                     bytes == 0 ? 1 : bytes) != 0) {
    throw std::bad_alloc();
  }
  Count(block);
  return block;
}

void Give(void* block) noexcept {
  if (block == nullptr) return;
  // The cost is read from the block itself, so this must come before free.
  counted.fetch_sub(Cost(block), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

std::size_t HeapCounted() { return counted.load(std::memory_order_relaxed); }
// Count raises the total before the peak, so the larger of the two is reported.
std::size_t HeapPeak() { return std::max(peak.load(std::memory_order_relaxed), HeapCounted()); }
// Restarts from the current total, not zero, as live blocks still count.
void ResetHeapPeak() { peak.store(HeapCounted()); }

}  // namespace qzbench

void* operator new(std::size_t bytes) { return qzbench::Take(bytes); }
void* operator new[](std::size_t bytes) { return qzbench::Take(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return qzbench::Take(bytes);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return qzbench::Take(bytes);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t bytes, std::align_val_t align) {
  return qzbench::TakeAligned(bytes, align);
}
void* operator new[](std::size_t bytes, std::align_val_t align) {
  return qzbench::TakeAligned(bytes, align);
}
void operator delete(void* block) noexcept { qzbench::Give(block); }
void operator delete[](void* block) noexcept { qzbench::Give(block); }
void operator delete(void* block, std::size_t) noexcept { qzbench::Give(block); }
void operator delete[](void* block, std::size_t) noexcept { qzbench::Give(block); }
// Memory from posix_memalign is released with free too, so aligned blocks share Give.
void operator delete(void* block, std::align_val_t) noexcept { qzbench::Give(block); }
void operator delete[](void* block, std::align_val_t) noexcept { qzbench::Give(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { qzbench::Give(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  qzbench::Give(block);
}
