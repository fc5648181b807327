/*
 * Checks zone and portal primitives without a running world. It covers box classification (0
 * apart, 1 crossing, 2 inside) against a box or a set of planes, hull tests after BuildPlanes,
 * plane snapping, member lists, and the Save/Load records of zones and portals. Meshes come from
 * the shared helpers and are turned into zones or portals by hand.
 */
#include "WorldTestUtil.h"

#include "world/Entity.h"
#include "world/Portal.h"
#include "world/Zone.h"

#include <gtest/gtest.h>

namespace {

AABB Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    return AABB(Vector3(x0, y0, z0), Vector3(x1, y1, z1));
}

// Faces count as inside the outer box, but touching it from outside counts as crossing; a 0.1 gap
// counts as apart. A box that encloses the outer one is crossing, not inside.
TEST(ZonePredicates, ClassifyBoxInBoxTable) {
    const AABB outer = Box(0, 0, 0, 4, 4, 4);
    struct Case {
        AABB inner;
        int expected;
    } cases[] = {
        {Box(1, 1, 1, 2, 2, 2), 2},     // inside
        {Box(0, 0, 0, 4, 4, 4), 2},     // the same box
        {Box(4, 0, 0, 5, 4, 4), 1},     // shares a face: crossing, not apart
        {Box(3, 1, 1, 5, 2, 2), 1},     // sticks out in x
        {Box(1, -1, 1, 2, 2, 2), 1},    // sticks out below
        {Box(4.1f, 0, 0, 5, 1, 1), 0},  // apart in x
        {Box(0, 0, -3, 1, 1, -0.5f), 0},
        {Box(-1, -1, -1, 5, 5, 5), 1},  // encloses the outer box
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyBoxInBox(outer, c.inner), c.expected)
            << c.inner.min.x << "," << c.inner.min.y << "," << c.inner.min.z;
    }
}

TEST(ZonePredicates, ClassifyBoxInPlanesTable) {
    // The unit-free slab x <= 2 (normal +x, d 2) and y >= 0 (normal -y, d 0).
    Plane px(1, 0, 0, 2), ny(0, -1, 0, 0);
    Array<Plane*> planes;
    planes.Push(&px);
    planes.Push(&ny);
    struct Case {
        Vector3 centre, half;
        int expected;
    } cases[] = {
        {Vector3(0, 5, 0), Vector3(1, 1, 1), 2},
        {Vector3(1, 5, 0), Vector3(1, 1, 1), 2},   // touches x = 2 from inside: distance -1 = -r
        {Vector3(3, 5, 0), Vector3(1, 1, 1), 1},   // centre exactly r outside: not outside
        {Vector3(3.5f, 5, 0), Vector3(1, 1, 1), 0},
        {Vector3(0, 0.5f, 0), Vector3(1, 1, 1), 1},
        {Vector3(0, -2, 0), Vector3(1, 1, 1), 0},
    };
    // Each plane gives the distance n·c − w and the radius |n|·half, here 1. For (3.5, 5, 0), x =
    // 2 gives 1.5 > 1, which is outside; (0, 0.5, 0) gives −0.5 against −y, which is crossing.
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyBoxInPlanes(planes, c.centre, c.half), c.expected) << c.centre.x << "," << c.centre.y;
    }
    Array<Plane*> none;
    // With no planes, nothing excludes the box, so it counts as inside.
    EXPECT_EQ(ClassifyBoxInPlanes(none, Vector3(0, 0, 0), Vector3(1, 1, 1)), 2);
}

// Copies positions and indices into a new zone, builds one plane per triangle, and frees the mesh,
// so callers hand over a mesh they no longer use.
Zone* ZoneFromMesh(WorldMesh* mesh) {
    Zone* zone = new Zone();
    for (int i = 0; i < mesh->vertices.Count(); i++) {
        zone->vertices.Push(mesh->VertexPosition(i));
    }
    for (int i = 0; i < mesh->indices.Count(); i++) {
        zone->indices.Push(mesh->indices[i]);
    }
    zone->box = mesh->worldBox;
    zone->BuildPlanes();
    delete mesh;
    return zone;
}

