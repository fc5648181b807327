#pragma once

#include "math/AABB.h"
#include "math/ConvexPolygon.h"
#include "math/ConvexVolume.h"
#include "math/Plane.h"
#include "math/Vector3.h"
#include "render/visibility/AntiPortalOcclusion.h"
#include "render/visibility/VisibleEntityHeap.h"

#include <cstdint>

struct Camera;
class Entity;
class Portal;
class World;
class WorldMesh;
class Zone;

// The process-wide visibility frame: every update adds 1, wrapping to 0 when
// it would reach 0x7FFFFFFF. An entity whose stamp equals it was listed by
// the current update.
extern int32_t gVisFrame;

// Which entities of a World the camera can see. From the zone that holds the
// eye the walk goes through portals into neighbouring zones, narrowing the
// view volume to what each portal still shows; entities are culled against
// that volume, against the anti-portals that hide them and against their
// kill distance. Without a camera zone (or with portals off) the World's
// active entities are culled against the frustum and the anti-portals only.
class PortalVisibility {
public:
    static constexpr int kMaxFlagged = 16;
    // The eye closer than this to a portal's plane looks through it with
    // its volume unchanged.
    static constexpr float kPortalPlaneMargin = 0.1f;
    // Portal boxes are at least this thick on every axis.
    static constexpr float kMinPortalHalfSize = 0.05f;
    static constexpr float kSplitEpsilon = 0.001f;

    PortalVisibility(const Camera& camera, World* world);
    PortalVisibility(const PortalVisibility&) = delete;
    PortalVisibility& operator=(const PortalVisibility&) = delete;

    // One visibility update; the results stay until the next one.
    void Update(bool usePortals, bool skipAntiPortals);
    // The first zone of the World that holds the eye; null when none.
    Zone* FindCameraZone() const;

    // Results of the last update: the entities seen, nearest first.
    const VisibleEntityHeap& Visible() const { return visible; }
    // Accepted entities with a list mark (at most 16 per update), as world
    // meshes: null for those that are not.
    int FlaggedCount() const { return flaggedCount; }
    WorldMesh* Flagged(int i) const { return flagged[i]; }
    Zone* CameraZone() const { return cameraZone; }
    int ZoneVisits() const { return zoneVisits; }
    int PortalsPassed() const { return portalsPassed; }
    int VisibleCount() const { return visibleCount; }

    // Hands the listed entities with their distances to the log.
    void DumpFrame() const;
    // Adds to the list, for a region: the meshes of the array in view, and
    // the active entities whose boxes touch the box and are in view (no
    // static level meshes, no Model more than 10 in front of the plane).
    // Starts a new visibility frame but neither empties, sorts nor stamps.
    void CollectInBox(WorldMesh* const* meshes, int meshCount, const Plane& plane, const AABB& box);

    // The volume seen through the portal from the eye: the portal's plane
    // (beyond it is inside), one plane per edge of the portal clipped to V
    // (the first 14 edges when it has more), and the camera's far plane.
    // Empty when V leaves nothing of the portal.
    void BuildPortalVolume(const ConvexVolume& v, const Portal& portal, ConvexVolume& out) const;
    // Clips the polygon to V, stopping (and keeping what is left) at the first
    // plane it lies wholly in front of.
    static void ClipPolygonToVolume(const ConvexVolume& v, ConvexPolygon& polygon);

private:
    void VisitZone(const Portal* fromPortal, Zone& zone, const ConvexVolume& v, bool skipAntiPortals);
    void FlatWalk(bool skipAntiPortals);
    void AcceptEntity(Entity& entity, const ConvexVolume& v, const OccluderList& local, bool portalWalk);
    void PopOccluders(int n);
    void ComputeEntityDepths();
    float SquaredEyeDistance(const Entity& entity) const;

    const Camera& camera;
    World* world;
    Vector3 eye;
    Zone* cameraZone = nullptr;
    int32_t zoneVisits = 0;
    int32_t portalsPassed = 0;
    int32_t visibleCount = 0;
    VisibleEntityHeap visible;
    WorldMesh* flagged[kMaxFlagged] = {};
    int32_t flaggedCount = 0;
    // Occluders that partly cover the portal path being walked.
    OccluderList occluders;
    Vector3 lastEye;
};
