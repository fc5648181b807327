/*
 * Gives a ragdoll body's convex hull as planes, vertices and volume. It first looks in the
 * engine's hull cache by model file and body name. Otherwise it welds the body's scaled vertices
 * into a hull and caches the result. On failure the outputs are left empty and zero.
 */
#include "physics/ragdolls/RagdollHull.h"

#include "core/String.h"
#include "physics/kit/ConvexHullBuild.h"
#include "physics/kit/ConvexHullCache.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/ragdolls/RagdollTemplate.h"

void GetRagdollHull(PhysicsEngine& engine, const String& modelFile, const RagdollTemplateBody& body, float scale,
                    std::vector<Vector4>& planes, std::vector<Vector3>& vertices, float& volume)
{
    planes.clear();
    vertices.clear();
    volume = 0.0f;
    ConvexHullCache* cache = engine.HullCache;
    const ConvexHullCache::Entry* hit = cache ? cache->Find(modelFile.c_str(), body.name.c_str(), false) : nullptr;
    if (hit) {
        TakeCachedHull(*hit, scale, planes, vertices, volume);
        return;
    }
    std::vector<Vector3> points(static_cast<size_t>(body.vertices.Count()));
    for (int i = 0; i < body.vertices.Count(); ++i)
        points[static_cast<size_t>(i)] = body.vertices[i] * scale;
    // A failed build caches nothing, so the next call for this body tries again.
    if (!BuildWeldedHull(points, planes, vertices, volume)) {
        planes.clear();
        vertices.clear();
        return;
    }
    if (cache)
        cache->Add(modelFile.c_str(), body.name.c_str(), planes, vertices, scale, false);
}
