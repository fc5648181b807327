/*
 * Builds and runs one level's physics on top of a HavokWorld (Level), which this object owns along
 * with its kit world. The constructor creates Level with the tuned gravity. BuildLevelPhysics or
 * LoadHkeScene first clears the old level bodies through Release, fills in new ones, and leaves
 * the world Paused with DeactivateOnStart set. Start then unpauses it and, unless told to keep
 * things active, puts the active objects to sleep once; until then, Step does nothing.
 * AddLevelMesh classifies each mesh and sends it to one of four places: a movable object recorded
 * in levelObjects and levelObjectIndex, a mesh group, a glass body with a break listener, or a
 * plain fixed body. Region phantoms are owned through the regionPhantoms map, with each body and
 * its listener freed as a pair.
 */
#include "physics/world/PhysicsWorld.h"

#include "engine/Engine.h"
#include "fs/FileSystem.h"
#include "net/manager/NetManager.h"
#include "physics/world/DebrisDeactivationListener.h"
#include "physics/world/FirstHitCollector.h"
#include "physics/world/FixedGeometryTraceCollector.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitHull.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/LevelMeshClass.h"
#include "physics/world/LineTraceCollector.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsGlassHooks.h"
#include "physics/world/PhysicsSceneHooks.h"
#include "physics/world/havokCollisionListener.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/world/PlayerBallsTraceCollector.h"
#include "physics/world/RegionPhantom.h"
#include "physics/world/TraceResult.h"
#include "script/Script.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Dereferences the singleton without a check, so the hooks instance must exist whenever these
// methods run.
PhysicsObjectHooks& Objects()
{
    return *PhysicsObjectHooks::GetInstance();
}

} // namespace

PhysicsWorld::PhysicsWorld(PhysicsEngine* engine_, float deactivationPeriod, float minimumMovementSq)
    : engine(engine_)
{
    Level = new HavokWorld(engine, deactivationPeriod, minimumMovementSq);
    // Gravity is (0, -Gravity, 0) using the tuning value as it stands at construction.
    Level->GetKitWorld()->SetGravity(Vector3(0.0f, -engine->tuning.globalData.Gravity, 0.0f));
    Level->GetKitWorld()->SetLowFrequencyDeactivationPeriod(2.0f);
}

PhysicsWorld::~PhysicsWorld()
{
    // Each phantom body is deleted together with its listener, and this happens before Level, the
    // owner of the kit world, is deleted.
    for (auto& [body, phantom] : regionPhantoms) {
        delete body;
        delete phantom;
    }
    regionPhantoms.clear();
    delete Level;
    // Unregistering from the engine comes last, after Level is already gone.
    engine->RemoveWorld(this);
}

void PhysicsWorld::Start(bool keepActive)
{
    // Only a paused world does anything here, so a second Start is a no-op.
    if (!Paused)
        return;
    // keepActive throws away the pending sleep. Otherwise the active objects are deactivated only
    // on the first Start after a build or scene load.
    if (keepActive) {
        DeactivateOnStart = false;
    } else if (DeactivateOnStart) {
        for (int i = 0; i < Level->activeObjects.Count(); ++i)
            if (KitBody* b = Objects().GetBody(Level->activeObjects[i]))
                b->Deactivate();
        DeactivateOnStart = false;
    }
    Paused = false;
}

bool PhysicsWorld::Step(float dt)
{
    // A paused world reports false and does not step.
    if (Paused)
        return false;
    // System state 2 steps by the frame's own length.
    if (gEngine && gEngine->state == 2) {
        // In this state the result is always true, whatever StepVariant does, and StepVariant is
        // told whether the engine is running.
        Level->StepVariant(dt, gEngine->running != 0);
        return true;
    }
    return Level->Step(dt);
}

void PhysicsWorld::StepAll(float dt)
{
    Level->StepAll(dt);
}

void PhysicsWorld::UpdateObjects(uint32_t elapsedMs)
{
    Level->UpdateObjects(elapsedMs);
}

