// The fixed-size block pool of a sheet's small objects.
#include "sheet/SSheetPool.h"

#include <algorithm>
#include <mutex>
#include <new>

// A free block holds the link to the next one: sizes are whole pointers.
TssBlockPool::TssBlockPool(std::size_t blockSize, std::size_t slabBytes, bool keepSlab)
    : size_((std::max(blockSize, sizeof(void*)) + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*)),
      perSlab_(std::max<std::size_t>(slabBytes / size_, 1)),
      keepSlab_(keepSlab) {}

TssBlockPool::~TssBlockPool() {
  if (live_ > 0) return;  // blocks still out keep their slabs
  for (void* slab : slabs_) ::operator delete(slab);
}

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
  const std::size_t kept = keepSlab_ && !slabs_.empty() ? 1 : 0;
  for (std::size_t i = kept; i < slabs_.size(); ++i) ::operator delete(slabs_[i]);
  slabs_.resize(kept);
  if (!kept) slabs_.shrink_to_fit();
  free_ = nullptr;
  used_ = 0;
}

namespace {

constexpr std::size_t kSlotClasses = 8;  // blocks of 8 to 1024 bytes
constexpr std::size_t kLargestSlots = sizeof(void*) << (kSlotClasses - 1);

std::size_t SlotClass(std::size_t bytes) {
  std::size_t c = 0;
  while ((sizeof(void*) << c) < bytes) ++c;
  return c;
}

// Never destroyed, as the pools of the cells are not. A class carves at least 16 blocks, and
// a page, at a time.
TssBlockPool& SlotPool(std::size_t c) {
  static TssBlockPool* const* pools = [] {
    auto* p = new TssBlockPool*[kSlotClasses];
    for (std::size_t i = 0; i < kSlotClasses; ++i) {
      const std::size_t block = sizeof(void*) << i;
      p[i] = new TssBlockPool(block, std::max<std::size_t>(4096, 16 * block), true);
    }
    return p;
  }();
  return *pools[c];
}

}  // namespace

void* TssAllocateSlots(std::size_t bytes) {
  if (bytes > kLargestSlots) return ::operator new(bytes);
  return SlotPool(SlotClass(bytes)).Allocate();
}

void TssReleaseSlots(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  if (bytes > kLargestSlots) {
    ::operator delete(p);
    return;
  }
  SlotPool(SlotClass(bytes)).Release(p);
}
