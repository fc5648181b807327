// A glass pane's save-stream section. Layout (little-endian, no gaps; bool is
// one byte 0 or 1; String is a u32 count including the NUL, then the bytes):
//   u16     token 24176
//   String  pane mesh name (ignored on load)
//   bool    broken
//   bool    done
//   f32     seconds since the first break
//   bool    impact pending
//   3 x f32 impact position
//   f32     impact radius
//   3 x f32 impact direction
//   u32     cut count n (at most 10)
//   n x     { 3 x f32 cut normal, u32 index of the piece that was cut }
//   n + 1 x fragment entry, in piece order:
//     bool  present
//     when present:
//       the fragment's world-mesh save record (u32 type 1, String file
//       name, String entity name, f32 scale, one flag byte, then the
//       world-mesh section)
//       bool  in the World
//       i32   position in the unreleased list, or -1
//       i32   position in the pending list, or -1
//       f32   activation time (only when the pending position is not -1)
// The pieces themselves are not stored: loading replays the cuts on the pane.
#include "world/Glass.h"

#include "core/SaveToken.h"
#include "core/String.h"
#include "world/GlassBodyHooks.h"
#include "world/RecordReader.h"
#include "world/RecordWriter.h"
#include "world/World.h"
#include "world/WorldMesh.h"

#include <cmath>

namespace {

int FirstRecordOf(const Array<GlassFragment*>& list, const WorldMesh* mesh)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] && list[i]->mesh == mesh)
            return i;
    return -1;
}

bool ValidPosition(int32_t position, int fragmentCount)
{
    return position == -1 || (position >= 0 && position < fragmentCount);
}

// Puts a record at a list position, growing the list with empty entries;
// false when the position is taken already.
bool PlaceRecord(Array<GlassFragment*>& list, int position, WorldMesh* mesh, float activationTime)
{
    while (list.Count() <= position)
        list.Push(nullptr);
    if (list[position])
        return false;
    list[position] = new GlassFragment{mesh, activationTime};
    return true;
}

bool HasGaps(const Array<GlassFragment*>& list)
{
    return list.Find(nullptr) >= 0;
}

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

bool Glass::SaveGlass(Stream& stream)
{
    RecordWriter out(stream);
    if (!out.U16(kTokenGlass))
        return false;
    out.Str(owner ? owner->name : String());
    out.U8(broken ? 1 : 0);
    out.U8(done ? 1 : 0);
    out.F32(timeSinceBreak);
    out.U8(impactPending ? 1 : 0);
    out.Vec3(impactPosition);
    out.F32(impactRadius);
    out.Vec3(impactDirection);
    const int n = cutNormals.Count();
    out.U32(static_cast<uint32_t>(n));
    for (int i = 0; i < n; ++i) {
        out.Vec3(cutNormals[i]);
        out.U32(static_cast<uint32_t>(cutIndices[i]));
    }
    for (int slot = 0; slot <= n; ++slot) {
        WorldMesh* mesh = slot < fragments.Count() ? fragments[slot] : nullptr;
        out.U8(mesh ? 1 : 0);
        if (!mesh)
            continue;
        if (!mesh->SaveEntity(stream))
            return false;
        out.U8(mesh->world ? 1 : 0);
        const int unreleased = FirstRecordOf(unreleasedFragments, mesh);
        const int pending = FirstRecordOf(pendingFragments, mesh);
        out.I32(unreleased);
        out.I32(pending);
        if (pending != -1)
            out.F32(pendingFragments[pending]->activationTime);
    }
    return out.Ok();
}

