// The transporter's rule: it finds what touches it through the broadphase and
// a closest-point test, and carries it along the carrying velocity.
#include "physics/objects/ObjectAction.h"

#include "models/Model.h"
#include "models/RagdollHooks.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitCast.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/PhysicsObject.h"
#include "world/Entity.h"

#include <vector>

namespace {

// Objects of this type are never carried.
constexpr int kPlayerObjectType = 100;

bool Touches(KitWorld& world, const KitBody& transporter, const KitBody& other, float tolerance)
{
    KitClosestPoint closest;
    KitClosestPoints(world, transporter, other, tolerance, closest);
    // Two bodies touch when their closest points lie nearer than the world's collision tolerance.
    return tolerance > closest.distance;
}

} // namespace

void TransporterAction::ApplyAction()
{
    KitWorld* world = bodyA->GetWorld();
    if (!world)
        return;
    const float tolerance = world->GetCollisionTolerance();
    Vector3 min, max;
    bodyA->GetAabb(min, max);
    // The query box is widened by half the tolerance on each side, so bodies just outside the
    // transporter's bounds still reach the exact closest-point test.
    const Vector3 grow(tolerance * 0.5f, tolerance * 0.5f, tolerance * 0.5f);
    std::vector<KitBody*> found;
    world->QueryBox(min - grow, max + grow, found);

    for (KitBody* other : found) {
        // The transporter itself, shapeless bodies, phantoms, fixed and keyframed bodies, and
        // bodies without an owner are never moved.
        if (other == bodyA || !other->GetShape() || other->IsPhantom() || other->IsFixed() || other->IsKeyframed() ||
            !other->HasProperty(KIT_PROPERTY_OWNER))
            continue;
        Entity* entity = other->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
        Model* model = entity ? entity->AsModel() : nullptr;
        const bool ragdoll = model && model->IsRagdoll();
        if (PhysicsObject* object = entity ? entity->physicsObject : nullptr) {
            if (!Touches(*world, *bodyA, *other, tolerance) || object->GetType() == kPlayerObjectType)
                continue;
            Vector3 v = other->GetLinearVelocity();
            // For a monster's ragdoll the impulse changes velocity by strength * (target - v), so
            // strength 1 sets it to exactly target; other monsters gain half the target on each
            // step.
            if (object->flags & PhysicsObject::FLAG_MONSTER) {
                if (ragdoll)
                    other->ApplyLinearImpulse((target - v) * (other->GetMass() * strength));
                else
                    other->SetLinearVelocity(v + target * 0.5f);
            } else {
                // Other objects blend toward the target: strength 0.25, v (4,0,0) and target
                // (0,0,8) give (3,0,2).
                other->SetLinearVelocity(v * (1.0f - strength) + target * strength);
            }
        } else if (ragdoll && Touches(*world, *bodyA, *other, tolerance)) {
            // Bodies without a physics object move only as ragdoll parts, through the global
            // hooks, and only when the model holds a ragdoll.
            if (gRagdollHooks && model->ragdollHolder)
                gRagdollHooks->ApplyVelocitiesToAllJoints(model->ragdollHolder, target * 0.5f,
                                                          Vector3(0.0f, 0.0f, 0.0f));
        }
    }
}
