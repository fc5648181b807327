/*
 * Builds physics bodies for two callers: sphere or stacked-sphere bodies for physics objects,
 * sized by a size parameter, and bodies made from level meshes, whose shape follows a type code (a
 * shrunken triangle, a convex hull or a movable triangle mesh). Both paths fill a KitBodyInfo, let
 * UnderwaterDamping raise its damping, choose a collision filter from the group argument or a
 * default when it is -1, and then construct a KitBody for the caller. Convex hulls go through the
 * engine's hull cache when the mesh has no pack index, keyed by file name, mesh name, a variant
 * flag and a checksum of the vertices. Mass is the shape's volume times 100, and where a solid's
 * mass properties are known, UseSolidMass replaces the shape's inertia and centre of mass.
 */
#include "physics/world/HavokWorld.h"

#include "core/Crc.h"

#include "physics/kit/ConvexHullBuild.h"
#include "physics/kit/ConvexHullCache.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitMassProperties.h"
#include "physics/kit/KitShape.h"
#include "physics/world/PhysicsEngine.h"
#include "world/WorldMesh.h"

#include <bit>
#include <cmath>
#include <vector>

namespace {

// Level-mesh hulls collide with the library's usual margin, drawn in from
// their faces so that their surface stays where the mesh's is: with none,
// resting contacts come from the penetration solver and jitter, and a pile
// of crates never falls asleep.
constexpr float kHullMargin = 0.04f;

// The body turns about the solid's own centre of mass with its inertia
// tensor, scaled from the unit-mass solid to the body's mass. A solid of
// no volume leaves the shape's defaults.
void UseSolidMass(KitBodyInfo& info, KitMassProperties solid)
{
    // Written as a negated comparison, so a NaN mass is refused along with zero and negative ones.
    if (!(solid.mass > 0.0f))
        return;
    // info.mass must already hold the body's final mass: a solid of mass 2 for a body of mass 60
    // is scaled by 30.
    solid.Scale(info.mass / solid.mass);
    info.hasInertiaTensor = true;
    for (int i = 0; i < 9; ++i)
        info.inertiaTensor[i] = solid.inertiaTensor.m[i / 3][i % 3];
    info.centerOfMass = solid.centerOfMass;
}

// Checksum of a mesh's unscaled vertex positions (the bits of x, y, z): the
// geometry part of its hull cache key, never 0.
uint32_t VertexChecksum(const WorldMesh& mesh)
{
    uint32_t crc = 0;
    uint64_t length = 0;
    for (int i = 0; i < mesh.vertices.Count(); ++i) {
        const Vector3 p = mesh.VertexPosition(i);
        uint8_t bytes[12];
        const float xyz[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            // Each float is split into bytes low byte first by shifting, so the checksum does not
            // depend on the host's byte order.
            const uint32_t bits = std::bit_cast<uint32_t>(xyz[k]);
            for (int b = 0; b < 4; ++b)
                bytes[k * 4 + b] = static_cast<uint8_t>(bits >> (8 * b));
        }
        crc = CrcUpdate(crc, bytes, sizeof bytes);
        // Twelve bytes per vertex: 100 vertices give CrcFinish a length of 1200.
        length += sizeof bytes;
    }
    const uint32_t sum = CrcFinish(crc, length);
    // A zero result becomes 1, so a real checksum never equals the 0 that CreateLevelMeshBody
    // passes when the mesh is not cacheable.
    return sum != 0 ? sum : 1;
}

// Sums the signed volumes of the tetrahedra from the origin to each triangle; the absolute value
// makes winding order irrelevant, and indices left over after the last full triangle are ignored.
// Example: the triangle (1,0,0), (0,1,0), (0,0,1) adds 1/6.
float MeshVolume(const std::vector<Vector3>& v, const Array<uint16_t>& indices)
{
    float volume = 0.0f;
    for (int t = 0; t + 2 < indices.Count(); t += 3)
        volume += v[indices[t]].Dot(v[indices[t + 1]].Cross(v[indices[t + 2]])) / 6.0f;
    return std::fabs(volume);
}

} // namespace

// Only while underwater: each damping keeps its distance to 1 divided by the raise factor, so 0
// with RaiseLinear 2 becomes 0.5.
void HavokWorld::UnderwaterDamping(float& linear, float& angular) const
{
    if (!underwater)
        return;
    const PhysicsTuning::Underwater& uw = engine->tuning.underwater;
    linear = 1.0f - (1.0f - linear) / uw.RaiseLinear;
    angular = 1.0f - (1.0f - angular) / uw.RaiseAngular;
}

