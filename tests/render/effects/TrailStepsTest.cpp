#include "render/effects/Trail.h"
#include "render/effects/TrailType.h"

#include <gtest/gtest.h>

namespace {

TrailType Definition(float width, float lifeTime, bool constLen = false)
{
    TrailType type;
    type.width = width;
    type.lifeTime = lifeTime;
    type.constLen = constLen ? 1 : 0;
    return type;
}

// A trail following the origin of a plain entity, moved along x.
struct FollowedTrail {
    explicit FollowedTrail(TrailType* type) : trail(type)
    {
        Array<String> none;
        trail.AttachToBones(&parent, none);
    }
    void MoveTo(float x, float seconds = 0.1f)
    {
        parent.matrix.SetTranslation(Vector3(x, 0.0f, 0.0f));
        trail.UpdateTransform(false);
        trail.Tick(seconds);
    }

    Entity parent;
    Trail trail;
};

TEST(TrailSteps, OnePointTrailStepsAfterHalfItsWidth)
{
    TrailType type = Definition(1.0f, 100.0f);
    FollowedTrail f(&type);
    EXPECT_EQ(f.trail.pointsPerStep, 0);
    EXPECT_EQ(f.trail.capacity, Trail::kRingSteps);

    struct Move {
        float x;
        int liveSteps;
    } moves[] = {
        {0.0f, 0}, {0.49f, 0},  // under half the width from the last step at the origin
        {0.5f, 1},              // exactly half: a step
        {0.9f, 1}, {1.0f, 2}, {3.0f, 3},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.x);
        f.MoveTo(m.x);
        EXPECT_EQ(f.trail.LiveSteps(), m.liveSteps);
    }
    // The first step has no direction; later ones point along the travel.
    const Vector3* first = f.trail.Step(0);
    EXPECT_FLOAT_EQ(first[0].x, 0.5f);
    EXPECT_EQ(first[1].x, 0.0f);
    EXPECT_EQ(first[1].y, 0.0f);
    EXPECT_EQ(first[1].z, 0.0f);
    EXPECT_FLOAT_EQ(f.trail.Step(1)[1].x, 1.0f);
    EXPECT_FLOAT_EQ(f.trail.Step(2)[1].x, 1.0f);
}

TEST(TrailSteps, ScaleWidensTheStepDistance)
{
    TrailType type = Definition(1.0f, 100.0f);
    FollowedTrail f(&type);
    f.trail.SetScale(4.0f);
    EXPECT_FLOAT_EQ(f.trail.scale, 1.0f);  // the entity's own scale stays
    f.MoveTo(1.9f);
    EXPECT_EQ(f.trail.LiveSteps(), 0);
    f.MoveTo(2.0f);
    EXPECT_EQ(f.trail.LiveSteps(), 1);
}

TEST(TrailSteps, ByLengthAStillTrailNeverAges)
{
    TrailType type = Definition(1.0f, 2.0f, true);
    FollowedTrail f(&type);
    f.MoveTo(1.0f);
    f.MoveTo(2.0f);
    EXPECT_FLOAT_EQ(f.trail.total, 2.0f);  // travelled length, not seconds
    for (int i = 0; i < 100; i++)
        f.MoveTo(2.0f, 1.0f);
    EXPECT_FLOAT_EQ(f.trail.total, 2.0f);
    EXPECT_EQ(f.trail.LiveSteps(), 2);
    f.MoveTo(6.0f);  // 4 further: the older steps are past their life
    EXPECT_LT(f.trail.LiveSteps(), 3);
}

TEST(TrailSteps, LifeDropsStepsOlderThanOneLifeButKeepsTheNewestExpired)
{
    TrailType type = Definition(1.0f, 1.0f);
    Trail trail(&type);
    trail.Allocate(10, 2);
    struct Case {
        const char* what;
        std::vector<float> lengths;  // steps 0.. written at these totals
        float total;
        int tail;
    } cases[] = {
        {"age exactly one is kept", {2.0f, 2.5f}, 3.0f, 0},
        {"newest expired stays as tail", {0.0f, 1.0f, 2.0f, 3.0f}, 3.0f, 1},
        {"all expired keeps the newest", {0.0f, 0.5f, 1.0f}, 5.0f, 2},
        {"span above two lives drops one more", {0.0f, 2.5f}, 2.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        trail.tail = 0;
        trail.head = static_cast<int32_t>(c.lengths.size());
        for (size_t i = 0; i < c.lengths.size(); i++)
            trail.lengths[i] = c.lengths[i];
        trail.total = c.total;
        trail.UpdateLife();
        EXPECT_EQ(trail.tail, c.tail);
    }
}

// Two attachment points set by hand, as joints would give them.
TEST(TrailSteps, BandTrailRefreshesItsNewestStepUntilAQuarterWidthMove)
{
    TrailType type = Definition(1.0f, 100.0f);
    Trail trail(&type);
    trail.pointsPerStep = 2;
    trail.Allocate(Trail::kRingSteps, 2);
    auto sample = [&](float x) {
        trail.currentPoints[0] = Vector3(x, 0.0f, 0.0f);
        trail.currentPoints[1] = Vector3(x, 1.0f, 0.0f);
        trail.UpdatePoints();
    };

    // The first sample, close to the starting last point, is a new step:
    // refreshing a newest step of an empty ring would make the whole
    // never-written ring live.
    sample(0.1f);
    EXPECT_EQ(trail.LiveSteps(), 1);
    EXPECT_EQ(trail.tail, 0);

    sample(0.2f);  // under a quarter width from the last step: refreshed
    EXPECT_EQ(trail.LiveSteps(), 1);
    EXPECT_FLOAT_EQ(trail.Step(0)[0].x, 0.2f);
    EXPECT_FLOAT_EQ(trail.Step(0)[1].y, 1.0f);

    sample(0.35f);  // a quarter from 0.1
    EXPECT_EQ(trail.LiveSteps(), 2);
    EXPECT_FLOAT_EQ(trail.Step(1)[0].x, 0.35f);
}

TEST(TrailSteps, TheRingDropsItsOldestWhenFull)
{
    TrailType type = Definition(1.0f, 1e9f);
    Trail trail(&type);
    trail.Allocate(4, 2);
    trail.pointsPerStep = 0;
    for (int i = 1; i <= 6; i++) {
        trail.currentPoints[0] = Vector3(static_cast<float>(i), 0.0f, 0.0f);
        trail.UpdatePoints();
    }
    EXPECT_EQ(trail.LiveSteps(), 3);
    EXPECT_FLOAT_EQ(trail.Step(trail.tail)[0].x, 4.0f);
}

}  // namespace
