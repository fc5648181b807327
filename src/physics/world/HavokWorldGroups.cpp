/*
 * Manages the level's active mesh groups held in meshGroups: each ActiveMeshGroup record ties a
 * mesh to an optional static body, an optional dynamic object, debris meshes, flags and a delete
 * time. ReorganizePinnedMeshes hands pending debris to unpinned groups by a key derived from names
 * and numbers every group's Index, which SaveWorld uses with meshGroupSlots to lay out slots.
 * Per-number settings in meshGroupParams set debris lifetimes, listener rules and script
 * notifications. Activation removes a group's static body and either frees its pinned object or
 * brings its debris into the world, then spreads to any group whose box touches an activated one.
 * Groups are removed by swapping the last record into the freed position, so loops that remove do
 * not advance their index.
 */
#include "physics/world/HavokWorld.h"

#include "physics/world/BlastGeometry.h"

#include "core/SaveToken.h"
#include "core/StreamValue.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitRayCollector.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsGlassHooks.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/world/TraceResult.h"
#include "script/Script.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Marks the start of this section in a save stream; LoadWorld refuses a stream that does not begin
// with it.
const uint16_t kHavokWorldToken = 24144;

PhysicsObjectHooks& Objects()
{
    return *PhysicsObjectHooks::GetInstance();
}

// Hides the entity and its direct children only, not deeper descendants.
void HideWithChildren(Entity* e)
{
    e->flags |= ENTITY_FLAG_NODRAW;
    for (int i = 0; i < e->children.Count(); ++i)
        if (e->children[i])
            e->children[i]->flags |= ENTITY_FLAG_NODRAW;
}

} // namespace

// Drops everything before "statdest", swaps its first four letters for "phys" and removes the
// first "Shape" (or, failing that, "shape"): "wall_statdestShape01" gives "physdest01". A name
// without "statdest" comes back unchanged, and null gives an empty string.
String HavokWorld::MakeDebrisKey(const char* statdestName)
{
    std::string name = statdestName ? statdestName : "";
    size_t at = name.find("statdest");
    if (at == std::string::npos)
        return String(name.c_str());
    std::string key = "phys" + name.substr(at + 4);
    size_t shape = key.find("Shape");
    if (shape == std::string::npos)
        shape = key.find("shape");
    if (shape != std::string::npos)
        key.erase(shape, 5);
    return String(key.c_str());
}

void HavokWorld::ReorganizePinnedMeshes()
{
    std::vector<std::pair<std::string, int>> keys;
    for (int i = 0; i < meshGroups.Count(); ++i) {
        ActiveMeshGroup* g = meshGroups[i];
        // Index records each group's position at this moment, the slot SaveWorld writes it to.
        g->Index = i;
        // Pinned groups and groups without a mesh receive no debris.
        if (g->Pinned || !g->Mesh)
            continue;
        String key = MakeDebrisKey(g->Mesh->name.c_str());
        keys.emplace_back(key.Text(), i);
    }
    // Empties pendingDebris; a debris mesh whose name contains no key is dropped from the list
    // without joining a group.
    while (pendingDebris.Count() > 0) {
        WorldMesh* e = pendingDebris[0];
        const char* name = e->name.Text();
        for (const auto& k : keys) {
            // The first group whose key occurs in the debris name takes it.
            if (strstr(name, k.first.c_str())) {
                meshGroups[k.second]->Debris.Push(e);
                break;
            }
        }
        // The last entry moves to the front.
        pendingDebris.RemoveAtSwap(0);
    }
    // SaveWorld writes this many slots, including those of groups removed later.
    meshGroupSlots = meshGroups.Count();
}

// Sets or clears the flag on every group whose mesh has this number; the return value is the count
// of all groups, not of those changed.
int HavokWorld::SetGroupFlag(uint8_t group, uint8_t flag, bool set)
{
    for (int i = 0; i < meshGroups.Count(); ++i) {
        ActiveMeshGroup* g = meshGroups[i];
        if (g->Mesh && g->Mesh->meshGroup == group)
            g->Flags = static_cast<uint8_t>(set ? (g->Flags | flag) : (g->Flags & ~flag));
    }
    return meshGroups.Count();
}

