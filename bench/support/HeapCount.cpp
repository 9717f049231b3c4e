/*
 * Replaces the global operator new and delete so that live bytes and calls are counted, and reads
 * those counters together with mallinfo2. The array and sized forms go through the plain pair, so
 * each block is counted once. A probe subtracts its starting reading from a fresh one.
 */
#include "HeapCount.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::int64_t> gLive{0};
std::atomic<std::int64_t> gAllocations{0};
}  // namespace

void* operator new(std::size_t n) {
  // malloc(0) may return null, which the next line would take for exhausted memory.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  gLive.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  if (!p) return;
  // The size has to be read before free, while the block is still valid.
  gLive.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

THeapCount HeapNow() {
  const struct mallinfo2 m = mallinfo2();
  return {gLive.load(std::memory_order_relaxed), gAllocations.load(std::memory_order_relaxed),
          static_cast<std::int64_t>(m.uordblks + m.hblkhd)};
}

THeapCount THeapProbe::Taken() const {
  const THeapCount now = HeapNow();
  return {now.Live - start_.Live, now.Allocations - start_.Allocations, now.Held - start_.Held};
}
