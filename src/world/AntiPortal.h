#pragma once

#include "core/Array.h"
#include "core/Object.h"
#include "math/AABB.h"
#include "math/Plane.h"
#include "math/Vector3.h"

#include <cstdint>

class WorldMesh;

// Counts anti-portals built from meshes, for their names; the World's
// release sets it back to 0.
extern int gAntiPortalCounter;

// A closed convex occluder. Only visibility code (the renderer's) uses its
// hull; the server keeps its name, switch state and hull all the same.
class AntiPortal : public Object {
public:
    // Edge neighbours are 16-bit triangle numbers, 65535 meaning none: a
    // hull of more triangles is refused.
    static constexpr int kMaxHullTriangles = 65535;

    AntiPortal() = default;
    // Hull of the mesh's vertices, named "<mesh>_antyp<counter>".
    explicit AntiPortal(const WorldMesh& mesh);
    AntiPortal(const AntiPortal&) = delete;
    AntiPortal& operator=(const AntiPortal&) = delete;
    ~AntiPortal() override;

    Stream& Load(Stream& stream) override;
    Stream& Save(Stream& stream) override;
    const char* GetClassName() const override { return "AntiPortal"; }
    // Result of the last Load: the record was read and its hull is closed.
    bool LoadedClosed() const { return loadedClosed; }

    void BuildPlanes();
    // True when every hull edge is run the other way by another triangle.
    bool BuildEdgeNeighbours();
    void Prepare(float scale);

    AABB box;
    Array<Plane*> planes;
    Array<int32_t> trianglePlanes;
    Array<uint16_t> edgeNeighbours;
    Array<uint8_t> triangleFlags;
    Array<Vector3> hullVertices;
    Array<uint16_t> hullIndices;
    bool disabled = false;
    // What the anti-portal hides from the current eye, cached by the
    // renderer's visibility code (null until first needed); it goes with the
    // anti-portal.
    Array<Plane*>* occluderPlanes = nullptr;
    void DeleteOccluderPlanes();

private:
    void DeletePlanes();
    bool loadedClosed = false;
};
