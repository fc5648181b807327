/*
 * Gets and sets the installed object hooks, and gives a default head position built from the
 * object's body and sight size.
 */
#include "physics/world/PhysicsObjectHooks.h"

#include "physics/world/InstalledHooks.h"
#include "physics/kit/KitBody.h"

PhysicsObjectHooks* PhysicsObjectHooks::GetInstance()
{
    return InstalledHooks<PhysicsObjectHooks>::Get();
}

void PhysicsObjectHooks::SetInstance(PhysicsObjectHooks* hooks)
{
    InstalledHooks<PhysicsObjectHooks>::Set(hooks);
}

Vector3 PhysicsObjectHooks::GetPawnHeadPos(PhysicsObject* object)
{
    KitBody* body = GetBody(object);
    SightParams sight;
    GetSightParams(object, sight);
    Vector3 p = body ? body->GetPosition() : Vector3(0.0f, 0.0f, 0.0f);
    // If GetSightParams fills nothing, the default size of 1 applies, lifting the point 0.9 units;
    // without a body, the lift starts from the origin.
    p.y += sight.size * 4.5f * 0.2f;
    return p;
}
