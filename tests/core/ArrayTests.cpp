/*
 * Tests Array's growth policy, how it builds and destroys elements during removals, resizing and
 * assignment, and its search helpers. Tracked counts the instances alive at any moment. The
 * fixture zeroes that count before each test and expects zero again at TearDown, so any leak or
 * double destruction fails the test that caused it.
 */
#include "core/Array.h"
#include "core/String.h"

#include <gtest/gtest.h>

namespace {

// Counts live instances so that leaks and double destruction show.
struct Tracked {
    // Every constructor raises this count and the destructor lowers it. Copy assignment leaves it
    // alone because no object is created.
    static int live;
    int value = 0;
    Tracked() { live++; }
    Tracked(int v) : value(v) { live++; }
    Tracked(const Tracked& o) : value(o.value) { live++; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { live--; }
    bool operator==(const Tracked& o) const { return value == o.value; }
};
int Tracked::live = 0;

class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override { Tracked::live = 0; }
    void TearDown() override { EXPECT_EQ(Tracked::live, 0); }
};

// The first Push allocates 16 slots. The buffer pointer stays the same through the sixteenth push,
// and the seventeenth doubles the capacity to 32.
TEST_F(ArrayTest, GrowthStartsAt16ThenDoubles)
{
    Array<int> a;
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_EQ(a.Push(0), 0);
    EXPECT_EQ(a.Capacity(), 16);
    const int* buffer = a.Data();
    for (int i = 1; i < 16; i++)
        EXPECT_EQ(a.Push(i), i);
    EXPECT_EQ(a.Data(), buffer);
    EXPECT_EQ(a.Capacity(), 16);
    a.Push(16);
    EXPECT_EQ(a.Capacity(), 32);
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(a[i], i);
}

TEST_F(ArrayTest, AddReservesAndReturnsTheFirstNewIndex)
{
    struct Case { int reset; int before; int add; int wantCapacity; };
    // Each case is a starting Reset capacity, an optional first Add, then a second Add that must
    // return the old count. Expected growth: capacity 10 needing 11 goes to 16, 40 needing 41 goes
    // to 80, 16 needing 100 goes to 128 (32, 64, 128), and an exact fit of 10 does not grow.
    const Case cases[] = {
        { 16, 0, 100, 128 },
        { 10, 0, 11, 16 },
        { 10, 0, 10, 10 },
        { 0, 0, 0, 0 },
        { 0, 3, 14, 32 },
        { 40, 0, 41, 80 },
    };
    for (const Case& c : cases) {
        Array<int> a;
        a.Reset(c.reset);
        if (c.before > 0)
            a.Add(c.before);
        EXPECT_EQ(a.Add(c.add), c.before);
        EXPECT_EQ(a.Count(), c.before + c.add);
        EXPECT_EQ(a.Capacity(), c.wantCapacity) << c.reset << " " << c.before << " " << c.add;
    }
}

TEST_F(ArrayTest, ResetZeroReleasesTheBuffer)
{
    Array<Tracked> a;
    for (int i = 0; i < 20; i++)
        a.Push(Tracked(i));
    EXPECT_EQ(Tracked::live, 20);
    a.Reset(0);
    EXPECT_EQ(a.Data(), nullptr);
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_EQ(Tracked::live, 0);
}

// Resize makes count and capacity exactly 3. Element 0 then reads 0, not the pushed 5, so the old
// contents are not carried over.
TEST_F(ArrayTest, ResizeConstructsExactlyN)
{
    Array<Tracked> a;
    a.Push(Tracked(5));
    a.Resize(3);
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a.Capacity(), 3);
    EXPECT_EQ(Tracked::live, 3);
    EXPECT_EQ(a[0].value, 0);
    a.Resize(0);
    EXPECT_EQ(a.Data(), nullptr);
}

// RemoveAtSwap moves the last element into the gap: [0,10,20,30,40] without index 1 becomes
// [0,40,20,30]. Removing the last index just drops it, and out-of-range indices such as 3 and -1
// change nothing.
TEST_F(ArrayTest, RemoveAtSwap)
{
    Array<int> a;
    for (int i = 0; i < 5; i++)
        a.Push(i * 10);
    a.RemoveAtSwap(1);
    ASSERT_EQ(a.Count(), 4);
    EXPECT_EQ(a[1], 40);
    a.RemoveAtSwap(3);
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 40);
    EXPECT_EQ(a[2], 20);
    a.RemoveAtSwap(3);
    a.RemoveAtSwap(-1);
    EXPECT_EQ(a.Count(), 3);
}

