/*
 * Tests BinaryHeap, which holds Node pointers ordered by g + h, and Bitset, which stores bits in
 * 32-bit words. The heap tests fix the exact slot layout after Push, RemoveAt and Remove: ties
 * leave entries where they are, removal moves the last entry into the gap and only sifts it down,
 * and the left child wins between equal children. The Bitset tests fix the word count from Create,
 * the masks that Test returns, and how CopyWords and Assign handle sets of different sizes.
 */
#include "nav/BinaryHeap.h"
#include "nav/Bitset.h"

#include <gtest/gtest.h>

namespace {

struct Node {
    float g;
    float h;
};

TEST(BinaryHeapTest, EqualKeysKeepTheFirstOnTopThenFollowTheSlots)
{
    // All three keys are 2 (1 + 1, 0.5 + 1.5, 2 + 0), so no push moves an entry and the order
    // comes only from the slot moves.
    Node a{1.0f, 1.0f}, b{0.5f, 1.5f}, c{2.0f, 0.0f};
    BinaryHeap<Node> heap;
    heap.Push(&a);
    heap.Push(&b);
    heap.Push(&c);
    EXPECT_EQ(heap.RemoveAt(0), &a);
    // The last entry moved to the top and stays there among equals.
    EXPECT_EQ(heap.RemoveAt(0), &c);
    EXPECT_EQ(heap.RemoveAt(0), &b);
    EXPECT_EQ(heap.Count(), 0);
}

TEST(BinaryHeapTest, KeySumIsNotRoundedToSinglePrecision)
{
    // In single precision both sums are 16777216; in double the first is smaller.
    Node a{16777216.0f, 0.5f}, b{16777216.0f, 1.0f};
    BinaryHeap<Node> heap;
    // b is pushed first, so a reaches the top only if its key, 16777216.5, compares below b's
    // 16777217.
    heap.Push(&b);
    heap.Push(&a);
    EXPECT_EQ(heap.RemoveAt(0), &a);
}

TEST(BinaryHeapTest, RemoveOfMissingNodeChangesNothing)
{
    Node a{1.0f, 0.0f}, b{2.0f, 0.0f}, stranger{0.0f, 0.0f};
    BinaryHeap<Node> heap;
    heap.Push(&a);
    heap.Push(&b);
    // A pointer not in the heap returns nullptr and leaves the count and every slot as they were.
    EXPECT_EQ(heap.Remove(&stranger), nullptr);
    EXPECT_EQ(heap.Count(), 2);
    EXPECT_EQ(heap.At(0), &a);
    EXPECT_EQ(heap.At(1), &b);
}

TEST(BinaryHeapTest, RemoveAtSiftsDownOnly)
{
    // Heap 0:[1] 1:[10] 2:[2] 3:[11] 4:[12] 5:[3]. Taking out entry 3 moves the
    // last (key 3) into slot 3, whose parent (slot 1) has key 10: a full heap
    // would sift it up; this one leaves it below its parent.
    Node n1{1, 0}, n10{10, 0}, n2{2, 0}, n11{11, 0}, n12{12, 0}, n3{3, 0};
    BinaryHeap<Node> heap;
    // No push swaps anything, because each child's key exceeds its parent's: 10 and 2 over 1, 11
    // and 12 over 10, 3 over 2. The slots therefore follow push order.
    for (Node* n : { &n1, &n10, &n2, &n11, &n12, &n3 })
        heap.Push(n);
    ASSERT_EQ(heap.At(1), &n10);
    ASSERT_EQ(heap.At(3), &n11);
    ASSERT_EQ(heap.At(5), &n3);
    EXPECT_EQ(heap.Remove(&n11), &n11);
    EXPECT_EQ(heap.Count(), 5);
    EXPECT_EQ(heap.At(0), &n1);
    EXPECT_EQ(heap.At(1), &n10);
    // n3 (key 3) stays in slot 3 under n10 (key 10), which shows that no upward sift took place.
    EXPECT_EQ(heap.At(3), &n3);
}

TEST(BinaryHeapTest, BetweenEqualChildrenTheLeftOneRises)
{
    Node top{0, 0}, left{5, 0}, right{5, 0}, last{9, 0};
    BinaryHeap<Node> heap;
    for (Node* n : { &top, &left, &right, &last })
        heap.Push(n);
    // The last entry (key 9) moves to the top. Both children have key 5, and the left one is
    // swapped up.
    heap.RemoveAt(0);
    EXPECT_EQ(heap.At(0), &left);
}

TEST(BitsetTest, CreateSizes)
{
    struct Case {
        int bits;
        // Create(n) allocates n / 32 + 1 words: 0 and 31 bits take 1 word, 32 take 2 and 64 take
        // 3. Every word starts at zero.
        int words;
    } cases[] = { { 0, 1 }, { 31, 1 }, { 32, 2 }, { 64, 3 } };
    for (const Case& c : cases) {
        Bitset set;
        set.Create(c.bits);
        EXPECT_EQ(set.GetWordCount(), c.words) << c.bits;
        for (int w = 0; w < set.GetWordCount(); w++)
            EXPECT_EQ(set.GetWords()[w], 0u);
    }
}

TEST(BitsetTest, SetResetTestGiveTheMask)
{
    Bitset set;
    set.Create(40);
    set.Set(33);
    // Bit 33 is word 1, bit 1. Test returns that bit's mask, 1 << 1 = 2, rather than a bool.
    EXPECT_EQ(set.Test(33), 2u);
    EXPECT_EQ(set.GetWords()[1], 2u);
    set.Reset(33);
    EXPECT_EQ(set.Test(33), 0u);
    set.Set(0);
    set.ClearAll();
    EXPECT_EQ(set.Test(0), 0u);
}

TEST(BitsetTest, CopyWordsCopiesWhatBothHold)
{
    Bitset longer;
    longer.Create(64);
    longer.GetWords()[0] = 0x11;
    longer.GetWords()[1] = 0x22;
    longer.GetWords()[2] = 0x33;
    Bitset shorter;
    shorter.Create(0);
    // CopyWords copies only as many words as both sets hold and keeps the target's own count. The
    // one-word set gets word 0 only, and the four-word set (100 bits) keeps its own word 3.
    shorter.CopyWords(longer);
    EXPECT_EQ(shorter.GetWordCount(), 1);
    EXPECT_EQ(shorter.GetWords()[0], 0x11u);

    Bitset wide;
    wide.Create(100);
    wide.GetWords()[3] = 0x44;
    wide.CopyWords(longer);
    EXPECT_EQ(wide.GetWords()[2], 0x33u);
    EXPECT_EQ(wide.GetWords()[3], 0x44u);

    Bitset copy;
    // Assign, unlike CopyWords, takes the source's word count as well.
    copy.Assign(longer);
    EXPECT_EQ(copy.GetWordCount(), 3);
    EXPECT_EQ(copy.GetWords()[1], 0x22u);
}

} // namespace
