// A glass pane's break state: impacts, shattering into the prepared
// fragments, and letting pinned fragments go over time.
#include "world/Glass.h"

#include "script/Script.h"
#include "script/ScriptValue.h"
#include "world/GlassBodyHooks.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

// These defaults stand until ReadTuning finds the matching key. Delay and speed feed
// GlassActivationTime, and the two delete times feed SetTimeToDie.
float gGlassActivationDelay = 1.0f;
float gGlassActivationSpeed = 1.0f;
float gGlassTimeToDelete = 30.0f;
float gGlassTimeToDeleteRnd = 10.0f;
float gGlassExplosionRangeModifier = 0.6f;

namespace {

GlassBodyHooks gNoGlassBodies;

// Which pane holds each fragment mesh in its slots: a mesh that goes away
// tells its pane through this, whatever became of its physics object.
std::unordered_map<const WorldMesh*, Glass*>& FragmentOwners()
{
    // A function-local static is built on its first call, so it can be used from any constructor
    // whatever the order of static initialisation.
    static std::unordered_map<const WorldMesh*, Glass*> owners;
    return owners;
}

// Which pane each pane mesh carries: a script may destroy the mesh of a
// pane, and the pane must not reach it afterwards.
std::unordered_map<const WorldMesh*, Glass*>& PaneOwners()
{
    static std::unordered_map<const WorldMesh*, Glass*> panes;
    return panes;
}

} // namespace

// Every physics call a pane makes goes through this pointer, which starts at the file-local
// instance above.
GlassBodyHooks* gGlassBodyHooks = &gNoGlassBodies;

Glass::Glass(World& world_, WorldMesh* owner_) : owner(owner_), world(&world_)
{
    // A null owner gets no entry. A second pane built on the same mesh replaces the first pane's
    // entry.
    if (owner)
        PaneOwners()[owner] = this;
    ReadTuning();
}

Glass::~Glass()
{
    // The pane-mesh record goes first, so a lookup by the pane's mesh cannot find a pane that is
    // half torn down.
    ForgetPaneMesh();
    ReleaseFragments();
}

Glass* Glass::OfPaneMesh(const WorldMesh* mesh)
{
    auto it = PaneOwners().find(mesh);
    return it == PaneOwners().end() ? nullptr : it->second;
}

void Glass::ForgetPaneMesh()
{
    auto it = PaneOwners().find(owner);
    // The entry is erased only while it is still this pane's, so a pane registered later on the
    // same mesh keeps its own.
    if (it != PaneOwners().end() && it->second == this)
        PaneOwners().erase(it);
    // With owner null, a first Break returns without shattering.
    owner = nullptr;
}

namespace {

void ReadTuningKey(const ScriptValue& table, const char* key, float& value)
{
    ScriptValue field = table.GetField(key);
    if (!field.IsNil())
        value = field.ToFloat();
}

}  // namespace

void Glass::ReadTuning()
{
    // A closed script, or a Tweak or Glass that is not a table, leaves every tuning value
    // unchanged.
    if (!gScript.IsOpen())
        return;
    ScriptValue tweak = gScript.GetGlobals().GetField("Tweak");
    if (!tweak.IsTable())
        return;
    ScriptValue glass = tweak.GetField("Glass");
    if (!glass.IsTable())
        return;
    // A key the table leaves out keeps its value: read as 0, a missing
    // ActivationSpeed would divide every activation time by zero.
    ReadTuningKey(glass, "ActivationDelay", gGlassActivationDelay);
    ReadTuningKey(glass, "ActivationSpeed", gGlassActivationSpeed);
    ReadTuningKey(glass, "TimeToDelete", gGlassTimeToDelete);
    ReadTuningKey(glass, "TimeToDeleteRnd", gGlassTimeToDeleteRnd);
    ReadTuningKey(glass, "ExplosionRangeModifier", gGlassExplosionRangeModifier);
}

float GlassActivationTime(float distance, float radius)
{
    // With a radius, fragments inside it get a negative time and fly at once. With speed 1 and
    // radius 3, distance 1 gives -2 and distance 5 gives 2 seconds.
    if (radius > 0.0f)
        return (distance - radius) / gGlassActivationSpeed;
    // Without a radius, defaults of speed 1 and delay 1 turn distance 2 into 3 seconds. Since a
    // distance is never negative, a positive delay and speed always leave every fragment pinned at
    // first.
    return distance / gGlassActivationSpeed + gGlassActivationDelay;
}

