/*
 * Gives the convex hull of one ragdoll template body at a given scale as planes, vertices and
 * volume. The engine's hull cache, keyed by model file and body name, is tried first. A miss
 * builds the hull from the scaled, welded template vertices and stores it with its scale.
 */
#include "physics/RagdollHull.h"

#include "core/String.h"
#include "physics/ConvexHullBuild.h"
#include "physics/ConvexHullCache.h"
#include "physics/PhysicsEngine.h"
#include "physics/RagdollTemplate.h"

void GetRagdollHull(PhysicsEngine& engine, const String& modelFile, const RagdollTemplateBody& body, float scale,
                    std::vector<Vector4>& planes, std::vector<Vector3>& vertices, float& volume)
{
    planes.clear();
    vertices.clear();
    volume = 0.0f;
    ConvexHullCache* cache = engine.HullCache;
    const ConvexHullCache::Entry* hit = cache ? cache->Find(modelFile.c_str(), body.name.c_str(), false) : nullptr;
    if (hit) {
        planes = hit->planes;
        vertices = hit->vertices;
        // The hull is scaled about the origin, so each plane keeps its normal and only its offset
        // w changes. Cached at 2.0 and asked at 3.0, k = 1.5 turns w = 4 into 6.
        if (planes.size() > 3 && hit->scale != scale && hit->scale != 0.0f) {
            const float k = scale / hit->scale;
            for (Vector4& p : planes)
                p.w *= k;
            for (Vector3& v : vertices)
                v *= k;
        }
        std::vector<Vector4> unused;
        std::vector<Vector3> hullVertices;
        // Only the volume is wanted from this build; its planes and vertices are thrown away.
        BuildHull(vertices, unused, hullVertices, volume);
        return;
    }
    std::vector<Vector3> points(static_cast<size_t>(body.vertices.Count()));
    for (int i = 0; i < body.vertices.Count(); ++i)
        points[static_cast<size_t>(i)] = body.vertices[i] * scale;
    const std::vector<Vector3> welded = Weld(points, 0.0001f);
    // Too few welded points, or a flat set, falls back to the unwelded points.
    const std::vector<Vector3>& use = (welded.size() > 3 && !IsFlat(welded, 1e-11f)) ? welded : points;
    if (!BuildHull(use, planes, vertices, volume)) {
        planes.clear();
        vertices.clear();
        return;
    }
    if (cache)
        cache->Add(modelFile.c_str(), body.name.c_str(), planes, vertices, scale, false);
}
