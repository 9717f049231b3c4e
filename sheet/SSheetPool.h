#pragma once
// Blocks of one size for the many small objects of a sheet (cells, formulas), carved from
// slabs without an allocator header per block. When the last block comes back, every slab
// goes back to the heap, so closing the sheets returns their memory.
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

// A lock held for the few instructions a block takes: uncontended (sheets live on one thread)
// it costs two atomic operations rather than a mutex's calls.
class TssSpinLock {
 public:
  void lock() noexcept {
    while (flag_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  void unlock() noexcept { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag flag_;  // clear from the start
};

class TssBlockPool {
 public:
  // keepSlab: the first slab stays when the last block comes back, for a pool whose blocks
  // come and go one at a time (it would otherwise take and free a slab each time).
  explicit TssBlockPool(std::size_t blockSize, std::size_t slabBytes = kSlabBytes, bool keepSlab = false);
  // Frees the slabs when no block is out; the pools of classes are never destroyed.
  ~TssBlockPool();
  TssBlockPool(const TssBlockPool&) = delete;
  TssBlockPool& operator=(const TssBlockPool&) = delete;

  std::size_t BlockSize() const { return size_; }
  void* Allocate();
  void Release(void* p) noexcept;

  // The pool of a class: never destroyed, as objects in static storage may outlive it.
  template <class T>
  static TssBlockPool& Of() {
    static TssBlockPool* pool = new TssBlockPool(sizeof(T));
    return *pool;
  }

 private:
  static constexpr std::size_t kSlabBytes = 64 * 1024;
  TssSpinLock lock_;
  std::size_t size_;
  std::size_t perSlab_;
  bool keepSlab_;
  std::vector<void*> slabs_;
  void* free_ = nullptr;  // the free blocks, linked through their first bytes
  std::size_t used_ = 0;  // blocks handed out of the newest slab
  std::size_t live_ = 0;
};

// A base that allocates the class T through its pool; another size (a class derived from T)
// goes to the heap as usual.
template <class T>
struct TssPooled {
  static void* operator new(std::size_t n) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    return n == sizeof(T) ? TssBlockPool::Of<T>().Allocate() : ::operator new(n);
  }
  static void operator delete(void* p, std::size_t n) noexcept {
    if (n == sizeof(T))
      TssBlockPool::Of<T>().Release(p);
    else
      ::operator delete(p);
  }
};

// The slot arrays of rows: blocks of a power of two from pools of their own, so that the slots
// of neighbouring rows lie together and a walk down a column meets few pages. Larger arrays go
// to the heap.
void* TssAllocateSlots(std::size_t bytes);
void TssReleaseSlots(void* p, std::size_t bytes) noexcept;

template <class T>
struct TssSlotAllocator {
  using value_type = T;
  TssSlotAllocator() = default;
  template <class U>
  TssSlotAllocator(const TssSlotAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(TssAllocateSlots(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { TssReleaseSlots(p, n * sizeof(T)); }
  friend bool operator==(const TssSlotAllocator&, const TssSlotAllocator&) { return true; }
};
