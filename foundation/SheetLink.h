#pragma once
// A pointer that a controller holds to a sheet it does not own. It becomes null when the
// sheet is destroyed, whatever order the windows go in, so a controller never reaches a
// sheet that has gone.
#include <algorithm>
#include <functional>
#include <type_traits>
#include <vector>

class TLinkPtrBase;

// Base of the interfaces through which the controllers reach a sheet.
class TLinkTarget {
 public:
  TLinkTarget() = default;
  TLinkTarget(const TLinkTarget&) = delete;
  TLinkTarget& operator=(const TLinkTarget&) = delete;

 protected:
  ~TLinkTarget();

 private:
  friend class TLinkPtrBase;
  std::vector<TLinkPtrBase*> watchers_;
};

class TLinkPtrBase {
 public:
  TLinkPtrBase(const TLinkPtrBase&) = delete;
  TLinkPtrBase& operator=(const TLinkPtrBase&) = delete;

  // Called after the pointer went null because its target was destroyed; it must not
  // reach the target.
  std::function<void()> OnTargetGone;

 protected:
  TLinkPtrBase() = default;
  ~TLinkPtrBase() { Attach(nullptr); }

  void Attach(TLinkTarget* target) {
    if (target == target_) return;
    if (target_) {
      auto& w = target_->watchers_;
      w.erase(std::remove(w.begin(), w.end(), this), w.end());
    }
    target_ = target;
    if (target_) target_->watchers_.push_back(this);
  }
  virtual void Dropped() = 0;

 private:
  friend class TLinkTarget;
  TLinkTarget* target_ = nullptr;
};

// One watcher at a time leaves the live list, so a callback may reset or drop other
// pointers to the same target.
inline TLinkTarget::~TLinkTarget() {
  while (!watchers_.empty()) {
    TLinkPtrBase* w = watchers_.back();
    watchers_.pop_back();
    w->target_ = nullptr;
    w->Dropped();
    if (w->OnTargetGone) w->OnTargetGone();
  }
}

template <typename T>
class TLinkPtr final : public TLinkPtrBase {
  static_assert(std::is_base_of_v<TLinkTarget, T>, "a link points at a TLinkTarget");

 public:
  TLinkPtr() = default;
  ~TLinkPtr() = default;

  T* Get() const { return ptr_; }
  void Set(T* p) {
    ptr_ = p;
    Attach(p);
  }
  TLinkPtr& operator=(T* p) {
    Set(p);
    return *this;
  }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  void Dropped() override { ptr_ = nullptr; }
  T* ptr_ = nullptr;
};
