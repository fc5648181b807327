#pragma once

#include "core/Array.h"
#include "math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class WorldMesh;

// A welded triangle: vertex indices in stored order (the smallest first,
// cyclic order kept) and the edges of its slots: slot 0 runs vertex[0] to
// vertex[1], slot 1 vertex[1] to vertex[2], slot 2 vertex[2] to vertex[0].
struct FloorGenTriangle {
    int32_t vertex[3];
    int32_t edge[3];
    uint8_t visited;
};

// A welded edge (vertexA <= vertexB) joining one triangle (an open edge) or
// two. A side is the triangle's slot of the edge plus one, mod 3.
struct FloorGenEdge {
    int32_t vertexA, vertexB;
    int32_t triangleCount;
    int32_t triangleA, triangleB;
    int32_t sideA, sideB;
};

// The hash the generators key their maps with, over bytes in memory order.
uint32_t FloorGenHash(const uint8_t* bytes, size_t count);

// (b - a) x (c - a), not normalised.
Vector3 TriangleNormal(const Vector3& a, const Vector3& b, const Vector3& c);

// What both floor generators share: the walkable triangles of world meshes,
// welded where corners have the same bytes (so 0.0 and -0.0 stay apart) and
// joined through shared edges, then cut into connected floors whose open
// edges are walked into boundary loops. A generator is filled by AddMesh,
// drained once by producing its floors, and then dropped.
class FloorGeneratorBase {
public:
    FloorGeneratorBase() = default;
    FloorGeneratorBase(const FloorGeneratorBase&) = delete;
    FloorGeneratorBase& operator=(const FloorGeneratorBase&) = delete;

    // Adds the mesh's triangles whose normal, normalised, has a y below
    // -cos (slope): seen from above with y up, the triangles wound clockwise
    // and no steeper than the slope. A mesh with an index past its vertices
    // adds nothing; an incomplete last triangle is ignored. A triangle met
    // again (same corners, same cyclic order) is dropped, and so is one that
    // would be the third on one of its edges, leaving no trace.
    void AddMesh(const WorldMesh& mesh, int slopeDegrees);

    // The index of the vertex with exactly p's bytes, added when new.
    int GetOrAddVertex(const Vector3& p);
    // The next open edge of the boundary after open edge e, turning around
    // the vertex at which e starts in its triangle; -1 when the walk meets an
    // edge it passed or passes more edges than it can remember.
    int NextOpenEdge(int e) const;
    // The vertex that edges e1 and e2 share.
    int SharedVertex(int e1, int e2) const;

    Array<Vector3> vertices;
    Array<FloorGenTriangle> triangles;
    Array<FloorGenEdge> edges;

    // How many edges a walk around one vertex remembers.
    static constexpr int kWalkHistory = 128;

protected:
    // Produces the floors in the order of their lowest-numbered triangle.
    // orient (contour) orients a closed loop; when it refuses, the loop is
    // dropped and the floor's remaining open edges are ignored. A floor
    // whose boundary cannot be walked is lost, its triangles with it.
    template <class FloorT, class ContourT, class Orient>
    void ProduceFloors(Array<FloorT*>& out, Orient orient);

private:
    enum class EdgeEntry { Created, Joined, Unchanged };
    struct EdgeUndo {
        int32_t edge;
        EdgeEntry entry;
    };

    void AddWalkableTriangle(const Vector3& p0, const Vector3& p1, const Vector3& p2);
    // The new triangle's index, -1 when the stored triple exists.
    int AddTriangle(int i0, int i1, int i2);
    void RemoveLastTriangle();
    // The edge's index, -1 when it joins two triangles already.
    int AddEdge(int a, int b, int triangle, int side, EdgeUndo& undo);
    void UndoEdge(const EdgeUndo& undo);

    // Takes the unvisited triangles connected to the first unvisited one,
    // in the order they are taken, and their open edges.
    void CollectFloor(int& scan, int& remaining, Array<int>& taken, Array<int>& open);
    enum class LoopWalk { Closed, Failed };
    // Walks the loop of the last open edge, taking its edges off open.
    LoopWalk WalkLoop(Array<int>& open, Array<Vector3>& points) const;

    std::unordered_multimap<uint32_t, int32_t> vertexMap{100};
    std::unordered_multimap<uint32_t, int32_t> edgeMap{100};
    std::unordered_multimap<uint32_t, int32_t> triangleMap{100};
};

template <class FloorT, class ContourT, class Orient>
void FloorGeneratorBase::ProduceFloors(Array<FloorT*>& out, Orient orient)
{
    int remaining = triangles.Count();
    int scan = 0;
    while (remaining > 0) {
        Array<int> taken, open;
        CollectFloor(scan, remaining, taken, open);
        FloorT* floor = new FloorT;
        for (int t : taken) {
            const FloorGenTriangle& tri = triangles[t];
            floor->AddTriangle(vertices[tri.vertex[0]], vertices[tri.vertex[1]], vertices[tri.vertex[2]]);
        }
        bool failed = false;
        while (open.Count() > 0) {
            Array<Vector3> points;
            if (WalkLoop(open, points) == LoopWalk::Failed) {
                failed = true;
                break;
            }
            ContourT* contour = new ContourT;
            contour->points = points;
            if (!orient(*contour)) {
                delete contour;
                break;
            }
            floor->AddContour(contour);
        }
        if (failed)
            delete floor;
        else
            out.Push(floor);
    }
}
