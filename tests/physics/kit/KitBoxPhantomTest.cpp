#include "physics/kit/KitBody.h"
#include "physics/kit/KitBoxPhantom.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"

#include "physics/PhysicsTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the calls and keeps every body except the refused ones.
class Recorder : public KitBoxPhantomListener {
public:
    bool OverlapStarted(KitBoxPhantom& phantom, KitBody* body) override
    {
        EXPECT_EQ(phantom.GetWorld(), expectedWorld);
        log.push_back(std::string("+").append(Name(body)));
        return std::find(refused.begin(), refused.end(), body) == refused.end();
    }
    void OverlapStopped(KitBoxPhantom&, KitBody* body) override { log.push_back(std::string("-").append(Name(body))); }

    std::string Name(KitBody* body) const
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i].first == body)
                return names[i].second;
        return "?";
    }
    std::string Take()
    {
        std::string all;
        for (const std::string& s : log)
            all += s + " ";
        log.clear();
        return all;
    }

    std::vector<std::pair<KitBody*, std::string>> names;
    std::vector<KitBody*> refused;
    std::vector<std::string> log;
    KitWorld* expectedWorld = nullptr;
};

struct PhantomFixture : ::testing::Test {
    PhantomFixture()
    {
        KitWorldInfo info;
        info.gravity = Vector3(0, 0, 0);
        world = std::make_unique<KitWorld>(info);
        // The level's filter keeps group 8 (the phantom's) from 3 and 23:
        // phantoms must see those all the same.
        world->GetFilter().DisableLevelPairs();
        a = MakeBox(Vector3(0, 0, 0), 0.5f, 3);
        b = MakeBox(Vector3(5, 0, 0), 0.5f, 23);
        world->AddBody(a);
        world->AddBody(b);
        recorder.names = {{a, "a"}, {b, "b"}};
        recorder.expectedWorld = world.get();
        phantom = std::make_unique<KitBoxPhantom>(Vector3(-1, -1, -1), Vector3(1, 1, 1), 8);
        phantom->SetListener(&recorder);
    }
    ~PhantomFixture() override
    {
        phantom.reset();
        delete a;
        delete b;
    }
    std::vector<KitBody*> Overlaps() const { return phantom->GetOverlaps(); }

    std::unique_ptr<KitWorld> world;
    KitBody* a;
    KitBody* b;
    Recorder recorder;
    std::unique_ptr<KitBoxPhantom> phantom;
};

} // namespace

TEST_F(PhantomFixture, SetIsCurrentAsSoonAsTheBoxIsSet)
{
    world->AddPhantom(phantom.get());
    EXPECT_EQ(Overlaps(), std::vector<KitBody*>{a});
    EXPECT_EQ(recorder.Take(), "+a ");
    // No step in between: the set follows every box at once.
    phantom->SetBox(Vector3(-1, -1, -1), Vector3(6, 1, 1));
    EXPECT_EQ(Overlaps(), (std::vector<KitBody*>{a, b}));
    EXPECT_EQ(recorder.Take(), "+b ");
    phantom->SetBox(Vector3(4, -1, -1), Vector3(6, 1, 1));
    EXPECT_EQ(Overlaps(), std::vector<KitBody*>{b});
    EXPECT_EQ(recorder.Take(), "-a ");
    // The same box again reports nothing.
    phantom->SetBox(Vector3(4, -1, -1), Vector3(6, 1, 1));
    EXPECT_EQ(recorder.Take(), "");
    EXPECT_TRUE(phantom->IsOverlapping(b));
    EXPECT_FALSE(phantom->IsOverlapping(a));
}

