#pragma once

#include "math/Vector3.h"

#include <cstdint>

class Plane;
struct MeshVertex;

// One vertex of a glass pane (an NTU mesh vertex): position, normal, one uv
// pair. Default construction leaves the fields unset.
struct SoupVertex {
    Vector3 position;
    Vector3 normal;
    float u;
    float v;

    SoupVertex() = default;
    explicit SoupVertex(const MeshVertex& m);
    MeshVertex ToMeshVertex() const;
};

// A convex polygon of at most kMaxVertices vertices, held in place so that
// cutting allocates nothing.
class SoupPolygon {
public:
    static constexpr int kMaxVertices = 32;

    // Results of ClassifyPlane.
    enum Side { ON_PLANE = 1, FRONT = 2, BACK = 3, SPANNING = 4 };
    // Results of Split (and PolygonSoup::Split).
    enum SplitResult { SPLIT = 0, ALL_FRONT = 2, ALL_BACK = 3, DEGENERATE = -5 };

    SoupPolygon() = default;
    SoupPolygon(const SoupPolygon& other) = default;
    // Copies the tag, the count and the vertices in use.
    SoupPolygon& operator=(const SoupPolygon& other);

    // A vertex past the last slot is ignored.
    void AddVertex(const SoupVertex& vertex);
    void Reverse();
    int ClassifyPlane(const Plane& plane, float epsilon) const;
    // Cuts the polygon into a front and a back piece. The pieces are built
    // through AddVertex, so neither ever holds more than kMaxVertices.
    int Split(const Plane& plane, SoupPolygon& front, SoupPolygon& back, float epsilon) const;

    SoupVertex vertices[kMaxVertices];
    int32_t count = 0;
    int32_t tag = -1;
};