TEST(ZonePredicates, IsAxisAlignedAndHullTests) {
    Zone* box = ZoneFromMesh(MakeBoxMesh("zone_box", 0, 0, 0, 2, 2, 2));
    // Six faces of two triangles each give 12 planes.
    EXPECT_EQ(box->planes.Count(), 12);
    EXPECT_TRUE(box->IsAxisAligned());
    // Test by the hull: points on faces are inside, the planes face out.
    box->flags &= ~ZONE_BOXSHAPED;
    EXPECT_TRUE(box->ContainsPoint(Vector3(1, 1, 1)));
    EXPECT_TRUE(box->ContainsPoint(Vector3(2, 1, 1)));
    EXPECT_FALSE(box->ContainsPoint(Vector3(2.01f, 1, 1)));
    EXPECT_EQ(box->ClassifyBox(Box(0.5f, 0.5f, 0.5f, 1, 1, 1)), 2);
    EXPECT_EQ(box->ClassifyBox(Box(1.5f, 0.5f, 0.5f, 3, 1, 1)), 1);
    EXPECT_TRUE(box->TouchesBox(Box(2, 0, 0, 3, 1, 1)));
    EXPECT_FALSE(box->TouchesBox(Box(2.5f, 0, 0, 3, 1, 1)));
    // w may differ slightly: 2.005 still matches the face at x = 2.
    EXPECT_TRUE(box->HasPlaneOf(Plane(1, 0, 0, 2.005f)));
    delete box;

    // Tilting one corner leaves faces with no component above 0.99.
    WorldMesh* mesh = MakeBoxMesh("zone_tilted", 0, 0, 0, 2, 2, 2);
    mesh->vertices[7].x = 3.0f;
    mesh->vertices[7].y = 3.0f;
    Zone* tilted = ZoneFromMesh(mesh);
    EXPECT_FALSE(tilted->IsAxisAligned());
    delete tilted;

    // With no planes, nothing fails the test.
    Zone empty;
    EXPECT_TRUE(empty.IsAxisAligned());
}

// A normal is aligned only when some component exceeds 0.99; exactly 0.99 is not enough.
TEST(ZonePredicates, AxisAlignmentNeedsMoreThan099) {
    Zone zone;
    zone.planes.Push(new Plane(0.99f, 0.141067f, 0, 1));
    EXPECT_FALSE(zone.IsAxisAligned());
    zone.planes[0]->x = 0.9901f;
    EXPECT_TRUE(zone.IsAxisAligned());
}

// This zone has no planes, so its box faces act as its planes, and the corner (4, 2, 2) counts as
// inside.
TEST(ZonePredicates, BoxZoneHasPlaneOnItsFaces) {
    Zone zone;
    zone.box = Box(0, 0, 0, 4, 2, 2);
    EXPECT_TRUE(zone.HasPlaneOf(Plane(1, 0, 0, 4)));
    EXPECT_TRUE(zone.HasPlaneOf(Plane(-1, 0, 0, 0)));
    EXPECT_FALSE(zone.HasPlaneOf(Plane(1, 0, 0, 3)));
    EXPECT_TRUE(zone.ContainsPoint(Vector3(4, 2, 2)));
}

// A normal this close to an axis (0.99995, 0.99996) snaps to that axis, and w is rounded when it
// is close to an integer: 3.004 becomes 3 and −1.996 becomes −2, while 3.02 stays. The tilted
// normal stays as it is.
TEST(ZonePredicates, SnapPlaneTable) {
    struct Case {
        Plane in, out;
    } cases[] = {
        {Plane(0.99995f, 0.0f, 0.00999f, 3.004f), Plane(1, 0, 0, 3)},
        {Plane(0.00001f, 0.99995f, 0.0f, 3.02f), Plane(0, 1, 0, 3.02f)},
        {Plane(0.0f, 0.0f, -0.99996f, -1.996f), Plane(0, 0, -1, -2)},
        {Plane(0.6f, 0.8f, 0.0f, 0.5f), Plane(0.6f, 0.8f, 0.0f, 0.5f)},
    };
    for (const Case& c : cases) {
        Plane p = c.in;
        SnapPlane(p);
        EXPECT_EQ(p.x, c.out.x);
        EXPECT_EQ(p.y, c.out.y);
        EXPECT_EQ(p.z, c.out.z);
        EXPECT_FLOAT_EQ(p.w, c.out.w);
    }
}

