// The swimming step of a player: the movement bits steer along the full
// three-dimensional look and side directions; without input the body brakes.
// Gravity, jumps and landings are left alone.
#include "physics/objects/PhysicsObject.h"
#include "physics/objects/PhysicsObjectSinglePlayer.h"

#include "physics/kit/KitBody.h"

using namespace single_player;

void PhysicsObject::ExecUnderwaterAction(const Vector3& first, const Vector3& second)
{
    if (!body) {
        actionBits = 0;
        return;
    }
    const PhysicsTuning::Underwater& uw = TuningOf(*this).underwater;
    body->Activate();
    StickToFloor();
    const Vector3 v = body->GetLinearVelocity();
    const float mass = body->GetMass();
    if (actionBits != 0 && actionBits != 1) {
        Vector3 swim = InputDirection(actionBits, first, second);
        if (uw.NormalizeMovementVectorUnderwater)
            swim.Normalize();
        if (swim.Length() != 0.0f)
            body->ApplyLinearImpulse((swim * static_cast<float>(uw.UnderwaterSpeed / TimeScale()) - v) * 0.2f * mass);
    } else {
        body->ApplyLinearImpulse(v * (-uw.SpeedOfDecelerationUnderwater * mass));
    }
    actionBits = 0;
}
