#include "models/Model.h"
#include "render/effects/Trail.h"
#include "render/effects/TrailType.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A trail holds 16 attachment points: names past the sixteenth are ignored,
// however many the script hands over.
TEST(TrailBoneNames, NamesBeyondTheSixteenthAreIgnored)
{
    const struct {
        int names;
        int points;
    } cases[] = {{3, 3}, {16, 16}, {17, 16}, {40, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        TrailType type;
        Model model;
        Trail trail(&type);
        Array<String> names;
        for (int i = 0; i < c.names; i++)
            names.Push(String(("bone" + std::to_string(i)).c_str()));
        trail.AttachToBones(&model, names);
        EXPECT_EQ(trail.pointsPerStep, c.points);
        EXPECT_EQ(trail.StepWidth(), c.points);
        EXPECT_EQ(trail.capacity, Trail::kRingSteps);
        // A model without a mesh has no joint of any name.
        for (int i = 0; i < c.points; i++)
            EXPECT_EQ(trail.joints[i], -1);
        trail.UpdateTransform(false);
        trail.Tick(0.1f);
        model.UnregisterChild(&trail);
    }
}

}  // namespace
