// The shadow passes of a world mesh and its depth-only draw, on the
// recording device.
#include "RenderedWorld.h"

#include "world/Light.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class WorldMeshShadowPassesTest : public RenderedWorldTest {
protected:
    // A mesh with render data and n shadow lights, each with its own
    // projector texture (handle 100 + i).
    WorldMesh* ShadowedMesh(int n) {
        WorldMesh* mesh = AddMesh("wall");
        CreateRenderData(mesh);
        for (int i = 0; i < n; i++) {
            auto light = std::make_unique<Light>();
            light->SetPosition(Vector3(static_cast<float>(i), 5.0f, 0.0f));
            light->range = 4.0f;
            auto texture = std::make_unique<Texture>();
            texture->handle = static_cast<uint32_t>(100 + i);
            light->projectorTexture = texture.get();
            mesh->shadowLights[i] = light.get();
            lights.push_back(std::move(light));
            textures.push_back(std::move(texture));
        }
        mesh->shadowLightCount = n;
        return mesh;
    }
    void TearDown() override {
        for (auto& light : lights)
            light->projectorTexture = nullptr;
        RenderedWorldTest::TearDown();
    }

    // The constant colour of the render states handed over before each draw.
    std::vector<uint32_t> DrawnMarkers() {
        std::vector<uint32_t> markers;
        uint32_t current = 0;
        for (const DeviceCall& call : device->Log().All()) {
            if (call.name == "SetRenderStates" && call.state)
                current = call.state->constColor;
            else if (call.name == "DrawPrimitive")
                markers.push_back(current);
        }
        return markers;
    }

    std::vector<std::unique_ptr<Light>> lights;
    std::vector<std::unique_ptr<Texture>> textures;
};

void Marked(Material* material, uint32_t marker) {
    material->passes[0].renderState.SetConstColor(marker);
}

// Seven lights to a batched pass with the material for that many lights;
// each light's texture on its own stage from stage 1.
TEST_F(WorldMeshShadowPassesTest, ShadowLightsAreBatchedSevenAtATime) {
    for (int n = 1; n <= 7; n++)
        Marked(AddMaterial(("tu2_shadowpass" + std::to_string(n)).c_str()), 0x70 + n);
    WorldMesh* mesh = ShadowedMesh(9);
    device->Log().Clear();
    mesh->DrawShadowLights(device);
    EXPECT_EQ(DrawnMarkers(), (std::vector<uint32_t>{0x77, 0x72}));
    const std::vector<const DeviceCall*> stages = device->Log().Named("SetTextureTransform");
    ASSERT_EQ(stages.size(), 2u);
    ASSERT_EQ(stages[0]->stages.size(), 7u);
    ASSERT_EQ(stages[1]->stages.size(), 2u);
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(stages[0]->stages[i].stage, i + 1);
        EXPECT_EQ(stages[0]->stages[i].texture, 100 + i);
    }
    EXPECT_EQ(stages[1]->stages[1].texture, 108);
    // Two matrix rows from register 40 and one from 60 per light.
    const std::vector<std::string> constants = device->Log().Args("SetVertexShaderConstants");
    auto starts = [&](const std::string& prefix) {
        int n = 0;
        for (const std::string& c : constants)
            n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(starts("52 2 "), 1);   // light 6 of the first batch
    EXPECT_EQ(starts("66 1 "), 1);
    EXPECT_EQ(starts("40 2 "), 2);   // the first light of each batch
    EXPECT_TRUE(device->Errors().empty());
}

// Below device level 5 each light takes a shadow-light pass of its own,
// with the shadow-pass material and register 12 cleared.
TEST_F(WorldMeshShadowPassesTest, BelowLevelFiveEachLightTakesItsOwnPass) {
    Marked(AddMaterial("tu2_shadowpass"), 0x55);
    Marked(AddMaterial("tu2_shadowpass3"), 0x73);
    WorldMesh* mesh = ShadowedMesh(3);
    device->capabilityLevel = 4;
    device->Log().Clear();
    mesh->DrawShadowLights(device);
    EXPECT_EQ(DrawnMarkers(), (std::vector<uint32_t>{0x55, 0x55, 0x55}));
    EXPECT_EQ(device->Log().Count("SetTextureTransform"), 0);
    const std::vector<std::string> constants = device->Log().Args("SetVertexShaderConstants");
    int cleared = 0;
    for (const std::string& c : constants)
        cleared += c == "12 1 0 0 0 0" ? 1 : 0;
    EXPECT_EQ(cleared, 3);

    // No shadow lights: nothing is drawn.
    mesh->shadowLightCount = 0;
    device->Log().Clear();
    mesh->DrawShadowLights(device);
    EXPECT_EQ(device->Log().Count("DrawPrimitive"), 0);
}

TEST_F(WorldMeshShadowPassesTest, DepthOnlyDrawsTheWholeIndexListButNoWater) {
    const struct {
        const char* name;
        int vertices;
        bool strips;
        uint32_t flags;
        const char* draw;
    } cases[] = {
        {"wall", 5, false, 0, "1 0 3 0 5 0"},     // 9 indices: 3 triangles
        {"strip", 5, true, 0, "2 0 3 0 5 0"},     // a strip of 5: 3 triangles
        {"pool", 5, false, MESH_FLAG_WATER, nullptr},
        {"gate", 5, false, MESH_FLAG_TELEPORTER, nullptr},
    };
    for (const auto& c : cases) {
        WorldMesh* mesh = AddMesh(c.name, c.vertices);
        if (c.strips) {
            for (uint16_t i = 0; i < 5; i++)
                mesh->stripIndices.Push(i);
        }
        CreateRenderData(mesh);
        mesh->flags |= c.flags;
        device->Log().Clear();
        mesh->DrawDepthOnly(device);
        const std::vector<std::string> draws = device->Log().Args("DrawPrimitive");
        if (c.draw) {
            EXPECT_EQ(draws, std::vector<std::string>{c.draw}) << c.name;
        } else {
            EXPECT_TRUE(draws.empty()) << c.name;
        }
    }
    EXPECT_TRUE(device->Errors().empty());
}

} // namespace