int HavokWorld::ActiveMeshGroupEnable(uint8_t group, bool enable)
{
    return SetGroupFlag(group, MESH_GROUP_DISABLED, !enable);
}

int HavokWorld::ActiveMeshGroupStaticMeshEnable(uint8_t group, bool enable)
{
    for (int i = 0; i < meshGroups.Count(); ++i) {
        ActiveMeshGroup* g = meshGroups[i];
        if (!g->Mesh || g->Mesh->meshGroup != group || !g->StaticBody)
            continue;
        // Adds the body only when it is out of the world and removes it from whichever world holds
        // it, so repeated calls change nothing.
        if (enable && !g->StaticBody->IsInWorld())
            kitWorld->AddBody(g->StaticBody);
        else if (!enable && g->StaticBody->IsInWorld())
            g->StaticBody->GetWorld()->RemoveBody(g->StaticBody);
    }
    return meshGroups.Count();
}

int HavokWorld::ActiveMeshGroupRecurrentActivationEnable(uint8_t group, bool enable)
{
    return SetGroupFlag(group, MESH_GROUP_NO_RECURRENT_ACTIVATION, !enable);
}

void HavokWorld::ActiveMeshGroupSetActivationParams(uint8_t group, const ActiveMeshGroupParams& params)
{
    // Inserts or overwrites the settings for this number; they are read later by DebrisTimeToDie,
    // ApplyListenerRule and ExplodeMesh.
    meshGroupParams[group] = params;
}

int HavokWorld::SetCollisionGroupMeshGroup(uint8_t group, uint32_t collisionGroup)
{
    for (int i = 0; i < meshGroups.Count(); ++i) {
        ActiveMeshGroup* g = meshGroups[i];
        if (!g->Mesh || g->Mesh->meshGroup != group || !g->StaticBody)
            continue;
        g->StaticBody->SetFilterInfo(MakeCollisionFilterInfo(collisionGroup, 0));
        // A body already in a world must have that world refresh its filter, or the new group
        // takes no effect there.
        if (g->StaticBody->IsInWorld())
            g->StaticBody->GetWorld()->UpdateCollisionFilterOnBody(g->StaticBody);
    }
    return meshGroups.Count();
}

void HavokWorld::SetTimeToDeleteMeshGroup(uint8_t group, float time, float spread)
{
    if (meshGroups.Count() == 0)
        return;
    if (time == 0.0f) {
        // Walks backward because each removal moves the last record into position i, a record this
        // loop has already checked.
        for (int i = meshGroups.Count() - 1; i >= 0; --i)
            if (i < meshGroups.Count() && meshGroups[i]->Mesh && meshGroups[i]->Mesh->meshGroup == group)
                DeleteMeshGroup(i, 0);
        return;
    }
    for (int i = 0; i < meshGroups.Count();) {
        ActiveMeshGroup* g = meshGroups[i];
        if (!g->Mesh || g->Mesh->meshGroup != group) {
            ++i;
            continue;
        }
        // Adds an offset of up to spread with a random sign: time 5 and spread 2 give a delete
        // time between 3 and 7.
        float x = static_cast<float>(rand()) / 2147483648.0f * spread;
        if (rand() % 2 == 0)
            x = -x;
        float t = time + x;
        // A negative result becomes a tiny positive delay, so the group still waits instead of
        // being deleted here.
        if (t < 0.0f)
            t = 0.00000001f;
        if (t == 0.0f) {
            DeleteMeshGroup(i, 0);
            // i stays put, because the last record has just been swapped into it.
            continue;
        }
        g->DeleteTime = t;
        ++i;
    }
}

// Frees the record and moves the last one into index, so pointers to the freed record and earlier
// positions of the last one are stale afterwards.
void HavokWorld::RemoveGroupAt(int index)
{
    delete meshGroups[index];
    meshGroups.RemoveAtSwap(index);
}

