/*
 * Backs the World's PhysicsHooks with the physics module. It covers creating and deleting physics
 * worlds and objects, building and starting level physics, region phantoms, sight and line traces,
 * and world settings. Most calls forward to the PhysicsWorld or to the engine PhysicsEngineLink
 * made, and do nothing or return a default when that is missing. Object-level work goes through
 * the PhysicsObjectHooks instance. Deleting a world first walks the World's entity lists, so that
 * no entity keeps a pointer into it.
 */
#include "physics/links/LevelPhysicsHooks.h"

#include "engine/Engine.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/links/PhysicsEngineLink.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/RegionPhantom.h"
#include "physics/world/TraceResult.h"
#include "world/Region.h"
#include "world/World.h"
#include "world/WorldMesh.h"

namespace {

PhysicsEngine* CurrentEngine()
{
    // Null before the Engine creates its physics engine and after it deletes it, which is why
    // every caller tests the result.
    return PhysicsEngineLink::Get()->GetEngine();
}

PhysicsObjectHooks& Objects()
{
    // Dereferenced without a check, so the PhysicsObjectHooks instance must be installed before
    // any object call; InstallPhysicsLink does this.
    return *PhysicsObjectHooks::GetInstance();
}

// Region phantoms hand their events to the region class.
void ToRegion(Entity* region, bool entered, Entity* other)
{
    Region::OnPhantomEvent(static_cast<Region*>(region), entered, other);
}

// The world's entities let go of what lives in a physics world that goes
// while they stay (a level set up again without a release): objects are
// deleted, level meshes forget theirs (the world owns them), regions lose
// their phantoms. A handle is only compared, never followed, so a stale one
// is harmless; none survives to name a body of the next world at the same
// address.
void DetachEntity(Entity* e, PhysicsWorld& physicsWorld)
{
    if (!e)
        return;
    // A level mesh's object is not deleted here, only forgotten. Every other entity deletes its
    // own.
    if (e->type == ENTITY_WORLDMESH)
        e->physicsObject = nullptr;
    else
        e->DeletePhysicsObject();
    if (e->type == ENTITY_REGION) {
        Region* region = static_cast<Region*>(e);
        if (region->phantom)
            physicsWorld.DestroyRegionPhantom(KitBody::FromHandle(region->phantom));
        // Cleared whether or not it was set, so a region reached again through another list does
        // not destroy its phantom twice.
        region->phantom = nullptr;
    }
}

void DetachEntities(World& world, PhysicsWorld& physicsWorld)
{
    // The lists the World itself walks when it releases its entities.
    for (int i = 0; i < world.meshes.Count(); ++i)
        DetachEntity(world.meshes[i], physicsWorld);
    for (Entity* e = world.activeEntities; e; e = e->nextActive)
        DetachEntity(e, physicsWorld);
    for (int i = 0; i < world.models.Count(); ++i)
        DetachEntity(world.models[i], physicsWorld);
    for (int i = 0; i < world.lights.Count(); ++i)
        DetachEntity(world.lights[i], physicsWorld);
    // Starts at 1, so entities[0] is not visited by this loop.
    for (int i = 1; i < world.entities.Count(); ++i)
        DetachEntity(world.entities[i], physicsWorld);
}

} // namespace

LevelPhysicsHooks* LevelPhysicsHooks::Get()
{
    static LevelPhysicsHooks hooks;
    // Runs on every call, not only the first, so each Get installs ToRegion again.
    RegionPhantom::SetEventHandler(&ToRegion);
    return &hooks;
}

bool LevelPhysicsHooks::HasPhysicsEngine()
{
    return CurrentEngine() != nullptr;
}

PhysicsObject* LevelPhysicsHooks::CreatePhysicsObject(World* world, Entity* entity, const Vector3& position,
                                                      const Quaternion& rotation, int kind, float size, int group,
                                                      bool notAdded)
{
    // No object is made when either the World or its physics world is missing.
    if (!world || !world->physicsWorld)
        return nullptr;
    return world->physicsWorld->CreatePhysicsObject(position, rotation, kind, entity, size, group, notAdded);
}

void LevelPhysicsHooks::DeletePhysicsObject(PhysicsObject* object)
{
    Objects().DeleteObject(object);
}

bool LevelPhysicsHooks::SavePhysicsObject(PhysicsObject* object, Stream& stream)
{
    return Objects().SaveObject(object, stream);
}

bool LevelPhysicsHooks::LoadPhysicsObject(PhysicsObject* object, Stream& stream)
{
    return Objects().LoadObject(object, stream);
}

Glass* LevelPhysicsHooks::GetGlass(PhysicsObject* object)
{
    KitBody* body = object ? Objects().GetBody(object) : nullptr;
    // Null when the object, its body or the body's glass property is missing.
    return body ? body->GetPropertyPointer<Glass>(KIT_PROPERTY_GLASS) : nullptr;
}

bool LevelPhysicsHooks::SeesPoint(World* world, PhysicsObject* from, const Vector3& point)
{
    return world && world->physicsWorld && world->physicsWorld->SeesPoint(from, point);
}

bool LevelPhysicsHooks::SeesEntity(World* world, PhysicsObject* from, PhysicsObject* to)
{
    return world && world->physicsWorld && world->physicsWorld->SeesEntity(from, to);
}