void PhysicsWorld::WarmUp(float seconds)
{
    // A script's time: not a number or below zero warms nothing, and more
    // than a minute is held to a minute so a huge value cannot hang the server.
    const int64_t maxSteps = 60 * 60;
    // Example: 0.5 s gives ceil(30) = 30 steps, 0.01 s gives ceil(0.6) = 1 step, and 1000 s gives
    // 60000, which is held to 3600. NaN, infinity or a negative value gives 0.
    const float wanted = std::isfinite(seconds) && seconds > 0.0f ? std::ceil(seconds * 60.0f) : 0.0f;
    const int64_t steps = wanted < static_cast<float>(maxSteps) ? static_cast<int64_t>(wanted) : maxSteps;
    for (int64_t i = 0; i < steps; ++i)
        Level->GetKitWorld()->Step(1.0f / 60.0f);
    // Removals queued during the warm-up are thrown away rather than carried out.
    Level->pendingRemovals.Reset(0);
}

int PhysicsWorld::GetStepCount() const
{
    return Level->stepCounter;
}

KitBody* PhysicsWorld::FindMeshBody(Entity* entity)
{
    return Level->FindMeshBody(entity, true);
}

bool PhysicsWorld::SetMeshCollisionGroup(Entity* entity, bool onlyInWorld, int group)
{
    return Level->SetMeshBodyCollisionGroup(entity, onlyInWorld, group);
}

// Mesh groups and level bodies are deleted, but levelObjects and its index are only emptied; the
// objects themselves are not deleted here.
void PhysicsWorld::Release()
{
    for (int i = 0; i < Level->meshGroups.Count(); ++i)
        delete Level->meshGroups[i];
    Level->meshGroups.Reset(0);
    for (int i = 0; i < Level->levelBodies.Count(); ++i)
        delete Level->levelBodies[i];
    Level->levelBodies.Reset(0);
    Level->levelObjects.Reset(0);
    Level->levelObjectIndex.Clear();
}

void PhysicsWorld::BuildLevelPhysics(bool haveNetwork)
{
    // Releasing first keeps a rebuild from stacking new level bodies on top of the old ones.
    Release();
    // The cache folder's parent too: a data tree without loose map files has none.
    gFileSystem.MakeDirectory("../Data/Maps");
    gFileSystem.MakeDirectory("../Data/Maps/MOPPCode");
    Level->SetOwnerWorld(Owner);
    if (Owner) {
        // A mesh may leave the World's list while it is added (debris).
        Array<WorldMesh*> meshes = Owner->meshes;
        for (int i = 0; i < meshes.Count(); ++i)
            if (meshes[i])
                AddLevelMesh(meshes[i], LevelFriction, LevelRestitution, haveNetwork);
    }
    // Runs only after every mesh has been added, so it sees all the pinned groups.
    Level->ReorganizePinnedMeshes();
    // Left paused, so Step returns false until Start is called.
    DeactivateOnStart = true;
    Paused = true;
}

void PhysicsWorld::LoadHkeScene(const char* path)
{
    Release();
    Level->SetOwnerWorld(Owner);
    // A null path becomes an empty string, and with no Owner the scale is 1.
    PhysicsSceneHooks::Get()->LoadScene(*this, path ? path : "", Owner ? Owner->levelScale : 1.0f);
    DeactivateOnStart = true;
    Paused = true;
}

float PhysicsWorld::GetMeshMassFactor(const char* meshName)
{
    // Example: a script result of 1 gives MassScale; 3 gives 3, which is not multiplied by
    // MassScale; 0, a negative or non-number result, or no result gives MassScale when that is
    // positive, otherwise 1.
    float factor = 0.0f;
    if (lua_State* L = gScript.GetState()) {
        // The Lua stack top is saved and put back so the call's results do not pile up; the state
        // is checked again after the call before the stack is read or reset.
        int top = gScript.GetTop();
        gScript.CallFunction("Level_GetActiveMeshesData", 1, "%s", meshName ? meshName : "");
        if (gScript.GetState() && lua_gettop(L) > top && lua_isnumber(L, -1))
            factor = static_cast<float>(lua_tonumber(L, -1));
        if (gScript.GetState())
            gScript.SetTop(top);
    }
    // Exactly 1.0 is the one script value that is replaced by the world's MassScale.
    if (factor == 1.0f)
        factor = MassScale;
    // A body needs a positive mass.
    if (!(factor > 0.0f))
        factor = MassScale > 0.0f ? MassScale : 1.0f;
    return factor;
}