// Adding a member twice keeps one entry, and new members go to the front. Removing a non-member
// changes nothing. RemoveAllEntities clears each member's link record at the zone's index, here 5.
TEST(ZoneMembers, AddTwiceListsOnceAndRemoveAllUnlinks) {
    Zone zone;
    zone.index = 5;
    Entity a, b, c;
    zone.AddEntity(&a);
    zone.AddEntity(&b);
    zone.AddEntity(&a);
    zone.AddEntity(&c);
    EXPECT_EQ(zone.firstMember, &c);
    EXPECT_EQ(zone.GetNextEntity(&c), &b);
    EXPECT_EQ(zone.GetNextEntity(&b), &a);
    EXPECT_EQ(zone.GetNextEntity(&a), nullptr);
    zone.RemoveEntity(&b);
    EXPECT_EQ(zone.GetNextEntity(&c), &a);
    Entity stranger;
    zone.RemoveEntity(&stranger);
    zone.RemoveAllEntities();
    EXPECT_EQ(zone.firstMember, nullptr);
    EXPECT_EQ(a.zoneLinks[5].zone, nullptr);
    EXPECT_EQ(c.zoneLinks[5].zone, nullptr);

    Zone special;  // index -1: no member list
    special.AddEntity(&a);
    EXPECT_EQ(special.firstMember, nullptr);
}

// 35 bytes: 4, then 7 for the six-letter name, then 24 for the box's six floats. Prepare doubles
// both corners at scale 2 and builds no planes for a zone with no triangles.
TEST(ZoneRecords, PackageZoneRoundTripsAndRescalesItsBox) {
    Zone zone;
    zone.name = String("zone_a");
    zone.box = Box(1, 2, 3, 4, 5, 6);
    BufferStream s;
    zone.Save(s.file);
    EXPECT_EQ(s.Written(), 4 + 7 + 24);
    s.Rewind();
    Zone back;
    back.Load(s.file);
    EXPECT_STREQ(back.name.c_str(), "zone_a");
    EXPECT_EQ(back.box.max, Vector3(4, 5, 6));
    back.Prepare(2.0f);
    EXPECT_EQ(back.box.min, Vector3(2, 4, 6));
    EXPECT_EQ(back.box.max, Vector3(8, 10, 12));
    EXPECT_EQ(back.planes.Count(), 0);
}

// The key is the text after the first underscore, up to the next underscore or the end. Without an
// underscore, or with an empty second word, it is empty. Long names are not cut.
TEST(ZoneRecords, SwitchKeyIsTheSecondWord) {
    Zone zone;
    struct Case {
        const char *name, *key;
    } cases[] = {{"zone_lift_switch", "lift"}, {"zone_gate", "gate"}, {"zonegate", ""}, {"zone__x", ""}};
    for (const Case& c : cases) {
        zone.name = String(c.name);
        EXPECT_STREQ(zone.GetSwitchKey().c_str(), c.key) << c.name;
    }
    std::string longName = "zone_" + std::string(1000, 'k') + "_switch";
    zone.name = String(longName.c_str());
    EXPECT_EQ(zone.GetSwitchKey().Length(), 1000);
}

