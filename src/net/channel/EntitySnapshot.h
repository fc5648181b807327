#pragma once

#include <cstdint>

#include "math/Quaternion.h"
#include "math/Vector3.h"
#include "net/channel/PlayerMoveSnapshot.h"

// The state of one replicated entity as sent (server) or received (client)
// in one frame; the base of the next update records.
struct EntitySnapshot {
    EntitySnapshot() = default;
    EntitySnapshot(const EntitySnapshot&) = delete;
    EntitySnapshot& operator=(const EntitySnapshot&) = delete;

    // A deep copy (its own movement), unlinked.
    EntitySnapshot* Clone() const;
    // Every field but the link, from another snapshot.
    void CopyStateFrom(const EntitySnapshot& other);
    // Every field but the link bit for bit alike (so a record coded against
    // one is the record coded against the other).
    bool SameState(const EntitySnapshot& other) const;
    // The movement snapshot, made on first use.
    PlayerMoveSnapshot& Movement();

    uint8_t physicsKind = 0;
    // Players only: points at movementStorage once made, so that a
    // snapshot costs one allocation.
    PlayerMoveSnapshot* movement = nullptr;
    PlayerMoveSnapshot movementStorage;
    Vector3 position = Vector3(0.0f, 0.0f, 0.0f);
    Quaternion rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    Vector3 velocity = Vector3(0.0f, 0.0f, 0.0f);
    Vector3 angularVelocity = Vector3(0.0f, 0.0f, 0.0f);
    uint8_t collisionGroup = 7;
    uint8_t gravity = 1;
    int32_t netId = -1;
    EntitySnapshot* next = nullptr;
};
