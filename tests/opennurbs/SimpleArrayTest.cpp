/*
 * Pins down how ON_SimpleArray grows, stores, searches, sorts and removes, using small arrays of
 * ints, doubles and pointers. The tests fill an array through Append and read it back by index, by
 * iterator or straight from its block, so count, capacity and slot contents are checked
 * separately. Nothing passes from one test to another except the live counter of CountedObject,
 * which returns to zero when its two locals leave scope.
 */
#include "host/opennurbs/ON_SimpleArray.h"

#include <gtest/gtest.h>

#include <vector>

TEST(SimpleArray, GrowsToFourThenDoublesWithZeroedSlots)
{
  ON_SimpleArray<int> a;
  EXPECT_EQ(a.Capacity(), 0);
  std::vector<int> capacities;
  for (int i = 0; i < 9; i++)
  {
    a.Append(i + 100);
    capacities.push_back(a.Capacity());
    // Every slot past the count is zero.
    for (int k = a.Count(); k < a.Capacity(); k++)
      EXPECT_EQ(a.Array()[k], 0) << "slot " << k;
  }
  EXPECT_EQ(capacities, (std::vector<int>{4, 4, 4, 4, 8, 8, 8, 8, 16}));
  for (int i = 0; i < 9; i++)
    EXPECT_EQ(a[i], i + 100);
}

TEST(SimpleArray, CapacityOneGrowsToFour)
{
  // Doubling a capacity of one would give 2; growth has a floor of four.
  ON_SimpleArray<int> a(1);
  a.Append(1);
  a.Append(2);
  EXPECT_EQ(a.Capacity(), 4);
}

TEST(SimpleArray, AppendOfOwnElementSurvivesGrowth)
{
  ON_SimpleArray<double> a;
  for (int i = 0; i < 4; i++)
    a.Append(i + 0.5);
  // Count and capacity are both 4 here, so the argument refers into the block being replaced and
  // its value must outlive the move.
  a.Append(a[0]); // the block moves while appending
  // Five elements plus four exceed the capacity of 8, so the source block moves again; slots 5 to
  // 8 receive 0.5, 1.5, 2.5 and 3.5.
  a.Append(4, a.Array());
  ASSERT_EQ(a.Count(), 9);
  EXPECT_EQ(a[4], 0.5);
  EXPECT_EQ(a[5], 0.5);
  EXPECT_EQ(a[8], 3.5);
}

struct CountedObject
{
  static int live;
  CountedObject() { live++; }
  ~CountedObject() { live--; }
};
int CountedObject::live = 0;

TEST(SimpleArray, PointerArrayNeverDeletesPointees)
{
  CountedObject a, b;
  {
    ON_SimpleArray<CountedObject*> list;
    list.Append(&a);
    list.Append(&b);
    list.Destroy();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Array(), nullptr);
    list.Append(&a);
  } // the destructor frees the block only
  EXPECT_EQ(CountedObject::live, 2);
}

TEST(SimpleArray, SearchFindsFirstOrMinusOne)
{
  int x = 1, y = 2, z = 3;
  ON_SimpleArray<int*> list;
  list.Append(&x);
  list.Append(&y);
  list.Append(&x);
  EXPECT_EQ(list.Search(&x), 0);
  EXPECT_EQ(list.Search(&y), 1);
  EXPECT_EQ(list.Search(&z), -1);
  EXPECT_EQ(ON_SimpleArray<int*>().Search(&z), -1);
}

int CompareInts(const int* a, const int* b)
{
  // Yields 1, 0 or -1 without the overflow that subtracting two ints could cause.
  return (*a > *b) - (*a < *b);
}

TEST(SimpleArray, QuickSortOrdersWithTheComparison)
{
  ON_SimpleArray<int> a;
  for (int v : {5, -1, 3, 3, 0, 9, -7})
    a.Append(v);
  EXPECT_TRUE(a.QuickSort(CompareInts));
  EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{-7, -1, 0, 3, 3, 5, 9}));
  EXPECT_FALSE(a.QuickSort(nullptr));
}

TEST(SimpleArray, RemoveClosesTheGapAndCopiesAreIndependent)
{
  ON_SimpleArray<int> a;
  for (int v : {1, 2, 3, 4})
    a.Append(v);
  ON_SimpleArray<int> b = a;
  a.Remove(1);
  a.Remove(7); // outside: ignored
  EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(b.Count(), 4);
  EXPECT_EQ(b[1], 2);
  EXPECT_EQ(a.At(3), nullptr);
  EXPECT_EQ(a.At(-1), nullptr);
}
