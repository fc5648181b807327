/*
 * Owns the level's kit world and drives it: the constructor builds the world with its filter and
 * listeners, and the step functions run kit sub-steps bracketed by the physics-object hooks.
 * Bodies reported by the border wait in pendingRemovals until AfterStep, after the kit step has
 * finished; there they are hidden, moved to the removed filter group, and disabled or taken out.
 * Level meshes become fixed triangle-mesh bodies whose trees are cached on disk per mesh set, name
 * and vertex count, and a set's cache is wiped when its map file is newer. Mesh groups count down
 * their delete times behind a gate timer, and MakeUnderwater rescales gravity and damping for
 * every active object.
 */
#include "physics/world/HavokWorld.h"

#include "core/StreamValue.h"
#include "engine/Engine.h"
#include "fs/FileSystem.h"
#include "physics/world/ActiveMeshesDeactivator.h"
#include "physics/world/BreakableConstraintListener.h"
#include "physics/world/DeathZoneBorder.h"
#include "physics/world/DebrisDeactivationListener.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitMoppCode.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/LevelRagdollHooks.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Root of the tree cache; a set or scene name adds one folder below it, and IsSafePathComponent
// keeps each name to a single component.
const char* const kMoppDirectory = "../Data/Maps/MOPPCode/";
// Cap on sub-steps per Step call. For example, at 60 steps/s a dt of 0.27 s makes 16 due; Step
// then runs none and keeps only the 0.2 fraction.
const int kMaxDueSubSteps = 15;

// A name that may become one path component below the cache folder.
bool IsSafePathComponent(const char* name)
{
    // Null or empty names are refused, so a mesh without a name gets no cache path at all.
    if (!name || !*name)
        return false;
    // Either slash kind or any '..' rejects the name, even a '..' inside a longer name such as
    // 'a..b'.
    if (strchr(name, '/') || strchr(name, '\\') || strstr(name, ".."))
        return false;
    return true;
}

// Shorthand for the singleton object hooks that every step path calls into.
PhysicsObjectHooks& Objects()
{
    return *PhysicsObjectHooks::GetInstance();
}

} // namespace

HavokWorld::HavokWorld(PhysicsEngine* engine_, float deactivationPeriod, float minimumMovementSq) : engine(engine_)
{
    KitWorldInfo info;
    info.broadphaseHalfExtent = 1500.0f;
    info.collisionTolerance = 0.1f;
    info.solverIterations = 4;
    info.gravity = Vector3(0.0f, -engine->tuning.globalData.Gravity, 0.0f);
    kitWorld = new KitWorld(info);
    // Level pairs are disabled in the filter before any body exists.
    kitWorld->GetFilter().DisableLevelPairs();
    breakableListener = new BreakableConstraintListener();
    kitWorld->SetConstraintListener(breakableListener);
    border = new DeathZoneBorder(this);
    kitWorld->SetBorderListener(border);
    deactivator = new ActiveMeshesDeactivator(deactivationPeriod, minimumMovementSq);
    // The debris listener is only created here; it is handed out through GetDebrisListener and is
    // not set on the kit world by this constructor.
    debrisListener = new DebrisDeactivationListener();
}

HavokWorld::~HavokWorld()
{
    // Ragdolls still held by their models lose their kit objects with the
    // world; the templates end with it.
    LevelRagdollHooks::GetInstance()->ReleaseAll(*this);
    delete deactivator;
    deactivator = nullptr;
    for (int i = 0; i < meshGroups.Count(); ++i)
        delete meshGroups[i];
    meshGroups.Reset(0);
    levelObjectIndex.Clear();
    levelObjects.Reset(0);
    // Each pass restarts at index 0, so the loop stays correct while DeleteObject shrinks or
    // reorders the list.
    while (activeObjects.Count() > 0) {
        PhysicsObject* first = activeObjects[0];
        Objects().DeleteObject(first);
        // An object that did not take itself off the list is dropped here.
        if (activeObjects.Count() > 0 && activeObjects[0] == first)
            activeObjects.RemoveAtSwap(0);
    }
    // Bodies still in the kit world are left to their owners; the world lets
    // go of them first, phantoms before the rest so that no leave is reported.
    for (KitBody* b : std::vector<KitBody*>(kitWorld->GetBodies()))
        if (b->GetPhantomListener())
            kitWorld->RemoveBody(b);
    // Taking the last body each time keeps the loop valid while RemoveBody shrinks the list; the
    // phantom pass above walks a copy for the same reason.
    while (!kitWorld->GetBodies().empty())
        kitWorld->RemoveBody(kitWorld->GetBodies().back());
    // Level bodies are deleted only after the kit world has let go of every body, so none is freed
    // while still listed there.
    for (int i = 0; i < levelBodies.Count(); ++i)
        delete levelBodies[i];
    levelBodies.Reset(0);
    // Listeners are detached before they are deleted, so the kit world is never left pointing at
    // freed listeners.
    kitWorld->SetConstraintListener(nullptr);
    delete breakableListener;
    delete debrisListener;
    kitWorld->SetBorderListener(nullptr);
    delete border;
    delete kitWorld;
}

