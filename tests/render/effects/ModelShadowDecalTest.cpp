#include "../../models/SkinnedRenderFixture.h"

#include "models/MeshManager.h"
#include "render/effects/Decal.h"
#include "render/effects/DecalSystem.h"
#include "world/EffectMakers.h"

namespace {

// Installed before the fixture's Renderer is built, so that it owns the
// decal system and the factory makes decals.
struct DecalsInstalled {
    DecalsInstalled() { InstallDecalSystem(); }
    ~DecalsInstalled()
    {
        gRendererSystemMakers[RendererSystem::kDecals] = nullptr;
        gEffectMakers[ENTITY_DECAL] = nullptr;
    }
};

class ModelShadowDecal : private DecalsInstalled, public SkinnedRenderTest {};

TEST_F(ModelShadowDecal, AShadowMapBringsAHiddenShadowDecalThatFollowsTheModel)
{
    StartRenderer(6);
    Model* model = CreateModel();
    ASSERT_NE(model, nullptr);
    world.AddEntity(model);

    // Without the device's shadow capability: no decal.
    Device().capabilityFlags = 0;
    model->CreateShadowMap(1);
    EXPECT_EQ(model->shadowEntity, nullptr);

    Device().capabilityFlags = RenderDevice::kShadowMaps;
    model->CreateShadowMap(1);
    auto* shadow = dynamic_cast<Decal*>(model->shadowEntity);
    ASSERT_NE(shadow, nullptr);
    EXPECT_STREQ(shadow->fileName.Text(), "shadow");
    EXPECT_STREQ(shadow->name.Text(), "");
    EXPECT_EQ(shadow->world, &world);
    EXPECT_EQ(world.GetEntityByIndex(shadow->index), shadow);
    EXPECT_NE(shadow->flags & ENTITY_FLAG_NODRAW, 0u);
    EXPECT_EQ(shadow->parent, model);
    EXPECT_EQ(shadow->followParent, 0);
    EXPECT_EQ(shadow->jointIndex, -1);

    // Enabled again: the same decal stays.
    model->CreateShadowMap(1);
    EXPECT_EQ(model->shadowEntity, shadow);

    // Switched off: the decal is queued for deletion and goes with the next sweep.
    const int index = shadow->index;
    model->CreateShadowMap(0);
    EXPECT_EQ(model->shadowEntity, nullptr);
    EXPECT_EQ(model->shadowEnabled, 0);
    world.DeleteDelayedEntities();
    EXPECT_EQ(world.GetEntityByIndex(index), nullptr);
}

TEST_F(ModelShadowDecal, AShadowDecalThatEndsItsOwnLifeIsForgottenAndMadeAgain)
{
    StartRenderer(6);
    Device().capabilityFlags = RenderDevice::kShadowMaps;
    Model* model = CreateModel();
    ASSERT_NE(model, nullptr);
    world.AddEntity(model);
    model->CreateShadowMap(1);
    auto* shadow = dynamic_cast<Decal*>(model->shadowEntity);
    ASSERT_NE(shadow, nullptr);
    // No "shadow" definition in this tree: the default life runs out.
    ASSERT_EQ(shadow->permanent, 0);
    const int index = shadow->index;
    shadow->life = 0.01f;
    shadow->Tick(0.1f);
    world.DeleteDelayedEntities();
    ASSERT_EQ(world.GetEntityByIndex(index), nullptr);

    // Switching off must not reach the freed decal; switching on makes a new one.
    model->CreateShadowMap(0);
    EXPECT_EQ(model->shadowEntity, nullptr);
    model->CreateShadowMap(1);
    auto* again = dynamic_cast<Decal*>(model->shadowEntity);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->parent, model);
}

TEST_F(ModelShadowDecal, TheWorldsSaveLeavesTheShadowDecalOut)
{
    StartRenderer(6);
    Device().capabilityFlags = RenderDevice::kShadowMaps;
    auto* kept = static_cast<Decal*>(world.CreateEntity(ENTITY_DECAL, "scorch", "kept", 1.0f, false));
    auto* shadow = static_cast<Decal*>(world.CreateEntity(ENTITY_DECAL, "shadow", "", 1.0f, false));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(shadow, nullptr);
    world.AddEntity(kept);
    world.AddEntity(shadow);

    std::vector<uint8_t> bytes(1 << 16);
    MemFile file;
    file.Attach(bytes.data(), 0, false, static_cast<int>(bytes.size()));
    ASSERT_TRUE(world.SaveEntities(file));
    // Token, three flag bytes, then the count: only the "scorch" decal.
    EXPECT_EQ(bytes[5], 1);
    const std::string text(bytes.begin(), bytes.begin() + file.Tell());
    EXPECT_NE(text.find("scorch"), std::string::npos);
    EXPECT_EQ(text.find("shadow"), std::string::npos);
}

}  // namespace
