/*
 * Notes an entity, its index and world, its physics object and that object's body, then later
 * checks by address comparison whether each is still in place. The world falls back to the host
 * world when the entity has none.
 */
#include "physics/objects/PhysicsObjectWatch.h"

#include "physics/objects/PhysicsObject.h"
#include "world/Entity.h"
#include "world/World.h"
#include "world/WorldHost.h"

PhysicsObjectWatch::PhysicsObjectWatch(Entity* e, PhysicsObject* o)
    : world(e && e->world ? e->world : GetHostWorld()), entity(e), index(e ? e->index : 0), object(o),
      body(o ? o->body : nullptr)
{
}

bool PhysicsObjectWatch::EntityAlive() const
{
    if (!entity)
        return false;
    // With index 0 or no world the entity cannot be looked up in a table, so it counts as alive.
    if (index == 0 || !world)
        return true;
    return world->GetEntityByIndex(index) == entity;
}

bool PhysicsObjectWatch::ObjectAlive() const
{
    return EntityAlive() && object && entity->physicsObject == object && object->body == body;
}
