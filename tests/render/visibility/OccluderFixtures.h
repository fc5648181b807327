#pragma once

#include "world/AntiPortal.h"
#include "world/WorldTestUtil.h"

#include <memory>

// A closed box-shaped anti-portal as the level loader keeps it: hull wound
// clockwise seen from outside, planes with their representatives and the
// edge neighbours built.
inline std::unique_ptr<AntiPortal> BoxAntiPortal(const Vector3& min, const Vector3& max)
{
    std::unique_ptr<WorldMesh> mesh(MakeBoxMesh("box_antyp", min.x, min.y, min.z, max.x, max.y, max.z));
    auto antiPortal = std::make_unique<AntiPortal>();
    for (int i = 0; i < mesh->vertices.Count(); i++)
        antiPortal->hullVertices.Push(mesh->VertexPosition(i));
    for (int i = 0; i < mesh->indices.Count(); i++)
        antiPortal->hullIndices.Push(mesh->indices[i]);
    antiPortal->box = AABB(min, max);
    antiPortal->BuildPlanes();
    EXPECT_TRUE(antiPortal->BuildEdgeNeighbours());
    return antiPortal;
}