bool HavokWorld::Step(float dt)
{
    // A frame with dt exactly 0 leaves the accumulator and the ragdoll interpolation untouched.
    if (dt == 0.0f)
        return false;
    const int stepsPerSecond = engine->StepsPerSecond;
    // Fixed-rate accumulator: at 60 steps/s, dt 0.04 s with 0.5 carried gives v = 2.9, so n = 2
    // sub-steps of 1/60 s, and 0.9 carries over.
    float v = static_cast<float>(stepsPerSecond) * dt + stepAccumulator;
    int n = static_cast<int>(std::floor(v));
    stepAccumulator = v - static_cast<float>(n);
    const float subDt = 1.0f / static_cast<float>(stepsPerSecond);
    // Whole milliseconds per sub-step: 1000/60 truncates to 16.
    const int msPerStep = 1000 / stepsPerSecond;
    // With no sub-step due, or a backlog above the cap, nothing simulates: the carried fraction
    // only places the ragdolls, and skipped steps are not replayed.
    if (n <= 0 || n > kMaxDueSubSteps) {
        Objects().InterpolateRagdolls(*this, stepAccumulator);
        return false;
    }
    Objects().BeginSubSteps(*this);
    for (int i = 0; i < n; ++i) {
        // stepCounter counts sub-steps, not Step calls.
        ++stepCounter;
        Objects().BeforeSubStep(*this);
        kitWorld->Step(subDt);
        Objects().AfterSubStep(*this, subDt, msPerStep);
    }
    // A client play state drops the removals instead.
    if (gEngine && gEngine->state == 5)
        pendingRemovals.Reset(0);
    else
        AfterStep();
    // By this point the removal queue is empty on both branches, before the object and ragdoll
    // hooks run.
    Objects().AfterSubSteps(*this, dt);
    // Interpolation uses the fraction left after the whole sub-steps, between 0 and 1 of a
    // sub-step.
    Objects().InterpolateRagdolls(*this, stepAccumulator);
    Objects().AfterRagdollSteps(*this);
    deactivator->Update(dt);
    // Step and StepVariant keep separate gate timers, so alternating them does not advance one
    // shared timer.
    TickMeshGroupTimers(dt, groupTimer);
    return true;
}

bool HavokWorld::StepVariant(float dt, bool engineRunning)
{
    if (dt == 0.0f)
        return false;
    // Variable-rate stepping. With the engine running, a frame over 0.034 s is split evenly: dt
    // 0.1 gives n = ceil(3.33) = 4 sub-steps of 0.025 s.
    int n = 1;
    float subDt = dt;
    if (engineRunning) {
        if (dt > 0.034f) {
            n = static_cast<int>(std::ceil(dt / 0.03f));
            subDt = dt / static_cast<float>(n);
        }
    } else {
        // Otherwise there is one sub-step, whose size may differ from the last by at most a factor
        // of 3.5: after 0.1, a dt of 0.5 becomes 0.35 and a dt of 0.01 becomes about 0.0286.
        float lo = lastSubstep / 3.5f, hi = lastSubstep * 3.5f;
        subDt = dt < lo ? lo : (dt > hi ? hi : dt);
    }
    // Kept for the next clamp; with the engine running, it records the split size instead.
    lastSubstep = subDt;
    Objects().BeginSubSteps(*this);
    for (int i = 0; i < n; ++i) {
        kitWorld->Step(subDt);
        // The milliseconds argument is 0 here, since this path has no fixed step rate.
        Objects().AfterSubStep(*this, subDt, 0);
    }
    AfterStep();
    Objects().AfterSubSteps(*this, dt);
    // Ragdolls are copied straight to the joints here rather than interpolated, as this path keeps
    // no carried fraction.
    Objects().CopyRagdollsToJoints(*this);
    Objects().AfterRagdollSteps(*this);
    deactivator->Update(dt);
    TickMeshGroupTimers(dt, variantGroupTimer);
    return true;
}

