#include "net/channel/EntitySnapshot.h"

#include "net/channel/PlayerMoveSnapshot.h"

EntitySnapshot::~EntitySnapshot()
{
    delete movement;
}

EntitySnapshot* EntitySnapshot::Clone() const
{
    EntitySnapshot* copy = new EntitySnapshot;
    copy->physicsKind = physicsKind;
    copy->movement = movement ? new PlayerMoveSnapshot(*movement) : nullptr;
    copy->position = position;
    copy->rotation = rotation;
    copy->velocity = velocity;
    copy->angularVelocity = angularVelocity;
    copy->collisionGroup = collisionGroup;
    copy->gravity = gravity;
    copy->netId = netId;
    return copy;
}

PlayerMoveSnapshot& EntitySnapshot::Movement()
{
    if (!movement)
        movement = new PlayerMoveSnapshot;
    return *movement;
}
