/*
 * Tests the convex hull builder and the anti-portals made from world meshes. The hull tests check
 * that triangles face outwards and that flat, too-small or non-finite point sets are refused. The
 * World tests check that anti-portals are named with a counter, can be enabled, disabled and
 * deleted, and are cleared on release. The AntiPortal tests check edge neighbour pairing, hull
 * placement for a moved mesh, and a package record that round trips through an in-memory stream.
 * Most tests build meshes with the shared helpers, pass them to World::AddAntiPortalFromMesh or
 * the AntiPortal constructor, and then read the planes, hull arrays and flags directly.
 */
#include "WorldTestUtil.h"

#include "world/AntiPortal.h"
#include "world/ConvexHull.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Writes a package record and reads it into another anti-portal.
void SaveAndLoad(AntiPortal& from, AntiPortal& to) {
    BufferStream s;
    from.Save(s.file);
    // The stream must be rewound between writing and reading; without it Load would start reading
    // at the end of what Save wrote.
    s.Rewind();
    to.Load(s.file);
}

TEST(ConvexHull, BoxHullFacesOutwards) {
    Array<Vector3> points, vertices;
    Array<uint16_t> indices;
    for (int i = 0; i < 8; i++) {
        // Bits 0, 1 and 2 of i pick x, y and z, so i from 0 to 7 gives every corner of a 2-unit
        // cube; for example, i = 5 gives (2, 0, 2).
        points.Push(Vector3((i & 1) ? 2.0f : 0.0f, (i & 2) ? 2.0f : 0.0f, (i & 4) ? 2.0f : 0.0f));
    }
    points.Push(Vector3(1, 1, 1));  // inside: not a hull vertex
    ASSERT_TRUE(BuildConvexHull(points, vertices, indices));
    EXPECT_EQ(vertices.Count(), 8);
    // A box hull has 6 faces of 2 triangles each, so 12 triangles of 3 indices give 36.
    ASSERT_EQ(indices.Count(), 36);
    const Vector3 centre(1, 1, 1);
    for (int i = 0; i < indices.Count(); i += 3) {
        // The second and third corners are swapped when building the plane, and the test expects
        // the centre to lie behind every such plane; this fixes the winding the hull must give its
        // triangles.
        Plane p = Plane::FromPoints(vertices[indices[i]], vertices[indices[i + 2]], vertices[indices[i + 1]]);
        EXPECT_LT(p.Distance(centre), 0.0f) << "triangle " << i / 3;
    }
}

TEST(ConvexHull, FlatOrTooFewPointsGiveNoHull) {
    Array<Vector3> flat, vertices;
    Array<uint16_t> indices;
    for (int i = 0; i < 6; i++) {
        // i % 3 and i / 3 put the six points on a 3 by 2 grid in the plane z = 0, so they enclose
        // no volume.
        flat.Push(Vector3(static_cast<float>(i % 3), static_cast<float>(i / 3), 0));
    }
    // A sentinel vertex shows that a failed build leaves the output arrays as they were.
    vertices.Push(Vector3(7, 7, 7));
    EXPECT_FALSE(BuildConvexHull(flat, vertices, indices));
    EXPECT_EQ(vertices.Count(), 1);  // untouched
    Array<Vector3> three;
    three.Push(Vector3(0, 0, 0));
    three.Push(Vector3(1, 0, 0));
    three.Push(Vector3(0, 1, 0));
    EXPECT_FALSE(BuildConvexHull(three, vertices, indices));
}

TEST(ConvexHull, NonFinitePointsGiveNoHull) {
    // This very box with a negative NaN once kept the hull computer looping.
    uint32_t negativeNan = 0xFFFFFFFFu;
    float nan;
    // memcpy moves the bit pattern into a float without breaking aliasing rules.
    std::memcpy(&nan, &negativeNan, 4);
    for (float bad : {nan, INFINITY, -INFINITY}) {
        WorldMesh* box = MakeBoxMesh("pillar_antyp", 0, 0, 0, 3, 3, 3);
        // Only one corner of the box is corrupted, yet the whole mesh must be refused.
        box->vertices[3].z = bad;
        World world;
        EXPECT_FALSE(world.AddAntiPortalFromMesh(*box, false)) << bad;
        delete box;
    }
}

