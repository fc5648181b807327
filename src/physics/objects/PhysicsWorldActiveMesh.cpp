#include "physics/HavokWorld.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"

Entity* PhysicsWorld::GetActiveMeshEntity(int16_t index) const
{
    if (!Level || index < 0 || index >= Level->levelObjects.Count())
        return nullptr;
    PhysicsObject* object = Level->levelObjects[index];
    return object ? object->GetEntity() : nullptr;
}