void HavokWorld::StepAll(float dt)
{
    // One kit step of the whole dt, with no sub-steps and no hooks before it; queued removals are
    // discarded rather than applied.
    kitWorld->Step(dt);
    pendingRemovals.Reset(0);
    Objects().AfterSubSteps(*this, dt);
    deactivator->Update(dt);
}

void HavokWorld::QueueRemoval(KitBody* body)
{
    // PushUnique means a body reported twice before the next AfterStep is handled once; a null
    // body is ignored.
    if (body)
        pendingRemovals.PushUnique(body);
}

void HavokWorld::AfterStep()
{
    // The filter every handled body moves to, the same one AddBlastBody gives its probe; a body
    // keeps it even when only its object is disabled.
    const uint32_t removedInfo = MakeCollisionFilterInfo(7, 0);
    for (int i = 0; i < pendingRemovals.Count(); ++i) {
        KitBody* body = pendingRemovals[i];
        // Bodies deleted since they were queued are skipped rather than touched.
        if (!KitBody::IsLive(body))
            continue;
        if (Entity* owner = body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER))
            owner->flags |= ENTITY_FLAG_NODRAW;
        body->SetFilterInfo(removedInfo);
        // If the body's physics object can be disabled, the body stays in the kit world; otherwise
        // it is removed from the world it is in.
        if (body->IsInWorld() && !Objects().DisableObjectOfBody(body))
            body->GetWorld()->RemoveBody(body);
    }
    // The queue is cleared in full, so a body must be queued again to be handled after a later
    // step.
    pendingRemovals.Reset(0);
}

void HavokWorld::UpdateObjects(uint32_t ms)
{
    // Fraction of a sub-step since the last step, for interpolation: 0.25 carried plus 10 ms at 60
    // steps/s gives 0.25 + 0.6 = 0.85, and a long gap can push it past 1.
    float fraction = stepAccumulator + static_cast<float>(ms) * 0.001f * static_cast<float>(engine->StepsPerSecond);
    Objects().UpdateObjects(*this, fraction);
}

void HavokWorld::TickMeshGroupTimers(float dt, float& timer)
{
    // Groups are visited only once the timer passes 1, and then only this call's dt is taken off
    // each DeleteTime.
    if (timer > 1.0f) {
        for (int i = 0; i < meshGroups.Count();) {
            ActiveMeshGroup* g = meshGroups[i];
            // A negative DeleteTime means no deletion is scheduled for the group.
            if (g->DeleteTime >= 0.0f) {
                g->DeleteTime -= dt;
                if (g->DeleteTime <= 0.0f) {
                    // The index is not advanced, because the next group is expected in slot i
                    // after the deletion; a group without a mesh passes flag 0.
                    DeleteMeshGroup(i, static_cast<uint8_t>(g->Mesh ? (g->Mesh->flags & 0x10) : 0));
                    continue;
                }
            }
            ++i;
        }
        timer = 0.0f;
    } else {
        timer += dt;
    }
}

// --- Level-mesh bodies and their tree cache ---------------------------------

String HavokWorld::GetMoppFilePath(WorldMesh* mesh, String* setDirectory, String* mapFile) const
{
    const char* setName = nullptr;
    // A packaged mesh takes its set name from the package. Otherwise the name comes from the pack
    // name list of the mesh's world, or of ownerWorld, and there is none when the index is out of
    // range.
    if (mesh->package) {
        setName = mesh->package->GetName().c_str();
    } else {
        World* w = mesh->world ? mesh->world : ownerWorld;
        if (w && mesh->packIndex >= 0 && mesh->packIndex < w->meshPackNames.Count())
            setName = w->meshPackNames[mesh->packIndex].c_str();
    }
    const char* meshName = mesh->name.c_str();
    // Names become path components: they must not lead out of the cache folder.
    if (!IsSafePathComponent(meshName) || (setName && *setName && !IsSafePathComponent(setName)))
        return String();
    String directory(kMoppDirectory);
    // Without a set name, the file sits directly in the cache root and mapFile stays unset, which
    // turns off the staleness check in CreateMeshBody.
    if (setName && *setName) {
        directory.Append(setName);
        directory.Append("/");
        if (mapFile)
            *mapFile = String("../Data/Maps/") + setName;
    }
    if (setDirectory)
        *setDirectory = directory;
    // For example, set 'town' and mesh 'wall' with 120 vertices give
    // ../Data/Maps/MOPPCode/town/wall120.mopp.
    return directory + Format("%s%d.mopp", meshName, mesh->VertexCount());
}

