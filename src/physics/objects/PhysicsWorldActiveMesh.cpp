/*
 * Looks up a level object by index and returns its entity, or null when there is no level, the
 * index is out of range or the slot is empty.
 */
#include "physics/world/HavokWorld.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsWorld.h"

Entity* PhysicsWorld::GetActiveMeshEntity(int16_t index) const
{
    if (!Level || index < 0 || index >= Level->levelObjects.Count())
        return nullptr;
    PhysicsObject* object = Level->levelObjects[index];
    return object ? object->GetEntity() : nullptr;
}
