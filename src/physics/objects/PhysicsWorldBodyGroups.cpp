// Level meshes and objects switched in groups: level bodies in and out of the
// simulation, collision listeners for many objects at once.
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/world/PhysicsWorld.h"
#include "world/Entity.h"
#include "world/WorldMesh.h"

#include <cstdlib>

namespace {

// Meshes are found through the body's owner property; a body whose owner is not a world mesh
// yields null and is skipped by the group operations.
WorldMesh* OwnerMesh(KitBody* body)
{
    Entity* owner = body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
    return owner ? owner->AsWorldMesh() : nullptr;
}

// Whether group -1 (all) or the mesh's own group byte selects it.
bool GroupSelects(int group, const WorldMesh* mesh)
{
    // An object with no mesh passes any group, so loose objects are offered even when one specific
    // group is asked for.
    return group == -1 || !mesh || mesh->meshGroup == group;
}

void SetNoDraw(Entity* entity, bool hidden)
{
    if (hidden)
        entity->flags |= ENTITY_FLAG_NODRAW;
    else
        entity->flags &= ~ENTITY_FLAG_NODRAW;
}

// The listener rule of EnableCollisionsToAll for one candidate: one draw of
// rand per candidate, in the order the candidates come.
struct CollisionsToAll {
    bool enable;
    float t1, t2, minMass, maxMass, percent;
    int changed = 0;

    void Offer(PhysicsObject* object)
    {
        KitBody* body = object ? object->GetPhysicsBody() : nullptr;
        if (!body)
            return;
        float mass = body->GetMass();
        // The draw happens before the mass test, so every candidate with a body uses up one rand
        // value even when it is rejected.
        int draw = rand() % 100;
        // Mass must lie strictly between minMass and maxMass, and the chance grows with mass:
        // percent 30, mass 50 and maxMass 100 give 30 * 1.5 = 45, so draws 0..44 pass.
        if (!(minMass < mass && mass < maxMass) || !(percent * (1.0f + mass / maxMass) > static_cast<float>(draw)))
            return;
        object->EnableCollisions(enable, t1, t2, 0.0f);
        ++changed;
    }
};

// A mesh group's movable object, or else each of its debris entities' objects.
template <class Call>
void ForEachGroupObject(const ActiveMeshGroup& g, Call call)
{
    // A movable object stands for the whole group; debris is visited only when there is no movable
    // object.
    if (g.DynamicObject) {
        call(g.DynamicObject);
        return;
    }
    for (int i = 0; i < g.Debris.Count(); ++i)
        if (g.Debris[i] && g.Debris[i]->physicsObject)
            call(g.Debris[i]->physicsObject);
}

} // namespace

void PhysicsWorld::StaticMeshGroupEnable(uint8_t group, bool enable)
{
    KitWorld* kitWorld = Level->GetKitWorld();
    for (int i = 0; i < Level->levelBodies.Count(); ++i) {
        KitBody* body = Level->levelBodies[i];
        WorldMesh* mesh = OwnerMesh(body);
        // Only bodies owned by a mesh of exactly this group are touched.
        if (!mesh || mesh->meshGroup != group)
            continue;
        // Bodies are added or removed only when their state differs, so a repeated call changes
        // nothing, and the draw flag follows whether the body is in the simulation.
        if (enable && !body->IsInWorld()) {
            kitWorld->AddBody(body);
            SetNoDraw(mesh, false);
        } else if (!enable && body->IsInWorld()) {
            // Removal goes through the body's own world rather than the level's kit world.
            body->GetWorld()->RemoveBody(body);
            SetNoDraw(mesh, true);
        }
    }
}

void PhysicsWorld::StaticMeshEnable(Entity* mesh, bool enable)
{
    // Unlike the group version, this leaves the mesh's draw flag as it was.
    KitBody* body = mesh ? Level->FindMeshBody(mesh, false) : nullptr;
    if (!body)
        return;
    if (enable && !body->IsInWorld())
        Level->GetKitWorld()->AddBody(body);
    else if (!enable && body->IsInWorld())
        body->GetWorld()->RemoveBody(body);
}

int PhysicsWorld::EnableCollisionsToAll(bool enable, float t1, float t2, float minMass, float maxMass, float percent,
                                        int group)
{
    CollisionsToAll rule{enable, t1, t2, minMass, maxMass, percent};
    // Active objects whose body is outside the simulation are skipped; the mesh-group pass below
    // makes no such test.
    for (int i = 0; i < Level->activeObjects.Count(); ++i) {
        PhysicsObject* object = Level->activeObjects[i];
        KitBody* body = object ? object->GetPhysicsBody() : nullptr;
        if (!body || !body->IsInWorld())
            continue;
        Entity* entity = object->GetEntity();
        if (GroupSelects(group, entity ? entity->AsWorldMesh() : nullptr))
            rule.Offer(object);
    }
    for (int i = 0; i < Level->meshGroups.Count(); ++i) {
        const ActiveMeshGroup* g = Level->meshGroups[i];
        // Group objects are selected through the group's mesh, so a group without a mesh passes
        // any group number.
        if (g && GroupSelects(group, g->Mesh))
            ForEachGroupObject(*g, [&rule](PhysicsObject* object) { rule.Offer(object); });
    }
    return rule.changed;
}

bool PhysicsWorld::EnableCollisionsToMesh(bool enable, const char* name, float t1, float t2)
{
    if (!name)
        return false;
    // Names are compared as whole strings; the first active object with the name is changed and
    // ends the search before any mesh group is tried.
    const String wanted(name);
    for (int i = 0; i < Level->activeObjects.Count(); ++i) {
        PhysicsObject* object = Level->activeObjects[i];
        Entity* entity = object ? object->GetEntity() : nullptr;
        if (entity && entity->name == wanted) {
            object->EnableCollisions(enable, t1, t2, 0.0f);
            return true;
        }
    }
    for (int i = 0; i < Level->meshGroups.Count(); ++i) {
        const ActiveMeshGroup* g = Level->meshGroups[i];
        if (!g || !g->Mesh || !(g->Mesh->name == wanted))
            continue;
        // Only the first group whose mesh bears the name is changed, with every one of its
        // objects.
        ForEachGroupObject(*g, [&](PhysicsObject* object) { object->EnableCollisions(enable, t1, t2, 0.0f); });
        return true;
    }
    // False when neither an active object nor a group mesh has the name.
    return false;
}
