#pragma once

#include "core/Array.h"
#include "core/Object.h"
#include "math/AABB.h"
#include "math/ConvexPolygon.h"

#include <cstdint>

class World;
class WorldMesh;
class Zone;

enum : uint8_t {
    PORTAL_DISABLED = 0x1,
    // Set by a visibility update on every portal it looked through.
    PORTAL_PASSED = 0x2,
};

// A flat convex doorway between zones.
class Portal : public Object {
public:
    Portal() = default;
    Portal(const Portal&) = delete;
    Portal& operator=(const Portal&) = delete;

    // The package record: name, box, vertex count, vertices. A count above
    // the outline's 32 vertices, below 0 or past the data refuses the record:
    // the outline stays empty.
    Stream& Load(Stream& stream) override;
    Stream& Save(Stream& stream) override;
    const char* GetClassName() const override { return "Portal"; }

    void Prepare(float scale);
    // Name, box and outline (boundary edges of the mesh, in polygon order),
    // plane index, back outline. False when the outline has more boundary
    // points than a polygon holds (the portal is then not kept).
    bool BuildFromMesh(World& world, const WorldMesh& mesh);
    void MakeBackPolygon();
    // Takes the outline's plane from the World's plane list (a new entry when
    // no equal plane is there); an outline of fewer than 3 points has none.
    void AddOutlinePlane(World& world);

    AABB box;
    ConvexPolygon outline;
    ConvexPolygon backOutline;
    int32_t planeIndex = -1;
    Array<int32_t> zoneIndices;
    Array<Zone*> zones;
    int32_t mark = 0;
    uint8_t flags = 0;
};
