#include "RenderedWorld.h"

#include <string>
#include <vector>

namespace {

using WorldEffectTargetsTest = RenderedWorldTest;

TEST_F(WorldEffectTargetsTest, StartUpClearsTheEffectTargetsWhiteAndTheComposeTargetBlack)
{
    world.CreateRenderTargets();
    std::vector<std::string> clears(5, "00ffffff");
    clears.push_back("ff000000");
    EXPECT_EQ(device->Log().Args("Clear"), clears);
}

TEST_F(WorldEffectTargetsTest, ClearingVisitsEachEffectTargetThenRestoresOnce)
{
    world.CreateRenderTargets();
    // A target that is gone is passed over.
    World::ReleaseRenderTarget(device, world.effectTargets[2]);
    device->Log().Clear();
    world.ClearEffectTargets();
    EXPECT_EQ(device->Log().Names(), "SetRenderTarget Clear SetRenderTarget Clear SetRenderTarget Clear "
                                     "SetRenderTarget Clear RestoreRenderTarget");
    EXPECT_EQ(device->Log().Args("Clear"), (std::vector<std::string>(4, "00ffffff")));
}

TEST_F(WorldEffectTargetsTest, ScreenPassesWaitForTheEffectsLibrary)
{
    // Nothing has installed the passes in this program: with a Renderer and
    // a material at hand they still draw nothing.
    world.CreateRenderTargets();
    Material* material = AddMaterial("screen_copy");
    const float weight = 1.0f;
    device->Log().Clear();
    world.ComposePass(world.screenTargets, &weight, 1);
    world.BlurPass(world.screenTargets[1], true, 2.0f);
    world.DrawTexturePass(world.screenTargets[1], *material);
    EXPECT_EQ(device->Log().All().size(), 0u);
}

// The server: no Renderer, so no device is ever asked for anything and the
// passes return at once.
TEST(WorldEffectTargetsOnServer, ClearingAndPassesDoNothing)
{
    World world;
    TestWorldHost host;
    host.world = &world;
    gWorldHost = &host;
    Texture source;
    Material material;
    const float weight = 1.0f;
    Texture* sources[1] = {&source};
    world.ClearEffectTargets();
    world.ComposePass(sources, &weight, 1);
    world.BlurPass(&source, false, 1.0f);
    world.DrawTexturePass(&source, material);
    EXPECT_EQ(world.effectTargets[0], nullptr);
    gWorldHost = nullptr;
}

}
