#include <gtest/gtest.h>

#include "RecordingDevice.h"
#include "engine/Engine.h"
#include "engine/EngineWorldHost.h"
#include "render/Renderer.h"
#include "script/Script.h"

namespace {

// The server never makes a renderer; a client's Engine hands out its device
// and deletes it (and so its device) when it shuts down.
TEST(EngineRenderer, TheEngineHandsOutItsRenderersDeviceAndDeletesItOnShutdown)
{
    ASSERT_TRUE(gScript.Init());
    RecordingDeviceFactory factory;
    Engine engine;
    gEngine = &engine;
    EngineWorldHost host;
    EXPECT_EQ(engine.GetRenderDevice(), nullptr);
    EXPECT_EQ(host.GetRenderer(), nullptr);
    EXPECT_FALSE(host.HasRenderer());

    engine.renderer = new Renderer();
    EXPECT_EQ(engine.GetRenderDevice(), nullptr);
    ASSERT_TRUE(engine.renderer->CreateDevice(1, 0, 0, 0, 0));
    EXPECT_EQ(engine.GetRenderDevice(), factory.Latest());
    EXPECT_EQ(host.GetRenderer(), engine.renderer);

    engine.state = Engine::StateDedicatedServer;
    engine.SwitchToState(Engine::StateShutdown);
    EXPECT_EQ(engine.renderer, nullptr);
    EXPECT_EQ(engine.GetRenderDevice(), nullptr);
    EXPECT_EQ(factory.Journal().back(), "release #1");
    gEngine = nullptr;
    gScript.Close();
}

}
