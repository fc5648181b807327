#pragma once

#include <cstdint>
#include <vector>

#include "math/Vector3.h"
#include "physics/kit/KitBoxPhantom.h"

class KitBody;
class KitWorld;

// The overlap tracker of a player controller: a box phantom in the kit world
// that keeps, of the collidables overlapping its box, those that can block a
// player. Level geometry (group 1), barriers (22) and pinned bodies of group
// 3 become overlap records that the controller's sweeps test; other players'
// bodies (group 23) become blocking bodies, which the slide steers around.
// Records go by body, so a body that stops being pinned while it overlaps
// still leaves with its record.
class PlayerControllerPhantom : private KitBoxPhantomListener {
public:
    // Group 8, system group 0; the box from lo to hi. Added to the world.
    PlayerControllerPhantom(KitWorld* world, const Vector3& lo, const Vector3& hi);
    // Takes the phantom out of the kit world.
    ~PlayerControllerPhantom();
    PlayerControllerPhantom(const PlayerControllerPhantom&) = delete;
    PlayerControllerPhantom& operator=(const PlayerControllerPhantom&) = delete;

    // A null owner empties the blocking bodies.
    void SetOwnerBody(KitBody* body);
    KitBody* GetOwnerBody() const { return ownerBody; }

    // Moves the box; the overlap sets follow at once.
    void SetBox(const Vector3& lo, const Vector3& hi);

    // Called as collidables start and stop overlapping the box; true when
    // the body is kept.
    bool AddOverlappingCollidable(KitBody* body);
    void RemoveOverlappingCollidable(KitBody* body);

    // Sweeps an axis-aligned box of the half extents from one point to
    // another against every record, the last record first: the index of
    // the record hit earliest (a later-scanned record wins only when strictly
    // earlier), or -1. The fraction is at least 0; the normal is unit and
    // points from what was hit towards the box.
    int FindClosestHit(const Vector3& halfExtents, const Vector3& from, const Vector3& to, float& fraction,
                       Vector3& normal) const;

    const std::vector<KitBody*>& GetRecords() const { return records; }
    const std::vector<KitBody*>& GetBlockingBodies() const { return blockingBodies; }
    int GetPinnedCount() const { return pinnedCount; }

private:
    bool OverlapStarted(KitBoxPhantom& phantom, KitBody* body) override;
    void OverlapStopped(KitBoxPhantom& phantom, KitBody* body) override;

    KitWorld* world;
    KitBoxPhantom box;
    KitBody* ownerBody = nullptr;
    std::vector<KitBody*> blockingBodies;
    std::vector<KitBody*> records;
    std::vector<uint8_t> recordPinned;
    int pinnedCount = 0;
};