// For counts of −1, 0, 33 and 1000000, Load keeps no outline, even when 33 vertices of data
// follow.
TEST(PortalRecords, VertexCountsOutsideTheOutlineAreRefused) {
    for (int32_t n : {-1, 0, 33, 1000000}) {
        BufferStream s;
        Portal p;
        p.name = String("p");
        p.Save(s.file);
        // Replace the stored vertex count (0) and add 33 vertices of data.
        int at = s.Written() - 4;
        s.file.Seek(at, 0);
        // n's four bytes, lowest first.
        uint8_t bytes[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        s.file.Write(bytes, 4);
        std::vector<uint8_t> pad(33 * 12, 0);
        s.file.Write(pad.data(), static_cast<int>(pad.size()));
        s.Rewind();
        Portal back;
        back.Load(s.file);
        EXPECT_EQ(back.outline.count, 0) << n;
    }
    // A valid four-point outline still survives the round trip.
    Portal p;
    for (int i = 0; i < 4; i++) {
        p.outline.AddVertex(Vector3(0, static_cast<float>(i & 1), static_cast<float>(i >> 1)));
    }
    BufferStream s;
    p.Save(s.file);
    s.Rewind();
    Portal back;
    back.Load(s.file);
    EXPECT_EQ(back.outline.count, 4);
}

// backOutline runs in reverse, so its first vertex is the outline's last. The portal's plane goes
// into world.planes, and x = 1 gives w = 1.
TEST(PortalRecords, QuadMeshGivesFourOutlinePoints) {
    World world;
    WorldMesh* quad = MakeQuadMesh("door_portal", 1.0f);
    Portal portal;
    ASSERT_TRUE(portal.BuildFromMesh(world, *quad));
    EXPECT_EQ(portal.outline.count, 4);
    EXPECT_EQ(portal.backOutline.vertices[0], portal.outline.vertices[3]);
    EXPECT_EQ(portal.planeIndex, 0);
    EXPECT_EQ(world.planes[0].w, 1.0f);
    delete quad;
}

// A flat grid of n by n quads in the plane x = 1: its border has 4n edges.
WorldMesh* MakeGridMesh(const char* name, int n) {
    WorldMesh* mesh = new WorldMesh();
    mesh->name = String(name);
    // Vertex (i, k) sits at y = i, z = k in slot i·(n + 1) + k.
    mesh->vertices.Resize((n + 1) * (n + 1));
    for (int i = 0; i <= n; i++) {
        for (int k = 0; k <= n; k++) {
            SetVertex(*mesh, i * (n + 1) + k, 1.0f, static_cast<float>(i), static_cast<float>(k));
        }
    }
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < n; k++) {
            uint16_t a = static_cast<uint16_t>(i * (n + 1) + k), b = static_cast<uint16_t>(a + 1);
            uint16_t c = static_cast<uint16_t>(a + n + 1), d = static_cast<uint16_t>(c + 1);
            // Two triangles per cell. Each inner edge is shared by two triangles, so only the 4n
            // border edges belong to one.
            for (uint16_t v : {a, b, d, a, d, c}) {
                mesh->indices.Push(v);
            }
        }
    }
    mesh->ComputeBounds();
    return mesh;
}

// An outline holds at most 32 points. n = 8 gives exactly 32 border edges, and n = 9 gives 36 and
// is refused. n = 150 gives 2 × 150² = 45000 triangles, refused before any pair is compared.
TEST(PortalRecords, OutlineComesFromTheBorderOfAManyTriangleMesh) {
    struct Case {
        int n;
        bool built;
        int points;
    } cases[] = {
        {8, true, 32},     // 32 border edges fill the outline exactly
        {9, false, 0},     // 36 do not fit
        {150, false, 0},   // 45000 triangles: refused without comparing every pair
    };
    for (const Case& c : cases) {
        World world;
        WorldMesh* grid = MakeGridMesh("big_portal", c.n);
        Portal portal;
        EXPECT_EQ(portal.BuildFromMesh(world, *grid), c.built) << c.n;
        if (c.built) {
            EXPECT_EQ(portal.outline.count, c.points) << c.n;
        }
        delete grid;
    }
}

}  // namespace