TEST(AntiPortal, ClosedMeshIsKeptAndNamedWithTheCounter) {
    World world;
    WorldMesh* box = MakeBoxMesh("door_antyp", 0, 0, 0, 1, 1, 1);
    for (int i = 0; i < 3; i++) {
        // The same mesh is added three times, and each addition takes the next counter value as
        // its suffix, so the third one ends in 2.
        EXPECT_TRUE(world.AddAntiPortalFromMesh(*box, false));
    }
    ASSERT_EQ(world.antiPortals.Count(), 3);
    EXPECT_STREQ(world.antiPortals[2]->name.c_str(), "door_antyp_antyp2");
    AntiPortal* ap = world.antiPortals[0];
    // There are 12 planes, one per hull triangle of the unit box.
    EXPECT_EQ(ap->planes.Count(), 12);
    // Two triangles per face share the index of the face's first plane.
    int distinct = 0;
    for (int t = 0; t < ap->trianglePlanes.Count(); t++) {
        // A triangle counts as distinct only when its plane index refers to itself.
        if (ap->trianglePlanes[t] == t) {
            distinct++;
        }
    }
    EXPECT_EQ(distinct, 6);
    EXPECT_EQ(ap->box.max, Vector3(1, 1, 1));

    world.EnableAntiPortal(String("door_antyp_antyp1"), false);
    EXPECT_TRUE(world.antiPortals[1]->disabled);
    EXPECT_FALSE(world.IsAntiPortalEnabled(String("door_antyp_antyp1")));
    // A name that matches no anti-portal reports as enabled.
    EXPECT_TRUE(world.IsAntiPortalEnabled(String("nothing")));
    world.DeleteAntiPortal(String("door_antyp_antyp0"));
    EXPECT_EQ(world.antiPortals.Count(), 2);

    // Release empties the list and also restarts the name counter, since the next name ends in 0
    // again.
    world.Release();
    EXPECT_EQ(world.antiPortals.Count(), 0);
    // Passing true adds the anti-portal already disabled.
    EXPECT_TRUE(world.AddAntiPortalFromMesh(*box, true));
    EXPECT_STREQ(world.antiPortals[0]->name.c_str(), "door_antyp_antyp0");
    EXPECT_TRUE(world.antiPortals[0]->disabled);
    delete box;
}

TEST(AntiPortal, DegenerateMeshIsRefused) {
    World world;
    WorldMesh* quad = MakeQuadMesh("flat_antyp", 0.0f);
    EXPECT_FALSE(world.AddAntiPortalFromMesh(*quad, false));
    EXPECT_EQ(world.antiPortals.Count(), 0);
    delete quad;
}

TEST(AntiPortal, EdgeNeighboursFindOpenHulls) {
    AntiPortal ap;
    const Vector3 corners[4] = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    for (const Vector3& v : corners) {
        ap.hullVertices.Push(v);
    }
    // Four triangles over four corners form a closed tetrahedron, so every edge has a twin in
    // another triangle.
    const uint16_t tris[12] = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
    for (uint16_t i : tris) {
        ap.hullIndices.Push(i);
    }
    EXPECT_TRUE(ap.BuildEdgeNeighbours());
    EXPECT_EQ(ap.triangleFlags.Count(), 4);
    // edgeNeighbours holds one entry per triangle edge, naming the triangle across that edge.
    EXPECT_EQ(ap.edgeNeighbours[0], 1);  // edge 0-1 runs 1-0 in triangle 1

    // Dropping the last triangle leaves three edges without a twin; those hold 65535, and the
    // build reports failure.
    ap.hullIndices.Resize(9);
    for (int i = 0; i < 9; i++) {
        ap.hullIndices[i] = tris[i];
    }
    EXPECT_FALSE(ap.BuildEdgeNeighbours());
    int open = 0;
    for (int i = 0; i < ap.edgeNeighbours.Count(); i++) {
        open += ap.edgeNeighbours[i] == 65535;
    }
    EXPECT_EQ(open, 3);

    AntiPortal empty;
    // With no triangles at all, the build also fails.
    EXPECT_FALSE(empty.BuildEdgeNeighbours());
}

