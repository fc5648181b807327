// A blast's glass pass: the centre gate at 3 r k, then the nearest vertex
// within r k, with real panes.
#include "world/GlassTestUtil.h"

#include "physics/world/HavokWorld.h"

namespace {

class ExplosionGlassTest : public GlassLevelTest {};

} // namespace

TEST_F(ExplosionGlassTest, PaneBreaksByItsNearestVertexOnlyWhenItsCentreIsNearEnough)
{
    gGlassExplosionRangeModifier = 0.5f;
    // r = 4: the panes' reach r k is 2, the centre gate 3 r k is 6.
    Glass* corner = AddPane("glass_corner", 1, 1, 4.0f, 2.0f, 1.0f, -1.0f, 0.0f);   // centre 3, corner 1.41
    Glass* huge = AddPane("glass_huge", 1, 1, 20.0f, 2.0f, 1.0f, -1.0f, 0.5f);      // centre 11, corner 1.5
    Glass* far = AddPane("glass_far", 1, 1, 2.0f, 2.0f, -6.0f, -1.0f, 0.0f);        // centre 5, corner 4.1
    StartPhysics();
    world.frameCounter = 17;
    world.physicsWorld->GetLevel()->Explosion2(Vector3(0.0f, 0.0f, 0.0f), 100.0f, 4.0f, -1, 0, 10.0f);
    EXPECT_EQ(corner->broken, 1);
    EXPECT_EQ(huge->broken, 0);
    EXPECT_EQ(far->broken, 0);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"BROKEN_GLASS,0,0,0,17"}));

    // The same in the multiplayer blast; a range of 0 reaches no pane.
    Glass* other = AddPane("glass_other", 1, 1, 2.0f, 2.0f, 30.0f, -1.0f, 0.0f);
    world.physicsWorld->GetLevel()->MultiplayerExplosion(Vector3(29.0f, 0.0f, 0.0f), 100.0f, 0.0f, -1, 0, 0.0f, 1.0f);
    EXPECT_EQ(other->broken, 0);
    world.physicsWorld->GetLevel()->MultiplayerExplosion(Vector3(29.0f, 0.0f, 0.0f), 100.0f, 4.0f, -1, 0, 0.0f, 1.0f);
    EXPECT_EQ(other->broken, 1);
}
