/*
 * Checks the debug drawing of pathfinder zones and floors by turning the recording device's log
 * into draws, each with the colour and depth switch of the state set before it. Zone waypoints
 * come out as boxed triangle-list markers, one pass per marker colour, followed by their links as
 * line lists. Floors come out as raised triangle lists. Large inputs are split over several draw
 * calls, and the tests pin the batch sizes. The last test checks that NavDebugDrawingInstall
 * points the navigation code's global line buffer at a drawing only while the install object
 * lives.
 */
#include "NavDrawTrace.h"
#include "RecordingDevice.h"
#include "nav/ZoneFixture.h"

#include "nav/Floor.h"
#include "nav/WaypointFloor.h"
#include "render/LineBuf.h"
#include "render/effects/NavDebugDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using Draw = NavDraw;

using NavDebugDrawingTest = NavDrawingTest;

TEST_F(NavDebugDrawingTest, ZoneMarkersGoInFourPassesByColourThenTheEdges)
{
    PathfinderZone zone;
    // 0 plain, 1 selected and restricted, 2 restricted, 3 selected.
    FillZone(zone, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0) });
    // Selecting 1 and 2 before MarkSelected, then changing the selection to 1 and 3, is what gives
    // each waypoint a different mix of the two marks.
    zone.SelectWaypoint(1);
    zone.SelectWaypoint(2);
    zone.MarkSelected();
    zone.SelectAll(false);
    zone.SelectWaypoint(1);
    zone.SelectWaypoint(3);
    zone.AddLink(0, 1);
    zone.AddLink(2, 3);

    drawing.DrawPathfinderZone(zone);
    const std::vector<Draw> draws = Draws();
    // Four marker passes plus one line list, because both links fit in a single edge draw.
    ASSERT_EQ(draws.size(), 5u);
    const struct {
        uint32_t colour;
        float x;
    } markers[] = { { 0x000000FF, 0 }, { 0x0000FF00, 3 }, { 0x00A00000, 2 }, { 0x00FF0000, 1 } };
    // The passes run plain, selected, restricted, then selected and restricted. That is why the
    // expected x positions go 0, 3, 2, 1 rather than in waypoint order.
    for (int m = 0; m < 4; m++) {
        SCOPED_TRACE(m);
        EXPECT_EQ(draws[m].colour, markers[m].colour);
        EXPECT_TRUE(draws[m].depth);
        EXPECT_EQ(draws[m].kind, LineBuf::kTriangleList);
        // 12 triangles per marker, two for each face of the box.
        EXPECT_EQ(draws[m].count, 12);
        // The box reaches 0.1 on either side of the waypoint.
        float lo = 1e9f, hi = -1e9f;
        for (const Vector3& p : draws[m].positions)
            lo = std::min(lo, p.x), hi = std::max(hi, p.x);
        EXPECT_FLOAT_EQ(lo, markers[m].x - 0.1f);
        EXPECT_FLOAT_EQ(hi, markers[m].x + 0.1f);
    }
    EXPECT_EQ(draws[4].colour, 0x00FF0000u);
    EXPECT_TRUE(draws[4].depth);
    EXPECT_EQ(draws[4].kind, LineBuf::kLineList);
    // Two lines, one per link, and the edge pass uses the same colour as the last marker pass.
    EXPECT_EQ(draws[4].count, 2);
    EXPECT_EQ(draws[4].positions, (std::vector<Vector3> { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0),
                                                          Vector3(3, 0, 0) }));
    // Every drawing runs with the identity world transform.
    ASSERT_NE(device.Log().Last("SetWorldTransform"), nullptr);
    const Matrix4& world = *device.Log().Last("SetWorldTransform")->matrix;
    EXPECT_EQ(std::vector<float>(world.Data(), world.Data() + 16),
              std::vector<float>(gIdentityMatrix.Data(), gIdentityMatrix.Data() + 16));
}

TEST_F(NavDebugDrawingTest, DenseLinksSkipNonPositiveEntriesAndKeepSelfLinks)
{
    PathfinderZone zone;
    FillZone(zone, { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0) });
    zone.AddLink(0, 1);
    // MakeDense turns the links into a 3 by 3 cost table indexed row * 3 + column, which the edits
    // below change in place.
    zone.MakeDense();
    zone.linkCosts[1 * 3 + 0] = 0.0f; // a zero entry is no link
    zone.linkCosts[1 * 3 + 2] = -3.0f;
    zone.linkCosts[2 * 3 + 2] = 5.0f; // a positive diagonal entry is one

    drawing.DrawPathfinderZone(zone);
    const std::vector<Draw> draws = Draws();
    // Three markers and one line list of two lines. One is 0 to 1, kept from AddLink. The other is
    // waypoint 2's self-link, drawn as a zero-length line. The zero and negative entries give
    // nothing.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[3].positions, (std::vector<Vector3> { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0),
                                                          Vector3(2, 0, 0) }));
}