float GlassFragmentDistance(const WorldMesh& mesh, const Vector3& point)
{
    Array<Vector3> v;
    // World-space vertex positions are taken through the mesh's matrix.
    v.Resize(mesh.vertices.Count());
    for (int i = 0; i < v.Count(); ++i)
        v[i] = mesh.matrix.TransformPoint(mesh.VertexPosition(i));
    // The box centre is the first candidate, so a mesh with no vertices measures to its centre.
    Vector3 q = mesh.worldBox.GetCenter();
    float best = (q - point).LengthSquared();
    for (int i = 0; i < v.Count(); ++i) {
        float sq = (v[i] - point).LengthSquared();
        if (sq < best) {
            best = sq;
            q = v[i];
        }
    }
    // The distance is compared squared, so 0.0001 means within 0.01 units; a vertex that close
    // skips the quadratic pair search.
    if (best > 0.0001f) {
        // Every pair of vertices, not only the edges: the point's foot on
        // the line through them when it falls strictly between them.
        for (int i = 0; i < v.Count(); ++i) {
            for (int j = i + 1; j < v.Count(); ++j) {
                const Vector3& a = v[i];
                const Vector3& b = v[j];
                Vector3 ab = a - b;
                // This passes only when the foot falls strictly between a and b. For a=(0,0,0),
                // b=(2,0,0) and point (1,1,0), the dots are 2 and -2, the foot is (1,0,0), and the
                // distance is 1, against 1.414 to either vertex.
                if (!(ab.Dot(point - b) > 0.0f && ab.Dot(point - a) < 0.0f))
                    continue;
                Vector3 e = b - a;
                e.Normalize();
                Vector3 x = a + e * e.Dot(point - a);
                float sq = (x - point).LengthSquared();
                if (sq < best) {
                    best = sq;
                    q = x;
                }
            }
        }
    }
    return (q - point).Length();
}

void Glass::QueueImpact(const Vector3& position, float radius, const Vector3& direction)
{
    // Only one impact is kept per tick; the latest call wins.
    impactPosition = position;
    impactRadius = radius;
    impactDirection = direction;
    impactPending = 1;
}

void Glass::Tick(float seconds)
{
    if (impactPending) {
        impactPending = 0;
        Break(impactPosition, impactRadius, impactDirection);
    }
    // Queued impacts are handled even before the first break, but release timing runs only between
    // the break and done.
    if (!broken || done)
        return;
    timeSinceBreak += seconds;
    // The list is sorted latest first, so the back holds the earliest. With times 0.5 and 1.2, a
    // timeSinceBreak of 0.6 lets the first go and stops at the second. A time equal to the clock
    // still waits.
    while (pendingFragments.Count() > 0) {
        GlassFragment* f = pendingFragments[pendingFragments.Count() - 1];
        if (f->activationTime >= timeSinceBreak)
            break;
        SetTimeToDie(f->mesh);
        PhysicsObject* object = f->mesh->physicsObject;
        gGlassBodyHooks->SetPinned(object, false);
        gGlassBodyHooks->Activate(object, true);
        delete f;
        pendingFragments.PopBack();
    }
    // Once done, later ticks still handle queued impacts but release nothing.
    if (pendingFragments.Count() == 0)
        done = 1;
}

void Glass::Break(const Vector3& position, float radius, const Vector3& direction)
{
    if (!broken) {
        // The pane's own mesh is gone: nothing is left to shatter.
        if (!owner)
            return;
        // A pane never prepared has no body to take out.
        if (paneBody)
            gGlassBodyHooks->RemoveBody(*world, paneBody);
        // Children and the pane mesh leave the world before Shatter adds the fragments.
        owner->KillAllChildren(-1);
        world->RemoveEntity(owner);
        Shatter(position, radius, direction);
        broken = 1;
    } else if (!BreakMore(position, radius, direction)) {
        return;
    }
    gScript.SendGameMessage("BROKEN_GLASS", "%f,%f,%f,%d", static_cast<double>(position.x),
                            static_cast<double>(position.y), static_cast<double>(position.z),
                            static_cast<int>(world->frameCounter));
}

