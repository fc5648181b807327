/*
 * Checks what the nav debug drawing hands to the global gNavLineBuffer. ViewLineBuffer records
 * each call in place of drawing, and the fixture installs it before each test and clears it
 * afterwards. Pathfinder::DebugDraw draws only the zone that holds the viewer camera, together
 * with that zone's floors and their selection colours. WaypointSetGraph::DrawDebug reads its
 * selected colour from the script's Tweak table at each drawing.
 */
#include "WpmFixture.h"

#include "nav/Floor.h"
#include "nav/FloorSet.h"
#include "nav/NavLineBuffer.h"
#include "nav/WaypointSetGraph.h"
#include "script/Script.h"
#include "world/Camera.h"

#include <vector>

namespace {

// What the views hand to the line buffer.
class ViewLineBuffer : public NavLineBuffer {
public:
    void DrawWaypointGraph(const WaypointSetGraph& graph) override { selected.push_back(graph.selectedColour.GetValue()); }
    void DrawWaypointFloor(const WaypointFloor&, uint32_t colour) override { floorColours.push_back(colour); }
    void DrawFloor(const Floor&, uint32_t colour) override { floorColours.push_back(colour); }
    void DrawPathfinderZone(const PathfinderZone& zone) override { zones.push_back(&zone); }
    std::vector<uint32_t> selected;
    std::vector<uint32_t> floorColours;
    std::vector<const PathfinderZone*> zones;
};

class NavDebugViewsTest : public ::testing::Test {
protected:
    void SetUp() override { gNavLineBuffer = &lines; }
    void TearDown() override { gNavLineBuffer = nullptr; }
    ViewLineBuffer lines;
};

TEST_F(NavDebugViewsTest, ThePathfinderViewDrawsTheZoneHoldingTheViewer)
{
    ZoneWorld zw{{"a", "b"}};
    Pathfinder pf{zw.world};
    // Camera position (15, 5, 5) lies in zone b and (5, 5, 5) in zone a.
    ASSERT_TRUE(LoadWpm(pf, PlainWpm(TwoZones(), {Door({{2}, {0}})})));
    // Zone b: one plain floor, one selected.
    pf.zones[1].floorSet = new FloorSet();
    pf.zones[1].floorSet->AddFloor(new Floor());
    pf.zones[1].floorSet->AddFloor(new Floor());
    pf.zones[1].floorSet->SetSelected(1, true);

    // No viewer: no edit zone, nothing drawn.
    pf.DebugDraw(true, true);
    EXPECT_TRUE(lines.zones.empty());

    Camera camera;
    camera.position = Vector3(15, 5, 5);
    pf.viewer = &camera;
    // The two calls each enable one flag. Between them, zone b is handed over once and both of its
    // floors are drawn.
    pf.DebugDraw(true, false);
    pf.DebugDraw(false, true);
    EXPECT_EQ(lines.zones, (std::vector<const PathfinderZone*>{&pf.zones[1]}));
    // The plain floor is drawn in 0xFFA0A0 and the selected one in 0xA00000.
    EXPECT_EQ(lines.floorColours, (std::vector<uint32_t>{0xFFA0A0, 0xA00000}));

    // Zone a has no floors: only its waypoints.
    camera.position = Vector3(5, 5, 5);
    pf.DebugDraw(true, true);
    EXPECT_EQ(lines.zones.back(), &pf.zones[0]);
    // Zone a has no floor set, so no floor colour is added.
    EXPECT_EQ(lines.floorColours.size(), 2u);
    // Cleared before the local camera goes out of scope.
    pf.viewer = nullptr;
}

TEST_F(NavDebugViewsTest, TheGraphViewReadsTheTweakedColoursBeforeEachDrawing)
{
    ASSERT_TRUE(gScript.Init());
    gScript.DoString("Tweak = { PathfinderColors = { SelectedR = 1, SelectedG = 2, SelectedB = 3 } }");
    {
        WaypointSetGraph graph;
        // The change comes after the graph is built, yet the drawn colour has B = 4, so the colour
        // is read when drawing. R, G and B fill the bytes 0xRRGGBB.
        gScript.DoString("Tweak.PathfinderColors.SelectedB = 4");
        graph.DrawDebug(true, false);
        graph.DrawDebug(false, false);
        // Only the call with true draws.
        EXPECT_EQ(lines.selected, (std::vector<uint32_t>{0x010204}));
    }
    // The graph's block ends before Close, so the graph is gone before the script shuts down.
    gScript.Close();
}

}
