#pragma once
// Heap use of what a benchmark builds: the bytes its live allocations hold (a counting
// operator new and delete, by the allocator's usable size) and the bytes the allocator holds
// for the process (mallinfo2: in use in the heap plus mapped blocks, its overhead included).
// Linked only into the benchmarks that measure memory, so the others allocate as the program
// does.
#include <cstddef>
#include <cstdint>

struct THeapCount {
  std::int64_t Live = 0;        // usable bytes of the allocations made and not freed
  std::int64_t Allocations = 0; // calls of operator new
  std::int64_t Held = 0;        // uordblks + hblkhd
};

THeapCount HeapNow();

// What was allocated between construction and Taken() and is still held.
class THeapProbe {
 public:
  THeapProbe() : start_(HeapNow()) {}
  THeapCount Taken() const;

 private:
  THeapCount start_;
};