void HavokWorld::DeleteMeshGroup(int index, uint8_t flag)
{
    (void)flag;
    if (index < 0 || index >= meshGroups.Count())
        return;
    ActiveMeshGroup* g = meshGroups[index];
    // The static body leaves the world first, whichever branch follows.
    RemoveBodyFromWorld(g->StaticBody);
    // A group with a dynamic object deletes that object; otherwise its debris entities are
    // destroyed through the owner world and the list is emptied.
    if (g->DynamicObject) {
        Objects().DeleteObject(g->DynamicObject);
    } else {
        World* w = ownerWorld;
        for (int i = 0; i < g->Debris.Count(); ++i)
            if (w)
                w->DestroyEntity(g->Debris[i]);
        g->Debris.Reset(0);
    }
    if (g->Mesh) {
        // The mesh itself is not destroyed: it loses its physics object link and is hidden with
        // its children.
        g->Mesh->physicsObject = nullptr;
        HideWithChildren(g->Mesh);
    }
    RemoveGroupAt(index);
}

void HavokWorld::ForgetMesh(WorldMesh* mesh)
{
    if (!mesh)
        return;
    // Bodies owned by the mesh leave the world but stay in levelBodies.
    for (int i = 0; i < levelBodies.Count(); ++i)
        if (levelBodies[i]->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER) == static_cast<Entity*>(mesh))
            RemoveBodyFromWorld(levelBodies[i]);
    for (int i = 0; i < meshGroups.Count();) {
        ActiveMeshGroup* g = meshGroups[i];
        int at = g->Debris.Find(mesh);
        if (at >= 0)
            g->Debris.RemoveAt(at);
        if (g->Mesh == mesh) {
            // No increment: the record swapped into i is checked next.
            RemoveGroupAt(i);
            continue;
        }
        ++i;
    }
    int pending = pendingDebris.Find(mesh);
    if (pending >= 0)
        pendingDebris.RemoveAt(pending);
}

bool HavokWorld::CheckStartGlass(KitBody* body, const Vector3& position, float range, const Vector3& push)
{
    // Only a live body carrying a glass pointer counts as glass; any other body returns false and
    // breaks nothing.
    Glass* glass = KitBody::IsLive(body) ? body->GetPropertyPointer<Glass>(KIT_PROPERTY_GLASS) : nullptr;
    if (!glass)
        return false;
    PhysicsGlassHooks* panes = PhysicsGlassHooks::GetInstance();
    panes->Break(glass, position, range, push);
    // Liveness is tested again after Break, and only a body that is not fixed is released as a
    // fragment.
    if (KitBody::IsLive(body) && !body->IsFixed())
        panes->ReleaseFragment(glass, body, position, push);
    return true;
}

bool HavokWorld::POLineTrace(Entity* entity, const Vector3& from, const Vector3& to, TraceResult* result)
{
    KitBody* body = FindMeshBody(entity, false);
    if (!body || !result)
        return false;
    KitRayHit hit;
    KitRayCollector collector(from, to, hit);
    // The entity's body is the only candidate, so other bodies cannot block this trace.
    collector.AddBroadphaseCandidate(body);
    if (!collector.GetHitBody())
        return false;
    result->SetHit(from, to, hit, body, entity);
    return true;
}

// --- Save section ------------------------------------------------------------

