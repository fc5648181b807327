// A body pinned while it joins a world (a player's body under its controller)
// falls once released, like one that joined free.
#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"

#include "physics/PhysicsTestUtil.h"

#include <gtest/gtest.h>

TEST(KitBodyPinGravityTest, ReleasedBodyFallsWhetherAddedPinnedOrFree)
{
    for (bool pinnedWhenAdded : {false, true}) {
        SCOPED_TRACE(pinnedWhenAdded ? "added pinned" : "added free");
        KitWorldInfo info;
        info.gravity = Vector3(0.0f, -10.0f, 0.0f);
        KitWorld world(info);
        KitBody* b = MakeBox(Vector3(0.0f, 10.0f, 0.0f));
        b->SetPinned(pinnedWhenAdded);
        world.AddBody(b);
        b->SetPinned(false);
        for (int i = 0; i < 45; ++i)
            world.Step(1.0f / 45.0f);
        // One second of free fall: 5 units down.
        EXPECT_NEAR(b->GetPosition().y, 5.0f, 0.3f);
        world.RemoveBody(b);
        delete b;
    }
}