TEST_F(NavDebugDrawingTest, AZoneWithoutLinkStorageDrawsOnlyItsMarkers)
{
    PathfinderZone zone;
    zone.AddWaypoint(Vector3(0, 0, 0));
    zone.AddWaypoint(Vector3(1, 0, 0));
    // With only AddWaypoint calls the zone has no link storage, so no line-list draw appears at
    // all.
    ASSERT_FALSE(zone.HasLinkStorage());
    drawing.DrawPathfinderZone(zone);
    for (const Draw& d : Draws())
        EXPECT_EQ(d.kind, LineBuf::kTriangleList);
    // Two plain waypoints give two draws, so each marker is drawn on its own even when markers
    // share a pass.
    EXPECT_EQ(Draws().size(), 2u);
}

TEST_F(NavDebugDrawingTest, ManyEdgesGoInBatchesOf512Lines)
{
    // 33 waypoints each linked to every other one: 1,056 edges.
    PathfinderZone zone;
    for (int i = 0; i < 33; i++)
        zone.AddWaypoint(Vector3(static_cast<float>(i), 0, 0));
    zone.SelectAll(false);
    zone.LinkSelected(0.0f, 0.0f, false, false);
    // Every ordered pair is linked, giving 33 * 32 = 1,056 links. Each is drawn as its own line,
    // so 1,056 splits into two full batches of 512 and 32 left over.
    for (int a = 0; a < 33; a++)
        for (int b = 0; b < 33; b++)
            if (a != b)
                zone.AddLink(a, b);
    drawing.DrawPathfinderZone(zone);
    std::vector<int> lineCounts;
    for (const Draw& d : Draws())
        if (d.kind == LineBuf::kLineList)
            lineCounts.push_back(d.count);
    EXPECT_EQ(lineCounts, (std::vector<int> { 512, 512, 32 }));
}

TEST_F(NavDebugDrawingTest, FloorsAreRaisedAndDrawnInBatchesOfWholeTriangles)
{
    // 1026 vertices: 341 triangles, then 1.
    Floor floor;
    for (int k = 0; k < 1026; k++)
        floor.vertices.Push(Vector3(static_cast<float>(k), 1.0f, 0.0f));
    WaypointFloor setFloor;
    for (int k = 0; k < 1026; k++)
        setFloor.vertices.Push(Vector3(static_cast<float>(k), 1.0f, 0.0f));

    // Both floor kinds batch and raise the same way, so one loop checks each with identical
    // vertices.
    for (bool waypointFloor : { false, true }) {
        SCOPED_TRACE(waypointFloor ? "waypoint-set floor" : "zone floor");
        device.Log().Clear();
        if (waypointFloor)
            drawing.DrawWaypointFloor(setFloor, 0x00A0A0FF);
        else
            drawing.DrawFloor(floor, 0x00A0A0FF);
        const std::vector<Draw> draws = Draws();
        // 342 triangles split as 341 (1,023 vertices) and 1, so no triangle is cut across two
        // draws.
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].count, 341);
        EXPECT_EQ(draws[1].count, 1);
        for (const Draw& d : draws) {
            EXPECT_EQ(d.kind, LineBuf::kTriangleList);
            EXPECT_EQ(d.colour, 0x00A0A0FFu);
            EXPECT_TRUE(d.depth);
        }
        // The second batch starts at vertex 3 * 341 = 1023, whose x is 1023. Its y of 1.0 is drawn
        // raised by 0.1.
        EXPECT_FLOAT_EQ(draws[1].positions[0].x, 1023.0f);
        EXPECT_FLOAT_EQ(draws[1].positions[0].y, 1.1f);
    }
}

TEST(NavDebugDrawingInstall, ServesTheNavigationCodeWhileItLives)
{
    RecordingDevice device;
    LineBuf lines;
    ASSERT_TRUE(lines.Init(&device));
    // The global is saved first so the test can show it is put back, whatever it held before.
    NavLineBuffer* const before = gNavLineBuffer;
    {
        // While install is in scope, the navigation code's own DebugDraw calls reach this line
        // buffer.
        NavDebugDrawingInstall install(lines);
        ASSERT_NE(gNavLineBuffer, nullptr);
        PathfinderZone zone;
        zone.AddWaypoint(Vector3(0, 0, 0));
        device.Log().Clear();
        // A zone with one waypoint and no links gives exactly one marker draw.
        zone.DebugDraw();
        EXPECT_EQ(device.Log().Count("DrawPrimitive"), 1);
    }
    // Leaving the scope restores the earlier value of gNavLineBuffer.
    EXPECT_EQ(gNavLineBuffer, before);
}

}