bool HavokWorld::SaveWorld(Stream& stream)
{
    if (!WriteToken(stream, kHavokWorldToken))
        return false;
    // Each params entry is its number, then Notify as a bool and seven values in the order
    // LoadWorld reads them.
    WriteValue(stream, static_cast<uint32_t>(meshGroupParams.size()));
    for (const auto& [number, p] : meshGroupParams) {
        WriteValue(stream, static_cast<uint32_t>(number));
        WriteValue(stream, p.Notify != 0);
        WriteValue(stream, p.MaxMass);
        WriteValue(stream, p.ListenerThreshold1);
        WriteValue(stream, p.MinMass);
        WriteValue(stream, p.ListenerThreshold2);
        WriteValue(stream, p.ListenerChance);
        WriteValue(stream, p.DeleteTimeSpread);
        WriteValue(stream, p.DeleteTime);
    }
    WriteValue(stream, static_cast<uint32_t>(levelBodies.Count()));
    for (int i = 0; i < levelBodies.Count(); ++i) {
        KitBody* b = levelBodies[i];
        Entity* e = b->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
        // Only the low byte of the filter is saved; LoadWorld compares the whole filter with it.
        WriteValue(stream, static_cast<uint8_t>(b->GetFilterInfo() & 0xFF));
        WriteValue(stream, static_cast<int32_t>(e ? e->flags : 0));
        WriteValue(stream, static_cast<int8_t>(b->IsInWorld() ? 1 : 0));
        WriteValue(stream, static_cast<int8_t>(e && e->world ? 1 : 0));
        // -1 stands in for a missing owner's time to die.
        WriteValue(stream, e ? e->timeToDie : -1.0f);
    }
    WriteValue(stream, static_cast<uint32_t>(levelObjects.Count()));
    for (int i = 0; i < levelObjects.Count(); ++i) {
        PhysicsObject* o = levelObjects[i];
        KitBody* b = o ? Objects().GetBody(o) : nullptr;
        if (!b) {
            // An object without a body writes only a zero marker.
            WriteValue(stream, static_cast<int8_t>(0));
            continue;
        }
        WriteValue(stream, static_cast<int8_t>(1));
        WriteValue(stream, b->GetPosition());
        WriteValue(stream, b->GetRotation());
        // The object's own block, which LoadWorld expects to begin with its type and size.
        Objects().SaveObject(o, stream);
        Entity* e = b->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
        WriteValue(stream, static_cast<int32_t>(e ? e->flags : 0));
        WriteValue(stream, e ? e->timeToDie : -1.0f);
    }
    WriteValue(stream, static_cast<uint32_t>(meshGroupSlots));
    // Groups go to the slot given by Index; empty slots become zero markers. Five slots with
    // groups at indices 0, 2 and 4 write 1, 0, 1, 0, 1.
    std::vector<ActiveMeshGroup*> slots(static_cast<size_t>(meshGroupSlots > 0 ? meshGroupSlots : 0), nullptr);
    for (int i = 0; i < meshGroups.Count(); ++i)
        if (meshGroups[i]->Index >= 0 && meshGroups[i]->Index < meshGroupSlots)
            slots[static_cast<size_t>(meshGroups[i]->Index)] = meshGroups[i];
    for (ActiveMeshGroup* g : slots) {
        WriteValue(stream, static_cast<int8_t>(g ? 1 : 0));
        if (!g)
            continue;
        WriteValue(stream, static_cast<uint32_t>(g->Index));
        WriteValue(stream, (g->Flags & MESH_GROUP_DISABLED) != 0);
        WriteValue(stream, (g->Flags & MESH_GROUP_NO_RECURRENT_ACTIVATION) != 0);
        WriteValue(stream, g->DeleteTime);
    }
    return true;
}