void Glass::SetTimeToDie(WorldMesh* mesh)
{
    const double r = static_cast<double>(std::rand());
    // Because rand() returns an int, r / 2^31 stays below 1. With the defaults, each mesh gets 30
    // seconds plus less than 10.
    mesh->timeToDie = gGlassTimeToDelete + static_cast<float>(r * gGlassTimeToDeleteRnd / 2147483648.0);
}

void Glass::LetGoAtOnce(GlassFragment* fragment, float distance, const Vector3& position, const Vector3& direction,
                        bool unpin)
{
    // The lengths are clamped to 0.01, here and for k and distance below, so no division meets
    // zero.
    const float length = std::max(direction.Length(), 0.01f);
    SetTimeToDie(fragment->mesh);
    PhysicsObject* object = fragment->mesh->physicsObject;
    Vector3 centre = gGlassBodyHooks->GetMassCenterPosition(object);
    Vector3 away = centre - position;
    const float k = std::max(away.Length(), 0.01f);
    distance = std::max(distance, 0.01f);
    // The direction plus a push away from the impact of length L / d.
    Vector3 velocity = direction + away * (length / distance / k);
    gGlassBodyHooks->Enable(object, true);
    if (unpin)
        gGlassBodyHooks->SetPinned(object, false);
    gGlassBodyHooks->Activate(object, true);
    gGlassBodyHooks->SetVelocity(object, velocity);
    // The two lengths cancel, so the impulse is the direction divided by the distance, twice the
    // direction at 0.5.
    gGlassBodyHooks->Hit(object, position, direction * (length / distance / length));
    // The record is freed here; the caller removes its pointer from the list afterwards.
    delete fragment;
}

void Glass::Shatter(const Vector3& position, float radius, const Vector3& direction)
{
    // Every fragment mesh joins the world before any is timed or let go.
    for (int i = 0; i < unreleasedFragments.Count(); ++i)
        world->AddEntity(unreleasedFragments[i]->mesh);
    while (unreleasedFragments.Count() > 0) {
        // The loop always takes index 0, and RemoveAtSwap(0) then moves the last entry to the
        // front. The final order is left to SortPending.
        GlassFragment* f = unreleasedFragments[0];
        const float distance = GlassFragmentDistance(*f->mesh, position);
        f->activationTime = GlassActivationTime(distance, radius);
        PhysicsObject* object = f->mesh->physicsObject;
        gGlassBodyHooks->SetAngularDamping(object, 0.3f);
        if (f->activationTime < 0.0f) {
            // unpin is false because these bodies were never pinned; later impacts pass true.
            LetGoAtOnce(f, distance, position, direction, false);
        } else {
            gGlassBodyHooks->Enable(object, true);
            gGlassBodyHooks->SetPinned(object, true);
            pendingFragments.Push(f);
        }
        unreleasedFragments.RemoveAtSwap(0);
    }
    // Sorting puts the earliest at the back, where Tick pops.
    SortPending();
}

bool Glass::BreakMore(const Vector3& position, float radius, const Vector3& direction)
{
    bool released = false;
    for (int i = 0; i < pendingFragments.Count();) {
        GlassFragment* f = pendingFragments[i];
        const float distance = GlassFragmentDistance(*f->mesh, position);
        const float t = GlassActivationTime(distance, radius);
        // Times only fall, so another impact can hasten a fragment but never delay it.
        if (t < f->activationTime)
            f->activationTime = t;
        PhysicsObject* object = f->mesh->physicsObject;
        if (f->activationTime < 0.0f) {
            LetGoAtOnce(f, distance, position, direction, true);
            released = true;
            // i is not advanced, so the entry swapped into i is checked next.
            pendingFragments.RemoveAtSwap(i);
        } else {
            gGlassBodyHooks->Enable(object, true);
            gGlassBodyHooks->SetPinned(object, true);
            ++i;
        }
    }
    SortPending();
    return released;
}

void Glass::SortPending()
{
    // Latest first; among equal times the earlier record stays ahead.
    const int n = pendingFragments.Count();
    // Each pass swaps the latest remaining time into position i.
    for (int i = 0; i < n; ++i) {
        int best = i;
        for (int j = i + 1; j < n; ++j)
            if (pendingFragments[j]->activationTime > pendingFragments[best]->activationTime)
                best = j;
        std::swap(pendingFragments[i], pendingFragments[best]);
    }
}