bool Glass::LoadGlass(Stream& stream)
{
    {
        RecordReader in(stream);
        const uint16_t token = in.U16();
        if (!in.Ok() || token != kTokenGlass) {
            // "Token test failure: Glass::LoadGlass()\n" goes to the log only.
            return false;
        }
    }
    ReleaseFragments();
    RecordReader in(stream);
    String paneName;
    in.Str(paneName);
    const uint8_t wasBroken = in.U8();
    const uint8_t wasDone = in.U8();
    const float seconds = in.F32();
    const uint8_t pending = in.U8();
    const Vector3 position = in.Vec3();
    const float radius = in.F32();
    const Vector3 direction = in.Vec3();
    // A time, point or radius no running pane holds would stall its tick or
    // send its fragments off with NaN velocities.
    if (!in.Ok() || !std::isfinite(seconds) || !Finite(position) || !std::isfinite(radius) || !Finite(direction))
        return false;
    broken = wasBroken != 0;
    done = wasDone != 0;
    timeSinceBreak = seconds;
    impactPending = pending != 0;
    impactPosition = position;
    impactRadius = radius;
    impactDirection = direction;

    const bool loaded = RecreateFragments(stream) && LoadFragmentEntries(stream);
    DropUnusableFragments();
    // The tick lets pending fragments go from the end of the list: it must be
    // in the order the running pane keeps it.
    SortPending();
    if (!loaded)
        return false;
    if ((broken || done) && owner) {
        if (owner->physicsObject)
            gGlassBodyHooks->Enable(owner->physicsObject, false);
        owner->KillAllChildren(-1);
        world->RemoveEntity(owner);
    }
    return true;
}

bool Glass::LoadFragmentEntries(Stream& stream)
{
    const int n = fragments.Count();
    for (int slot = 0; slot < n; ++slot) {
        WorldMesh* m = fragments[slot];
        RecordReader in(stream);
        const uint8_t present = in.U8();
        if (!in.Ok())
            return false;
        if (!present) {
            ClearFragmentSlot(slot);
            DeleteFragmentMesh(m);
            continue;
        }
        CreateFragmentRenderData(m);
        m->ComputeBounds();
        m->UpdateTransform(true);
        // The creation header: the mesh is made from the pane, not from it.
        String file, name;
        in.U32();
        in.Str(file);
        in.Str(name);
        in.F32();
        in.U8();
        if (!in.Ok() || !m->LoadEntity(stream))
            return false;
        // No save-stream loader links a fragment to a parent.
        m->lightCount = 0;
        RecordReader rest(stream);
        const uint8_t inWorld = rest.U8();
        const int32_t unreleased = rest.I32();
        const int32_t pendingAt = rest.I32();
        const float activationTime = pendingAt != -1 ? rest.F32() : 0.0f;
        // A fragment is unreleased until the break, then pending: never both.
        // A running pane holds an infinite time for a fragment too far from
        // the impact to ever come loose by time; NaN would break its order.
        if (!rest.Ok() || !ValidPosition(unreleased, n) || !ValidPosition(pendingAt, n) ||
            (unreleased != -1 && pendingAt != -1) || std::isnan(activationTime))
            return false;
        if (inWorld)
            world->AddEntity(m);
        world->SetSlot(m, 0);
        if (m->physicsObject) {
            gGlassBodyHooks->SetGlass(m->physicsObject, this);
        } else {
            // "Warning: creation of PO for glass fragment failed. Destroying
            // fragment in next tick.\n" goes to the log only.
            m->timeToDie = 0.0f;
        }
        if (unreleased != -1 && !PlaceRecord(unreleasedFragments, unreleased, m, 0.0f))
            return false;
        if (pendingAt != -1 && !PlaceRecord(pendingFragments, pendingAt, m, activationTime))
            return false;
    }
    return !HasGaps(unreleasedFragments) && !HasGaps(pendingFragments);
}

void Glass::DropUnusableFragments()
{
    // Empty entries of a refused section. A fragment without a body stays:
    // its time to die of 0 lets the World delete it, and the pane hears of
    // that (FragmentMeshDeleted).
    Array<GlassFragment*>* lists[2] = {&unreleasedFragments, &pendingFragments};
    for (Array<GlassFragment*>* list : lists) {
        for (int i = list->Count() - 1; i >= 0; --i) {
            if (!(*list)[i])
                list->RemoveAt(i);
        }
    }
}