bool HavokWorld::LoadWorld(Stream& stream)
{
    if (!ReadToken(stream, kHavokWorldToken))
        return false;
    uint32_t n = 0;
    ReadValue(stream, n);
    // Params are replaced, not merged.
    meshGroupParams.clear();
    // At most 256 entries are read, and numbers are cut to 8 bits: 300 is stored under 44.
    for (uint32_t i = 0; i < n && i < 256; ++i) {
        uint32_t number = 0;
        bool notify = false;
        ActiveMeshGroupParams p;
        ReadValue(stream, number);
        ReadValue(stream, notify);
        ReadValue(stream, p.MaxMass);
        ReadValue(stream, p.ListenerThreshold1);
        ReadValue(stream, p.MinMass);
        ReadValue(stream, p.ListenerThreshold2);
        ReadValue(stream, p.ListenerChance);
        ReadValue(stream, p.DeleteTimeSpread);
        ReadValue(stream, p.DeleteTime);
        p.Notify = notify ? 1 : 0;
        meshGroupParams[static_cast<uint8_t>(number & 0xFF)] = p;
    }
    // The section must be of this level: counts beyond the current lists are refused.
    uint32_t bodyCount = 0;
    ReadValue(stream, bodyCount);
    if (bodyCount > static_cast<uint32_t>(levelBodies.Count()))
        return false;
    for (uint32_t i = 0; i < bodyCount; ++i) {
        uint8_t group = 0;
        int32_t flags = 0;
        int8_t inKit = 0, inWorld = 0;
        float timeToDie = -1.0f;
        ReadValue(stream, group);
        ReadValue(stream, flags);
        ReadValue(stream, inKit);
        ReadValue(stream, inWorld);
        ReadValue(stream, timeToDie);
        // Saved entries apply to levelBodies by position.
        KitBody* b = levelBodies[static_cast<int>(i)];
        Entity* e = b->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
        if (e) {
            e->flags = static_cast<uint32_t>(flags);
            e->timeToDie = timeToDie;
        }
        // A body saved outside the world is removed; one saved inside is left where it is, not
        // re-added.
        if (inKit == 0)
            RemoveBodyFromWorld(b);
        // The filter is rebuilt only when it differs from the saved byte.
        if (b->GetFilterInfo() != group) {
            b->SetFilterInfo(MakeCollisionFilterInfo(group, 0));
            if (b->IsInWorld())
                b->GetWorld()->UpdateCollisionFilterOnBody(b);
        }
        if (e) {
            // Owners saved outside the world are removed from it, and every owner is marked dying.
            if (inWorld == 0 && ownerWorld)
                ownerWorld->RemoveEntity(e);
            e->flags |= ENTITY_FLAG_DYING;
        }
    }
    uint32_t objectCount = 0;
    ReadValue(stream, objectCount);
    if (objectCount > static_cast<uint32_t>(levelObjects.Count()))
        return false;
    for (uint32_t i = 0; i < objectCount; ++i) {
        int8_t present = 0;
        ReadValue(stream, present);
        PhysicsObject* o = levelObjects[static_cast<int>(i)];
        KitBody* b = o ? Objects().GetBody(o) : nullptr;
        Entity* e = b ? b->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER) : nullptr;
        if (!present) {
            if (e)
                e->timeToDie = 0.0f;
            continue;
        }
        // A present record with no body to restore fails the load.
        if (!b)
            return false;
        // A short stream leaves the body where it is.
        Vector3 p = b->GetPosition();
        Quaternion q = b->GetRotation();
        ReadValue(stream, p);
        ReadValue(stream, q);
        b->SetPosition(p);
        b->SetRotation(q);
        // The object's type and size lead its block; the object exists.
        int32_t type = 0;
        float size = 0.0f;
        ReadValue(stream, type);
        // Read and not used, so LoadObject starts reading after them.
        ReadValue(stream, size);
        if (!Objects().LoadObject(o, stream))
            return false;
        int32_t flags = 0;
        float timeToDie = -1.0f;
        ReadValue(stream, flags);
        ReadValue(stream, timeToDie);
        if (e) {
            e->flags = static_cast<uint32_t>(flags);
            e->timeToDie = timeToDie;
        }
    }
    uint32_t slots = 0;
    ReadValue(stream, slots);
    if (slots > static_cast<uint32_t>(meshGroups.Count()))
        return false;
    std::vector<int> absent;
    for (uint32_t s = 0; s < slots; ++s) {
        int8_t present = 0;
        ReadValue(stream, present);
        if (!present) {
            absent.push_back(static_cast<int>(s));
            continue;
        }
        uint32_t index = 0;
        bool disabled = false, noRecurrent = false;
        float deleteTime = -1.0f;
        ReadValue(stream, index);
        ReadValue(stream, disabled);
        ReadValue(stream, noRecurrent);
        ReadValue(stream, deleteTime);
        // A slot naming a group beyond the current list fails the load.
        if (index >= static_cast<uint32_t>(meshGroups.Count()))
            return false;
        ActiveMeshGroup* g = meshGroups[static_cast<int>(index)];
        // The flags are replaced by the two saved bits; any other bits are cleared.
        g->Flags = static_cast<uint8_t>((disabled ? MESH_GROUP_DISABLED : 0) |
                                        (noRecurrent ? MESH_GROUP_NO_RECURRENT_ACTIVATION : 0));
        g->DeleteTime = deleteTime;
    }
    // Removes from the highest position down. With five groups and slots 1 and 4 absent, removing
    // 1 first would move group 4 into 1, and position 4 would then be past the end.
    for (auto it = absent.rbegin(); it != absent.rend(); ++it)
        if (*it < meshGroups.Count())
            RemoveGroupAt(*it);
    // 49 steps of 0.00001 s advance the simulation only 0.00049 s in total after the bodies are
    // restored.
    for (int i = 0; i < 49; ++i)
        kitWorld->Step(0.00001f);
    return true;
}

