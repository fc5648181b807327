#include "physics/kit/KitBoxPhantom.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

bool Contains(const std::vector<KitBody*>& list, const KitBody* body)
{
    return std::find(list.begin(), list.end(), body) != list.end();
}

bool Erase(std::vector<KitBody*>& list, const KitBody* body)
{
    auto it = std::find(list.begin(), list.end(), body);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

} // namespace

KitBoxPhantom::KitBoxPhantom(const Vector3& min, const Vector3& max, uint32_t filterInfo_)
    : boxMin(min), boxMax(max), filterInfo(filterInfo_)
{
}

KitBoxPhantom::~KitBoxPhantom()
{
    if (world)
        world->RemovePhantom(this);
}

bool KitBoxPhantom::IsOverlapping(const KitBody* body) const
{
    return Contains(kept, body);
}

void KitBoxPhantom::SetBox(const Vector3& min, const Vector3& max)
{
    boxMin = min;
    boxMax = max;
    if (world)
        Refresh();
}

// Neither list holds a body twice, so sorted copies are equal exactly when
// the lists hold the same bodies. Only the pointers are compared: a body on
// the seen list may be gone already.
bool KitBoxPhantom::FoundTheSeenBodies()
{
    if (found.size() != seen.size())
        return false;
    sortedFound.assign(found.begin(), found.end());
    sortedSeen.assign(seen.begin(), seen.end());
    std::sort(sortedFound.begin(), sortedFound.end(), std::less<KitBody*>());
    std::sort(sortedSeen.begin(), sortedSeen.end(), std::less<KitBody*>());
    return sortedFound == sortedSeen;
}

void KitBoxPhantom::Refresh()
{
    found.clear();
    bool valid = true;
    for (int k = 0; k < 3; ++k)
        valid = valid && boxMin[k] <= boxMax[k];
    if (valid && world)
        world->QueryBox(boxMin, boxMax, found);
    // Most refreshes find the bodies already seen: nothing to report, and
    // nothing to copy.
    if (FoundTheSeenBodies())
        return;
    // Bodies that left first, then the new ones, each checked again because
    // a listener may delete bodies or this phantom's world may change (or
    // refresh this phantom again, which reuses found: work on copies).
    const std::vector<KitBody*> now = found;
    const std::vector<KitBody*> before = seen;
    for (KitBody* b : before)
        if (!Contains(now, b))
            Drop(b);
    for (KitBody* b : now) {
        if (!world || Contains(seen, b) || !KitBody::IsLive(b) || b->GetWorld() != world)
            continue;
        seen.push_back(b);
        if (!listener || listener->OverlapStarted(*this, b))
            if (Contains(seen, b))
                kept.push_back(b);
    }
}

void KitBoxPhantom::Drop(KitBody* body)
{
    Erase(seen, body);
    if (Erase(kept, body) && listener)
        listener->OverlapStopped(*this, body);
}

void KitBoxPhantom::DropAll()
{
    while (!seen.empty())
        Drop(seen.back());
    while (!kept.empty())
        Drop(kept.back());
}
