#pragma once

// Level geometry for the floor generator tests, and the generators' floors
// in one plain form so that both families are checked by the same cases.

#include "nav/FloorGenerator.h"
#include "nav/FloorSet.h"
#include "nav/WaypointFloorGenerator.h"
#include "world/WorldMesh.h"

#include <memory>
#include <vector>

// A world mesh holding the triangles' corners as given, three vertices and
// three indices per triangle (no sharing: the generator welds).
inline std::unique_ptr<WorldMesh> SoupMesh(const std::vector<std::vector<Vector3>>& triangles)
{
    auto mesh = std::make_unique<WorldMesh>();
    for (const auto& triangle : triangles) {
        for (const Vector3& p : triangle) {
            mesh->indices.Push(uint16_t(mesh->vertices.Count()));
            mesh->vertices.Push(MeshVertex{ p.x, p.y, p.z, {} });
        }
    }
    return mesh;
}

struct ContourResult {
    std::vector<Vector3> points;
    int outer;
    bool operator==(const ContourResult&) const = default;
};

struct FloorResult {
    std::vector<Vector3> vertices;
    std::vector<ContourResult> contours;
};

template <class FloorT>
FloorResult ResultOf(const FloorT& floor)
{
    FloorResult result;
    result.vertices.assign(floor.vertices.begin(), floor.vertices.end());
    for (const auto* contour : floor.contours)
        result.contours.push_back({ std::vector<Vector3>(contour->points.begin(), contour->points.end()), contour->outer });
    return result;
}

// The Pathfinder's generator.
struct PathfinderFloorGen {
    using Generator = FloorGenerator;
    static std::vector<FloorResult> Produce(Generator& generator)
    {
        FloorSet set;
        generator.Produce(set.floors);
        std::vector<FloorResult> floors;
        for (const Floor* floor : set.floors)
            floors.push_back(ResultOf(*floor));
        return floors;
    }
};

// The waypoint-set graph's generator.
struct WaypointFloorGen {
    using Generator = WaypointFloorGenerator;
    static std::vector<FloorResult> Produce(Generator& generator)
    {
        WaypointFloorSet set;
        generator.Produce(set);
        std::vector<FloorResult> floors;
        for (const WaypointFloor* floor : set.floors)
            floors.push_back(ResultOf(*floor));
        return floors;
    }
};

// The floors of the meshes, each added with the slope limit.
template <class Gen>
std::vector<FloorResult> Generate(const std::vector<std::vector<std::vector<Vector3>>>& meshes, int slope = 45)
{
    typename Gen::Generator generator;
    for (const auto& triangles : meshes)
        generator.AddMesh(*SoupMesh(triangles), slope);
    return Gen::Produce(generator);
}

// The 3 x 3 grid of unit squares at y = 0 without its centre square, each
// square split into two triangles that face down (walkable).
inline std::vector<std::vector<Vector3>> GridWithoutCentre()
{
    std::vector<std::vector<Vector3>> triangles;
    for (int j = 0; j < 3; j++) {
        for (int i = 0; i < 3; i++) {
            if (i == 1 && j == 1)
                continue;
            const float x = float(i), z = float(j);
            triangles.push_back({ Vector3(x, 0, z), Vector3(x + 1, 0, z), Vector3(x + 1, 0, z + 1) });
            triangles.push_back({ Vector3(x, 0, z), Vector3(x + 1, 0, z + 1), Vector3(x, 0, z + 1) });
        }
    }
    return triangles;
}
