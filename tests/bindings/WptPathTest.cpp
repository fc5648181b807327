#include "bindings/WptFixture.h"

#include "bindings/ScriptHandles.h"

#include <memory>

namespace {

class WptPathTest : public WptFixture {
protected:
    // Every point a walk of P hands out, "x,y,z,dx,dy,dz" each, until the
    // path is finished (at most 20 points).
    std::vector<std::string> Walk()
    {
        std::vector<std::string> points;
        for (int i = 0; i < 20 && Shown("PATH.IsFinished(P)") == "0"; i++)
            points.push_back(Shown("PATH.GetNextPoint(P)"));
        return points;
    }
};

TEST_F(WptPathTest, SlotsAreReusedMostRecentlyFreedFirstAndReleasedOnce)
{
    world.useWaypointGraph = 1;
    Run("A = PATH.Create() B = PATH.Create() C = PATH.Create()");
    EXPECT_EQ(Shown("A, B, C"), "0,1,2");
    Run("PATH.Release(B) PATH.Release(A)");
    EXPECT_EQ(Shown("PATH.Create(), PATH.Create(), PATH.Create()"), "0,1,3");
    // A slot released twice is free once; nil, missing and foreign slots
    // change nothing.
    Run("PATH.Release(C) PATH.Release(C) PATH.Release() PATH.Release(nil) PATH.Release(-1) PATH.Release(99)");
    EXPECT_EQ(Shown("PATH.Create(), PATH.Create()"), "2,4");
    EXPECT_EQ(Graph().freePathSlots.Count(), 0);
}

TEST_F(WptPathTest, NewPathIsFinishedAndHandsOutZerosInBothModes)
{
    for (int mode : {1, 0}) {
        world.useWaypointGraph = uint8_t(mode);
        Run("P = PATH.Create()");
        EXPECT_EQ(Shown("PATH.IsFinished(P)"), "1");
        EXPECT_EQ(Shown("PATH.GetNextPoint(P)"), "0,0,0,0,0,0");
        EXPECT_EQ(Shown("PATH.GetShortest(P, 0, 0, 0, 5, 0, 0)"), "0");
        Run("PATH.Release(P)");
    }
}

struct WalkCase {
    const char* what;
    std::string (*level)();
    const char* search; // arguments of PATH.GetShortest after the handle
    const char* length;
    std::vector<std::string> points;
};

class WptWalkTest : public WptPathTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WptWalkTest, LengthAndPoints)
{
    const WalkCase& c = GetParam();
    LoadLevel(c.level());
    Run("P = PATH.Create()");
    EXPECT_EQ(Shown(std::string("PATH.GetShortest(P, ") + c.search + ")"), c.length);
    EXPECT_EQ(Walk(), c.points);
    EXPECT_EQ(Shown("PATH.GetNextPoint(P)"), "0,0,0,0,0,0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WptWalkTest,
    ::testing::Values(
        // The direction runs from where the path began to the next point.
        WalkCase{"OneSet", OneSetL, "0, 5, 0, 16, 0, 8", "20",
                 {"10,0,0,0.894427,0,0.447214", "16,0,8,0.894427,0,0.447214"}},
        // The stretch in the second set skips its first waypoint (20,0,0).
        WalkCase{"TwoSetsOneLink", TwoSetsOneLink, "0, 5, 0, 30, 0, 0", "20",
                 {"10,0,0,1,0,0", "30,0,0,1,0,0"}},
        // Planned across sets, a start on the line to point 0 drops it.
        WalkCase{"TwoSetsStartOnTheLine", TwoSetsOneLink, "-5, 0, 0, 30, 0, 0", "20", {"30,0,0,1,0,0"}},
        WalkCase{"EdgeOf1000InTheDefaultWindow", LongEdge, "0, 5, 0, 1000, 0, 0", "1000", {"1000,0,0,1,0,0"}},
        WalkCase{"EdgeOf1000OutsideAGivenWindow", LongEdge, "0, 5, 0, 1000, 0, 0, 0, 1000", "0", {}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(WptPathTest, ForgedHandlesActAsNil)
{
    LoadLevel(OneSetL());
    for (const char* forged : {"-1", "99", "1e9", "nil"}) {
        const std::string h = forged;
        EXPECT_EQ(Shown("PATH.GetShortest(" + h + ", 0, 5, 0, 16, 0, 8)"), "0") << forged;
        EXPECT_EQ(Shown("PATH.IsFinished(" + h + ")"), "1") << forged;
        EXPECT_EQ(Shown("PATH.GetNextPoint(" + h + ")"), "0,0,0,0,0,0") << forged;
        Run(("PATH.Release(" + h + ")").c_str());
    }
    EXPECT_EQ(Graph().paths.Count(), 0);

    world.useWaypointGraph = 0;
    Run("P = PATH.Create() V = VARRAY.Create() Q = PATH.Create() PATH.Release(Q)");
    ASSERT_TRUE(Eval("type(P) == 'userdata'"));
    const int live = ScriptHandles::LiveCount();
    for (const char* forged : {"ToLightUD(12345)", "V", "Q", "7", "'text'", "nil"}) {
        const std::string h = forged;
        EXPECT_EQ(Shown("PATH.GetShortest(" + h + ", 0, 0, 0, 5, 0, 0)"), "0") << forged;
        EXPECT_EQ(Shown("PATH.IsFinished(" + h + ")"), "1") << forged;
        EXPECT_EQ(Shown("PATH.GetNextPoint(" + h + ")"), "0,0,0,0,0,0") << forged;
        Run(("PATH.Release(" + h + ")").c_str());
    }
    // Neither the point array nor the live path went with a forged release.
    EXPECT_EQ(ScriptHandles::LiveCount(), live);
    Run("PATH.Release(P) PATH.Release(P) VARRAY.Delete(V)");
    EXPECT_EQ(ScriptHandles::LiveCount(), live - 2);
}

TEST_F(WptPathTest, PathfinderPathOfAReplacedWorldActsAsNil)
{
    auto other = std::make_unique<World>();
    engine.world = other.get();
    Run("P = PATH.Create()");
    engine.world = &world;
    other.reset();
    const int live = ScriptHandles::LiveCount();
    EXPECT_EQ(Shown("PATH.GetShortest(P, 0, 0, 0, 5, 0, 0)"), "0");
    EXPECT_EQ(Shown("PATH.IsFinished(P)"), "1");
    // It can still be released.
    Run("PATH.Release(P)");
    EXPECT_EQ(ScriptHandles::LiveCount(), live - 1);
}

TEST_F(WptPathTest, PathTableGoesWithTheWorld)
{
    // Paths the script never released are freed with their World (the leak
    // checker of the sanitized build sees the rest).
    auto other = std::make_unique<World>();
    other->useWaypointGraph = 1;
    engine.world = other.get();
    Run("PATH.Create() PATH.Create()");
    EXPECT_EQ(NavigationOf(*other).graph.paths.Count(), 2);
    engine.world = &world;
    other.reset();
}

} // namespace
