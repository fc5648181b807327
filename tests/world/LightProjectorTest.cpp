/*
 * Checks that a Light's projector texture counts as one reference on the material system's texture
 * while the light holds it. Without a renderer, only the projector name is stored.
 */
#include "RenderedWorld.h"

#include "world/Light.h"

#include <memory>

namespace {

using LightProjectorTest = RenderedWorldTest;

TEST_F(LightProjectorTest, TheProjectorTextureIsHeldThroughTheMaterialSystem)
{
    Texture* spot = materials->CreateTexture(String("spot"), 8, 8, 32, 0);
    ASSERT_NE(spot, nullptr);
    // Measured after creation, so the test does not depend on the count that CreateTexture starts
    // with.
    const int base = spot->referenceCount;

    auto light = std::make_unique<Light>();
    light->SetProjector(String("spot"));
    EXPECT_EQ(light->projectorTexture, spot);
    EXPECT_EQ(spot->referenceCount, base + 1);

    // The same name again leaves the texture alone.
    light->SetProjector(String("spot"));
    EXPECT_EQ(spot->referenceCount, base + 1);

    // An empty name gives the texture back.
    light->SetProjector(String(""));
    EXPECT_EQ(light->projectorTexture, nullptr);
    EXPECT_EQ(spot->referenceCount, base);

    // So does the light going away.
    light->SetProjector(String("spot"));
    EXPECT_EQ(spot->referenceCount, base + 1);
    light.reset();
    EXPECT_EQ(spot->referenceCount, base);
}

TEST(LightProjectorWithoutRenderer, OnlyTheNameIsKept)
{
    Light light;
    light.SetProjector(String("spot"));
    EXPECT_EQ(light.projectorTexture, nullptr);
    EXPECT_TRUE(light.projectorTextureName == String("spot"));
}

}
