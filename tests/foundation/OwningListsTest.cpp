/*
 * Tests lists that own their items and may have empty slots. Extents lists are written as strings
 * with one character per slot, so a move or an insertion can be read as text before and after. The
 * stroke and common lists are checked for key lookup, growth and sorting.
 */
#include "foundation/OwningLists.h"

#include <gtest/gtest.h>

namespace {

// Slots as letters; a hole is '.'.
TExtentsList FromLetters(const std::string& s) {
  TExtentsList l;
  // The character code itself is stored as the extent, and Letters casts it back.
  for (int i = 0; i < static_cast<int>(s.size()); ++i)
    if (s[static_cast<std::size_t>(i)] != '.') l.SetExtent(i, s[static_cast<std::size_t>(i)]);
  l.Truncate(static_cast<int>(s.size()));
  return l;
}

std::string Letters(const TExtentsList& l) {
  std::string s;
  for (int i = 0; i < l.GetCount(); ++i) s.push_back(l.GetItem(i) ? static_cast<char>(l.GetItem(i)->Value) : '.');
  return s;
}

}  // namespace

// Moving forward, to is where the last item of the block ends up; moving backward, where the first
// one does. From 2 to 5 with two items, C and D land on 4 and 5. From 5 to 1, F lands on 1.
TEST(ExtentsList, MoveBlock) {
  struct Case {
    const char* before;
    int from, to, count;
    const char* after;
  } cases[] = {
      {"abCDefg", 2, 5, 2, "abefCDg"},
      {"abcdeFGh", 5, 1, 2, "aFGbcdeh"},
      {"abcd", 1, 2, 2, "abcd"},     // forward onto itself: nothing
      {"abcd", 1, 1, 2, "abcd"},
      {"abcd", 1, 3, 0, "abcd"},
      {"ab", 0, 4, 1, "b...a"},      // grows to to + 1 first
      {"abc", 5, 1, 2, "a..bc.."},   // grows to from + count first
      {"abc", 4, 1, 1, "a.bc."},
      {"abc", 7, 3, 1, "abc"},       // to outside the list
  };
  for (const auto& c : cases) {
    TExtentsList l = FromLetters(c.before);
    l.MoveBlock(c.from, c.to, c.count);
    EXPECT_EQ(Letters(l), c.after) << c.before << " " << c.from << "->" << c.to;
  }
}

TEST(ExtentsList, InsertDeleteTruncateClamp) {
  TExtentsList l = FromLetters("abcd");
  // The last argument is the largest length allowed afterwards: 4 + 2 slots fit into 10.
  l.InsertBlank(1, 2, 10);
  EXPECT_EQ(Letters(l), "a..bcd");
  l.InsertBlank(6, 3, 4);  // at the end: inserts nothing, still truncates
  EXPECT_EQ(Letters(l), "a..b");
  l.DeleteRange(1, 10);
  EXPECT_EQ(Letters(l), "a");
  // Writing past the end grows the list to 4 slots, with 1 and 2 left empty. Values are clamped to
  // the signed 16-bit range.
  l.SetExtent(3, 40000);
  EXPECT_EQ(l.GetItem(3)->Value, 32767);
  l.SetExtent(3, -40000);
  EXPECT_EQ(l.GetItem(3)->Value, -32768);
  EXPECT_EQ(l.GetItem(1), nullptr);
  EXPECT_EQ(l.GetItem(-1), nullptr);
  EXPECT_EQ(l.GetItem(4), nullptr);
  // A negative index is ignored, so the count stays 4.
  l.PutItem(-1, std::make_unique<TExtentsItem>());
  EXPECT_EQ(l.GetCount(), 4);
  l.Clear();
  EXPECT_EQ(l.GetCount(), 0);
}

TEST(StrokeAndCommonLists, FindAndSort) {
  TStrokeList strokes;
  strokes.Add(2, 5, 6, 1);
  strokes.Add(6, 3, 9, 1);
  strokes.SetItem(4, 4, 3, 1, 1);
  // Slots 1 and 4 both hold source 3, and the first one is found. The failing search has to pass
  // the empty slots 2 and 3.
  EXPECT_EQ(strokes.FindSrcIndex(3), std::make_pair(true, 1));
  EXPECT_EQ(strokes.FindSrcIndex(7), std::make_pair(false, -1));
  EXPECT_EQ(strokes.GetItem(2), nullptr);
  EXPECT_EQ(strokes.GetItem(4)->Action, 4);

  TCommonStrList names;
  names.Add(3, "c", "");
  names.Add(1, "a", "x");
  // Sorting orders the items by key once; a later Add does not re-sort, and Clear resets the flag.
  names.SetSorted(true);
  EXPECT_EQ(names.GetItem(0)->First, "a");
  names.Add(0, "z", "");  // appended unsorted
  EXPECT_EQ(names.GetItem(2)->Key, 0);
  names.Clear();
  EXPECT_FALSE(names.Sorted());

  TCommonIntList ints;
  ints.Add(7, 70);
  ints.Add(8, 80);
  ints.Add(7, 71);
  EXPECT_EQ(ints.FindKey(7), std::make_pair(true, 0));
  EXPECT_EQ(ints.FindKey(9), std::make_pair(false, -1));
}
