/*
 * Checks the debug drawing of point lists and pathfinder paths, using the same recording-device
 * fixture and draw decoding as the zone tests. Drawn points are lifted half a unit and drawn as
 * depth-tested line strips: a path's points in kPathCyan, the leg still to walk in kGreen, and the
 * portal route in kRouteGreen between portal centres, which are not lifted. PathFixture builds a
 * path by hand and owns everything the path points at. The last test goes through
 * InstallNavDebugDrawing and the effects renderer fixture. It shows that nothing reaches the
 * device once the host has no Renderer.
 */
#include "EffectsTestUtil.h"
#include "NavDrawTrace.h"

#include "nav/PathfinderPath.h"
#include "nav/PathfinderPortal.h"
#include "render/LineBuf.h"
#include "render/effects/NavDebugDrawing.h"
#include "world/Portal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kGreen = 0x0000FF00;
constexpr uint32_t kPathCyan = 0x0000FFFF;
constexpr uint32_t kRouteGreen = 0x0000A000;

// Every drawn path and point-list position is lifted 0.5 in y. Route points are the one exception.
Vector3 Raised(const Vector3& p) { return p + Vector3(0.0f, 0.5f, 0.0f); }

// A path as a search leaves it: its points, the leg still to be walked (its
// entries point at waypoints the path does not own) and its portal route.
struct PathFixture {
    explicit PathFixture(std::vector<Vector3> pathPoints)
    {
        // Set because a path with initialised at 0 draws nothing, as AnInvalidPathDrawsNothing
        // shows.
        path.initialised = 1;
        for (const Vector3& p : pathPoints)
            path.points.Push(p);
    }
    void SetLeg(std::vector<Vector3> positions)
    {
        // legPoints holds pointers into leg, so leg must not be resized or reassigned afterwards
        // while the path is still drawn.
        leg = positions;
        path.legPoints = new PointList();
        for (Vector3& p : leg)
            path.legPoints->Push(&p);
    }
    void AddPortal(const AABB& box)
    {
        // The route keeps raw pointers. These two vectors own each Portal and its PathfinderPortal
        // for as long as the fixture lives.
        worldPortals.push_back(std::make_unique<Portal>());
        worldPortals.back()->box = box;
        portals.push_back(std::make_unique<PathfinderPortal>());
        portals.back()->worldPortal = worldPortals.back().get();
        path.route.Push(portals.back().get());
    }

    std::vector<Vector3> leg;
    std::vector<std::unique_ptr<Portal>> worldPortals;
    std::vector<std::unique_ptr<PathfinderPortal>> portals;
    // Declared last so it is destroyed first, before the leg points and portals it points at.
    PathfinderPath path;
};

using NavPathDrawingTest = NavDrawingTest;

TEST_F(NavPathDrawingTest, PointListsOfTwoOrMorePointsGoInOneRaisedGreenStrip)
{
    Vector3 p[3] = { Vector3(0, 0, 0), Vector3(1, 2, 3), Vector3(4, 0, 1) };
    const struct {
        int count;
        int draws;
    } cases[] = { { 0, 0 }, { 1, 0 }, { 2, 1 }, { 3, 1 } };
    // 0 or 1 points draw nothing. 2 or more points make one strip of count - 1 segments.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        device.Log().Clear();
        // The list only holds pointers into p, which outlives every list built here.
        PointList list;
        for (int i = 0; i < c.count; i++)
            list.Push(&p[i]);
        drawing.DrawPointList(list);
        const std::vector<NavDraw> draws = Draws();
        ASSERT_EQ(static_cast<int>(draws.size()), c.draws);
        if (c.draws == 0)
            continue;
        EXPECT_EQ(draws[0].kind, LineBuf::kLineStrip);
        EXPECT_EQ(draws[0].count, c.count - 1);
        EXPECT_EQ(draws[0].colour, kGreen);
        EXPECT_TRUE(draws[0].depth);
        EXPECT_EQ(draws[0].positions.back(), Raised(p[c.count - 1]));
    }
}