String HavokWorld::GetSceneMoppFilePath(const char* scenePath, const char* bodyName, int vertexCount,
                                        String* directory)
{
    // Only the file name of the scene path is kept; a null path gives an empty name and so an
    // empty result.
    const String sceneName = GetFileName(String(scenePath ? scenePath : ""));
    if (!IsSafePathComponent(sceneName.c_str()) || !IsSafePathComponent(bodyName))
        return String();
    const String folder = String(kMoppDirectory) + sceneName;
    if (directory)
        *directory = folder;
    return folder + Format("/%s%d.mopp", bodyName, vertexCount);
}

KitMoppCode* HavokWorld::ReadMoppFile(const String& path, const KitShape& shape)
{
    Stream* s = gFileSystem.Open(path.c_str(), "rb");
    if (!s)
        return nullptr;
    KitMoppCode* code = nullptr;
    // The tree's offset stands ahead of the blob, which holds it again.
    float offset[4];
    uint32_t n = 0;
    // File layout: four offset floats, a count, then that many bytes; a zero count or a short read
    // leaves code null.
    if (ReadFloats(*s, offset, 4) && ReadCount(*s, n, 1) && n > 0) {
        std::vector<uint8_t> bytes(n);
        if (s->Read(bytes.data(), static_cast<int>(n)) == static_cast<int>(n)) {
            code = new KitMoppCode();
            // A blob whose triangle count or mesh checksum does not match the shape is refused and
            // freed, so the caller recompiles.
            if (!code->FromBlob(bytes.data(), bytes.size(), static_cast<uint32_t>(shape.GetTriangleCount()),
                                shape.GetMeshChecksum())) {
                delete code;
                code = nullptr;
            }
        }
    }
    // The stream is closed on every path once it has opened.
    gFileSystem.Close(s);
    return code;
}

void HavokWorld::WriteMoppFile(const String& path, const KitShape& shape, const KitMoppCode& code)
{
    // If the file cannot be opened, nothing is written; the tree is then compiled again on the
    // next load.
    Stream* s = gFileSystem.OpenForWrite(path.c_str(), "wb");
    if (!s)
        return;
    std::vector<uint8_t> blob =
        code.ToBlob(static_cast<uint32_t>(shape.GetTriangleCount()), shape.GetMeshChecksum());
    float offset[4];
    code.GetOffset(offset);
    // Writes the layout ReadMoppFile expects: the offset, a signed 32-bit size, then the blob.
    for (float f : offset)
        WriteValue(*s, f);
    WriteValue(*s, static_cast<int32_t>(blob.size()));
    s->Write(blob.data(), static_cast<int>(blob.size()));
    gFileSystem.Close(s);
}

KitBody* HavokWorld::CreateMeshBody(WorldMesh* mesh, float friction, float restitution, int group)
{
    if (!mesh || mesh->vertices.Count() == 0 || mesh->indices.Count() == 0)
        return nullptr;
    // Positions pass through VertexPosition into one contiguous array for the shape builder.
    std::vector<Vector3> positions(static_cast<size_t>(mesh->vertices.Count()));
    for (int i = 0; i < mesh->vertices.Count(); ++i)
        positions[i] = mesh->VertexPosition(i);
    KitShape* shape = KitShape::CreateTriangleMesh(positions.data(), static_cast<int>(positions.size()),
                                                   mesh->indices.Data(), mesh->indices.Count(), 0.05f);
    if (!shape)
        return nullptr;

    String directory, mapFile;
    String path = GetMoppFilePath(mesh, &directory, &mapFile);
    KitMoppCode* code = nullptr;
    if (path.Length() > 0) {
        // The staleness check runs only for a mesh with a set, which is the only case with a map
        // file to compare against.
        if (mapFile.Length() > 0) {
            gFileSystem.MakeDirectory(directory.c_str());
            String mapTime = gFileSystem.GetFileTimeString(mapFile.c_str());
            String cacheTime = gFileSystem.GetFileTimeString(path.c_str());
            // When the map's time string sorts after the cache file's, the whole set folder is
            // wiped and every mesh of the set recompiles; an empty time on either side skips the
            // wipe.
            if (mapTime.Length() > 0 && cacheTime.Length() > 0 && strcmp(mapTime.c_str(), cacheTime.c_str()) > 0)
                gFileSystem.DeleteFiles(directory.c_str());
        }
        code = ReadMoppFile(path, *shape);
    }
    // A missing, unreadable or mismatched cache is compiled afresh and written back whenever a
    // path exists.
    if (!code) {
        code = shape->CompileMoppCode();
        if (path.Length() > 0)
            WriteMoppFile(path, *shape, *code);
    }
    shape->AttachMoppCode(code);

    KitBodyInfo info;
    info.shape = shape;
    info.motionType = KIT_MOTION_FIXED;
    info.mass = 10.0f;
    // Group -1 selects group 1.
    info.filterInfo = MakeCollisionFilterInfo(group == -1 ? 1 : static_cast<uint32_t>(group), 0);
    info.friction = friction;
    info.restitution = restitution;
    KitBody* body = new KitBody(info);
    // The mesh entity is stored as the owner, which FindMeshBody, SetMeshBodyCollisionGroup and
    // the listeners read back.
    body->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(static_cast<Entity*>(mesh)));
    kitWorld->AddBody(body);
    // Kept in levelBodies so the destructor deletes it after the kit world has let go of it.
    levelBodies.Push(body);
    mesh->flags |= ENTITY_FLAG_DYING;
    return body;
}