TEST(AntiPortal, PlacedMeshScalesLocalZBeforeTheTransform) {
    WorldMesh* box = MakeBoxMesh("block_antyp", 0, 0, 0, 1, 1, 1);
    // Moving the box to x = 10 puts its hull at 10 to 11 in x, so the hull is stored in world
    // space.
    box->SetPosition(Vector3(10, 0, 0));
    AntiPortal ap(*box);
    float maxX = -1, maxZ = -1;
    for (const Vector3& v : ap.hullVertices) {
        maxX = std::max(maxX, v.x);
        maxZ = std::max(maxZ, v.z);
    }
    EXPECT_FLOAT_EQ(maxX, 11.0f);
    // A box 1 high in z gives a hull top at 0.9, while x keeps its full unit width after the move.
    EXPECT_FLOAT_EQ(maxZ, 0.9f);
    delete box;
}

TEST(AntiPortal, PackageRecordRoundTrips) {
    WorldMesh* box = MakeBoxMesh("b", 0, 0, 0, 1, 1, 1);
    AntiPortal ap(*box);
    // The mesh can be deleted right after construction, because the anti-portal is still saved
    // from afterwards.
    delete box;
    AntiPortal back;
    SaveAndLoad(ap, back);
    // LoadedClosed is true for a loaded box hull and false for the oversized record further down.
    EXPECT_TRUE(back.LoadedClosed());
    EXPECT_EQ(back.hullVertices.Count(), 8);
    EXPECT_EQ(back.planes.Count(), 12);
    EXPECT_EQ(back.box.max, Vector3(1, 1, 1));
}

TEST(AntiPortal, ManySidedHullIsPairedAndOversizedHullsAreRefused) {
    // Points on a sphere: every one is a hull vertex, so the hull has about
    // two triangles per point, and each edge must still find its twin.
    WorldMesh* ball = new WorldMesh();
    ball->name = String("ball_antyp");
    const int n = 600;
    ball->vertices.Resize(n);
    for (int i = 0; i < n; i++) {
        // y steps evenly from near 1 to near -1, r is the circle radius at that height, and the
        // angle grows by a fixed step per point, which spreads the n points over the unit sphere.
        float y = 1.0f - 2.0f * (i + 0.5f) / n;
        float r = std::sqrt(1.0f - y * y);
        float a = 2.39996323f * i;
        SetVertex(*ball, i, r * std::cos(a), y, r * std::sin(a));
    }
    // Bounds are computed only after the hand-filled vertices are in place.
    ball->ComputeBounds();
    World world;
    ASSERT_TRUE(world.AddAntiPortalFromMesh(*ball, false));
    const AntiPortal& ap = *world.antiPortals[0];
    // More triangles than points shows that nearly every point became a hull vertex.
    ASSERT_GT(ap.hullIndices.Count() / 3, n);
    for (int i = 0; i < ap.edgeNeighbours.Count(); i++) {
        int u = ap.edgeNeighbours[i];
        ASSERT_LT(u, ap.hullIndices.Count() / 3);
        // Every neighbour must be a real triangle other than the edge's own, so no edge is left
        // open or paired with itself.
        ASSERT_NE(u, i / 3);
    }
    delete ball;

    // A package record whose hull has more triangles than a 16-bit
    // neighbour can name is not taken.
    AntiPortal big;
    for (const Vector3& v : {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)}) {
        big.hullVertices.Push(v);
    }
    const uint16_t tris[12] = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
    // Copying the four triangles k / 4 + 1 times gives at least k + 1 triangles for any limit k.
    for (int t = 0; t < AntiPortal::kMaxHullTriangles / 4 + 1; t++) {
        for (uint16_t i : tris) {
            big.hullIndices.Push(i);
        }
    }
    EXPECT_FALSE(big.BuildEdgeNeighbours());
    AntiPortal back;
    SaveAndLoad(big, back);
    EXPECT_FALSE(back.LoadedClosed());
    // The refused record leaves the loaded hull empty.
    EXPECT_EQ(back.hullIndices.Count(), 0);
}

}  // namespace
