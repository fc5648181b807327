/*
 * Keeps its own list of the bodies a missile may hit. The box phantom's overlap callbacks fill the
 * list, and BestHit searches it with box casts. The constructor registers as listener and adds the
 * box to the world. OverlapStarted rejects the owner, bodies without a shape, phantoms, and pairs
 * the world's filter disables. While includeAll is clear, it also rejects infos 6 and 23.
 */
#include "physics/objects/MissilePhantom.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitWorld.h"

MissilePhantom::MissilePhantom(KitWorld& w, KitBody* ownerBody, const Vector3& min, const Vector3& max,
                               uint32_t filterInfo)
    : world(&w), owner(ownerBody), phantom(min, max, filterInfo)
{
    phantom.SetListener(this);
    world->AddPhantom(&phantom);
}

MissilePhantom::~MissilePhantom()
{
    // The kit world may have ended first; then the phantom is in none.
    if (phantom.GetWorld())
        phantom.GetWorld()->RemovePhantom(&phantom);
}

bool MissilePhantom::OverlapStarted(KitBoxPhantom& box, KitBody* body)
{
    // Returning false tells the box not to keep the body.
    if (!body || body == owner || !body->GetShape() || body->IsPhantom())
        return false;
    if (!world->GetFilter().IsCollisionEnabled(box.GetFilterInfo(), body->GetFilterInfo()))
        return false;
    const uint32_t info = body->GetFilterInfo();
    if (!includeAll && (info == 6 || info == 23))
        return false;
    pairs.push_back(body);
    return true;
}

void MissilePhantom::OverlapStopped(KitBoxPhantom&, KitBody* body)
{
    // Removal swaps in the last pair and pops, so list order is not kept. A body that was never
    // paired is ignored.
    for (size_t i = pairs.size(); i-- > 0;) {
        if (pairs[i] == body) {
            pairs[i] = pairs.back();
            pairs.pop_back();
            return;
        }
    }
}

KitBody* MissilePhantom::BestHit(const Vector3& halfExtents, const Vector3& from, const Vector3& to,
                                 KitCastHit& best) const
{
    KitBody* found = nullptr;
    for (size_t i = pairs.size(); i-- > 0;) {
        KitCastHit hit;
        if (!KitCastBox(halfExtents, from, to, *pairs[i], hit))
            continue;
        if (!found || hit.fraction < best.fraction) {
            found = pairs[i];
            best = hit;
        }
    }
    return found;
}
