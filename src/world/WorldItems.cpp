// Items blown into parts, damaged items and gibs.
#include "world/Entity.h"
#include "world/ItemPhysicsHooks.h"
#include "world/ModelHooks.h"
#include "world/PackageCache.h"
#include "world/World.h"
#include "world/WorldHost.h"
#include "world/WorldMesh.h"

#include <cstring>

namespace {

// Physics-object kinds given to CreatePhysicsObject: kPartKind for exploded parts and kDamagedKind
// for damaged replacements. Parts take group kOwnPartGroup when ownGroup is set, and -1 otherwise.
const int kPartKind = 7;
const int kDamagedKind = 4;
const int kOwnPartGroup = 26;

// Where a model's gib goes: the Engine's World, or this one without a host.
World& GibWorld(World& self)
{
    // GetHostWorld gives null without a host, so the gib then stays in this World.
    World* host = GetHostWorld();
    return host ? *host : self;
}

} // namespace

// Breaks item into the objects of a package. Each entry becomes a world mesh at the item's pose,
// scaled by the item's scale times scale and moving with the item's velocities, and then all of
// them are pushed outward together. Returns the index of the part whose name equals reportName, or
// 0.
int World::ExplodeItem(Entity* item, const char* package, float strength, float radius, float lifetime, float scale,
                       bool ownGroup, const char* reportName, const Vector3& centreOffset)
{
    if (!item) {
        return 0;
    }
    ItemPhysicsHooks& physics = ItemPhysicsHooks::Get();
    const float partScale = item->GetScaleFactor() * scale;
    PhysicsObject* itemObject = item->physicsObject;
    const Vector3 linear = physics.GetVelocity(itemObject);
    const Vector3 angular = physics.GetAngularVelocity(itemObject);
    // Parts keep the item's share of its original mass: an item at 50 of its original 100 gives
    // 0.5, so a part with original mass 20 is set to 10.
    const float massRatio = physics.GetMass(itemObject) / physics.GetOriginalMass(itemObject);
    const char* path = package ? package : "";

    Package* parts = PackageCacheGetOrLoad(*GetPackageCache(), path);
    // lastExploded ends up listing only the parts kept by this call.
    lastExploded.Reset(0);
    Array<PhysicsObject*> pushed;
    int result = 0;
    for (int i = 0; i < parts->GetObjectCount(); i++) {
        const String partName = GetEntryName(*parts, i);
        Entity* part = CreateEntity(ENTITY_WORLDMESH, path, partName.c_str(), partScale, false);
        if (!part) {
            continue;
        }
        part->flags |= ENTITY_FLAG_FROMMAP;
        part->SetPosRot(item->GetPosition(), item->GetRotation());
        AddEntity(part);
        part->CreatePhysicsObject(kPartKind, partScale, ownGroup ? kOwnPartGroup : -1, 0);
        PhysicsObject* object = part->physicsObject;
        // A part with no physics object is destroyed and left out of the impulse, and so is every
        // part when lifetime is 0.
        if (!object || lifetime == 0.0f) {
            DestroyEntity(part);
            continue;
        }
        physics.SetMass(object, physics.GetOriginalMass(object) * massRatio);
        physics.Activate(object, true);
        physics.SetVelocity(object, linear);
        physics.SetAngularVelocity(object, angular);
        physics.SetFriction(object, 1.0f);
        physics.SetHardDeactivator(object);
        pushed.Push(object);
        // Parts with "pinned" in their entry name are fixed in place and are given no time to die.
        if (std::strstr(partName.c_str() ? partName.c_str() : "", "pinned")) {
            physics.SetPinned(object, true);
        } else {
            part->timeToDie = lifetime;
        }
        if (reportName && part->name == String(reportName)) {
            // If several parts share that name, the last one wins.
            result = part->index;
        }
        lastExploded.Push(part);
    }
    // The push centre is the item's mass centre when it has a physics object, and otherwise its
    // position.
    Vector3 centre = itemObject ? physics.GetMassCenterPosition(itemObject) : item->GetPosition();
    centre = centre + centreOffset;
    physics.ApplyRadialImpulse(physicsWorld, centre, strength, radius, pushed);
    // The item itself stays: the scripts release it.
    return result;
}

// Swaps item for the world mesh entityName of fileName at the same pose and scale, carrying over
// its velocities. Returns null, leaving the item untouched, when item is null or creation fails.
WorldMesh* World::DamageItem(Entity* item, const char* fileName, const char* entityName)
{
    if (!item) {
        return nullptr;
    }
    Entity* created = CreateEntity(ENTITY_WORLDMESH, fileName, entityName, item->GetScaleFactor(), false);
    if (!created) {
        return nullptr;
    }
    WorldMesh* mesh = static_cast<WorldMesh*>(created);
    ItemPhysicsHooks& physics = ItemPhysicsHooks::Get();
    PhysicsObject* itemObject = item->physicsObject;
    // Taken before the item's object leaves the physics world.
    const Vector3 linear = physics.GetVelocity(itemObject);
    const Vector3 angular = physics.GetAngularVelocity(itemObject);
    mesh->flags |= ENTITY_FLAG_FROMMAP;
    mesh->SetPosRot(item->GetPosition(), item->GetRotation());
    // The item is deleted with a delay and its body disabled before the replacement's body is made
    // in its place.
    DeleteEntityDelayed(item);
    physics.Enable(itemObject, false);
    AddEntity(mesh);
    mesh->CreatePhysicsObject(kDamagedKind, item->GetScaleFactor(), -1, 0);
    if (PhysicsObject* object = mesh->physicsObject) {
        physics.Activate(object, true);
        physics.SetVelocity(object, linear);
        physics.SetAngularVelocity(object, angular);
        physics.SetHardDeactivator(object);
    }
    mesh->ComputeBounds();
    return mesh;
}

Entity* World::MakeGib(Entity* model, const char* gibFile, int ragdollArgument, const char* jointName)
{
    if (!model || !gModelHooks) {
        return nullptr;
    }
    ItemPhysicsHooks& physics = ItemPhysicsHooks::Get();
    Vector3 linear(0.0f, 0.0f, 0.0f);
    Vector3 angular(0.0f, 0.0f, 0.0f);
    if (model->physicsObject) {
        linear = physics.GetVelocity(model->physicsObject);
        angular = physics.GetAngularVelocity(model->physicsObject);
    } else {
        // A model without a body of its own takes its velocities from the named joint.
        gModelHooks->GetGibJointVelocities(model, jointName, linear, angular);
    }
    const Vector3 position = model->GetPosition();
    const Quaternion rotation = model->GetRotation();
    physics.Enable(model->physicsObject, false);

    Entity* gib = CreateEntity(ENTITY_MODEL, gibFile, "", gModelHooks->GetMeshScale(model), false);
    if (!gib) {
        return nullptr;
    }
    gib->SetPosRot(position, rotation);
    World& target = GibWorld(*this);
    target.AddEntity(gib);
    gModelHooks->TakePoseForGib(model, gib);
    // If the ragdoll cannot be enabled, the gib is removed from the world it joined and null is
    // returned.
    if (!gModelHooks->EnableGibRagdoll(gib, ragdollArgument, linear, angular)) {
        target.DeleteEntityDelayed(gib);
        return nullptr;
    }
    return gib;
}