void Glass::ReleaseFragment(KitBody* body, const Vector3& point, const Vector3& impulse)
{
    // Only the first fragment whose body matches is let go, searching from the back; a body with
    // no match changes nothing.
    for (int i = pendingFragments.Count() - 1; i >= 0; --i) {
        GlassFragment* f = pendingFragments[i];
        PhysicsObject* object = f->mesh->physicsObject;
        if (!object || gGlassBodyHooks->GetBody(object) != body)
            continue;
        SetTimeToDie(f->mesh);
        gGlassBodyHooks->SetPinned(object, false);
        gGlassBodyHooks->Activate(object, true);
        gGlassBodyHooks->Hit(object, point, impulse);
        delete f;
        pendingFragments.RemoveAt(i);
        // Releasing the last pending fragment marks the pane done, as Tick does.
        if (pendingFragments.Count() == 0)
            done = 1;
        return;
    }
}

void Glass::ForgetFragment(WorldMesh* mesh)
{
    Array<GlassFragment*>* lists[2] = {&unreleasedFragments, &pendingFragments};
    for (Array<GlassFragment*>* list : lists) {
        for (int i = list->Count() - 1; i >= 0; --i) {
            // Null entries are skipped, and every matching record is deleted, not only the first.
            if ((*list)[i] && (*list)[i]->mesh == mesh) {
                delete (*list)[i];
                list->RemoveAt(i);
            }
        }
    }
}

Glass* Glass::OwnerOfFragment(const WorldMesh* mesh)
{
    auto it = FragmentOwners().find(mesh);
    return it == FragmentOwners().end() ? nullptr : it->second;
}

void Glass::AddFragmentSlot(WorldMesh* mesh)
{
    fragments.Push(mesh);
    // Null slots still take a position, so slot indices keep matching the pieces. A mesh that
    // another pane recorded is taken over by this one.
    if (mesh)
        FragmentOwners()[mesh] = this;
}

void Glass::ClearFragmentSlot(int slot)
{
    // The slot must be a valid index; an empty slot changes nothing.
    WorldMesh* mesh = fragments[slot];
    if (!mesh)
        return;
    fragments[slot] = nullptr;
    // A mesh may stand in one slot only; never drop another pane's record.
    auto it = FragmentOwners().find(mesh);
    if (it != FragmentOwners().end() && it->second == this)
        FragmentOwners().erase(it);
}

void Glass::ClearFragmentSlots()
{
    for (int i = 0; i < fragments.Count(); ++i)
        ClearFragmentSlot(i);
    fragments.Reset(0);
}

void Glass::RemoveFragmentMesh(WorldMesh* mesh)
{
    if (!mesh)
        return;
    // Find returns the first slot holding the mesh.
    const int slot = fragments.Find(mesh);
    if (slot >= 0)
        ClearFragmentSlot(slot);
    // Also out of the lists, so that no tick reaches a freed mesh (a script
    // may destroy a fragment that is still pinned in place).
    ForgetFragment(mesh);
}

bool Glass::HeldByWorld(const WorldMesh* mesh) const
{
    // An index of 0 counts as not in the table.
    return mesh->world != nullptr || (mesh->index != 0 && world->GetEntityByIndex(mesh->index) == mesh);
}

void Glass::DeleteFragmentMesh(WorldMesh* mesh)
{
    if (!mesh)
        return;
    // The mesh leaves the entity slots before it is deleted, so the table never holds a freed
    // pointer.
    world->entitySlots.Remove(mesh);
    delete mesh;
}

void Glass::ReleaseFragments()
{
    // Only the records are deleted here; the meshes are handled by the slot loop below.
    while (unreleasedFragments.Count() > 0) {
        delete unreleasedFragments[0];
        unreleasedFragments.RemoveAtSwap(0);
    }
    while (pendingFragments.Count() > 0) {
        delete pendingFragments[0];
        pendingFragments.RemoveAtSwap(0);
    }
    cutNormals.Reset(0);
    cutIndices.Reset(0);
    // Meshes the World never took are the pane's own; the World deletes
    // those it holds (active, or still in its entity table).
    for (int i = 0; i < fragments.Count(); ++i) {
        WorldMesh* mesh = fragments[i];
        if (!mesh)
            continue;
        // The slot is cleared before any delete, so FragmentOwners never keys on a freed mesh.
        ClearFragmentSlot(i);
        if (!HeldByWorld(mesh))
            DeleteFragmentMesh(mesh);
    }
    ClearFragmentSlots();
    // Only broken is reset; done and timeSinceBreak keep their values.
    broken = 0;
}
