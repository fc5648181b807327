#pragma once

// Where a blast meets the level: shared by the blasts, the destructible mesh
// groups a blast breaks and a ragdoll's blast of its own.
#include "math/AABB.h"
#include "math/Vector3.h"

class KitBody;
class KitWorld;
class WorldMesh;

// v / |v|, and the zero vector for a zero v.
inline Vector3 UnitOrZero(const Vector3& v)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : Vector3(0.0f, 0.0f, 0.0f);
}

// On every axis each box's minimum is at most the other's maximum plus the
// tolerance.
bool BoxesTouchWithin(const AABB& a, const AABB& b, float tolerance);

// Where a blast pushes a mesh: its vertex nearest the blast when that is
// nearer than dist (dist, point and direction then follow the vertex).
void NearestVertexPush(WorldMesh* mesh, const Vector3& blast, float& dist, Vector3& point, Vector3& direction);

// A blast's stand-in for the ragdolls' distance queries, added to the kit
// world: a small fixed sphere at the centre (group 7, mass 10).
KitBody* AddBlastBody(KitWorld& kit, const Vector3& position);
