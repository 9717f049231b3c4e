#include "foundation/SheetLink.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Target : TLinkTarget {};

TEST(SheetLink, PointersGoNullWithTheirTarget) {
  auto target = std::make_unique<Target>();
  TLinkPtr<Target> first, second, other;
  Target kept;
  first = target.get();
  second = target.get();
  other = &kept;
  int firstGone = 0, secondGone = 0;
  // Whichever is told first drops the other, which is then not told again.
  first.OnTargetGone = [&] {
    ++firstGone;
    second = nullptr;
  };
  second.OnTargetGone = [&] {
    ++secondGone;
    first = nullptr;
  };
  target.reset();
  EXPECT_EQ(first.Get(), nullptr);
  EXPECT_EQ(second.Get(), nullptr);
  EXPECT_EQ(firstGone + secondGone, 1);
  EXPECT_EQ(other.Get(), &kept);
}

TEST(SheetLink, ARepointedPointerIsNotToldOfItsOldTarget) {
  auto target = std::make_unique<Target>();
  Target next;
  TLinkPtr<Target> p;
  int gone = 0;
  p.OnTargetGone = [&] { ++gone; };
  p = target.get();
  p = &next;
  target.reset();
  EXPECT_EQ(p.Get(), &next);
  EXPECT_EQ(gone, 0);
  {
    TLinkPtr<Target> shortLived;
    shortLived = &next;
  }  // a pointer that goes first leaves no trace in its target
}

}  // namespace
