/*
 * Tracks, through the box phantom's overlap callbacks, the kit bodies overlapping a player's box
 * and sorts them by their filter info word. Blocking geometry goes into two parallel arrays (the
 * body and whether it was kept as pinned), with a running count of pinned records; other players'
 * bodies go into a separate list. OverlapStarted and OverlapStopped only forward to the add and
 * remove methods. The controller moves the box with SetBox and then asks FindClosestHit to cast a
 * box against every record.
 */
#include "physics/movement/PlayerControllerPhantom.h"

#include <algorithm>

#include "physics/kit/KitBody.h"
#include "physics/kit/KitCast.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitWorld.h"

namespace {

// Filter infos compared as whole words: a non-zero system group matches none.
constexpr uint32_t kLevelGeometry = 1;
// Bodies of this group are kept only while pinned and not phantoms.
constexpr uint32_t kPinnedCandidates = 3;
constexpr uint32_t kPlayers = 23;
constexpr uint32_t kBarriers = 22;
// The phantom's own group.
constexpr uint32_t kPlayerPhantomGroup = 8;

// Removes one element, moving the last into its place.
template <class T>
bool SwapRemove(std::vector<T>& list, const T& value)
{
    // Searches from the back, so the last equal element is the one removed.
    auto it = std::find(list.rbegin(), list.rend(), value);
    if (it == list.rend())
        return false;
    // Turns the reverse iterator into a forward index: in a list of 5, rbegin()+1 gives 5-1-1 = 3.
    size_t index = static_cast<size_t>(list.rend() - it - 1);
    // Order is not kept; removing the last element copies it onto itself before the pop.
    list[index] = list.back();
    list.pop_back();
    return true;
}

} // namespace

PlayerControllerPhantom::PlayerControllerPhantom(KitWorld* world_, const Vector3& lo, const Vector3& hi)
    : world(world_), box(lo, hi, MakeCollisionFilterInfo(kPlayerPhantomGroup, 0))
{
    // The listener is set before the box joins the world.
    box.SetListener(this);
    if (world)
        world->AddPhantom(&box);
}

PlayerControllerPhantom::~PlayerControllerPhantom()
{
    // Removal uses the box's own world, and only while it is still in one.
    if (box.IsInWorld())
        box.GetWorld()->RemovePhantom(&box);
}

void PlayerControllerPhantom::SetOwnerBody(KitBody* body)
{
    ownerBody = body;
    if (!body)
        blockingBodies.clear();
}

void PlayerControllerPhantom::SetBox(const Vector3& lo, const Vector3& hi)
{
    box.SetBox(lo, hi);
}

bool PlayerControllerPhantom::OverlapStarted(KitBoxPhantom&, KitBody* body)
{
    return AddOverlappingCollidable(body);
}

void PlayerControllerPhantom::OverlapStopped(KitBoxPhantom&, KitBody* body)
{
    RemoveOverlappingCollidable(body);
}

bool PlayerControllerPhantom::AddOverlappingCollidable(KitBody* body)
{
    // Bodies without a shape are ignored.
    if (!body || !body->GetShape())
        return false;
    switch (body->GetFilterInfo()) {
    case kLevelGeometry:
    case kBarriers:
        records.push_back(body);
        // The two record arrays grow together and stay the same length.
        recordPinned.push_back(0);
        return true;
    case kPinnedCandidates:
        if (body->IsPhantom() || !body->IsPinned())
            return false;
        records.push_back(body);
        recordPinned.push_back(1);
        // The count of records flagged pinned; while it is above zero each move counts as
        // externally influenced.
        ++pinnedCount;
        return true;
    case kPlayers:
        // Players are tracked only while an owner is set, which is why a null owner clears this
        // list.
        if (!ownerBody || body == ownerBody || body->IsPhantom())
            return false;
        // A body already in the list is not added again, but still counts as kept.
        if (std::find(blockingBodies.begin(), blockingBodies.end(), body) == blockingBodies.end())
            blockingBodies.push_back(body);
        return true;
    default:
        return false;
    }
}

void PlayerControllerPhantom::RemoveOverlappingCollidable(KitBody* body)
{
    // Records go by body whatever its group or pinning is now, so none
    // outlives what it stands for.
    for (size_t i = records.size(); i-- > 0;) {
        if (records[i] != body)
            continue;
        // The stored flag decides, not the body's current pinning, so the count stays equal to the
        // flags set.
        if (recordPinned[i])
            --pinnedCount;
        // Swap-remove in both arrays at once keeps each flag beside its body.
        records[i] = records.back();
        recordPinned[i] = recordPinned.back();
        records.pop_back();
        recordPinned.pop_back();
        // A body found among the records is not looked for among blocking bodies.
        return;
    }
    SwapRemove(blockingBodies, body);
}

int PlayerControllerPhantom::FindClosestHit(const Vector3& halfExtents, const Vector3& from, const Vector3& to,
                                            float& fraction, Vector3& normal) const
{
    int best = -1;
    float bestFraction = 0.0f;
    for (size_t i = records.size(); i-- > 0;) {
        KitCastHit hit;
        if (!KitCastBox(halfExtents, from, to, *records[i], hit))
            continue;
        // Strict comparison: on equal fractions the record scanned first, the higher index, keeps
        // the hit, and its normal stays.
        if (best < 0 || hit.fraction < bestFraction) {
            best = static_cast<int>(i);
            bestFraction = hit.fraction;
            normal = hit.normal;
        }
    }
    if (best >= 0)
        fraction = bestFraction < 0.0f ? 0.0f : bestFraction;
    return best;
}