// --- Activation ----------------------------------------------------------------

float HavokWorld::DebrisTimeToDie(uint8_t group) const
{
    auto it = meshGroupParams.find(group);
    if (it == meshGroupParams.end())
        return static_cast<float>(10 + rand() % 10);
    // DeleteTime plus a random part of DeleteTimeSpread.
    return it->second.DeleteTime + it->second.DeleteTimeSpread * static_cast<float>(rand()) / 2147483648.0f;
}

void HavokWorld::ApplyListenerRule(PhysicsObject* object, uint8_t group)
{
    auto it = meshGroupParams.find(group);
    if (!object || it == meshGroupParams.end() || !it->second.Notify)
        return;
    const ActiveMeshGroupParams& p = it->second;
    KitBody* body = Objects().GetBody(object);
    float m = body ? body->GetMass() : 0.0f;
    // Only masses strictly between MinMass and MaxMass qualify, and the chance grows with mass:
    // ListenerChance 20 at half of MaxMass gives rand() % 100 < 30, about 30%.
    if (p.MinMass < m && m < p.MaxMass && static_cast<float>(rand() % 100) < p.ListenerChance * (1.0f + m / p.MaxMass))
        Objects().EnableCollisions(object, true, p.ListenerThreshold1, p.ListenerThreshold2, 0.0f);
}

void HavokWorld::ExplodeMesh(int index, const Vector3& p, float r, float s, int ownerClient, int userValue, float D,
                             int serial)
{
    if (index < 0 || index >= meshGroups.Count())
        return;
    ActiveMeshGroup* g = meshGroups[index];
    WorldMesh* mesh = g->Mesh;
    const uint8_t number = mesh ? mesh->meshGroup : 0;
    // Measured before the group's record is freed, in either branch.
    float dist = (g->Center - p).Length();
    RemoveBodyFromWorld(g->StaticBody);

    if (g->Pinned) {
        PhysicsObject* o = g->DynamicObject;
        // The object and centre are copied because RemoveGroupAt frees g.
        Vector3 center = g->Center;
        RemoveGroupAt(index);
        if (o) {
            Objects().Enable(o, true);
            Objects().Activate(o, true);
            ApplyListenerRule(o, number);
        }
        KitBody* body = o ? Objects().GetBody(o) : nullptr;
        if (mesh && strstr(mesh->name.Text(), "autodelete")) {
            float t = DebrisTimeToDie(number);
            // An "autodelete" mesh keeps the sooner time to die (or takes this one when none is
            // set, -1), and its body never deactivates until then.
            if (mesh->timeToDie == -1.0f || mesh->timeToDie > t) {
                if (body)
                    body->SetNeverDeactivate();
                mesh->timeToDie = t;
            }
        }
        if (mesh)
            mesh->flags |= ENTITY_FLAG_DYING;
        Vector3 point = body ? body->GetCenterOfMass() : center;
        Vector3 d = center - p;
        if (mesh)
            NearestVertexPush(mesh, p, dist, point, d);
        // Falloff from the centre: r = 6 at dist 3 gives f = 0.5 and damage D * sin(pi/4), about
        // 0.71 D; no radius gives 0.
        float f = r > 0.0f ? 1.0f - dist / r : 0.0f;
        if (f < 0.0f)
            f = 0.0f;
        float damage = D * std::sin(f * 3.14159265f / 2.0f);
        // Distances of 0.0001 or less give no impulse, since the direction would not be defined.
        if (o && static_cast<double>(dist) > 0.0001) {
            d.Normalize();
            Objects().ApplyImpulse(o, d * (s * f), &point);
        }
        gScript.SendGameMessage("EXPLOSION", "%e,%f,%f,%f,%d,%d,%d,%f", static_cast<Entity*>(mesh),
                                static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z), serial,
                                ownerClient, userValue, static_cast<double>(damage));
        return;
    }

    // The handler of "EXPLODEMESH" may delete or explode groups: the message
    // goes last, once this group's record is gone and its debris is out.
    auto params = meshGroupParams.find(number);
    const bool notify = params != meshGroupParams.end() && params->second.Notify;
    // Copied because the record holding the list is freed below.
    Array<WorldMesh*> debris = g->Debris;
    if (mesh) {
        for (int i = 0; i < mesh->children.Count(); ++i)
            if (mesh->children[i])
                mesh->children[i]->flags |= ENTITY_FLAG_NODRAW;
        if (ownerWorld)
            ownerWorld->RemoveEntity(mesh);
    }
    RemoveGroupAt(index);
    for (int i = 0; i < debris.Count(); ++i) {
        WorldMesh* e = debris[i];
        if (ownerWorld) {
            ownerWorld->AddEntity(e);
            ownerWorld->RegisterMesh(e);
        }
        // Each debris mesh gets its own random lifetime from the group's settings.
        e->timeToDie = DebrisTimeToDie(number);
        PhysicsObject* q = e->physicsObject;
        if (!q)
            continue;
        // Debris starts at rest, then only pieces inside radius r get a push, a tenth as strong as
        // the pinned case.
        Objects().SetVelocity(q, Vector3(0.0f, 0.0f, 0.0f));
        Objects().Enable(q, true);
        Objects().Activate(q, true);
        ApplyListenerRule(q, number);
        Vector3 c = e->GetCenter();
        float ed = (c - p).Length();
        KitBody* body = Objects().GetBody(q);
        Vector3 point = body ? body->GetCenterOfMass() : c;
        Vector3 d = c - p;
        NearestVertexPush(e, p, ed, point, d);
        if (ed < r) {
            float f = 1.0f - ed / r;
            if (f < 0.0f)
                f = 0.0f;
            if (static_cast<double>(ed) > 0.0001) {
                d.Normalize();
                Objects().ApplyImpulse(q, d * (s * f / 10.0f), &point);
            }
        }
    }
    if (notify)
        gScript.SendGameMessage("EXPLODEMESH", "%d,%f,%f,%f", static_cast<int>(number), static_cast<double>(p.x),
                                static_cast<double>(p.y), static_cast<double>(p.z));
}