void LevelPhysicsHooks::DeletePhysicsWorld(PhysicsWorld* physicsWorld)
{
    if (!physicsWorld)
        return;
    // The World's release frees its meshes before this: nothing below may
    // read a mesh, only the World's own (by then emptied) lists.
    if (physicsWorld->Owner)
        DetachEntities(*physicsWorld->Owner, *physicsWorld);
    // Detaching comes first because it destroys region phantoms through this physics world, which
    // must still exist then.
    physicsWorld->Release();
    delete physicsWorld;
}

void LevelPhysicsHooks::RemoveMesh(PhysicsWorld* physicsWorld, WorldMesh* mesh)
{
    if (physicsWorld)
        physicsWorld->GetLevel()->ForgetMesh(mesh);
}

PhysicsWorld* LevelPhysicsHooks::CreatePhysicsWorld(World* world, float deactivatorA, float deactivatorB)
{
    PhysicsEngine* engine = CurrentEngine();
    return engine ? engine->CreateWorld(world, deactivatorA, deactivatorB) : nullptr;
}

void LevelPhysicsHooks::GetPhysicsWorldSettings(PhysicsWorld* physicsWorld, float values[3])
{
    // With no physics world the base class fills in the values.
    if (!physicsWorld)
        return PhysicsHooks::GetPhysicsWorldSettings(physicsWorld, values);
    // The slots hold mass scale, level friction and level restitution, in that order;
    // SetPhysicsWorldSettings reads them back the same way.
    values[0] = physicsWorld->MassScale;
    values[1] = physicsWorld->LevelFriction;
    values[2] = physicsWorld->LevelRestitution;
}

void LevelPhysicsHooks::SetPhysicsWorldSettings(PhysicsWorld* physicsWorld, const float values[3])
{
    if (!physicsWorld)
        return;
    physicsWorld->MassScale = values[0];
    physicsWorld->LevelFriction = values[1];
    physicsWorld->LevelRestitution = values[2];
}

bool LevelPhysicsHooks::BuildLevelPhysics(PhysicsWorld* physicsWorld)
{
    if (!physicsWorld)
        return false;
    // Passes whether the Engine has a network manager; this is false when there is no Engine at
    // all.
    physicsWorld->BuildLevelPhysics(gEngine && gEngine->netManager);
    return true;
}

bool LevelPhysicsHooks::LoadHkeScene(PhysicsWorld* physicsWorld, const char* sceneFile)
{
    if (!physicsWorld)
        return false;
    physicsWorld->LoadHkeScene(sceneFile);
    return true;
}

void LevelPhysicsHooks::StartPhysicsWorld(PhysicsWorld* physicsWorld, bool keepActive)
{
    if (physicsWorld)
        physicsWorld->Start(keepActive);
}

void LevelPhysicsHooks::SetStepsPerSecond(int steps)
{
    if (PhysicsEngine* engine = CurrentEngine())
        engine->StepsPerSecond = steps;
}

void LevelPhysicsHooks::ApplyTweaks()
{
    if (PhysicsEngine* engine = CurrentEngine())
        engine->ApplyTweaks();
}

void* LevelPhysicsHooks::BuildRegionFromPoint(PhysicsWorld* physicsWorld, const Array<Vector3>& points,
                                              Region* region, float value)
{
    return physicsWorld ? physicsWorld->BuildRegionFromPoint(points, region, value) : nullptr;
}

void LevelPhysicsHooks::DestroyRegionPhantom(PhysicsWorld* physicsWorld, void* phantom)
{
    if (physicsWorld)
        physicsWorld->DestroyRegionPhantom(KitBody::FromHandle(phantom));
}

void LevelPhysicsHooks::SetRegionPhantomPosition(PhysicsWorld* physicsWorld, void* phantom, const Vector3& position)
{
    if (physicsWorld)
        physicsWorld->SetPhantomPosition(KitBody::FromHandle(phantom), position);
}

Vector3 LevelPhysicsHooks::GetRegionPhantomPosition(PhysicsWorld* physicsWorld, void* phantom)
{
    return physicsWorld ? physicsWorld->GetPhantomPosition(KitBody::FromHandle(phantom))
                        : Vector3(0.0f, 0.0f, 0.0f);
}

Vector3 LevelPhysicsHooks::GetPhysicsObjectPosition(PhysicsObject* object)
{
    KitBody* body = object ? Objects().GetBody(object) : nullptr;
    return body ? body->GetPosition() : Vector3(0.0f, 0.0f, 0.0f);
}

Entity* LevelPhysicsHooks::LineTraceEntity(PhysicsWorld* physicsWorld, const Vector3& from, const Vector3& to)
{
    TraceResult r{};
    // r is zero-initialised. A miss, or a null physics world, returns null without reading it.
    if (!physicsWorld || !physicsWorld->LineTrace(from, to, r))
        return nullptr;
    return r.owner;
}

void LevelPhysicsHooks::SetTimeToDeleteMeshGroup(PhysicsWorld* physicsWorld, uint8_t group, float time, float spread)
{
    if (physicsWorld)
        physicsWorld->SetTimeToDeleteMeshGroup(group, time, spread);
}

void LevelPhysicsHooks::SetCollisionGroupMeshGroup(PhysicsWorld* physicsWorld, uint8_t group, int collisionGroup)
{
    if (physicsWorld)
        physicsWorld->SetCollisionGroupMeshGroup(group, static_cast<uint32_t>(collisionGroup));
}
