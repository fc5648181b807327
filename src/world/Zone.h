#pragma once

#include "core/Array.h"
#include "core/Object.h"
#include "math/AABB.h"
#include "math/Plane.h"
#include "math/Vector3.h"

#include <cstdint>

class Entity;
class Portal;
class AntiPortal;

enum : uint8_t {
    ZONE_BOXSHAPED = 0x1,
    ZONE_VISITED = 0x2,
    ZONE_SEEN = 0x4,
    ZONE_ENABLED = 0x8,
};

// A convex volume of the level: plain zones hold member lists and link to
// portals; death, ice, ladder and switch zones answer point questions.
class Zone : public Object {
public:
    Zone();
    Zone(const Zone&) = delete;
    Zone& operator=(const Zone&) = delete;
    ~Zone() override;

    Stream& Load(Stream& stream) override;
    Stream& Save(Stream& stream) override;
    const char* GetClassName() const override { return "Zone"; }

    void BuildPlanes();
    bool IsAxisAligned() const;
    void Prepare(float scale);
    bool ContainsPoint(const Vector3& p) const;
    bool TouchesBox(const AABB& b) const;
    int ClassifyBox(const AABB& b) const;
    bool HasPlaneOf(const Plane& plane) const;
    bool TouchesPortal(const Portal& portal, float thickness) const;
    String GetSwitchKey() const;

    void AddEntity(Entity* e);
    void RemoveEntity(Entity* e);
    void RemoveAllEntities();
    Entity* GetNextEntity(Entity* e) const;

    AABB box;
    Array<Plane*> planes;
    uint8_t flags = ZONE_BOXSHAPED | ZONE_ENABLED;
    Array<Vector3> vertices;
    Array<uint16_t> indices;
    Array<int32_t> portalIndices;
    Array<Portal*> portals;
    Array<AntiPortal*> antiPortals;
    Array<Zone*> visibleZones;
    Entity* firstMember = nullptr;
    int32_t index = -1;

private:
    // Member lists run through the entities' link records of this index.
    bool HasLinkSlot() const { return index >= 0 && index < 64; }
    void DeletePlanes();
};

// 0 apart, 1 crossing, 2 inner within outer (shared faces count as within).
int ClassifyBoxInBox(const AABB& outer, const AABB& inner);
// 0 outside some plane, 1 crossing, 2 inside all (an empty list gives 2).
int ClassifyBoxInPlanes(const Array<Plane*>& planes, const Vector3& centre, const Vector3& halfSize);
// Snaps a near-axis normal to the axis and a near-whole distance to the whole number.
void SnapPlane(Plane& plane);
