#pragma once

#include "RecordingDevice.h"

#include "math/Vector3.h"
#include "render/LineBuf.h"
#include "render/effects/NavDebugDrawing.h"
#include "render/device/RenderState.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// One draw as the device saw it: the colour and depth switches of the state
// set before it, its primitive kind and count, and the positions it read.
struct NavDraw {
    uint32_t colour;
    bool depth;
    int kind;
    int count;
    std::vector<Vector3> positions;
};

inline std::vector<NavDraw> NavDraws(const RecordingDevice& device)
{
    std::vector<NavDraw> out;
    RenderState state;
    for (const DeviceCall& call : device.Log().All()) {
        if (call.name == "SetRenderStates" && call.state)
            state = *call.state;
        if (call.name != "DrawPrimitive")
            continue;
        int kind = 0, start = 0, count = 0;
        std::sscanf(call.args.c_str(), "%d %d %d", &kind, &start, &count);
        out.push_back({ state.constColor, (state.switches & RenderState::kDepthTest) != 0, kind, count,
                        call.Positions() });
    }
    return out;
}

// The navigation drawing over a line buffer on a recording device.
class NavDrawingTest : public testing::Test {
protected:
    void SetUp() override
    {
        device.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << e; });
        ASSERT_TRUE(lines.Init(&device));
        device.Log().Clear();
    }

    std::vector<NavDraw> Draws() const { return NavDraws(device); }

    RecordingDevice device;
    LineBuf lines;
    NavDebugDrawing drawing { lines };
};