KitBody* HavokWorld::CreateBodyForPhysicsObject(Vector3& pivot, float size, int type, int group)
{
    // Mass grows with the cube of size: size 5 gives s = 1 and mass 10000, size 10 gives s = 2 and
    // mass 80000.
    const float s = size * 0.2f;
    KitBodyInfo info;
    info.mass = 10000.0f * s * s * s;
    info.motionType = KIT_MOTION_DYNAMIC;
    info.linearDamping = 0.0f;
    info.angularDamping = 0.0f;
    UnderwaterDamping(info.linearDamping, info.angularDamping);
    // A group of -1 selects this default, which is 23 for type 100 and 4 otherwise.
    int defaultGroup = 4;
    // Types 1 and 9 are a single bouncy sphere of radius 5.5s whose pivot is its centre.
    if (type == 1 || type == 9) {
        info.shape = KitShape::CreateSphere(5.5f * s);
        info.friction = 0.5f;
        info.restitution = 0.9f;
        pivot = Vector3(0.0f, 0.0f, 0.0f);
    } else {
        if (type == 2 || type == 10) {
            // With s = 1 the lowest sphere reaches -2.2 - 2.6 = -4.8, where the probe ray starts.
            const Vector3 c[3] = {{0.0f, -2.2f * s, 0.0f}, {0.0f, s, 0.0f}, {0.0f, 4.0f * s, 0.0f}};
            const float r[3] = {2.6f * s, 3.0f * s, 1.5f * s};
            info.shape = KitShape::CreateMultiSphere(c, r, 3);
            info.friction = 0.5f;
            info.restitution = 0.4f;
        } else {
            // The lowest sphere again reaches -3.15 - 1.65 = -4.8 times s, so both stacks share
            // the same probe ray and pivot.
            const Vector3 c[4] = {{0.0f, -3.15f * s, 0.0f}, {0.0f, -0.5f * s, 0.0f}, {0.0f, 2.5f * s, 0.0f},
                                  {0.0f, 4.5f * s, 0.0f}};
            const float r[4] = {1.65f * s, 2.0f * s, 2.0f * s, s};
            info.shape = KitShape::CreateMultiSphere(c, r, 4);
            info.friction = 1.0f;
            info.restitution = 0.0f;
            if (type == 100)
                defaultGroup = 23;
        }
        // The pivot sits at -5.5s, the end of the probe ray.
        pivot = Vector3(0.0f, -5.5f * s, 0.0f);
    }
    info.filterInfo = MakeCollisionFilterInfo(static_cast<uint32_t>(group == -1 ? defaultGroup : group), 0);
    KitBody* body = new KitBody(info);
    body->SetProperty(KIT_PROPERTY_NO_TRACE, 1);
    // The stacks stand on a probe ray below the lowest sphere.
    if (info.shape->GetKind() == KIT_SHAPE_MULTI_SPHERE)
        body->SetProbeRay(Vector3(0.0f, -4.8f * s, 0.0f), Vector3(0.0f, -5.5f * s, 0.0f));
    return body;
}

