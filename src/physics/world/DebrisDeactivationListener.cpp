/*
 * Starts an owned body's death timer when it sleeps; an entity whose timeToDie is not -1 keeps its
 * value.
 */
#include "physics/world/DebrisDeactivationListener.h"

#include "physics/kit/KitBody.h"
#include "world/Entity.h"

#include <cstdlib>

void DebrisDeactivationListener::BodyDeactivated(KitBody* body)
{
    Entity* entity = body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
    if (entity && entity->timeToDie == -1.0f)
        entity->timeToDie = static_cast<float>(rand() % 10 + 10);
}
