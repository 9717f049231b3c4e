#pragma once
// Open addressing with linear probing over a power-of-two number of slots, for the position
// indexes of the recalculation. A default-made Slot is the empty one (Slot::Used tells); the
// caller says where an entry hashes to. Deletion moves the rest of the probe run back, so
// lookups meet no deleted marks.
#include <cstddef>
#include <cstdint>
#include <vector>

inline std::size_t CellHash(std::int32_t row, std::int32_t col) {
  const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) | static_cast<std::uint32_t>(col);
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 29);
}

template <class Slot>
class TProbeTable {
 public:
  std::size_t Size() const { return slots_.size(); }
  Slot& operator[](std::size_t i) { return slots_[i]; }
  const Slot& operator[](std::size_t i) const { return slots_[i]; }

  // The first slot of the run from hash for which match(slot) holds; -1 when none.
  template <class Match>
  long Find(std::size_t hash, Match&& match) const {
    if (slots_.empty()) return -1;
    for (std::size_t i = hash & Mask(); slots_[i].Used(); i = (i + 1) & Mask())
      if (match(slots_[i])) return static_cast<long>(i);
    return -1;
  }
  void Place(const Slot& s, std::size_t hash) {
    std::size_t i = hash & Mask();
    while (slots_[i].Used()) i = (i + 1) & Mask();
    slots_[i] = s;
  }
  // home(slot) is the hash of what a slot holds.
  template <class Home>
  void Erase(std::size_t slot, Home&& home) {
    std::size_t hole = slot;
    for (std::size_t i = (slot + 1) & Mask(); slots_[i].Used(); i = (i + 1) & Mask()) {
      const std::size_t h = home(slots_[i]) & Mask();
      // The entry may fill the hole unless its home lies cyclically in (hole, i].
      const bool stays = hole <= i ? (hole < h && h <= i) : (hole < h || h <= i);
      if (stays) continue;
      slots_[hole] = slots_[i];
      hole = i;
    }
    slots_[hole] = Slot();
  }
  // n empty slots (a power of two).
  void Reset(std::size_t n) { slots_.assign(n, Slot()); }
  void Clear() { std::vector<Slot>().swap(slots_); }
  // The power of two that keeps count entries at most half the slots.
  static std::size_t SizeFor(std::size_t count) {
    std::size_t n = 16;
    while (n < 2 * count) n *= 2;
    return n;
  }

 private:
  std::size_t Mask() const { return slots_.size() - 1; }
  std::vector<Slot> slots_;
};