// Returns null, leaving mass unset, for a missing or vertexless mesh, a type without a shape, or a
// shape that cannot be built; otherwise mass receives the reported mass.
KitBody* HavokWorld::CreateLevelMeshBody(WorldMesh* mesh, float& mass, int type, int group)
{
    if (!mesh || mesh->vertices.Count() == 0)
        return nullptr;
    const bool needsIndices = type == 5 || type == 6 || type == 8 || type == 13;
    // Types 5, 6, 8 and 13 are refused with fewer than one triangle's worth of indices.
    if (needsIndices && mesh->indices.Count() < 3)
        return nullptr;
    const float scale = mesh->scale;
    std::vector<Vector3> points;
    for (int i = 0; i < mesh->vertices.Count(); ++i)
        points.push_back(mesh->VertexPosition(i) * scale);

    KitBodyInfo info;
    info.motionType = KIT_MOTION_BOX_INERTIA;
    info.linearDamping = 0.05f;
    info.angularDamping = 0.0f;
    UnderwaterDamping(info.linearDamping, info.angularDamping);
    info.filterInfo = MakeCollisionFilterInfo(static_cast<uint32_t>(group == -1 ? 3 : group), 0);

    if (type == 6 || type == 13) {
        // The two farthest vertices, then the vertex farthest from their line.
        const float minSize = 0.005f / scale;
        int bi = -1, bj = -1;
        float best = -1.0f;
        // Tests every pair, so the cost grows with the square of the vertex count.
        for (size_t i = 0; i < points.size(); ++i)
            for (size_t j = i + 1; j < points.size(); ++j) {
                float d = (mesh->VertexPosition(static_cast<int>(j)) - mesh->VertexPosition(static_cast<int>(i)))
                              .LengthSquared();
                if (d > best) {
                    best = d;
                    bi = static_cast<int>(i);
                    bj = static_cast<int>(j);
                }
            }
        // Squared distances are compared with the squared minimum; fewer than two vertices leave
        // bi at -1.
        if (bi < 0 || best < minSize * minSize)
            return nullptr;
        Vector3 a = mesh->VertexPosition(bi);
        Vector3 axis = mesh->VertexPosition(bj) - a;
        axis.Normalize();
        int bk = -1;
        float far = -1.0f;
        for (int k = 0; k < mesh->vertices.Count(); ++k) {
            if (k == bi || k == bj)
                continue;
            Vector3 d = mesh->VertexPosition(k) - a;
            float off = (d - axis * d.Dot(axis)).LengthSquared();
            if (off > far) {
                far = off;
                bk = k;
            }
        }
        // A third vertex lying almost on the line of the first two gives no triangle.
        if (bk < 0 || far * 0.5f < minSize)
            return nullptr;
        Vector3 p[3] = {points[bi], points[bj], points[bk]};
        Vector3 g = (p[0] + p[1] + p[2]) * (1.0f / 3.0f);
        for (Vector3& v : p)
            v = g + (v - g) * 0.8f;
        info.shape = KitShape::CreateTriangle(p[0], p[1], p[2], 0.01f);
        if (!info.shape)
            return nullptr;
        // A triangle body always gets mass 10, both reported and used.
        mass = 10.0f;
        info.mass = 10.0f;
    } else if (type == 4 || type == 7 || type == 11 || type == 12) {
        std::vector<Vector4> planes;
        std::vector<Vector3> vertices;
        float volume = 0.0f;
        KitMassProperties solid;
        // Types 4 and 11 are cached apart from 7 and 12 by this flag, even for the same mesh.
        const bool variant = type == 4 || type == 11;
        // Only meshes with no pack index are looked up or stored, and only when the engine has a
        // cache.
        const bool cacheable = mesh->packIndex == -1 && engine->HullCache;
        const uint32_t geometry = cacheable ? VertexChecksum(*mesh) : 0;
        const ConvexHullCache::Entry* hit =
            cacheable ? engine->HullCache->Find(mesh->fileName.c_str(), mesh->name.c_str(), variant, geometry)
                      : nullptr;
        if (hit) {
            TakeCachedHull(*hit, scale, planes, vertices, volume, &solid);
        } else {
            // A failed build stores nothing in the cache.
            if (!BuildWeldedHull(points, planes, vertices, volume, &solid))
                return nullptr;
            if (cacheable)
                engine->HullCache->Add(mesh->fileName.c_str(), mesh->name.c_str(), planes, vertices, scale, variant,
                                       geometry);
        }
        // A closed convex solid needs at least four faces.
        if (planes.size() < 4)
            return nullptr;
        info.shape = KitShape::CreateConvexVertices(vertices.data(), static_cast<int>(vertices.size()), kHullMargin);
        if (!info.shape)
            return nullptr;
        mass = volume * 100.0f;
        // The reported mass keeps the raw value while the body gets at least 30: volume 0.2
        // reports 20 but weighs 30.
        info.mass = mass > 30.0f ? mass : 30.0f;
        // Runs after info.mass is final, since it scales the solid to that mass.
        UseSolidMass(info, solid);
    } else if (type == 5 || type == 8) {
        info.shape = KitShape::CreateMovableMesh(points.data(), static_cast<int>(points.size()), mesh->indices.Data(),
                                                 mesh->indices.Count(), 0.05f);
        if (!info.shape)
            return nullptr;
        // Mass comes from the enclosed volume of the scaled triangles.
        mass = MeshVolume(points, mesh->indices) * 100.0f;
        info.mass = mass;
        // The 16-bit indices are widened for ComputeSolid.
        std::vector<uint32_t> triangles(mesh->indices.Data(), mesh->indices.Data() + mesh->indices.Count());
        KitMassProperties solid;
        if (mass > 0.0f && KitMassProperties::ComputeSolid(points, triangles, false, 1.0f, solid))
            UseSolidMass(info, solid);
    } else {
        // No shape for other types: no body.
        return nullptr;
    }
    // A body needs a positive mass to move; a flat mesh gets the least one.
    if (!(info.mass > 0.0f))
        info.mass = 0.001f;
    return new KitBody(info);
}