void HavokWorld::ActivateGroupAt(int index, std::vector<AABB>& boxes)
{
    ActiveMeshGroup* g = meshGroups[index];
    // Groups flagged against recurrent activation add no box, so they never start a chain.
    if (!(g->Flags & MESH_GROUP_NO_RECURRENT_ACTIVATION) && g->Mesh)
        boxes.push_back(g->Mesh->worldBox);
    // A copy: the blast outlives the group's record, which ExplodeMesh frees.
    const Vector3 centre = g->Center;
    // Strength 0 and damage 0: debris is released without any push.
    ExplodeMesh(index, centre, 6.0f, 0.0f, 0, 0, 0.0f, 0);
}

void HavokWorld::ActiveMeshGroupActivate(uint8_t group)
{
    // Clears the disabled flag for this number first, so its groups can activate even if they were
    // disabled.
    ActiveMeshGroupEnable(group, true);
    std::vector<AABB> boxes;
    for (int i = 0; i < meshGroups.Count();) {
        if (meshGroups[i]->Mesh && meshGroups[i]->Mesh->meshGroup == group)
            ActivateGroupAt(i, boxes);
        else
            ++i;
    }
    // The chain: groups of any number whose box touches an activated box.
    const float tolerance = 0.005f;
    size_t processed = 0;
    // Repeats passes until a pass adds no box; each activation removes a group, so it ends.
    while (boxes.size() > processed) {
        processed = boxes.size();
        for (int i = 0; i < meshGroups.Count();) {
            ActiveMeshGroup* g = meshGroups[i];
            bool activated = false;
            for (size_t j = 0; j < boxes.size() && g->Mesh; ++j) {
                // Groups still disabled are never chained, whatever their box touches.
                if (BoxesTouchWithin(g->Mesh->worldBox, boxes[j], tolerance) && !(g->Flags & MESH_GROUP_DISABLED)) {
                    ActivateGroupAt(i, boxes);
                    activated = true;
                    break;
                }
            }
            if (!activated)
                ++i;
        }
    }
}
