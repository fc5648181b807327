/*
 * Answers the PHYSICS script library in three groups. Body calls cast the opaque handle to KitBody
 * and pass it to PhysicsWorld's static body functions, with no check of their own. The two tuning
 * setters write into the global engine's physics tuning. The mesh-group and level calls go to a
 * World's PhysicsWorld or to its level HavokWorld. When the engine, World, physics world or level
 * is missing, those calls do nothing or return 0.
 */
#include "physics/links/ScriptBodyLink.h"

#include "engine/Engine.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsWorld.h"
#include "world/World.h"

#include <cstdint>

namespace {

// The entries hand over only live bodies (checked against the registry).
KitBody* Body(void* body)
{
    // static_cast from void* checks nothing, so the handle must really point to a KitBody.
    return static_cast<KitBody*>(body);
}

PhysicsEngine* EnginePhysics()
{
    // nullptr when there is no global engine or it has no physics engine.
    return gEngine ? gEngine->physicsEngine : nullptr;
}

HavokWorld* LevelOf(World* world)
{
    // Non-null only when the World, its physics world and that world's level all exist.
    return world && world->physicsWorld ? world->physicsWorld->GetLevel() : nullptr;
}

// Script group numbers reach the group bytes as the low byte.
uint8_t GroupByte(int group)
{
    // Only the low eight bits survive: group 258 becomes 2 and -1 becomes 255.
    return static_cast<uint8_t>(group);
}

} // namespace

ScriptBodyLink* ScriptBodyLink::Get()
{
    static ScriptBodyLink link;
    return &link;
}

Vector3 ScriptBodyLink::GetBodyPosition(void* body)
{
    return PhysicsWorld::GetHavokBodyPosition(Body(body));
}

void ScriptBodyLink::SetBodyPosition(void* body, const Vector3& position)
{
    PhysicsWorld::SetHavokBodyPosition(Body(body), position);
}

Quaternion ScriptBodyLink::GetBodyRotation(void* body)
{
    return PhysicsWorld::GetHavokBodyRotation(Body(body));
}

void ScriptBodyLink::SetBodyRotation(void* body, const Quaternion& rotation)
{
    PhysicsWorld::SetHavokBodyRotation(Body(body), rotation);
}

Vector3 ScriptBodyLink::GetBodyVelocity(void* body)
{
    return PhysicsWorld::GetHavokBodyVelocity(Body(body));
}

void ScriptBodyLink::SetBodyVelocity(void* body, const Vector3& velocity)
{
    PhysicsWorld::SetHavokBodyVelocity(Body(body), velocity);
}

void ScriptBodyLink::PinBody(void* body, bool pinned)
{
    PhysicsWorld::PinHavokBody(Body(body), pinned);
}

bool ScriptBodyLink::IsBodyPinned(void* body)
{
    return PhysicsWorld::IsHavokBodyPinned(Body(body));
}

bool ScriptBodyLink::IsBodyInWorld(void* body)
{
    return PhysicsWorld::IsHavokBodyInWorld(Body(body));
}

void ScriptBodyLink::ExcludeBodyFromTraces(void* body, bool exclude)
{
    PhysicsWorld::RemoveHavokBodyFromIS(Body(body), exclude);
}

int ScriptBodyLink::GetBodyActiveGroup(void* body)
{
    return PhysicsWorld::GetHavokBodyActiveGroup(Body(body));
}

int ScriptBodyLink::GetBodyInfo(void* body, Entity*& owner, int& joint)
{
    PhysicsEngine* physics = EnginePhysics();
    // Without a physics engine the result is 0, and owner and joint are left as the caller set
    // them.
    return physics ? physics->GetHavokBodyInfo(Body(body), owner, joint) : 0;
}

int ScriptBodyLink::GetBodyBarrierInfo(void* body)
{
    PhysicsEngine* physics = EnginePhysics();
    return physics ? physics->GetHavokBodyBarrierInfo(Body(body)) : 0;
}

void ScriptBodyLink::SetGravity(float gravity)
{
    // With no physics engine the value is dropped silently.
    if (PhysicsEngine* physics = EnginePhysics())
        physics->tuning.globalData.Gravity = gravity;
}

void ScriptBodyLink::SetBunnyHopAcceleration(float acceleration)
{
    if (PhysicsEngine* physics = EnginePhysics())
        physics->tuning.multiPlayerMove.BunnyHopAcceleration = acceleration;
}

void ScriptBodyLink::ActiveMeshGroupEnable(World* world, int group, bool enable)
{
    if (HavokWorld* level = LevelOf(world))
        level->ActiveMeshGroupEnable(GroupByte(group), enable);
}

void ScriptBodyLink::StaticMeshGroupEnable(World* world, int group, bool enable)
{
    // A non-null level also proves that world and its physicsWorld are non-null, which the next
    // line relies on. The call itself goes to PhysicsWorld, yet a World whose physics world has no
    // level still gets nothing.
    if (LevelOf(world))
        world->physicsWorld->StaticMeshGroupEnable(GroupByte(group), enable);
}

void ScriptBodyLink::ActiveMeshGroupStaticMeshEnable(World* world, int group, bool enable)
{
    if (HavokWorld* level = LevelOf(world))
        level->ActiveMeshGroupStaticMeshEnable(GroupByte(group), enable);
}

void ScriptBodyLink::ActiveMeshGroupRecurrentActivationEnable(World* world, int group, bool enable)
{
    if (HavokWorld* level = LevelOf(world))
        level->ActiveMeshGroupRecurrentActivationEnable(GroupByte(group), enable);
}

void ScriptBodyLink::ActiveMeshGroupActivate(World* world, int group)
{
    if (HavokWorld* level = LevelOf(world))
        level->ActiveMeshGroupActivate(GroupByte(group));
}

void ScriptBodyLink::ActiveMeshGroupSetActivationParams(World* world, int group, bool flag, const float values[7])
{
    HavokWorld* level = LevelOf(world);
    if (!level)
        return;
    // values is read by position: 0 and 1 are listener thresholds, 2 and 3 the mass range, 4 the
    // listener chance, 5 and 6 the delete time and its spread; the array must hold all seven, and
    // flag becomes Notify as 1 or 0.
    ActiveMeshGroupParams params;
    params.Notify = flag ? 1 : 0;
    params.ListenerThreshold1 = values[0];
    params.ListenerThreshold2 = values[1];
    params.MinMass = values[2];
    params.MaxMass = values[3];
    params.ListenerChance = values[4];
    params.DeleteTime = values[5];
    params.DeleteTimeSpread = values[6];
    level->ActiveMeshGroupSetActivationParams(GroupByte(group), params);
}

void ScriptBodyLink::StaticMeshEnable(World* world, Entity* mesh, bool enable)
{
    if (LevelOf(world))
        world->physicsWorld->StaticMeshEnable(mesh, enable);
}

void ScriptBodyLink::SetMaxRecursiveActivationDistance(World* world, float distance)
{
    // Negative distances clamp to zero: -3.5 stores 0.0, while 12 stores 12.
    if (HavokWorld* level = LevelOf(world))
        level->recursiveActivationDistance = distance < 0.0f ? 0.0f : distance;
}

void ScriptBodyLink::WarmUp(World* world, float seconds)
{
    // Same guard as StaticMeshGroupEnable: the level must exist even though WarmUp goes to the
    // PhysicsWorld.
    if (LevelOf(world))
        world->physicsWorld->WarmUp(seconds);
}
