#include "HeapCount.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> gAsked{0};
std::atomic<std::size_t> gAllocations{0};
}  // namespace

void* operator new(std::size_t n) {
  gAsked.fetch_add(n, std::memory_order_relaxed);
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

THeapCount HeapNow() {
  return {gAsked.load(std::memory_order_relaxed), gAllocations.load(std::memory_order_relaxed),
          mallinfo2().uordblks};
}

// Asked bytes and allocations only grow; held bytes may shrink when the work freed more than
// it kept, which counts as nothing taken.
THeapCount THeapProbe::Taken() const {
  const THeapCount now = HeapNow();
  return {now.Asked - start_.Asked, now.Allocations - start_.Allocations,
          now.Held > start_.Held ? now.Held - start_.Held : 0};
}
