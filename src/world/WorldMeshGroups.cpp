// Acting on a mesh group: drawing, timed deletion, removal, collision group.
#include "world/World.h"

void World::EnableDrawMeshGroup(uint8_t group, bool enable)
{
    (void)group, (void)enable;
}

void World::SetTimeToDeleteMeshGroup(uint8_t group, float time, float spread)
{
    (void)group, (void)time, (void)spread;
}

void World::RemoveMeshGroup(uint8_t group)
{
    (void)group;
}

void World::SetCollisionGroupMeshGroup(uint8_t group, int collisionGroup)
{
    (void)group, (void)collisionGroup;
}
