/*
 * Copies and compares per-entity snapshots. Movement lives inside the object and is reached
 * through the movement pointer, so Clone and CopyStateFrom copy movement values rather than the
 * pointer and leave next untouched.
 */
#include "net/channel/EntitySnapshot.h"

#include <cstring>

#include "net/channel/PlayerMoveSnapshot.h"

namespace {

// Compares raw bytes, so 0.0 and -0.0 differ and a NaN equals a NaN with the same bits, as
// SameState's bit-for-bit rule needs.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool SameBits(const Vector3& a, const Vector3& b)
{
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

bool SameBits(const Quaternion& a, const Quaternion& b)
{
    return SameBits(a.w, b.w) && SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}

// Only position goes through the bytewise float compare here; the remaining fields use ==.
bool SameBits(const PlayerMoveSnapshot& a, const PlayerMoveSnapshot& b)
{
    return a.velocity[0] == b.velocity[0] && a.velocity[1] == b.velocity[1] && a.velocity[2] == b.velocity[2] &&
           a.lastStepHeight == b.lastStepHeight && SameBits(a.position, b.position) && a.speed == b.speed &&
           a.msSinceLanded == b.msSinceLanded && a.msSinceJumped == b.msSinceJumped &&
           a.msSinceExplosion == b.msSinceExplosion && a.flags1 == b.flags1 && a.flags2 == b.flags2 &&
           a.mpByte == b.mpByte && a.influenceCount == b.influenceCount;
}

} // namespace

EntitySnapshot* EntitySnapshot::Clone() const
{
    EntitySnapshot* copy = new EntitySnapshot;
    copy->CopyStateFrom(*this);
    return copy;
}

void EntitySnapshot::CopyStateFrom(const EntitySnapshot& other)
{
    physicsKind = other.physicsKind;
    // When the other has no movement, the pointer is cleared; movementStorage keeps its old values
    // but is no longer reached.
    if (other.movement)
        Movement() = *other.movement;
    else
        movement = nullptr;
    position = other.position;
    rotation = other.rotation;
    velocity = other.velocity;
    angularVelocity = other.angularVelocity;
    collisionGroup = other.collisionGroup;
    gravity = other.gravity;
    netId = other.netId;
}

bool EntitySnapshot::SameState(const EntitySnapshot& o) const
{
    // The cheap integer and presence checks come first. Because presence must match, the movement
    // is compared only when both snapshots have one.
    if (physicsKind != o.physicsKind || (movement != nullptr) != (o.movement != nullptr) || netId != o.netId ||
        collisionGroup != o.collisionGroup || gravity != o.gravity)
        return false;
    return SameBits(position, o.position) && SameBits(rotation, o.rotation) && SameBits(velocity, o.velocity) &&
           SameBits(angularVelocity, o.angularVelocity) && (!movement || SameBits(*movement, *o.movement));
}

PlayerMoveSnapshot& EntitySnapshot::Movement()
{
    // Pointing at the member storage avoids a second allocation. Copying is deleted, so no copy
    // can carry a pointer into another snapshot's storage.
    if (!movement)
        movement = &movementStorage;
    return *movement;
}
