/*
 * Tests KitBoxPhantom, an axis-aligned box in a world that keeps the set of bodies whose boxes
 * meet it. It reports entering and leaving bodies to a listener, which may refuse a body. The set
 * is refreshed as soon as the phantom joins a world or its box is set, and again on world steps.
 * Bodies drop out of every set when they leave the world or are deleted, and the set empties when
 * the phantom leaves its world or the world ends. Recorder logs the listener calls as "+name" and
 * "-name", PhantomScene builds the two-body world the fixture tests start from, and one test
 * covers KitWorld::QueryBox alone.
 */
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
    // Also checks that the phantom is in the expected world whenever an overlap start is reported.
    // Returning false refuses the body, which the tests expect to keep it out of the set.
    bool OverlapStarted(KitBoxPhantom& phantom, KitBody* body) override
    {
        EXPECT_EQ(phantom.GetWorld(), expectedWorld);
        log.push_back(std::string("+").append(Name(body)));
        return std::find(refused.begin(), refused.end(), body) == refused.end();
    }
    void OverlapStopped(KitBoxPhantom&, KitBody* body) override { log.push_back(std::string("-").append(Name(body))); }

    // Unknown bodies log as "?", so an unexpected report shows up in the compared string.
    std::string Name(KitBody* body) const
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i].first == body)
                return names[i].second;
        return "?";
    }
    // Joins the log with a space after each entry and then clears it, so each call returns only
    // the calls since the last one, and an empty log gives "".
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

// Two bodies, a inside the phantom's box and b outside it, in a world
// without gravity; the phantom is not in the world yet.
struct PhantomScene {
    PhantomScene()
    {
        KitWorldInfo info;
        info.gravity = Vector3(0, 0, 0);
        world = std::make_unique<KitWorld>(info);
        // The level's filter keeps group 8 (the phantom's) from 3 and 23:
        // phantoms must see those all the same.
        world->GetFilter().DisableLevelPairs();
        // a sits at the centre of the phantom's box, which runs from -1 to 1, while b at x = 5
        // lies well outside it.
        a = MakeBox(Vector3(0, 0, 0), 0.5f, 3);
        b = MakeBox(Vector3(5, 0, 0), 0.5f, 23);
        world->AddBody(a);
        world->AddBody(b);
        recorder.names = {{a, "a"}, {b, "b"}};
        recorder.expectedWorld = world.get();
        // The phantom is built but not added, so its listener hears nothing until a test adds it.
        phantom = std::make_unique<KitBoxPhantom>(Vector3(-1, -1, -1), Vector3(1, 1, 1), 8);
        phantom->SetListener(&recorder);
    }
    // The phantom is deleted first, while both bodies still exist. a may already be null if a test
    // deleted it, and the world, declared first, is destroyed last.
    ~PhantomScene()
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

// Lets TEST_F bodies use the scene's members directly.
struct PhantomFixture : ::testing::Test, PhantomScene {};

} // namespace

