#pragma once

#include "ModelTestUtil.h"
#include "RecordingDevice.h"

#include "models/AnimatedMeshMatPal.h"
#include "models/ModelLink.h"
#include "render/Renderer.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialSystem.h"
#include "world/Camera.h"

#include <string>
#include <vector>

// A host whose Engine has a renderer (a client), with the World's zone
// bookkeeping on.
class RendererHost : public WorldHost {
public:
    World* GetWorld() override { return world; }
    bool IsDedicatedServer() override { return false; }
    Renderer* GetRenderer() override { return renderer; }
    World* world = nullptr;
    Renderer* renderer = nullptr;
};

// A game tree with the chain model "walker", a renderer started on the
// recording device of a hardware class, and a World whose Models draw through
// it. Device misuses fail the test.
class SkinnedRenderTest : public ::testing::Test {
protected:
    void StartRenderer(int hwClass)
    {
        InstallModelHooks();
        tree.Write("walker.dhmdl", ChainModelFile());
        factory.SetHardwareClass(hwClass);
        factory.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << "device: " << e; });
        ASSERT_TRUE(renderer.CreateDevice(1, 0, 0, 0, 0));
        ASSERT_TRUE(renderer.Init(0, 640, 480, 0));
        renderer.SetCamera(&camera);
        host.world = &world;
        host.renderer = &renderer;
        saved = gWorldHost;
        gWorldHost = &host;
        Device().Log().Clear();
    }
    void TearDown() override
    {
        world.Release();
        gWorldHost = saved;
    }

    RecordingDevice& Device() { return *static_cast<RecordingDevice*>(renderer.GetDevice()); }
    MaterialSystem& Materials() { return *renderer.GetMaterialSystem(); }

    // A material of one name with the given number of passes; each pass's
    // constant colour is the marker, so a draw shows whose pass it was.
    Material* AddMaterial(const char* name, int passes, uint32_t marker = 0)
    {
        Material* m = new Material();
        m->passCount = passes;
        for (int p = 0; p < passes; p++)
            m->passes[p].renderState.SetConstColor(marker + static_cast<uint32_t>(p));
        Materials().RegisterMaterial(String(name), m);
        return m;
    }

    Model* CreateModel(const char* file = "walker")
    {
        return static_cast<Model*>(world.CreateEntity(ENTITY_MODEL, file, "", 1.0f, false));
    }

    // The constant colours of the render-state blocks handed to the device
    // right before each draw.
    std::vector<uint32_t> DrawnMarkers()
    {
        std::vector<uint32_t> markers;
        uint32_t current = 0;
        for (const DeviceCall& call : Device().Log().All()) {
            if (call.name == "SetRenderStates" && call.state)
                current = call.state->constColor;
            else if (call.name == "DrawPrimitive")
                markers.push_back(current);
        }
        return markers;
    }

    // The latest vertex-program constants written to a register, or "".
    std::string VertexRegister(int reg)
    {
        std::string found;
        for (const std::string& args : Device().Log().Args("SetVertexShaderConstants")) {
            int first = 0, count = 0;
            if (sscanf(args.c_str(), "%d %d", &first, &count) == 2 && reg >= first && reg < first + count)
                found = args;
        }
        return found;
    }

    GameTree tree;
    RecordingDeviceFactory factory;
    Renderer renderer;
    Camera camera;
    RendererHost host;
    WorldHost* saved = nullptr;
    World world;
};