TEST_F(ArrayTest, RemovalsDestroyOwnedElementsOnce)
{
    Array<String> a;
    for (const char* s : { "a", "b", "c", "d", "e" })
        a.Push(String(s));
    a.RemoveAt(1);
    ASSERT_EQ(a.Count(), 4);
    EXPECT_STREQ(a[0].c_str(), "a");
    EXPECT_STREQ(a[1].c_str(), "c");
    EXPECT_STREQ(a[3].c_str(), "e");
    a.RemoveAtSwap(0);
    EXPECT_STREQ(a[0].c_str(), "e");
    a.PopBack();
    ASSERT_EQ(a.Count(), 2);
    EXPECT_STREQ(a[1].c_str(), "c");
    // ASan reports a leak or double free if any of these got it wrong.

    Array<Tracked> t;
    for (int i = 0; i < 4; i++)
        t.Push(Tracked(i));
    t.RemoveAt(3);
    t.RemoveAt(0);
    t.RemoveAtSwap(0);
    t.PopBack();
    EXPECT_EQ(Tracked::live, 0);
    // PopBack on an empty array leaves the count at zero.
    t.PopBack();
    EXPECT_EQ(t.Count(), 0);
}

TEST_F(ArrayTest, FindAndPushUnique)
{
    Array<String> a;
    // PushUnique returns the index of an equal element if there is one. An empty String and a
    // default String are kept as separate elements, at indices 1 and 2.
    EXPECT_EQ(a.PushUnique(String("x")), 0);
    EXPECT_EQ(a.PushUnique(String("")), 1);
    EXPECT_EQ(a.PushUnique(String()), 2);
    EXPECT_EQ(a.PushUnique(String("x")), 0);
    EXPECT_EQ(a.PushUnique(String("")), 1);
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(a.Find(String("y")), -1);
}

TEST_F(ArrayTest, PushOfOwnElementSurvivesGrowth)
{
    Array<String> a;
    for (int i = 0; i < 16; i++)
        a.Push(String("element"));
    ASSERT_EQ(a.Capacity(), 16);
    // The array is full, so pushing one of its own elements has to take the value before the
    // reallocation frees the old buffer.
    a.Push(a[3]);
    EXPECT_EQ(a.Capacity(), 32);
    EXPECT_STREQ(a[16].c_str(), "element");
}

TEST_F(ArrayTest, PushToFreeSlot)
{
    int x = 1, y = 2, z = 3;
    Array<int*> a;
    a.Push(&x);
    a.Push(&y);
    a.Push(nullptr);
    a.Push(&x);
    // The first null slot, index 2, is reused without growing. With no null left, the next call
    // appends at index 4.
    EXPECT_EQ(a.PushToFreeSlot(&z), 2);
    EXPECT_EQ(a.Count(), 4);
    EXPECT_EQ(a[2], &z);
    EXPECT_EQ(a.PushToFreeSlot(&z), 4);
    EXPECT_EQ(a.Count(), 5);
}

TEST_F(ArrayTest, AssignmentSizesToTheSourceCount)
{
    Array<String> src;
    for (int i = 0; i < 20; i++)
        src.Push(Format("%d", i));
    EXPECT_EQ(src.Capacity(), 32);
    Array<String> dst;
    dst.Push(String("old"));
    dst = src;
    EXPECT_EQ(dst.Count(), 20);
    // The copy is sized to the source's count, 20, not its capacity, 32. The c_str pointers
    // differ, so each String was copied.
    EXPECT_EQ(dst.Capacity(), 20);
    EXPECT_STREQ(dst[19].c_str(), "19");
    EXPECT_NE(dst[19].c_str(), src[19].c_str());
    dst = dst;
    EXPECT_EQ(dst.Count(), 20);

    Array<String> copy(src);
    EXPECT_EQ(copy.Capacity(), 20);
    Array<String> empty;
    // Assigning an empty array frees the buffer.
    copy = empty;
    EXPECT_EQ(copy.Data(), nullptr);
}

TEST_F(ArrayTest, DeleteAllDeletesOwnedObjects)
{
    Array<Tracked*> a;
    for (int i = 0; i < 5; i++)
        a.Push(new Tracked(i));
    EXPECT_EQ(Tracked::live, 5);
    // DeleteAll deletes every pointed-to object as well as emptying the array.
    a.DeleteAll();
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(Tracked::live, 0);
}

TEST_F(ArrayTest, CopyElementsStaysInsideTheTarget)
{
    Array<int> src;
    for (int i = 0; i < 10; i++)
        src.Push(i);
    Array<int> dst;
    dst.Resize(4);
    // Only as many elements as the target holds are copied: the 4-element target gets 0 to 3.
    dst.CopyElements(src);
    EXPECT_EQ(dst[3], 3);
    Array<int> full;
    full.Resize(10);
    full.CopyElements(src);
    EXPECT_EQ(full[9], 9);
}

} // namespace
