#include "RecordingDevice.h"
#include "nav/WpsFixture.h"

#include "render/LineBuf.h"
#include "render/Renderer.h"
#include "render/effects/NavDebugDrawing.h"
#include "world/Camera.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The waypoint graph drawn around a camera at the origin with draw range 5,
// each display colour distinct so a draw tells which pass made it.
class NavGraphDrawingTest : public testing::Test {
protected:
    void SetUp() override
    {
        device.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << e; });
        ASSERT_TRUE(lines.Init(&device));
        renderer.SetCamera(&camera);
        graph.drawRange = 5.0f;
        graph.selectedColour.SetPacked(kSelected);
        graph.chosenSetColour.SetPacked(kChosen);
        graph.disabledColour.SetPacked(kDisabled);
        graph.borderColour.SetPacked(kBorder);
        for (int c = 0; c < 6; c++)
            graph.setColours[c].SetPacked(kSet0 + static_cast<uint32_t>(c));
    }

    // (colour, primitive count) of each draw of the given kind, in order.
    std::vector<std::pair<uint32_t, int>> Draws(int kind)
    {
        std::vector<std::pair<uint32_t, int>> out;
        uint32_t colour = 0;
        for (const DeviceCall& call : device.Log().All()) {
            if (call.name == "SetRenderStates" && call.state)
                colour = call.state->constColor;
            int k = 0, start = 0, count = 0;
            if (call.name == "DrawPrimitive" && sscanf(call.args.c_str(), "%d %d %d", &k, &start, &count) == 3 &&
                k == kind)
                out.push_back({ colour, count });
        }
        return out;
    }

    void Draw()
    {
        device.Log().Clear();
        drawing.DrawWaypointGraph(graph);
    }

    static constexpr uint32_t kSelected = 0x00000001, kChosen = 0x00000002, kDisabled = 0x00000003,
                              kBorder = 0x00000004, kSet0 = 0x00000010;

    RecordingDevice device;
    LineBuf lines;
    Camera camera {};
    Renderer renderer;
    WaypointSetGraph graph;
    NavDebugDrawing drawing { lines, &renderer };
};

using Pairs = std::vector<std::pair<uint32_t, int>>;

TEST_F(NavGraphDrawingTest, MarkersTakeTheirSetsColoursWithinTheDrawBoxFacesIncluded)
{
    graph.currentSet = 1;
    AddPoint(graph, 5, 0, 0, 0);  // on the face: set colour 0
    AddPoint(graph, 0, 0, 5.01f, 0); // outside: nothing
    AddPoint(graph, 1, 0, 0, 1);  // chosen set
    AddPoint(graph, 2, 0, 0, 7);  // set colour 7 mod 6 = 1
    const int selected = AddPoint(graph, 3, 0, 0, 7);
    graph.waypoints[selected].selected = 1;
    AddPoint(graph, 4, 0, 0, 8); // its set disabled below
    graph.setEnabled[8] = 0;

    graph.showDisabledSets = 1;
    Draw();
    EXPECT_EQ(Draws(LineBuf::kTriangleList),
              (Pairs { { kSet0, 12 }, { kChosen, 12 }, { kSet0 + 1, 12 }, { kSelected, 12 }, { kDisabled, 12 } }));

    graph.showDisabledSets = 0;
    Draw();
    EXPECT_EQ(Draws(LineBuf::kTriangleList).size(), 4u);
}

TEST_F(NavGraphDrawingTest, EdgesGoToThePassOfTheirEndsAndEveryPassDraws)
{
    graph.currentSet = 2;
    const int a = AddPoint(graph, 0, 0, 0, 0);
    const int b = AddPoint(graph, 1, 0, 0, 0);
    const int c = AddPoint(graph, 2, 0, 0, 1);
    const int far = AddPoint(graph, 50, 0, 0, 1); // out of range, but a visible waypoint's edge reaches it
    const int d = AddPoint(graph, 0, 1, 0, 2);
    const int e = AddPoint(graph, 0, 2, 0, 2);
    const int s = AddPoint(graph, 0, 3, 0, 2);
    graph.waypoints[s].selected = 1;
    Join(graph, a, b);   // set 0 twice
    Join(graph, b, c);   // border twice
    graph.AddEdge(c, far); // set 1 once (the far end draws nothing of its own)
    graph.AddEdge(far, c);
    Join(graph, d, e);   // chosen set twice
    graph.AddEdge(e, s); // selected once
    graph.showDisabledSets = 0;

    Draw();
    EXPECT_EQ(Draws(LineBuf::kLineList), (Pairs { { kBorder, 2 },
                                                   { kSet0, 2 },
                                                   { kSet0 + 1, 1 },
                                                   { kSet0 + 2, 0 },
                                                   { kSet0 + 3, 0 },
                                                   { kSet0 + 4, 0 },
                                                   { kSet0 + 5, 0 },
                                                   { kChosen, 2 },
                                                   { kSelected, 1 } }));

    // The disabled pass joins before the chosen set only when shown, and
    // takes a disabled set's edges whatever their selection.
    graph.setEnabled[0] = 0;
    graph.waypoints[a].selected = 1;
    graph.showDisabledSets = 1;
    Draw();
    const Pairs lists = Draws(LineBuf::kLineList);
    ASSERT_EQ(lists.size(), 10u);
    EXPECT_EQ(lists[1], std::make_pair(kSet0, 0));
    EXPECT_EQ(lists[7], std::make_pair(kDisabled, 2));
    EXPECT_EQ(lists[9], std::make_pair(kSelected, 3));
}

TEST_F(NavGraphDrawingTest, WithoutACameraNothingIsDrawn)
{
    AddPoint(graph, 0, 0, 0, 0);
    renderer.SetCamera(nullptr);
    Draw();
    EXPECT_EQ(device.Log().Count("DrawPrimitive"), 0);
}

}
