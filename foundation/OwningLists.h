#pragma once
// Lists that own their items: a slot holds an item or a hole; GetItem gives nullptr for an
// index out of range or a hole; PutItem beyond the end grows the list with holes.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

template <typename T>
class TOwningList {
 public:
  TOwningList() = default;
  virtual ~TOwningList() = default;
  TOwningList(TOwningList&&) noexcept = default;
  TOwningList& operator=(TOwningList&&) noexcept = default;

  T* GetItem(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return items_[static_cast<std::size_t>(index)].get();
  }
  void PutItem(int index, std::unique_ptr<T> item) {
    if (index < 0) return;
    if (index >= GetCount()) items_.resize(static_cast<std::size_t>(index) + 1);
    items_[static_cast<std::size_t>(index)] = std::move(item);
  }
  int Add(std::unique_ptr<T> item) {
    items_.push_back(std::move(item));
    return GetCount() - 1;
  }
  int GetCount() const { return static_cast<int>(items_.size()); }
  virtual void Clear() { items_.clear(); }

 protected:
  std::vector<std::unique_ptr<T>> items_;
};

struct TExtentsItem {
  std::int16_t Value = 0;
};

class TExtentsList : public TOwningList<TExtentsItem> {
 public:
  // Clamped to the signed 16-bit range.
  void SetExtent(int index, int value);
  void Truncate(int count);
  void InsertBlank(int index, int count, int limit);
  void DeleteRange(int index, int count);
  void MoveBlock(int from, int to, int count);
};

struct TStrokeItem {
  std::uint8_t Action = 0;
  std::int32_t SrcIndex = 0;
  std::int32_t DesIndex = 0;
  std::int32_t AcCount = 0;
};

class TStrokeList : public TOwningList<TStrokeItem> {
 public:
  void Add(int action, int srcIndex, int desIndex, int acCount);
  void SetItem(int index, int action, int srcIndex, int desIndex, int acCount);
  // First entry whose SrcIndex equals value: (true, position), or (false, -1).
  std::pair<bool, int> FindSrcIndex(int value) const;
};

struct TCommonStrItem {
  std::int32_t Key = 0;
  std::string First;
  std::string Second;
};

class TCommonStrList : public TOwningList<TCommonStrItem> {
 public:
  void Add(int key, std::string first, std::string second);
  void Clear() override;
  bool Sorted() const { return sorted_; }
  // Turning the flag on sorts by Key; later additions are appended unsorted.
  void SetSorted(bool flag);

 private:
  bool sorted_ = false;
};

struct TCommonIntItem {
  std::int32_t Key = 0;
  std::int32_t Value = 0;
};

class TCommonIntList : public TOwningList<TCommonIntItem> {
 public:
  void Add(int key, int value);
  std::pair<bool, int> FindKey(int key) const;
};
