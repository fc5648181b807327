// Acting on a mesh group: drawing, timed deletion, removal, collision group.
#include "world/Entity.h"
#include "world/ItemPhysicsHooks.h"
#include "world/PhysicsHooks.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <cstdlib>

namespace {

// A world mesh of the group whose physics object takes part in the level's
// physics; meshes without one, or with a disabled one, are left alone.
WorldMesh* LiveGroupMesh(Entity* e, uint8_t group)
{
    if (!e || e->type != ENTITY_WORLDMESH) {
        return nullptr;
    }
    WorldMesh* mesh = static_cast<WorldMesh*>(e);
    if (mesh->meshGroup != group || !mesh->physicsObject ||
        !ItemPhysicsHooks::Get().IsEnabled(mesh->physicsObject)) {
        return nullptr;
    }
    return mesh;
}

// The time plus or minus up to the spread; two draws per mesh, the second
// picks the sign.
float SpreadTime(float time, float spread)
{
    double r = static_cast<double>(std::rand()) / 2147483648.0 * spread;
    if (std::rand() % 2 == 0) {
        r = -r;
    }
    return static_cast<float>(time + r);
}

// Out of the physics and out of sight, never to expire by time.
void TakeOutOfPlay(WorldMesh* mesh)
{
    mesh->DeletePhysicsObject();
    mesh->EnableDraw(false);
    mesh->timeToDie = -1.0f;
}

} // namespace

void World::EnableDrawMeshGroup(uint8_t group, bool enable)
{
    for (int i = 0; i < meshes.Count(); i++) {
        WorldMesh* mesh = meshes[i];
        if (mesh && mesh->meshGroup == group) {
            mesh->EnableDraw(enable);
        }
    }
}

void World::SetTimeToDeleteMeshGroup(uint8_t group, float time, float spread)
{
    if (gPhysicsHooks) {
        gPhysicsHooks->SetTimeToDeleteMeshGroup(physicsWorld, group, time, spread);
    }
    // A mesh both active and in the array draws twice; the second time stands.
    for (Entity* e = activeEntities; e; e = e->nextActive) {
        if (WorldMesh* mesh = LiveGroupMesh(e, group)) {
            mesh->timeToDie = SpreadTime(time, spread);
            mesh->flags |= ENTITY_FLAG_DYING;
        }
    }
    for (int i = 0; i < meshes.Count(); i++) {
        if (WorldMesh* mesh = LiveGroupMesh(meshes[i], group)) {
            mesh->timeToDie = SpreadTime(time, spread);
            mesh->flags |= ENTITY_FLAG_DYING;
        }
    }
}

void World::RemoveMeshGroup(uint8_t group)
{
    if (gPhysicsHooks) {
        gPhysicsHooks->SetTimeToDeleteMeshGroup(physicsWorld, group, 0.0f, 0.0f);
    }
    // Removal unlinks from the active list: collect first, remove after.
    Array<WorldMesh*> leaving;
    for (Entity* e = activeEntities; e; e = e->nextActive) {
        if (WorldMesh* mesh = LiveGroupMesh(e, group)) {
            TakeOutOfPlay(mesh);
            leaving.Push(mesh);
        }
    }
    for (int i = 0; i < leaving.Count(); i++) {
        RemoveEntity(leaving[i]);
    }
    for (int i = 0; i < meshes.Count(); i++) {
        if (WorldMesh* mesh = LiveGroupMesh(meshes[i], group)) {
            TakeOutOfPlay(mesh);
            RemoveEntity(mesh);
        }
    }
}

void World::SetCollisionGroupMeshGroup(uint8_t group, int collisionGroup)
{
    if (gPhysicsHooks) {
        gPhysicsHooks->SetCollisionGroupMeshGroup(physicsWorld, group, collisionGroup);
    }
    for (Entity* e = activeEntities; e; e = e->nextActive) {
        if (e->type != ENTITY_WORLDMESH || !e->physicsObject) {
            continue;
        }
        if (static_cast<WorldMesh*>(e)->meshGroup == group) {
            ItemPhysicsHooks::Get().SetCollisionGroup(e->physicsObject, collisionGroup);
        }
    }
}
