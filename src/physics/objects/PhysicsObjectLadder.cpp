// The movement step of a player inside a ladder zone: no gravity, the input
// moves the body, and looking up or down climbs at the ladder speeds.
#include "physics/objects/PhysicsObject.h"
#include "physics/objects/PhysicsObjectSinglePlayer.h"

#include "physics/kit/KitBody.h"

using namespace single_player;

void PhysicsObject::ClimbStairs(const Vector3& first, const Vector3& second)
{
    if (!playerState || !body)
        return;
    EnableGravity(false);
    const Vector3 v = body->GetLinearVelocity();
    const PhysicsTuning::PlayerMove& tuning = TuningOf(*this).playerMove;
    StickToFloor();
    if (!body)
        return;
    // The look direction as given: looking up or down climbs.
    Vector3 a = InputDirection(actionBits, first, second);
    if (a.y > 0.3f)
        a.y = tuning.StairsUpSpeed;
    else if (a.y < -0.3f)
        a.y = -tuning.StairsDownSpeed;
    else
        a.y = 0.0f;
    playerState->flags &= ~kOnStep;
    const float mass = body->GetMass();
    Vector3 impulse;
    if (a.Length() != 0.0f)
        impulse = (a * tuning.PlayerSpeed - v) * static_cast<float>(0.2 * mass / TimeScale());
    else
        impulse = v * (-0.3f * mass); // brakes to a stop on the ladder
    body->ApplyLinearImpulse(impulse);
}
