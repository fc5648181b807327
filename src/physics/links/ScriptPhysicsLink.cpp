/*
 * Implements the non-ragdoll half of ScriptPhysicsHooks: player speed tuning on the global
 * engine's physics engine, a live-body check and forwards to a PhysicsObject. It also holds
 * level-wide collision switches and a line trace that go through a World's PhysicsWorld. Engine
 * and World calls fall back to false, 0 or nothing when their target is missing, while object
 * calls require a non-null object.
 */
#include "physics/links/ScriptPhysicsLink.h"

#include "engine/Engine.h"
#include "physics/kit/KitBody.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/TraceResult.h"
#include "world/World.h"

namespace {

PhysicsEngine* EnginePhysics()
{
    return gEngine ? gEngine->physicsEngine : nullptr;
}

} // namespace

ScriptPhysicsLink* ScriptPhysicsLink::Get()
{
    // A function-local static shared by every caller.
    static ScriptPhysicsLink link;
    return &link;
}

bool ScriptPhysicsLink::GetPlayerSpeed(float& speed, float& jump)
{
    PhysicsEngine* physics = EnginePhysics();
    // Returns false and leaves speed and jump untouched, so callers must not read them after a
    // false.
    if (!physics)
        return false;
    speed = physics->tuning.playerMove.PlayerSpeed;
    jump = physics->tuning.playerMove.JumpStrength;
    return true;
}

void ScriptPhysicsLink::SetPlayerSpeed(float speed, float jump)
{
    PhysicsEngine* physics = EnginePhysics();
    if (!physics)
        return;
    physics->tuning.playerMove.PlayerSpeed = speed;
    physics->tuning.playerMove.JumpStrength = jump;
    // ResetPlayerSpeed is cleared in the same step as the two values, so after this call it stays
    // false until something else sets it.
    physics->tuning.playerMove.ResetPlayerSpeed = false;
}

bool ScriptPhysicsLink::IsLiveBody(const void* body)
{
    // Accepts any pointer; the registry check is what lets the bindings vet a handle before
    // ScriptBodyLink casts it.
    return KitBody::IsLive(body);
}

// Physics objects. The entries reach these only with an entity's own object;
// an object without a body answers as an absent one.

Vector3 ScriptPhysicsLink::GetPosition(PhysicsObject* object)
{
    return object->GetPosition();
}

void ScriptPhysicsLink::SetPosition(PhysicsObject* object, const Vector3& position)
{
    object->SetPosition(position);
}

Quaternion ScriptPhysicsLink::GetRotation(PhysicsObject* object)
{
    return object->GetRotation();
}

void ScriptPhysicsLink::SetRotation(PhysicsObject* object, const Quaternion& rotation)
{
    object->SetRotation(rotation);
}

float ScriptPhysicsLink::GetOrientation(PhysicsObject* object)
{
    return object->GetOrientation();
}

void ScriptPhysicsLink::SetOrientation(PhysicsObject* object, float angle)
{
    object->SetOrientation(angle);
}

bool ScriptPhysicsLink::IsEnabled(PhysicsObject* object)
{
    return object->IsEnabled();
}

int ScriptPhysicsLink::GetType(PhysicsObject* object)
{
    // -1 marks an object without a physics body, and GetType is not asked of such an object.
    return object->GetPhysicsBody() ? object->GetType() : -1;
}

Vector3 ScriptPhysicsLink::GetVelocity(PhysicsObject* object)
{
    return object->GetVelocity();
}

void ScriptPhysicsLink::SetVelocity(PhysicsObject* object, const Vector3& velocity)
{
    object->SetVelocity(velocity);
}

void ScriptPhysicsLink::SetAngularVelocity(PhysicsObject* object, const Vector3& velocity)
{
    object->SetAngularVelocity(velocity);
}

void ScriptPhysicsLink::EnableCollisions(PhysicsObject* object, bool on, float interval, float second, float third)
{
    object->EnableCollisions(on, interval, second, third);
}

void ScriptPhysicsLink::EnableLineTraceCollisions(PhysicsObject* object, bool on)
{
    object->EnableLineTraceCollisions(on);
}

bool ScriptPhysicsLink::CanLineTraceCollision(PhysicsObject* object)
{
    // && stops at a missing body, so a bodiless object answers false without calling
    // CanLineTraceCollision.
    return object->GetPhysicsBody() && object->CanLineTraceCollision();
}

int ScriptPhysicsLink::EnableCollisionsToAll(World* world, bool on, float interval, float second, float minMass,
                                             float maxMass, float chance, int meshGroup)
{
    // 0 when there is no World or physics world; otherwise the physics world's own result.
    if (!world || !world->physicsWorld)
        return 0;
    return world->physicsWorld->EnableCollisionsToAll(on, interval, second, minMass, maxMass, chance, meshGroup);
}

bool ScriptPhysicsLink::EnableCollisionsToMesh(World* world, bool on, const char* meshName, float interval,
                                               float second)
{
    return world && world->physicsWorld && world->physicsWorld->EnableCollisionsToMesh(on, meshName, interval, second);
}

bool ScriptPhysicsLink::LineHitsAnything(World* world, const Vector3& from, const Vector3& to)
{
    if (!world || !world->physicsWorld)
        return false;
    // result is zero-initialised and then discarded; only the trace's yes or no reaches the
    // caller.
    TraceResult result{};
    return world->physicsWorld->LineTrace(from, to, result);
}
