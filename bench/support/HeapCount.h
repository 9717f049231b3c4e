#pragma once
// Heap use of what a benchmark builds: the bytes asked for (a counting operator new) and the
// bytes the allocator holds for them (mallinfo2, its own overhead included). Linked only into
// the benchmarks that measure memory, so the others allocate as the program does.
#include <cstddef>

struct THeapCount {
  std::size_t Asked = 0;        // bytes asked of operator new
  std::size_t Allocations = 0;  // calls of operator new
  std::size_t Held = 0;         // bytes in use by the allocator (mallinfo2().uordblks)
};

THeapCount HeapNow();

// The heap taken between construction and Taken(): what was allocated and is still held.
class THeapProbe {
 public:
  THeapProbe() : start_(HeapNow()) {}
  THeapCount Taken() const;

 private:
  THeapCount start_;
};
