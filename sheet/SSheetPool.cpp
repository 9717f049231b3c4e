#include "sheet/SSheetPool.h"

#include <algorithm>
#include <mutex>
#include <new>

// A free block holds the link to the next one: sizes are whole pointers.
TssBlockPool::TssBlockPool(std::size_t blockSize)
    : size_((std::max(blockSize, sizeof(void*)) + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*)),
      perSlab_(kSlabBytes / size_) {}

void* TssBlockPool::Allocate() {
  const std::lock_guard<TssSpinLock> lock(lock_);
  if (free_) {
    void* p = free_;
    free_ = *static_cast<void**>(p);
    ++live_;
    return p;
  }
  if (slabs_.empty() || used_ == perSlab_) {
    slabs_.reserve(slabs_.size() + 1);
    slabs_.push_back(::operator new(perSlab_ * size_));
    used_ = 0;
  }
  ++live_;
  return static_cast<char*>(slabs_.back()) + size_ * used_++;
}

void TssBlockPool::Release(void* p) noexcept {
  if (!p) return;
  const std::lock_guard<TssSpinLock> lock(lock_);
  *static_cast<void**>(p) = free_;
  free_ = p;
  if (--live_ > 0) return;
  for (void* slab : slabs_) ::operator delete(slab);
  slabs_.clear();
  slabs_.shrink_to_fit();
  free_ = nullptr;
  used_ = 0;
}