TEST_F(PhantomFixture, RefusedBodyIsAskedAgainOnlyAfterLeaving)
{
    recorder.refused = {a};
    world->AddPhantom(phantom.get());
    EXPECT_TRUE(Overlaps().empty());
    EXPECT_EQ(recorder.Take(), "+a ");
    phantom->SetBox(Vector3(-2, -1, -1), Vector3(1, 1, 1));
    world->Step(1.0f / 45.0f);
    EXPECT_EQ(recorder.Take(), "");
    // Leaving the box is not reported for a refused body; re-entering asks.
    recorder.refused.clear();
    phantom->SetBox(Vector3(10, 10, 10), Vector3(11, 11, 11));
    EXPECT_EQ(recorder.Take(), "");
    phantom->SetBox(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    EXPECT_EQ(Overlaps(), std::vector<KitBody*>{a});
    EXPECT_EQ(recorder.Take(), "+a ");
}

TEST_F(PhantomFixture, BodiesLeaveEverySetWhenTheyLeaveTheWorld)
{
    KitBoxPhantom second(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    world->AddPhantom(phantom.get());
    world->AddPhantom(&second);
    ASSERT_EQ(second.GetOverlaps(), std::vector<KitBody*>{a});
    recorder.Take();
    world->RemoveBody(a);
    EXPECT_TRUE(Overlaps().empty());
    EXPECT_TRUE(second.GetOverlaps().empty());
    EXPECT_EQ(recorder.Take(), "-a ");
    // Back in the world, the next box (or step) finds it again; deleting it
    // takes it out at once.
    world->AddBody(a);
    world->Step(1.0f / 45.0f);
    EXPECT_EQ(Overlaps(), std::vector<KitBody*>{a});
    EXPECT_EQ(recorder.Take(), "+a ");
    delete a;
    a = nullptr;
    EXPECT_TRUE(Overlaps().empty());
    EXPECT_TRUE(second.GetOverlaps().empty());
    EXPECT_EQ(recorder.Take(), "-a ");
}

TEST_F(PhantomFixture, StepsFollowMovingBodies)
{
    world->AddPhantom(phantom.get());
    recorder.Take();
    b->SetLinearVelocity(Vector3(-180, 0, 0)); // reaches the box within the step
    world->Step(1.0f / 45.0f);
    EXPECT_EQ(Overlaps(), (std::vector<KitBody*>{a, b}));
    EXPECT_EQ(recorder.Take(), "+b ");
}

TEST_F(PhantomFixture, LeavingTheWorldEmptiesTheSet)
{
    world->AddPhantom(phantom.get());
    phantom->SetBox(Vector3(-1, -1, -1), Vector3(6, 1, 1));
    recorder.Take();
    world->RemovePhantom(phantom.get());
    EXPECT_FALSE(phantom->IsInWorld());
    EXPECT_TRUE(Overlaps().empty());
    EXPECT_EQ(recorder.Take(), "-b -a ");
    // Out of a world, a box finds nothing.
    phantom->SetBox(Vector3(-1, -1, -1), Vector3(6, 1, 1));
    EXPECT_TRUE(Overlaps().empty());
    // Deleting a phantom takes it out of its world.
    world->AddPhantom(phantom.get());
    phantom.reset();
    EXPECT_TRUE(world->GetBoxPhantoms().empty());
}

TEST_F(PhantomFixture, ABoxWithNaNOrInvertedCornersHoldsNothing)
{
    world->AddPhantom(phantom.get());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    phantom->SetBox(Vector3(-1, nan, -1), Vector3(1, 1, 1));
    EXPECT_TRUE(Overlaps().empty());
    phantom->SetBox(Vector3(1, -1, -1), Vector3(-1, 1, 1));
    EXPECT_TRUE(Overlaps().empty());
    EXPECT_EQ(recorder.Take(), "+a -a ");
}

TEST(KitBoxPhantomTest, WorldThatEndsFirstLetsThePhantomGo)
{
    auto world = std::make_unique<KitWorld>(KitWorldInfo());
    KitBody* body = MakeBox(Vector3(0, 0, 0));
    world->AddBody(body);
    KitBoxPhantom phantom(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    world->AddPhantom(&phantom);
    ASSERT_EQ(phantom.GetOverlaps().size(), 1u);
    world.reset();
    EXPECT_FALSE(phantom.IsInWorld());
    EXPECT_TRUE(phantom.GetOverlaps().empty());
    delete body;
}

TEST(KitWorldQueryTest, BoxQueryIgnoresFiltersAndFindsBodiesByTheirBoxes)
{
    KitWorld world{KitWorldInfo()};
    world.GetFilter().DisableLevelPairs();
    KitBody* near = MakeBox(Vector3(0, 0, 0), 0.5f, 7);
    KitBody* far = MakeBox(Vector3(3, 0, 0), 0.5f, 1);
    world.AddBody(near);
    world.AddBody(far);
    std::vector<KitBody*> found;
    world.QueryBox(Vector3(0.4f, -0.1f, -0.1f), Vector3(0.6f, 0.1f, 0.1f), found);
    EXPECT_EQ(found, std::vector<KitBody*>{near});
    world.QueryBox(Vector3(-1, -1, -1), Vector3(4, 1, 1), found);
    EXPECT_EQ(found.size(), 2u);
    world.QueryBox(Vector3(1, -1, -1), Vector3(-1, 1, 1), found);
    EXPECT_TRUE(found.empty());
    EXPECT_FLOAT_EQ(world.GetCollisionTolerance(), 0.1f);
    delete near;
    delete far;
}