TEST_F(PhantomFixture, SetIsCurrentAsSoonAsTheBoxIsSet)
{
    // Adding the phantom fills its set at once and reports a.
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
    // a is refused: it is reported on entry but never joins the set.
    recorder.refused = {a};
    world->AddPhantom(phantom.get());
    EXPECT_TRUE(Overlaps().empty());
    EXPECT_EQ(recorder.Take(), "+a ");
    // The new box still holds a, and a step follows, yet a is not asked about again.
    phantom->SetBox(Vector3(-2, -1, -1), Vector3(1, 1, 1));
    world->Step(1.0f / 45.0f);
    EXPECT_EQ(recorder.Take(), "");
    // Leaving the box is not reported for a refused body; re-entering asks.
    recorder.refused.clear();
    // The refusal is lifted, but a leaves without a leave report because it was never in the set.
    phantom->SetBox(Vector3(10, 10, 10), Vector3(11, 11, 11));
    EXPECT_EQ(recorder.Take(), "");
    // Coming back into the box asks about a again, and this time it is kept.
    phantom->SetBox(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    EXPECT_EQ(Overlaps(), std::vector<KitBody*>{a});
    EXPECT_EQ(recorder.Take(), "+a ");
}

TEST_F(PhantomFixture, BodiesLeaveEverySetWhenTheyLeaveTheWorld)
{
    // A second phantom with no listener; its set is checked directly.
    KitBoxPhantom second(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    world->AddPhantom(phantom.get());
    world->AddPhantom(&second);
    ASSERT_EQ(second.GetOverlaps(), std::vector<KitBody*>{a});
    recorder.Take();
    // Removal drops a from both sets, though only the first phantom's listener logs it.
    world->RemoveBody(a);
    EXPECT_TRUE(Overlaps().empty());
    EXPECT_TRUE(second.GetOverlaps().empty());
    EXPECT_EQ(recorder.Take(), "-a ");
    // Back in the world, the next box (or step) finds it again; deleting it
    // takes it out at once.
    world->AddBody(a);
    // Added back, a is found again by the next step.
    world->Step(1.0f / 45.0f);
    EXPECT_EQ(Overlaps(), std::vector<KitBody*>{a});
    EXPECT_EQ(recorder.Take(), "+a ");
    // Deleting a body still in the world removes it from both sets at once; nulling a keeps the
    // scene's destructor from deleting it again.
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
    // At -180 units/s, a step of 1/45 s moves b 4 units, from x = 5 to 1, so its box reaches into
    // the phantom's.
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
    // Removal reports each body leaving, in the order logged below, and empties the set.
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
    // A NaN corner empties the set and reports a leaving.
    phantom->SetBox(Vector3(-1, nan, -1), Vector3(1, 1, 1));
    EXPECT_TRUE(Overlaps().empty());
    // Inverted corners also hold nothing; a has already left, so nothing more is logged.
    phantom->SetBox(Vector3(1, -1, -1), Vector3(-1, 1, 1));
    EXPECT_TRUE(Overlaps().empty());
    EXPECT_EQ(recorder.Take(), "+a -a ");
}

TEST(KitBoxPhantomTest, WorldThatEndsFirstLetsThePhantomGo)
{
    // The world is deleted here while the phantom and the body outlive it.
    auto world = std::make_unique<KitWorld>(KitWorldInfo());
    KitBody* body = MakeBox(Vector3(0, 0, 0));
    world->AddBody(body);
    KitBoxPhantom phantom(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    world->AddPhantom(&phantom);
    ASSERT_EQ(phantom.GetOverlaps().size(), 1u);
    // Ending the world takes the phantom out and empties its set.
    world.reset();
    EXPECT_FALSE(phantom.IsInWorld());
    EXPECT_TRUE(phantom.GetOverlaps().empty());
    // The body outlives its world and is deleted by hand.
    delete body;
}

TEST(KitWorldQueryTest, BoxQueryIgnoresFiltersAndFindsBodiesByTheirBoxes)
{
    KitWorld world{KitWorldInfo()};
    // Level pairs are disabled as in the scene; the query is expected to find bodies by their
    // boxes without filtering.
    world.GetFilter().DisableLevelPairs();
    KitBody* near = MakeBox(Vector3(0, 0, 0), 0.5f, 7);
    KitBody* far = MakeBox(Vector3(3, 0, 0), 0.5f, 1);
    world.AddBody(near);
    world.AddBody(far);
    std::vector<KitBody*> found;
    // near spans x = -0.5 to 0.5 and far 2.5 to 3.5, so only near meets the box from 0.4 to 0.6.
    world.QueryBox(Vector3(0.4f, -0.1f, -0.1f), Vector3(0.6f, 0.1f, 0.1f), found);
    EXPECT_EQ(found, std::vector<KitBody*>{near});
    // Each query replaces found rather than appending to it, so this gives two results, not three.
    world.QueryBox(Vector3(-1, -1, -1), Vector3(4, 1, 1), found);
    EXPECT_EQ(found.size(), 2u);
    // An inverted box finds nothing and leaves found empty.
    world.QueryBox(Vector3(1, -1, -1), Vector3(-1, 1, 1), found);
    EXPECT_TRUE(found.empty());
    EXPECT_FLOAT_EQ(world.GetCollisionTolerance(), 0.1f);
    delete near;
    delete far;
}

TEST_F(PhantomFixture, ABodyLeavingAsAnotherEntersIsReportedBoth)
{
    // As many bodies in the box after the move as before: the set still changed.
    world->AddPhantom(phantom.get());
    recorder.Take();
    phantom->SetBox(Vector3(4, -1, -1), Vector3(6, 1, 1));
    EXPECT_EQ(Overlaps(), std::vector<KitBody*>{b});
    // The leave is reported before the enter.
    EXPECT_EQ(recorder.Take(), "-a +b ");
}

// What may happen to the bodies between two refreshes, and what the next
// step reports for the phantom's box around a (b rests outside it).
TEST_F(PhantomFixture, StepsReportWhatChangedSinceTheLastRefresh)
{
    // Each case gets a fresh scene. change alters it after a baseline step, and the next step must
    // log exactly reported and leave kept as the set.
    struct Case {
        const char* what;
        void (*change)(PhantomScene&, KitBody* c);
        const char* reported;
        const char* kept; // the overlap set after the step, by name
    };
    // Sleeping bodies and filter updates change nothing. A sleeping body moved out is still
    // reported, and b placed at y = 1.2 reaches down to 0.7, into the box.
    const Case cases[] = {
        {"a body added inside the box", [](PhantomScene& f, KitBody* c) { f.world->AddBody(c); }, "+c ", "a c "},
        {"a body removed while overlapping", [](PhantomScene& f, KitBody*) { f.world->RemoveBody(f.a); }, "-a ",
         ""},
        {"a body placed into the box", [](PhantomScene& f, KitBody*) { f.b->SetPosition(Vector3(0, 1.2f, 0)); },
         "+b ", "a b "},
        {"a body placed out of the box", [](PhantomScene& f, KitBody*) { f.a->SetPosition(Vector3(0, 9, 0)); },
         "-a ", ""},
        {"a body sleeping inside the box", [](PhantomScene& f, KitBody*) { f.a->Deactivate(); }, "", "a "},
        {"a sleeping body placed out of the box",
         [](PhantomScene& f, KitBody*) {
             f.a->Deactivate();
             f.a->SetPosition(Vector3(0, -9, 0));
         },
         "-a ", ""},
        {"the phantom moved onto another body",
         [](PhantomScene& f, KitBody*) { f.phantom->SetBox(Vector3(4, -1, -1), Vector3(6, 1, 1)); }, "-a +b ",
         "b "},
        {"a body's filter changed", [](PhantomScene& f, KitBody*) { f.world->UpdateCollisionFilterOnBody(f.a); },
         "", "a "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PhantomScene f;
        // c sits inside the box above a but joins the world only in the first case.
        KitBody* c = MakeBox(Vector3(0, 0.8f, 0), 0.1f, 4);
        f.recorder.names.push_back({c, "c"});
        f.world->AddPhantom(f.phantom.get());
        // A baseline step followed by Take, so only the change itself is reported.
        f.world->Step(1.0f / 45.0f);
        f.recorder.Take();
        k.change(f, c);
        f.world->Step(1.0f / 45.0f);
        EXPECT_EQ(f.recorder.Take(), k.reported);
        std::string kept;
        for (KitBody* body : f.phantom->GetOverlaps())
            kept += f.recorder.Name(body) + " ";
        EXPECT_EQ(kept, k.kept);
        // A step with no change reports nothing.
        f.world->Step(1.0f / 45.0f);
        EXPECT_EQ(f.recorder.Take(), "");
        delete c;
    }
}

TEST_F(PhantomFixture, BodiesEnteringTogetherReachTheListenerInTheBroadphasesOrder)
{
    world->AddPhantom(phantom.get());
    recorder.Take();
    std::vector<std::unique_ptr<KitBody>> added;
    for (int i = 0; i < 6; ++i) {
        // Around a, clear of it and of each other.
        Vector3 at(0.6f * static_cast<float>(i % 3) - 0.6f, 1.2f * static_cast<float>(i / 3) - 0.6f, 0.8f);
        added.emplace_back(MakeBox(at, 0.1f, 4));
        // The new bodies are named c through h in the order they are added.
        recorder.names.push_back({added.back().get(), std::string(1, static_cast<char>('c' + i))});
        world->AddBody(added.back().get());
    }
    world->Step(1.0f / 45.0f);
    std::vector<KitBody*> order;
    // The expected order is the one the world's box query returns over the phantom's own box,
    // skipping a, which was already in the set.
    world->QueryBox(phantom->GetMin(), phantom->GetMax(), order);
    std::string expected;
    for (KitBody* body : order)
        if (body != a)
            expected += "+" + recorder.Name(body) + " ";
    EXPECT_EQ(recorder.Take(), expected);
    // The set keeps a first and appends the new bodies in that same order.
    std::vector<KitBody*> kept{a};
    for (KitBody* body : order)
        if (body != a)
            kept.push_back(body);
    EXPECT_EQ(Overlaps(), kept);
    // The added bodies leave the world before their unique pointers delete them, and the leave
    // reports are discarded.
    for (auto& body : added)
        world->RemoveBody(body.get());
    recorder.Take();
}

TEST_F(PhantomFixture, ABodyMovedByAListenerDuringARefreshIsFoundByTheNextStep)
{
    // Told of a, the listener puts b into the box after the broadphase was asked.
    struct Mover : Recorder {
        // Moves b into the box when told about a, which happens during the refresh run by
        // AddPhantom.
        bool OverlapStarted(KitBoxPhantom& p, KitBody* body) override
        {
            if (body == moveOn)
                moved->SetPosition(Vector3(0, 1.2f, 0));
            return Recorder::OverlapStarted(p, body);
        }
        KitBody* moveOn = nullptr;
        KitBody* moved = nullptr;
    } mover;
    mover.names = recorder.names;
    mover.expectedWorld = world.get();
    mover.moveOn = a;
    mover.moved = b;
    phantom->SetListener(&mover);
    world->AddPhantom(phantom.get());
    // That refresh reports only a, because b moved too late to be seen by it.
    EXPECT_EQ(mover.Take(), "+a ");
    world->Step(1.0f / 45.0f);
    // The next step finds b.
    EXPECT_EQ(mover.Take(), "+b ");
    // The phantom is taken out while mover is still alive, since mover goes out of scope before
    // the fixture deletes the phantom.
    world->RemovePhantom(phantom.get());
}

TEST_F(PhantomFixture, EveryPhantomSeesAChangeWhicheverPhantomAskedSince)
{
    KitBoxPhantom second(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    world->AddPhantom(phantom.get());
    world->AddPhantom(&second);
    world->Step(1.0f / 45.0f);
    recorder.Take();
    // b comes into both boxes; only the first phantom is asked before the step.
    b->SetPosition(Vector3(0, 1.2f, 0));
    // The changed box makes the first phantom refresh and see b, while second is not refreshed.
    phantom->SetBox(Vector3(-1, -1, -1), Vector3(1, 1.1f, 1));
    EXPECT_EQ(recorder.Take(), "+b ");
    EXPECT_EQ(second.GetOverlaps(), std::vector<KitBody*>{a});
    // The step brings second up to date even though the first phantom already took in the change.
    world->Step(1.0f / 45.0f);
    EXPECT_EQ(second.GetOverlaps(), (std::vector<KitBody*>{a, b}));
    // Then out of both, with the first phantom asked again in between.
    b->SetPosition(Vector3(5, 0, 0));
    // Back on its old box, the first phantom drops b, and the log shows a single leave for b
    // across this refresh and the step.
    phantom->SetBox(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    world->Step(1.0f / 45.0f);
    EXPECT_EQ(recorder.Take(), "-b ");
    // second drops b at the step.
    EXPECT_EQ(second.GetOverlaps(), std::vector<KitBody*>{a});
}
