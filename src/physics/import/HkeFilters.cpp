/*
 * Two collision filters for the kit. The group filter has 32 rows that give, for each group bit,
 * the groups it may collide with; rows stay symmetric because both directions are set or cleared
 * together. The pair filter lists unordered body pairs that never collide, holds each pair once,
 * and prunes a body's pairs when that body leaves.
 */
#include "physics/import/HkeFilters.h"

#include "physics/kit/KitBody.h"

void HkeGroupFilter::EnableCollisions(uint32_t a, uint32_t b)
{
    if (a == 0 || b == 0)
        return;
    for (int i = 0; i < 32; ++i) {
        if (a & (1u << i))
            rows[i] |= b;
        if (b & (1u << i))
            rows[i] |= a;
    }
}

void HkeGroupFilter::DisableCollisions(uint32_t a, uint32_t b)
{
    if (a == 0 || b == 0)
        return;
    for (int i = 0; i < 32; ++i) {
        if (a & (1u << i))
            rows[i] &= ~b;
        if (b & (1u << i))
            rows[i] &= ~a;
    }
}

bool HkeGroupFilter::IsCollisionEnabled(uint32_t infoA, uint32_t infoB) const
{
    // Bit 31 on either side overrides every row. After that check, a body with no group collides
    // with everything.
    if ((infoA | infoB) & 0x80000000u)
        return false;
    if (infoA == 0 || infoB == 0)
        return true;
    // Example: infoA 0b101 (groups 1 and 3) ORs rows 0 and 2 together; the bodies collide when
    // infoB shares any bit with that union.
    uint32_t reach = 0;
    for (int i = 0; i < 32; ++i)
        if (infoA & (1u << i))
            reach |= rows[i];
    return (reach & infoB) != 0;
}

bool HkeGroupFilter::IsCollisionEnabled(const KitBody& a, const KitBody& b) const
{
    return IsCollisionEnabled(a.GetFilterInfo(), b.GetFilterInfo());
}

void HkePairFilter::DisablePair(KitBody* a, KitBody* b)
{
    // Either order counts as the same pair, so a pair is never stored twice.
    for (const Pair& p : pairs)
        if ((p.a == a && p.b == b) || (p.a == b && p.b == a))
            return;
    pairs.push_back({a, b});
}

void HkePairFilter::EnablePair(KitBody* a, KitBody* b)
{
    for (size_t i = 0; i < pairs.size(); ++i) {
        if ((pairs[i].a == a && pairs[i].b == b) || (pairs[i].a == b && pairs[i].b == a)) {
            // Order is not kept: the last pair fills the hole, which makes removal constant time.
            pairs[i] = pairs.back();
            pairs.pop_back();
            return;
        }
    }
}

bool HkePairFilter::IsCollisionEnabled(const KitBody& a, const KitBody& b) const
{
    for (const Pair& p : pairs)
        if ((p.a == &a && p.b == &b) || (p.a == &b && p.b == &a))
            return false;
    return true;
}

void HkePairFilter::OnBodyRemoved(KitBody* body)
{
    for (size_t i = 0; i < pairs.size();) {
        if (pairs[i].a == body || pairs[i].b == body) {
            // The last entry takes the dropped entry's place.
            pairs[i] = pairs.back();
            pairs.pop_back();
        } else {
            ++i;
        }
    }
}
