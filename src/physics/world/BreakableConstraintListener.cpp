/*
 * Turns a broken kit constraint into a BREAKABLE_BROKEN script message, reading the entity from
 * the constraint's user value and the joint pair from the object hooks.
 */
#include "physics/world/BreakableConstraintListener.h"

#include "engine/Engine.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "script/Script.h"
#include "world/World.h"

void BreakableConstraintListener::ConstraintBroken(KitConstraint* constraint)
{
    if (!gEngine || !gEngine->world || !gEngine->world->physicsWorld)
        return;
    Entity* entity = reinterpret_cast<Entity*>(constraint->GetUserValue());
    if (!entity)
        return;
    int a = -1, b = -1;
    PhysicsObjectHooks::GetInstance()->GetConstraintJoints(entity, constraint, a, b);
    gScript.SendGameMessage("BREAKABLE_BROKEN", "%e,%d,%d", entity, a, b);
}
