// The small operations around the single-player movement step: landing
// detection, shock, the jump query, riding on a body below, and what the
// step shares with the probe and the ladder.
#include "physics/objects/PhysicsObject.h"
#include "physics/objects/PhysicsObjectSinglePlayer.h"

#include "engine/Engine.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitAction.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/ObjectAction.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/movement/PlayerController.h"
#include "script/Script.h"
#include "world/WorldHost.h"

namespace single_player {

// Returns null when the object has no HavokWorld, and otherwise whatever engine that world
// reports.
PhysicsEngine* EngineOf(const PhysicsObject& object)
{
    return object.havokWorld ? object.havokWorld->GetEngine() : nullptr;
}

// The defaults are built once, on the first call that needs them, and live until exit, so a caller
// may keep the returned reference in either case.
const PhysicsTuning& TuningOf(const PhysicsObject& object)
{
    static const PhysicsTuning defaults;
    const PhysicsEngine* engine = EngineOf(object);
    return engine ? engine->tuning : defaults;
}

double TimeScale()
{
    return gEngine ? gEngine->timeScale : 1.0;
}

// Prefers the world that owns the object's HavokWorld and falls back to the host world, which may
// itself be null.
World* WorldOf(const PhysicsObject& object)
{
    if (object.havokWorld && object.havokWorld->GetOwnerWorld())
        return object.havokWorld->GetOwnerWorld();
    return GetHostWorld();
}

// Opposite bits cancel out, so forward with back gives zero. Forward with along gives forward +
// side, which for two perpendicular unit vectors has length about 1.41; ExecAction normalises the
// result.
Vector3 InputDirection(uint32_t bits, const Vector3& forward, const Vector3& side)
{
    Vector3 a(0.0f, 0.0f, 0.0f);
    if (bits & kForward)
        a += forward;
    if (bits & kBack)
        a -= forward;
    if (bits & kStrafeAlong)
        a += side;
    if (bits & kStrafeAgainst)
        a -= side;
    return a;
}

} // namespace single_player

using namespace single_player;

// Called once per step with the new vertical speed, while previousVelocity still holds the last
// step's value. Trace: previous -25 and now -2 means the fall is braking, so -25 is stored and 0
// returned. Once vy no longer rises, 25 is returned and the store cleared. A stored 0 means
// nothing is stored, and a stored upward speed gives 0.
float PlayerMoveState::TakeLandingSpeed(float vy)
{
    if (vy > previousVelocity.y) {
        // The fall is being stopped: keep the speed of the step before.
        if (storedFallSpeed == 0.0f)
            storedFallSpeed = previousVelocity.y;
        return 0.0f;
    }
    if (storedFallSpeed == 0.0f)
        return 0.0f;
    float speed = -storedFallSpeed;
    if (speed < 0.0f)
        speed = 0.0f;
    storedFallSpeed = 0.0f;
    return speed;
}

// Only landings above 20 after time scaling reach the scripts, sent as a negative number. For
// example, 25 at scale 1 sends -25.
void PhysicsObject::ReportLanding(float landingSpeed, double timeScale)
{
    const double reported = landingSpeed * timeScale;
    if (reported > 20.0)
        gScript.SendGameMessage("PLAYER_HIT_GROUND", "%e,%f", GetEntity(), -reported);
}

// PostStepUpdate fills the accumulator and this call empties it. A gap over one second is replaced
// by 0.05. Needs playerState.
float PhysicsObject::TakeStepTime()
{
    float t = playerState->stepTimeAccumulator;
    if (t > 1.0f)
        t = 0.05f;
    playerState->stepTimeAccumulator = 0.0f;
    return t;
}

// Creates the action on first use and keeps it in playerState until DropTimeScaleGravity deletes
// it. The offset is g x (1 - 1/ts²): at ts 2 that is 0.75 g, and at ts 0.5 it is -3 g. Needs a
// body that is in a world.
void PhysicsObject::ApplyTimeScaleGravity(double ts)
{
    KitWorld* kit = body->GetWorld();
    const Vector3 g = kit->GetGravity();
    if (!playerState->timeScaleGravity) {
        playerState->timeScaleGravity = new GravityAction(body, g);
        kit->AddAction(playerState->timeScaleGravity);
    }
    static_cast<GravityAction*>(playerState->timeScaleGravity)
        ->SetOffset(g * static_cast<float>(1.0 + (-1.0 / ts) / ts));
}

void PhysicsObject::DropTimeScaleGravity()
{
    KitAction* gravity = playerState ? playerState->timeScaleGravity : nullptr;
    if (!gravity)
        return;
    if (gravity->GetWorld())
        gravity->GetWorld()->RemoveAction(gravity);
    delete gravity;
    playerState->timeScaleGravity = nullptr;
}

// Without a controller, a zero timer makes ExecAction treat the player as shocked until the timer
// passes ShockedTime.
void PhysicsObject::SetPlayerShocked()
{
    if (!playerState)
        return;
    if (controller)
        controller->sinceExplosion = 0;
    else
        playerState->shockedTimer = 0.0f;
}

// ExecAction zeroes timeSinceJump after ticking the timers, so the value stays 0 until the next
// step's tick.
bool PhysicsObject::JumpedInLastAction() const
{
    if (!playerState)
        return false;
    if (controller)
        return controller->sinceJumped == 0;
    return playerState->timeSinceJump == 0.0f;
}

// Only a request. ExecAction turns it into an attachment when it finds a body below that is
// neither fixed nor a transporter.
void PhysicsObject::AttachToUnderBody()
{
    if (playerState)
        playerState->flags |= kAttachRequest;
}

void PhysicsObject::DetachFromUnderBody()
{
    if (!playerState)
        return;
    playerState->flags &= ~kAttachRequest;
    if (playerState->flags & kAttached) {
        playerState->flags &= ~kAttached;
        playerState->underBody = nullptr;
    }
}