void PhysicsWorld::AddMeshGroup(WorldMesh* mesh, PhysicsObject* object, float friction, float restitution,
                                bool pinned)
{
    ActiveMeshGroup* g = new ActiveMeshGroup();
    g->DynamicObject = object;
    g->Mesh = mesh;
    g->Pinned = pinned;
    g->StaticBody = Level->CreateMeshBody(mesh, friction, restitution, -1);
    g->Center = mesh->worldBox.GetCenter();
    // A quarter of the box diagonal: a 4 x 4 x 2 box has a diagonal of 6, which gives a radius of
    // 1.5.
    g->Radius = (mesh->worldBox.max - mesh->worldBox.min).Length() * 0.25f;
    g->DeleteTime = -1.0f;
    Level->meshGroups.Push(g);
}

void PhysicsWorld::AddLevelMesh(WorldMesh* mesh, float friction, float restitution, bool haveNetwork)
{
    const char* name = mesh->name.Text();
    // The kind and flags come from the mesh's name, its flags and whether there is a network.
    LevelMeshClass c = LevelMeshClass::Classify(name, mesh->flags, haveNetwork);
    switch (c.kind) {
    case LevelMeshClass::SKIPPED:
        return;
    case LevelMeshClass::MOVABLE: {
        PhysicsObject* object = Objects().CreateMeshPhysicsObject(*this, mesh, c.objectKind, 3);
        if (object) {
            Objects().SetMaterial(object, friction, restitution);
            // A network client takes the masses as they come.
            bool client = gEngine && gEngine->netManager && !gEngine->netManager->IsServer();
            Objects().ScaleMass(object, client ? 1.0f : GetMeshMassFactor(name));
        }
        // Debris is taken out of the World's entity list and queued in pendingDebris. This removal
        // is the reason BuildLevelPhysics walks a copy of the list.
        if (c.debris) {
            if (object)
                Objects().SetAngularDamping(object, 1.8f);
            if (Owner)
                Owner->RemoveEntity(mesh);
            Level->pendingDebris.Push(mesh);
        } else if (c.pinned) {
            AddMeshGroup(mesh, object, friction, restitution, true);
        } else if (object) {
            Objects().Enable(object, true);
            // Only autodelete meshes get the shared debris activation listener on their body.
            if (c.autodelete)
                if (KitBody* b = Objects().GetBody(object))
                    b->AddActivationListener(Level->GetDebrisListener());
        }
        // The index is written before the push, so it equals the object's position: with 5 objects
        // already stored, the new one maps to 5. Debris and pinned objects are recorded here too.
        if (object) {
            *Level->levelObjectIndex.Set(object) = Level->levelObjects.Count();
            Level->levelObjects.Push(object);
        }
        return;
    }
    case LevelMeshClass::STATDEST:
        AddMeshGroup(mesh, nullptr, friction, restitution, false);
        return;
    case LevelMeshClass::FIXED: {
        // The glass check comes before the ordinary fixed path, so a glass mesh gets collision
        // group -1 and never gets the no-trace property.
        if (Glass* glass = FindGlassOf(mesh)) {
            KitBody* body = Level->CreateMeshBody(mesh, friction, restitution, -1);
            if (!body)
                return;
            body->SetProperty(KIT_PROPERTY_GLASS, reinterpret_cast<uintptr_t>(glass));
            const PhysicsTuning::Glass& tuning = engine->tuning.glass;
            auto* listener = new havokCollisionListener(body, 0.0f, tuning.MinimalGlassBreakSpeed,
                                                        tuning.MinimalGlassBreakMass);
            PhysicsGlassHooks::GetInstance()->SetCollisionListener(glass, listener);
            return;
        }
        // A no-trace body is flagged so the trace collectors can pass it over.
        KitBody* body = Level->CreateMeshBody(mesh, friction, restitution, c.group);
        if (body && c.noTrace)
            body->SetProperty(KIT_PROPERTY_NO_TRACE, 1);
        return;
    }
    }
}

namespace {

// The Collector type decides which bodies a ray may stop at. result is filled only on a hit, with
// the owner entity read from the body's property.
template <class Collector>
bool RunTrace(HavokWorld* level, const Vector3& from, const Vector3& to, TraceResult& result)
{
    KitRayHit hit;
    Collector collector(from, to, hit);
    level->GetKitWorld()->CastRay(from, to, collector);
    KitBody* body = collector.GetHitBody();
    if (!body)
        return false;
    result.SetHit(from, to, hit, body, body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER));
    return true;
}

} // namespace

