// Cutting a glass pane into its fragments at level start, and rebuilding the
// same pieces from the cuts a save stream holds.
#include "world/Glass.h"

#include "core/String.h"
#include "math/Plane.h"
#include "render/materials/MaterialSystem.h"
#include "world/GlassBodyHooks.h"
#include "world/PhysicsHooks.h"
#include "world/PolygonSoup.h"
#include "world/RecordReader.h"
#include "world/World.h"
#include "world/WorldMesh.h"
#include "world/WorldRender.h"

#include <cstdlib>

namespace {

// Fragment bodies: a mesh body of kind 13 in collision group 26, made
// outside the physics world (the break adds them).
const int kFragmentKind = 13;
const float kFragmentSize = 0.1f;
const int kFragmentGroup = 26;

float RandomSigned()
{
    return static_cast<float>(2.0 * std::rand() / 2147483648.0 - 1.0);
}

// A direction across the pane: perpendicular to its thinnest axis.
Vector3 RandomCutNormal(const Vector3& paneAxis)
{
    Vector3 normal = Vector3::Cross(GlassRandomUnit(), paneAxis);
    normal.Normalize();
    return normal;
}

// Cuts soup i by the plane through its box centre; on success the back
// piece takes its place and the front piece is appended.
bool CutSoup(Array<PolygonSoup>& soups, int i, const Vector3& normal)
{
    Plane plane = Plane::FromNormalAndPoint(normal, soups[i].bounds.GetCenter());
    PolygonSoup back, front;
    if (soups[i].Split(plane, back, front) != SoupPolygon::SPLIT)
        return false;
    soups[i] = back;
    soups.Push(front);
    return true;
}

} // namespace

Vector3 GlassRandomUnit()
{
    Vector3 v(0.0f, 0.0f, 0.0f);
    for (int draw = 0; draw < 2; ++draw) {
        v.x = RandomSigned();
        v.y = RandomSigned();
        v.z = RandomSigned();
        if (v.LengthSquared() < 1.0f)
            break;
    }
    v.Normalize();
    return v;
}

void Glass::PrepareSoup(Array<PolygonSoup>& soups, Vector3& paneAxis)
{
    owner->ComputeBounds();
    paneBody = gGlassBodyHooks->FindMeshBody(*world, owner);
    soups.Reset(0);
    soups.Push(PolygonSoup(*owner));
    paneAxis = soups[0].bounds.GetHalfSize().LeastAxis();
}

String Glass::TexturePrefix() const
{
    if (!world || world->levelName.Length() == 0)
        return String("");
    return String("Levels/") + world->levelName + "/";
}

String Glass::BrokenMaterialName() const
{
    MaterialSystem* materials = HostMaterialSystem();
    if (!materials || owner->groups.Count() == 0)
        return String("");
    const String name = owner->groups[0].textureName + "_broken";
    return materials->TextureFileExists(TexturePrefix() + name) ? name : String("");
}

void Glass::CreateFragmentRenderData(WorldMesh* m)
{
    if (!HostRenderer())
        return;
    m->GetGroupIndexRange();
    const AABB kept = m->localBox;
    m->CreateRenderData(HostRenderDevice(), HostMaterialSystem(), TexturePrefix().Text());
    m->localBox = kept;
}

void Glass::BuildFragmentMeshes(const Array<PolygonSoup>& soups)
{
    // Without a renderer the "_broken" texture counts as absent, so the
    // fragments keep the pane's materials.
    const String broken = BrokenMaterialName();
    for (int i = 0; i < soups.Count(); ++i) {
        WorldMesh* m = new WorldMesh(*owner);
        m->name.Append(Format("phys%.2d", i));
        soups[i].WriteToMesh(*m);
        if (broken.Length() != 0 && m->groups.Count() != 0)
            m->groups[0].textureName = broken;
        m->ComputeBounds();
        Vector3 centre;
        m->CenterVertices(centre);
        m->SetPosition(m->position + centre);
        m->flags &= ~ENTITY_FLAG_DYING;
        AddFragmentSlot(m);
    }
}

void Glass::PrecreateFragments()
{
    if (!owner)
        return;
    Array<PolygonSoup> soups;
    Vector3 paneAxis;
    PrepareSoup(soups, paneAxis);
    for (int attempt = 0; attempt < kMaxCuts; ++attempt) {
        Vector3 normal = RandomCutNormal(paneAxis);
        const int i = std::rand() % soups.Count();
        if (CutSoup(soups, i, normal)) {
            cutNormals.Push(normal);
            cutIndices.Push(i);
        }
    }
    const int first = fragments.Count();
    BuildFragmentMeshes(soups);
    for (int i = first; i < fragments.Count(); ++i) {
        WorldMesh* m = fragments[i];
        PhysicsObject* object =
            gPhysicsHooks ? gPhysicsHooks->CreatePhysicsObject(world, m, m->position, m->GetRotation(), kFragmentKind,
                                                                kFragmentSize, kFragmentGroup, true)
                          : nullptr;
        if (!object) {
            ClearFragmentSlot(i);
            delete m;
            continue;
        }
        m->physicsObject = object;
        gGlassBodyHooks->EnableLineTraceCollisions(object, true);
        gGlassBodyHooks->SetGlass(object, this);
        unreleasedFragments.Push(new GlassFragment{m, 0.0f});
        world->SetSlot(m, 0);
    }
    for (int i = first; i < fragments.Count(); ++i)
        if (fragments[i])
            CreateFragmentRenderData(fragments[i]);
}

bool Glass::RecreateFragments(Stream& stream)
{
    cutNormals.Reset(0);
    cutIndices.Reset(0);
    ClearFragmentSlots();
    // The cuts replay on the pane's mesh; without it nothing can be rebuilt.
    if (!owner)
        return false;
    Array<PolygonSoup> soups;
    Vector3 paneAxis;
    PrepareSoup(soups, paneAxis);
    RecordReader in(stream);
    const uint32_t n = in.U32();
    // A cut is a normal and a piece index: 16 bytes.
    if (!in.Ok() || n > static_cast<uint32_t>(kMaxCuts) || !in.Count(n, 16))
        return false;
    for (uint32_t c = 0; c < n; ++c) {
        Vector3 normal = in.Vec3();
        const uint32_t piece = in.U32();
        // A cut names a piece made before it.
        if (!in.Ok() || piece >= static_cast<uint32_t>(soups.Count()))
            return false;
        const int i = static_cast<int>(piece);
        cutNormals.Push(normal);
        cutIndices.Push(i);
        // A stored cut that no longer divides its piece is replaced by
        // random ones, a bounded number of times.
        bool cut = CutSoup(soups, i, normal);
        for (int tries = 1; !cut && tries < kMaxReplayTries; ++tries)
            cut = CutSoup(soups, i, RandomCutNormal(paneAxis));
        if (!cut)
            return false;
    }
    BuildFragmentMeshes(soups);
    return true;
}
