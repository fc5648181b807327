// WORLD entries whose settings only a renderer reads: the server stores them
// all the same.
#include "BindingFixture.h"

namespace {

using WorldRenderEntries = BindingFixture;

TEST_F(WorldRenderEntries, LoadMapStoresTheCubeMapFlagOfALevelFileOnly)
{
    testing::internal::CaptureStderr();
    Run("WORLD.LoadMap('missing/arena.mpk', 'Arena', 1.0, false, true)");
    EXPECT_EQ(world.reflectionTarget, 1);
    EXPECT_EQ(world.tu2x2Shaders, 0);
    // Not a level file: nothing past the names is read.
    Run("WORLD.LoadMap('levels/x.txt', 'x', 1.0, true, false)");
    EXPECT_EQ(world.reflectionTarget, 1);
    EXPECT_EQ(world.tu2x2Shaders, 0);
    Run("WORLD.LoadMap('missing/duel.dat', 'Duel')");
    EXPECT_EQ(world.reflectionTarget, 0);
    testing::internal::GetCapturedStderr();
}

TEST_F(WorldRenderEntries, SkyEntriesWithoutARendererLoadNothing)
{
    EXPECT_EQ(Shown("WORLD.LoadSky('Skies/day.mpk', 1, 90)"), "0");
    EXPECT_EQ(Shown("WORLD.LoadLowQualitySky('Skies/day.mpk', 1, 90)"), "0");
    Run("WORLD.InitSky()");
    EXPECT_EQ(world.sky.LayerCount(), 0);
    EXPECT_EQ(world.sky.firstParameter, 0.0f);
}

} // namespace