KitBody* HavokWorld::FindMeshBody(Entity* entity, bool onlyInWorld) const
{
    // Linear search: the first body of the entity wins, optionally only one that is currently in a
    // world.
    for (int i = 0; i < levelBodies.Count(); ++i) {
        KitBody* b = levelBodies[i];
        if (b->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER) == entity && (!onlyInWorld || b->IsInWorld()))
            return b;
    }
    return nullptr;
}

bool HavokWorld::SetMeshBodyCollisionGroup(Entity* entity, bool onlyInWorld, int group)
{
    // Every matching body it passes gets the new filter, but it returns true at the first one in a
    // world, whose filter is then pushed to that world; bodies outside a world only change their
    // stored value.
    for (int i = 0; i < levelBodies.Count(); ++i) {
        KitBody* b = levelBodies[i];
        if (b->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER) != entity || (onlyInWorld && !b->IsInWorld()))
            continue;
        b->SetFilterInfo(MakeCollisionFilterInfo(static_cast<uint32_t>(group), 0));
        if (b->IsInWorld()) {
            b->GetWorld()->UpdateCollisionFilterOnBody(b);
            return true;
        }
    }
    return false;
}

void HavokWorld::RemoveBodyFromWorld(KitBody* body)
{
    if (body && body->IsInWorld())
        body->GetWorld()->RemoveBody(body);
}

void HavokWorld::MakeUnderwater(bool on)
{
    const PhysicsTuning::Underwater& uw = engine->tuning.underwater;
    // A call that repeats the current state returns at once, so damping is never scaled twice.
    if (on == (underwater != 0))
        return;
    // Under water, gravity is twice the underwater tuning value rather than the global one.
    if (on)
        kitWorld->SetGravity(Vector3(0.0f, -2.0f * uw.Gravity, 0.0f));
    else
        kitWorld->SetGravity(Vector3(0.0f, -engine->tuning.globalData.Gravity, 0.0f));
    for (int i = 0; i < activeObjects.Count(); ++i) {
        KitBody* b = Objects().GetBody(activeObjects[i]);
        if (!b)
            continue;
        float l = b->GetLinearDamping(), a = b->GetAngularDamping();
        // Damping is scaled through its complement: with RaiseLinear 2, linear 0.2 becomes 1 -
        // 0.8/2 = 0.6 on entry and returns to 0.2 on exit.
        if (on)
            b->SetDamping(1.0f - (1.0f - l) / uw.RaiseLinear, 1.0f - (1.0f - a) / uw.RaiseAngular);
        else
            b->SetDamping(1.0f - (1.0f - l) * uw.RaiseLinear, 1.0f - (1.0f - a) * uw.RaiseAngular);
        // Players swim: no gravity pulls them down while under water.
        Entity* owner = b->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
        if (owner && owner->physicsObject && Objects().IsPlayer(owner->physicsObject))
            Objects().EnableGravity(owner->physicsObject, !on);
    }
    // Ragdolls get the same factors through their own hooks before the flag changes.
    LevelRagdollHooks::GetInstance()->MakeUnderwater(*this, on, uw.RaiseLinear, uw.RaiseAngular);
    underwater = on ? 1 : 0;
}
