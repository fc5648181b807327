// The scene's group and pair filters, as tables and as the kit world
// applies them while it steps.
#include "HkeImportRun.h"
#include "SceneBlocks.h"

#include "physics/kit/KitBody.h"
#include "physics/import/HkeFilters.h"
#include "physics/import/HkeRigidBody.h"

TEST(HkeGroupFilter, RowsDecideAndBit31CollidesWithNothing)
{
    HkeGroupFilter f;
    f.EnableCollisions(1, 2);
    struct Case {
        uint32_t a, b;
        bool collide;
    };
    // Masks act as bit sets. 3 holds bit value 1, which is enabled with 2, so 3 and 2 collide. A
    // zero mask collides with anything, but a mask with bit 31 set collides with nothing, even
    // against zero. 8 has no enabled row.
    const Case cases[] = {
        {1, 2, true},           {2, 1, true},          {1, 1, false},          {4, 2, false},
        {0, 4, true},           {4, 0, true},          {0x80000000u, 0, false}, {1, 0x80000002u, false},
        {3, 2, true},           {8, 8, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.IsCollisionEnabled(c.a, c.b), c.collide) << c.a << " " << c.b;
    // A zero on either side changes nothing.
    f.EnableCollisions(0, 8);
    EXPECT_EQ(f.GetRow(3), 0u);
}

class HkeFilterStepping : public testing::TestWithParam<bool> {};

// Two overlapping balls of groups 1 and 2: they push apart only when the
// groups are enabled and the pair is not disabled.
TEST_P(HkeFilterStepping, OverlappingBallsSeparateOnlyWhenTheFiltersLetThem)
{
    struct Case {
        const char* label;
        bool enableGroups;
        bool disablePair;
        bool separate;
    };
    const Case cases[] = {
        {"groups not enabled", false, false, false},
        {"groups enabled", true, false, true},
        {"groups enabled, pair disabled", true, true, false},
    };
    for (const Case& c : cases) {
        SceneWriter w(GetParam(), 1370);
        WriteWorldBegin(w, "w");
        SceneSubspace s;
        // With zero gravity, only a contact can move the balls.
        s.gravity = {0, 0, 0};
        WriteSubspaceBegin(w, s);
        SceneCollection col;
        for (int i = 0; i < 2; ++i) {
            SceneBody b;
            b.name = i ? "right" : "left";
            // The centres start 0.6 apart.
            b.translation = {i * 0.6f, 0, 0};
            ScenePrimitive p;
            p.name = b.name;
            p.mass = 1.0f;
            // Groups 1 and 2 are the two groups the filter block below enables.
            p.collisionMask = i ? 2u : 1u;
            b.primitives = {p};
            col.bodies.push_back(b);
        }
        if (c.disablePair)
            col.noCollision = {{"left", "right"}};
        WriteCollection(w, col);
        if (c.enableGroups) {
            w.Keyword("BEGIN_ENABLED_COLLISION_GROUPS").String("g");
            w.Keyword("COLLISIONS_ENABLED").Keyword("GROUP").Unsigned(1).Keyword("GROUP").Unsigned(2);
            w.Keyword("END_ENABLED_COLLISION_GROUPS");
        }
        WriteSubspaceEnd(w);
        WriteWorldEnd(w);
        HkeImportRun run(w.Bytes());
        // 45 steps of 1/45 each make one simulated second.
        for (int step = 0; step < 45; ++step)
            run.kit->Step(1.0f / 45.0f);
        SCOPED_TRACE(c.label);
        float gap = run.world->GetRigidBody(1)->GetKitBody()->GetPosition().x -
                    run.world->GetRigidBody(0)->GetKitBody()->GetPosition().x;
        // Separated balls end more than 0.9 apart. Balls the filters keep apart from contact stay
        // exactly 0.6 apart.
        if (c.separate)
            EXPECT_GT(gap, 0.9f);
        else
            EXPECT_NEAR(gap, 0.6f, 1e-4f);
    }
}

// Each instantiation is named by EncodingName of its bool.
INSTANTIATE_TEST_SUITE_P(BothEncodings, HkeFilterStepping, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return EncodingName(info.param); });
