#include "bindings/BindingFixture.h"

#include "world/Light.h"

#include <cmath>
#include <string>

namespace {

// Lights exist only with a renderer; the tests place one as its factory
// would, next to a plain entity that must never be taken for a light.
class LightLibrary : public BindingFixture {
protected:
    void SetUp() override
    {
        BindingFixture::SetUp();
        light = new Light();
        world.SetSlot(light, world.lights.Push(light));
        world.AddEntity(light);
        plain = NewEntity();
        lightIndex = std::to_string(light->index);
        plainIndex = std::to_string(plain->index);
    }
    void Run(const std::string& call) { gScript.DoString("%s", call.c_str()); }

    Light* light = nullptr;
    Entity* plain = nullptr;
    std::string lightIndex;
    std::string plainIndex;
};

TEST_F(LightLibrary, FalloffTakesTheConeAngleInDegrees)
{
    Run("LIGHT.SetFalloff(" + lightIndex + ", 4, 8, 60)");
    EXPECT_FLOAT_EQ(light->falloffStart, 4.0f);
    EXPECT_NEAR(light->outerCone, 0.5f, 1e-6f);
    EXPECT_NEAR(light->innerCone, std::cos(48.0 * M_PI / 180.0), 1e-6);
}

TEST_F(LightLibrary, FlagsAndSettersReachTheLightOnly)
{
    Run("LIGHT.SetLitParentFlag(" + lightIndex + ")");
    EXPECT_TRUE(light->flags & LIGHT_FLAG_LITPARENT);
    Run("LIGHT.SetLitParentFlag(" + lightIndex + ", false)");
    EXPECT_FALSE(light->flags & LIGHT_FLAG_LITPARENT);
    Run("LIGHT.SetImportant(" + lightIndex + ")");
    EXPECT_EQ(light->important, 1);
    Run("LIGHT.SetIntensity(" + lightIndex + ", 2.5)");
    EXPECT_FLOAT_EQ(light->intensity, 2.5f);
    // 0x7F102030: red 16, green 32, blue 48.
    Run("LIGHT.Setup(" + lightIndex + ", 1, 2131763248, 0, 0, 1, 0.75)");
    EXPECT_EQ(light->colour.r, 16);
    EXPECT_EQ(light->colour.g, 32);
    EXPECT_EQ(light->colour.b, 48);
    EXPECT_FLOAT_EQ(light->intensity, 0.75f);
    EXPECT_FLOAT_EQ(light->direction.z, 1.0f);

    // A plain entity is no light: its flags stay as they were.
    const uint32_t plainFlags = plain->flags;
    Run("LIGHT.SetLitParentFlag(" + plainIndex + ")");
    Run("LIGHT.SetFalloff(" + plainIndex + ", 4, 8, 60)");
    EXPECT_EQ(plain->flags, plainFlags);
    // Without a texture name the projector stays as it was.
    light->projectorTextureName = String("spot");
    Run("LIGHT.SetProjector(" + lightIndex + ")");
    EXPECT_STREQ(light->projectorTextureName.c_str(), "spot");
}

} // namespace