TEST_F(NavPathDrawingTest, APathEndsAtItsLegsLastPointThenDrawsTheLegAndTheRoute)
{
    PathFixture f({ Vector3(0, 0, 0), Vector3(2, 0, 0) });
    // The leg starts where the path ends. Its last point (5, 1, 0) is appended to the path's
    // strip, giving three positions and two segments.
    f.SetLeg({ Vector3(2, 0, 0), Vector3(5, 1, 0) });
    // The box midpoints (1, 2, 1) and (7, 1, 0) are what the route strip joins.
    f.AddPortal(AABB(Vector3(0, 0, 0), Vector3(2, 4, 2)));
    f.AddPortal(AABB(Vector3(6, 0, 0), Vector3(8, 2, 0)));
    drawing.DrawPathfinderPath(f.path);

    const std::vector<NavDraw> draws = Draws();
    // Three draws in order: the path strip, the leg strip (two points, one segment), then the
    // route strip.
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].colour, kPathCyan);
    EXPECT_TRUE(draws[0].depth);
    EXPECT_EQ(draws[0].kind, LineBuf::kLineStrip);
    EXPECT_EQ(draws[0].count, 2);
    EXPECT_EQ(draws[0].positions,
              (std::vector<Vector3> { Raised(Vector3(0, 0, 0)), Raised(Vector3(2, 0, 0)), Raised(Vector3(5, 1, 0)) }));
    EXPECT_EQ(draws[1].colour, kGreen);
    EXPECT_EQ(draws[1].count, 1);
    // The route joins the portals' centres, not raised.
    EXPECT_EQ(draws[2].colour, kRouteGreen);
    EXPECT_EQ(draws[2].kind, LineBuf::kLineStrip);
    EXPECT_EQ(draws[2].count, 1);
    EXPECT_EQ(draws[2].positions, (std::vector<Vector3> { Vector3(1, 2, 1), Vector3(7, 1, 0) }));
}

TEST_F(NavPathDrawingTest, WithoutALegEndTheLastPointIsRepeated)
{
    // No leg list, and a leg whose last point is the origin (length 0).
    for (bool originLeg : { false, true }) {
        SCOPED_TRACE(originLeg);
        device.Log().Clear();
        // The path has only (3, 1, 4) and no usable leg end, so that point is drawn twice as a
        // zero-length segment.
        PathFixture f({ Vector3(3, 1, 4) });
        // A leg ending at the origin is treated the same as having no leg list at all.
        if (originLeg)
            f.SetLeg({ Vector3(0, 0, 0) });
        f.AddPortal(AABB(Vector3(0, 0, 0), Vector3(2, 2, 2)));
        drawing.DrawPathfinderPath(f.path);
        // One point: a strip of one segment. A one-point leg and a one-portal
        // route draw nothing.
        const std::vector<NavDraw> draws = Draws();
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].count, 1);
        EXPECT_EQ(draws[0].positions, (std::vector<Vector3> { Raised(Vector3(3, 1, 4)), Raised(Vector3(3, 1, 4)) }));
    }
}

TEST_F(NavPathDrawingTest, AnInvalidPathDrawsNothing)
{
    PathFixture f({ Vector3(0, 0, 0), Vector3(2, 0, 0) });
    f.SetLeg({ Vector3(2, 0, 0), Vector3(5, 1, 0) });
    // Only initialised is cleared. Points and leg stay valid, so the flag alone is shown to stop
    // all drawing.
    f.path.initialised = 0;
    drawing.DrawPathfinderPath(f.path);
    EXPECT_EQ(device.Log().Count("DrawPrimitive"), 0);
}

// In a program the effects library installs the drawing: it reaches the line
// buffer of the host's Renderer, and with no Renderer (the server) the
// navigation code's calls draw nothing.
class NavDrawingInstalledTest : public EffectsRendererTest {
protected:
    void SetUp() override
    {
        EffectsRendererTest::SetUp();
        // Saved before installing so TearDown can put it back for the tests that follow.
        previous = gNavLineBuffer;
        InstallNavDebugDrawing();
    }
    void TearDown() override
    {
        // Restoring the global keeps the installed drawing from reaching later tests.
        gNavLineBuffer = previous;
        EffectsRendererTest::TearDown();
    }
    NavLineBuffer* previous = nullptr;
};

TEST_F(NavDrawingInstalledTest, PathsAndZonesDrawOnlyWhileTheHostHasARenderer)
{
    PathFixture f({ Vector3(0, 0, 0), Vector3(2, 0, 0) });
    PathfinderZone zone;
    zone.AddWaypoint(Vector3(0, 0, 0));

    Device().Log().Clear();
    f.path.DebugDraw();
    zone.DebugDraw();
    const std::vector<NavDraw> draws = NavDraws(Device());
    // The two-point path has no leg or route, so it gives one cyan strip. The one-waypoint zone
    // gives one marker.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].colour, kPathCyan);
    EXPECT_EQ(draws[1].kind, LineBuf::kTriangleList);

    // With the host's renderer gone, neither call reaches the device at all, not even as a state
    // change.
    host.renderer = nullptr;
    Device().Log().Clear();
    f.path.DebugDraw();
    zone.DebugDraw();
    EXPECT_EQ(Device().Log().All().size(), 0u);
}

}