// A linear scan over every glass pane, run for each fixed mesh.
Glass* PhysicsWorld::FindGlassOf(WorldMesh* mesh) const
{
    if (!Owner)
        return nullptr;
    for (int i = 0; i < Owner->glasses.Count(); ++i)
        if (Owner->glasses[i] && PhysicsGlassHooks::GetInstance()->GetMesh(Owner->glasses[i]) == mesh)
            return Owner->glasses[i];
    return nullptr;
}

bool PhysicsWorld::LineTrace(const Vector3& from, const Vector3& to, TraceResult& result)
{
    return RunTrace<LineTraceCollector>(Level, from, to, result);
}

bool PhysicsWorld::LineTraceHitPlayerBalls(const Vector3& from, const Vector3& to, TraceResult& result)
{
    return RunTrace<PlayerBallsTraceCollector>(Level, from, to, result);
}

bool PhysicsWorld::LineTraceFixedGeom(const Vector3& from, const Vector3& to, TraceResult& result)
{
    return RunTrace<FixedGeometryTraceCollector>(Level, from, to, result);
}

// Only reports whether anything was hit; no TraceResult is filled in.
bool PhysicsWorld::LineTraceFirstHit(const Vector3& from, const Vector3& to)
{
    KitRayHit hit;
    FirstHitCollector collector(from, to, hit);
    Level->GetKitWorld()->CastRay(from, to, collector);
    return collector.GetHitBody() != nullptr;
}

KitBody* PhysicsWorld::BuildRegionFromPoint(const Array<Vector3>& points, Entity* region, float mass)
{
    // A hull needs at least 4 points.
    if (!region || points.Count() < 4)
        return nullptr;
    KitHull hull;
    // The hull must have more than 3 vertices, so flat point sets are turned away. The shape
    // itself is still built from all the given points, not from the hull's vertices.
    if (!hull.Compute(points.Data(), points.Count()) || hull.GetVertices().size() <= 3)
        return nullptr;
    KitShape* shape = KitShape::CreateConvexVertices(points.Data(), points.Count());
    if (!shape)
        return nullptr;
    KitBodyInfo info;
    info.shape = shape;
    info.motionType = 2;
    info.filterInfo = MakeCollisionFilterInfo(2, 0);
    // A mass of 0 or less becomes 1.
    info.mass = mass > 0.0f ? mass : 1.0f;
    info.friction = 0.0f;
    info.restitution = 0.001f;
    KitBody* body = new KitBody(info);
    body->SetReportOnlyResponse();
    body->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(region));
    body->SetProperty(KIT_PROPERTY_NO_TRACE, 1);
    RegionPhantom* phantom = new RegionPhantom(region);
    body->SetPhantomListener(phantom);
    regionPhantoms[body] = phantom;
    Level->GetKitWorld()->AddBody(body);
    // Pinned only after the body has been added to the kit world.
    body->SetPinned(true);
    return body;
}

void PhysicsWorld::DestroyRegionPhantom(KitBody* body)
{
    auto it = regionPhantoms.find(body);
    // Only phantoms made here are taken apart; anything else is no phantom.
    if (it == regionPhantoms.end() || !KitBody::IsLive(body))
        return;
    // The body is taken out of its kit world before it is deleted.
    if (body->IsInWorld())
        body->GetWorld()->RemoveBody(body);
    RegionPhantom* phantom = it->second;
    regionPhantoms.erase(it);
    delete body;
    delete phantom;
}

void PhysicsWorld::SetPhantomPosition(KitBody* body, const Vector3& position)
{
    if (KitBody::IsLive(body))
        body->SetPosition(position);
}

Vector3 PhysicsWorld::GetPhantomPosition(KitBody* body)
{
    // A body that is not live gives the origin.
    return KitBody::IsLive(body) ? body->GetPosition() : Vector3(0.0f, 0.0f, 0.0f);
}

bool PhysicsWorld::Load(Stream& stream)
{
    return Level->LoadWorld(stream);
}

bool PhysicsWorld::Save(Stream& stream)
{
    return Level->SaveWorld(stream);
}
