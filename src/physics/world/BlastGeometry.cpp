/*
 * Helpers for where a blast meets level geometry: a running nearest-vertex search across meshes, a
 * tiny fixed probe body for the kit world, and a box overlap test with slack.
 */
#include "physics/world/BlastGeometry.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"
#include "world/WorldMesh.h"

void NearestVertexPush(WorldMesh* mesh, const Vector3& blast, float& dist, Vector3& point, Vector3& direction)
{
    float nearest = 0.0f;
    Vector3 vertex(0.0f, 0.0f, 0.0f);
    mesh->FindNearestVertex(blast, nearest, vertex);
    // Only a strictly nearer vertex replaces the result, so on a tie across repeated calls the
    // earlier mesh keeps it; direction stays unnormalised.
    if (dist > nearest) {
        dist = nearest;
        point = vertex;
        direction = vertex - blast;
    }
}

KitBody* AddBlastBody(KitWorld& kit, const Vector3& position)
{
    KitBodyInfo info;
    info.shape = KitShape::CreateSphere(0.01f);
    info.position = position;
    info.motionType = KIT_MOTION_FIXED;
    info.filterInfo = MakeCollisionFilterInfo(7, 0);
    info.mass = 10.0f;
    KitBody* body = new KitBody(info);
    kit.AddBody(body);
    return body;
}

bool BoxesTouchWithin(const AABB& a, const AABB& b, float tolerance)
{
    for (int k = 0; k < 3; ++k)
        if (a.min[k] > b.max[k] + tolerance || b.min[k] > a.max[k] + tolerance)
            return false;
    return true;
}
