// The World's mesh-group operations reach the level's physics world here.
#include "physics/world/PhysicsWorld.h"

#include "physics/world/HavokWorld.h"

void PhysicsWorld::SetTimeToDeleteMeshGroup(uint8_t group, float time, float spread)
{
    Level->SetTimeToDeleteMeshGroup(group, time, spread);
}

int PhysicsWorld::SetCollisionGroupMeshGroup(uint8_t group, uint32_t collisionGroup)
{
    return Level->SetCollisionGroupMeshGroup(group, collisionGroup);
}
