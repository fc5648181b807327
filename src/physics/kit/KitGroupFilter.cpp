/*
 * Implements the 32-group collision table as one bit mask per group: bit b of mask[a] says whether
 * groups a and b collide. A system-group test reads the high half of a filter info word. The level
 * table lists, for each group, inclusive ranges of groups it must not collide with, and these are
 * expanded pair by pair into the masks.
 */
#include "physics/kit/KitGroupFilter.h"

uint32_t MakeCollisionFilterInfo(uint32_t group, uint32_t systemGroup)
{
    // The group is not masked here, so a group above 65535 would spill into the system bits. Group
    // 5 with system group 3 gives 0x30005.
    return (systemGroup << 16) | group;
}

KitGroupFilter::KitGroupFilter()
{
    for (uint32_t& m : mask)
        m = 0xFFFFFFFFu;
}

void KitGroupFilter::EnableCollisionBetween(int a, int b)
{
    // Both masks are updated, which keeps the relation symmetric. Indices wrap to 0..31, so group
    // 33 acts as group 1.
    mask[a & 31] |= 1u << (b & 31);
    mask[b & 31] |= 1u << (a & 31);
}

void KitGroupFilter::DisableCollisionBetween(int a, int b)
{
    mask[a & 31] &= ~(1u << (b & 31));
    mask[b & 31] &= ~(1u << (a & 31));
}

bool KitGroupFilter::IsGroupPairEnabled(int a, int b) const
{
    return (mask[a & 31] >> (b & 31)) & 1u;
}

bool KitGroupFilter::IsCollisionEnabled(uint32_t infoA, uint32_t infoB) const
{
    uint32_t systemA = infoA >> 16;
    uint32_t systemB = infoB >> 16;
    // System group 0 means none, so only two matching non-zero system groups rule the pair out,
    // whatever the group table says. For example, 0x30005 against 0x30007 is rejected.
    if (systemA != 0 && systemA == systemB)
        return false;
    // Only the low five bits of each word select the group.
    return IsGroupPairEnabled(infoA & 31, infoB & 31);
}

namespace {

// Per group: the ranges of groups it never collides with, as (first, last)
// pairs; -1 ends a row.
struct Row {
    int group;
    // Each range is inclusive, so (6, 9) means groups 6, 7, 8 and 9. The -1 must fit within the 24
    // entries, which leaves room for at most 11 ranges.
    int ranges[24];
};

const Row kLevelRows[] = {
    {1, {1, 2, 6, 7, 22, 22, 24, 25, 27, 28, -1}},
    {2, {1, 2, 5, 8, 22, 22, 24, 31, -1}},
    {3, {6, 9, 22, 22, 25, 25, 27, 27, -1}},
    {4, {5, 9, 21, 22, 25, 26, 30, 30, -1}},
    {5, {2, 2, 4, 5, 7, 9, 22, 23, 25, 25, 27, 27, 30, 31, -1}},
    {6, {1, 4, 6, 9, 21, 25, 27, 28, 30, 31, -1}},
    {7, {1, 27, 29, 31, -1}},
    {8, {2, 23, 25, 27, 29, 31, -1}},
    {9, {3, 23, 25, 26, 29, 31, -1}},
    {10, {7, 10, 21, 22, 25, 25, 27, 27, -1}},
    {20, {7, 9, 21, 22, 25, 25, 27, 27, -1}},
    {21, {4, 4, 6, 23, 25, 25, 27, 27, 31, 31, -1}},
    {22, {1, 22, 24, 30, -1}},
    {23, {5, 9, 21, 21, 25, 25, 27, 27, 30, 30, -1}},
    {24, {1, 2, 6, 7, 22, 22, 24, 24, 27, 28, -1}},
    {25, {1, 23, 25, 31, -1}},
    {26, {2, 2, 4, 4, 7, 9, 22, 22, 25, 27, -1}},
    {27, {1, 3, 5, 8, 10, 28, 30, 31, -1}},
    {28, {1, 2, 6, 6, 22, 22, 24, 25, 27, 28, -1}},
    {29, {2, 2, 7, 9, 22, 22, 25, 25, 29, 29, -1}},
    {30, {2, 2, 4, 9, 22, 23, 25, 25, 27, 27, 30, 31, -1}},
    {31, {2, 2, 5, 9, 21, 21, 25, 25, 27, 27, 30, 30, -1}},
};

template <class F>
void ForEachLevelPair(F f)
{
    for (const Row& row : kLevelRows) {
        // Ranges are read two entries at a time until the -1 terminator.
        for (int i = 0; row.ranges[i] >= 0; i += 2)
            for (int g = row.ranges[i]; g <= row.ranges[i + 1]; ++g)
                f(row.group, g);
    }
    // Ragdoll groups 11..19: like 10, each against itself only.
    for (int g = 11; g <= 19; ++g) {
        // Ragdoll groups 11 to 19 are each kept apart from groups 7 to 9, 21, 22, 25 and 27,
        // matching row 10's pairs outside 10 itself.
        for (int o = 7; o <= 9; ++o)
            f(g, o);
        f(g, g);
        f(g, 21);
        f(g, 22);
        f(g, 25);
        f(g, 27);
    }
}

} // namespace

void KitGroupFilter::DisableLevelPairs()
{
    // This only clears bits; pairs not in the table keep whatever state they already had.
    ForEachLevelPair([this](int a, int b) { DisableCollisionBetween(a, b); });
}

