/*
 * Tests how a glass pane breaks into fragments that have physics bodies. Each fragment's
 * activation time comes from its distance to the impact, an optional radius, and the global speed
 * and delay; fragments that are not released at once stay pinned in the pane's pending list until
 * Tick passes their time. Further tests cover BROKEN_GLASS messages, queued impacts, script hits,
 * destroyed fragments and tuning read from the script's Tweak.Glass table. The fixture extends
 * GlassLevelTest: it adds one pane and starts physics, then tests place triangle fragments at
 * known points. Each fragment is registered as an unreleased fragment of the pane, in a pane
 * fragment slot and in a World slot.
 */
#include "GlassTestUtil.h"

#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"

#include <cstdlib>

namespace {

// Panes whose fragments sit where a test puts them: each fragment is a
// triangle (legs 0.5) whose corner nearest the origin lies at a chosen point, so its
// distance from an impact at the origin is known exactly.
class GlassBreakTest : public GlassLevelTest {
protected:
    void SetUp() override
    {
        GlassLevelTest::SetUp();
        pane = AddPane("glass_pane", 1, 1, 2.0f, 2.0f, -1.0f, -1.0f, 10.0f);
        // Physics starts here in SetUp, before any test adds fragments, which get bodies through
        // the physics hooks.
        StartPhysics();
    }

    WorldMesh* AddFragment(const Vector3& at)
    {
        WorldMesh* m = new WorldMesh();
        m->name = String("shard");
        m->flags |= MESH_FLAG_NTU;
        // The corner at the mesh origin is the one nearest an impact at the origin, so SetPosition
        // puts it exactly at the chosen point.
        m->vertices.Push(MeshVertex{0.0f, 0.0f, 0.0f, {0, 1, 0, 0, 0}});
        m->vertices.Push(MeshVertex{0.5f, 0.0f, 0.0f, {0, 1, 0, 0, 0}});
        m->vertices.Push(MeshVertex{0.0f, 0.0f, 0.5f, {0, 1, 0, 0, 0}});
        for (uint16_t i : {0, 1, 2})
            m->indices.Push(i);
        m->ComputeBounds();
        m->SetPosition(at);
        m->physicsObject =
            gPhysicsHooks->CreatePhysicsObject(&world, m, m->position, m->GetRotation(), 13, 0.1f, 26, true);
        EXPECT_NE(m->physicsObject, nullptr);
        // The body is linked to the pane, which is what lets a hit on the body reach the pane in
        // the script-hit test.
        m->physicsObject->SetGlass(pane);
        pane->unreleasedFragments.Push(new GlassFragment{m, 0.0f});
        pane->AddFragmentSlot(m);
        world.SetSlot(m, 0);
        return m;
    }

    // Fragments at distances d along +x from the origin.
    std::vector<WorldMesh*> AddFragmentsAt(std::initializer_list<float> distances)
    {
        std::vector<WorldMesh*> out;
        for (float d : distances)
            out.push_back(AddFragment(Vector3(d, 0.0f, 0.0f)));
        return out;
    }

    std::vector<float> PendingTimes()
    {
        std::vector<float> out;
        for (GlassFragment* f : pane->pendingFragments)
            out.push_back(f->activationTime);
        return out;
    }

    // A fragment counts as released once it has a non-negative time to die.
    static bool Released(WorldMesh* m) { return m->timeToDie >= 0.0f; }

    Glass* pane = nullptr;
};

} // namespace

TEST_F(GlassBreakTest, ActivationTimesFollowDistanceRadiusSpeedAndDelay)
{
    struct Case {
        const char* what;
        float radius;
        std::vector<float> pending;  // latest first
        std::vector<bool> atOnce;    // per fragment at 1, 4, 6
    } cases[] = {
        {"radius: (d - R) / speed", 3.0f, {1.5f, 0.5f}, {true, false, false}},
        {"no radius: d / speed + delay", 0.0f, {4.5f, 3.5f, 2.0f}, {false, false, false}},
        {"negative radius counts as none", -1.0f, {4.5f, 3.5f, 2.0f}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // TearDown and SetUp rebuild the level so that each case starts with a fresh pane and
        // fresh fragments.
        TearDown();
        SetUp();
        gGlassActivationSpeed = 2.0f;
        gGlassActivationDelay = 1.5f;
        std::vector<WorldMesh*> shards = AddFragmentsAt({1.0f, 4.0f, 6.0f});
        // With speed 2 and delay 1.5 and no radius, the times are 1/2 + 1.5 = 2, 4/2 + 1.5 = 3.5
        // and 6/2 + 1.5 = 4.5. With radius 3 the fragment at 1 goes at once, and the others get (4
        // - 3)/2 = 0.5 and (6 - 3)/2 = 1.5 with no delay added.
        pane->Break(Vector3(0.0f, 0.0f, 0.0f), c.radius, Vector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(PendingTimes(), c.pending);
        for (size_t i = 0; i < shards.size(); ++i) {
            WorldMesh* m = shards[i];
            EXPECT_EQ(m->world, &world) << i;
            EXPECT_TRUE(m->physicsObject->GetPhysicsBody()->IsInWorld()) << i;
            EXPECT_EQ(Released(m), c.atOnce[i]) << i;
            // A fragment stays pinned for exactly as long as it waits.
            EXPECT_EQ(m->physicsObject->IsPinned(), !c.atOnce[i]) << i;
            if (c.atOnce[i]) {
                // Time to die 30 + up to 10 s; pushed away from the impact.
                EXPECT_GE(m->timeToDie, 30.0f);
                EXPECT_LT(m->timeToDie, 40.0f);
                // The impact is at the origin and the fragments lie along +x, so a released
                // fragment must have a positive x velocity.
                EXPECT_GT(m->physicsObject->GetPhysicsBody()->GetLinearVelocity().x, 0.0f);
            }
        }
        // Breaking takes the pane's own mesh out of the World.
        EXPECT_EQ(pane->owner->world, nullptr);
        EXPECT_EQ(pane->broken, 1);
    }
}

TEST_F(GlassBreakTest, PinnedFragmentsGoNearestFirstAndThePaneEndsDone)
{
    gGlassActivationSpeed = 1.0f;
    gGlassActivationDelay = 0.0f;
    std::vector<WorldMesh*> shards = AddFragmentsAt({3.0f, 1.0f, 2.0f});
    pane->Break(Vector3(0.0f, 0.0f, 0.0f), 0.0f, Vector3(0.0f, 0.0f, 0.0f));
    // With speed 1 and no delay the times equal the distances, listed latest first.
    ASSERT_EQ(PendingTimes(), (std::vector<float>{3.0f, 2.0f, 1.0f}));
    struct Step {
        float seconds;
        std::vector<bool> released;  // for the fragments at 3, 1, 2
        bool done;
    } steps[] = {
        {0.5f, {false, false, false}, false},
        {0.5f, {false, false, false}, false},  // exactly at its time: not yet
        {0.1f, {false, true, false}, false},
        {1.0f, {false, true, true}, false},
        {1.0f, {true, true, true}, true},
    };
    // timeSinceBreak sums the ticks: 0.5, 1.0, 1.1, 2.1, 3.1. A fragment goes only once the sum
    // exceeds its time, so the one at 1 waits until 1.1.
    for (const Step& s : steps) {
        world.frameCounter++;
        pane->Tick(s.seconds);
        for (size_t i = 0; i < shards.size(); ++i) {
            EXPECT_EQ(Released(shards[i]), s.released[i]) << pane->timeSinceBreak << " " << i;
            EXPECT_EQ(shards[i]->physicsObject->IsPinned(), !s.released[i]);
        }
        EXPECT_EQ(pane->done, s.done);
    }
    // Only the break itself was reported; the later releases added no message.
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(GlassBreakTest, BrokenGlassIsReportedOnlyForImpactsThatLetSomethingGo)
{
    AddFragmentsAt({1.0f, 4.0f, 6.0f});
    world.frameCounter = 7;
    // Seen from -0.5, the fragments lie at 1.5, 4.5 and 6.5, and the times 2.5, 5.5 and 7.5 match
    // a speed of 1 and a delay of 1.
    pane->Break(Vector3(-0.5f, 0.0f, 0.0f), 0.0f, Vector3(0.0f, 0.0f, 0.0f));
    // The message carries the impact point and then the frame counter.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"BROKEN_GLASS,-0.5,0,0,7"}));
    EXPECT_EQ(PendingTimes(), (std::vector<float>{7.5f, 5.5f, 2.5f}));

    // Later impacts: one that covers no pending fragment, then one that does.
    world.frameCounter = 9;
    // A radius of 0.5 at x = 100 reaches no fragment, so nothing is released and nothing is
    // reported.
    pane->Break(Vector3(100.0f, 0.0f, 0.0f), 0.5f, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(PendingTimes(), (std::vector<float>{7.5f, 5.5f, 2.5f}));
    // The impact at 4.5 with radius 1 covers the fragment at 4, so it lets that fragment go and is
    // reported with frame 9.
    pane->Break(Vector3(4.5f, 0.0f, 0.0f), 1.0f, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Messages().back(), "BROKEN_GLASS,4.5,0,0,9");
    // The others keep the lower of their times, still counted from the
    // first break: 3 - 1 for the one at 1, 1.5 - 1 for the one at 6.
    std::vector<float> times = PendingTimes();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_FLOAT_EQ(times[0], 2.0f);
    EXPECT_FLOAT_EQ(times[1], 0.5f);
}

TEST_F(GlassBreakTest, OnlyTheLastQueuedImpactBreaksAndAnEmptyPaneIsDoneInThatTick)
{
    AddFragmentsAt({1.0f, 2.0f});
    // Of the two queued impacts, only the second one is applied on Tick, as the single message
    // shows.
    pane->QueueImpact(Vector3(50.0f, 0.0f, 0.0f), 0.0f, Vector3(0.0f, 0.0f, 0.0f));
    // A radius of 3 from the origin covers both fragments, so the Tick releases them all and the
    // pane finishes in that same tick.
    pane->QueueImpact(Vector3(0.0f, 0.0f, 0.0f), 3.0f, Vector3(0.0f, -1.0f, 0.0f));
    // Queuing an impact does not break the pane by itself.
    EXPECT_EQ(pane->broken, 0);
    world.frameCounter = 3;
    pane->Tick(0.01f);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"BROKEN_GLASS,0,0,0,3"}));
    EXPECT_EQ(pane->pendingFragments.Count(), 0);
    EXPECT_EQ(pane->done, 1);
    EXPECT_EQ(pane->impactPending, 0);
    // Done: nothing more to release, nothing reported.
    pane->Break(Vector3(0.0f, 0.0f, 0.0f), 100.0f, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(GlassBreakTest, ScriptHitOnAPinnedFragmentLetsItGoAndTheLastOneEndsThePane)
{
    std::vector<WorldMesh*> shards = AddFragmentsAt({5.0f, 6.0f});
    pane->Break(Vector3(0.0f, 0.0f, 0.0f), 0.0f, Vector3(0.0f, 0.0f, 0.0f));
    HavokWorld* level = world.physicsWorld->GetLevel();
    // Each hit releases only its own body; after the second one the pending list is empty and the
    // pane is done.
    for (WorldMesh* m : shards) {
        KitBody* body = m->physicsObject->GetPhysicsBody();
        EXPECT_FALSE(pane->done);
        // Far from the others: the hit itself lets this one go.
        EXPECT_TRUE(level->CheckStartGlass(body, Vector3(100.0f, 0.0f, 0.0f), 0.5f, Vector3(0.0f, -1.0f, 0.0f)));
        EXPECT_TRUE(Released(m));
        EXPECT_FALSE(m->physicsObject->IsPinned());
    }
    EXPECT_EQ(pane->pendingFragments.Count(), 0);
    EXPECT_TRUE(pane->done);
}

TEST_F(GlassBreakTest, FragmentDestroyedByAScriptLeavesThePanesLists)
{
    std::vector<WorldMesh*> shards = AddFragmentsAt({1.0f, 2.0f, 3.0f});
    // Before the break: the pane owns the fragment.
    world.DestroyEntity(shards[2]);
    EXPECT_EQ(pane->unreleasedFragments.Count(), 2);
    EXPECT_EQ(pane->fragments[2], nullptr);
    pane->Break(Vector3(0.0f, 0.0f, 0.0f), 0.0f, Vector3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(pane->pendingFragments.Count(), 2);
    // After it: the World holds it.
    world.DestroyEntity(shards[0]);
    // Destroyed after Break, it is dropped from the pending list instead.
    EXPECT_EQ(pane->pendingFragments.Count(), 1);
    EXPECT_EQ(pane->fragments[0], nullptr);
    // Ten one-second ticks outlast the remaining fragment's activation time.
    for (int i = 0; i < 10; ++i)
        pane->Tick(1.0f);
    EXPECT_TRUE(Released(shards[1]));
    EXPECT_TRUE(pane->done);
}

TEST_F(GlassBreakTest, FragmentThatLostItsBodyFirstStillLeavesThePaneWhenDestroyed)
{
    std::vector<WorldMesh*> shards = AddFragmentsAt({1.0f, 2.0f});
    pane->Break(Vector3(0.0f, 0.0f, 0.0f), 0.0f, Vector3(0.0f, 0.0f, 0.0f));
    // A script takes the body away, then the entity.
    shards[0]->DeletePhysicsObject();
    world.DestroyEntity(shards[0]);
    EXPECT_EQ(pane->fragments[0], nullptr);
    ASSERT_EQ(pane->pendingFragments.Count(), 1);
    EXPECT_EQ(pane->pendingFragments[0]->mesh, shards[1]);
    for (int i = 0; i < 5; ++i)
        pane->Tick(1.0f);
    EXPECT_TRUE(pane->done);
}

TEST_F(GlassBreakTest, ReleasedFragmentsDieWithTheirTimeToDie)
{
    // A lifetime of 0.5 with no random part makes the time to die exact.
    gGlassTimeToDelete = 0.5f;
    gGlassTimeToDeleteRnd = 0.0f;
    std::vector<WorldMesh*> shards = AddFragmentsAt({1.0f});
    // A radius of 3 covers the fragment at 1, so it is released at once.
    pane->Break(Vector3(0.0f, 0.0f, 0.0f), 3.0f, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(shards[0]->timeToDie, 0.5f);
    // Five ticks of 0.25 s pass the time to die of 0.5, and DeleteDelayedEntities then removes the
    // fragment and clears the pane's slot.
    for (int i = 0; i < 5; ++i)
        world.Tick(0.25f);
    world.DeleteDelayedEntities();
    EXPECT_EQ(pane->fragments[0], nullptr);
}

TEST_F(GlassBreakTest, PaneNeverPreparedBreaksWithoutABody)
{
    // This fixture never prepares the pane's body, so Break must work without one.
    ASSERT_EQ(pane->paneBody, nullptr);
    pane->Break(Vector3(0.0f, 0.0f, 0.0f), 1.0f, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(pane->broken);
    EXPECT_EQ(pane->owner->world, nullptr);
    EXPECT_EQ(Messages().size(), 1u);
    pane->Tick(0.1f);
    EXPECT_TRUE(pane->done);
}

TEST_F(GlassBreakTest, TuningComesFromTweakGlassAndStaysWhenTheTableOrAKeyIsMissing)
{
    struct Case {
        const char* script;
        float delay, speed, life, lifeRnd, range;
    } cases[] = {
        {"Tweak = nil", 1.0f, 1.0f, 30.0f, 10.0f, 0.6f},
        {"Tweak = {}", 1.0f, 1.0f, 30.0f, 10.0f, 0.6f},
        {"Tweak = {Glass = 5}", 1.0f, 1.0f, 30.0f, 10.0f, 0.6f},
        {"Tweak = 'x'", 1.0f, 1.0f, 30.0f, 10.0f, 0.6f},
        {"Tweak = {Glass = {ActivationDelay = 2, ActivationSpeed = 3, TimeToDelete = 4, TimeToDeleteRnd = 5,"
         " ExplosionRangeModifier = 0.25}}",
         2.0f, 3.0f, 4.0f, 5.0f, 0.25f},
        // Keys left out keep their values (read as 0, the speed would divide by zero).
        {"Tweak = {Glass = {ActivationSpeed = 7}}", 1.0f, 7.0f, 30.0f, 10.0f, 0.6f},
        {"Tweak = {Glass = {ActivationDelay = 0}}", 0.0f, 1.0f, 30.0f, 10.0f, 0.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The globals are reset before each case, because a case that leaves a key out must keep
        // the value that was already there.
        gGlassActivationDelay = 1.0f;
        gGlassActivationSpeed = 1.0f;
        gGlassTimeToDelete = 30.0f;
        gGlassTimeToDeleteRnd = 10.0f;
        gGlassExplosionRangeModifier = 0.6f;
        gScript.DoString(c.script);
        // Adding a pane reads the Tweak.Glass table into the globals.
        AddPane("glass_tuned");
        EXPECT_EQ(gGlassActivationDelay, c.delay);
        EXPECT_EQ(gGlassActivationSpeed, c.speed);
        EXPECT_EQ(gGlassTimeToDelete, c.life);
        EXPECT_EQ(gGlassTimeToDeleteRnd, c.lifeRnd);
        EXPECT_EQ(gGlassExplosionRangeModifier, c.range);
        // The physics hooks report the same range modifier as the global.
        EXPECT_EQ(PhysicsGlassHooks::GetInstance()->GetExplosionRangeModifier(), c.range);
    }
}

TEST_F(GlassBreakTest, NearestPointCountsSegmentsBetweenAnyTwoVertices)
{
    // A triangle with corners (1, 0, -1), (1, 0, 1) and (3, 0, 0): seen from
    // the origin its nearest point is on the segment x = 1, at (1, 0, 0).
    WorldMesh m;
    for (const Vector3& p : {Vector3(1, 0, -1), Vector3(1, 0, 1), Vector3(3, 0, 0)})
        m.vertices.Push(MeshVertex{p.x, p.y, p.z, {0, 1, 0, 0, 0}});
    m.ComputeBounds();
    // Segments between vertex pairs are checked as well as vertices; the nearest vertices, (1, 0,
    // ±1), are sqrt 2 away, so only the segment gives 1.
    EXPECT_FLOAT_EQ(GlassFragmentDistance(m, Vector3(0.0f, 0.0f, 0.0f)), 1.0f);
    // On a vertex: 0; straight above the middle: the box centre.
    EXPECT_FLOAT_EQ(GlassFragmentDistance(m, Vector3(3.0f, 0.0f, 0.0f)), 0.0f);
    // The box spans x 1 to 3 and z -1 to 1 and is centred at (2, 0, 0), which is 5 below the
    // point.
    EXPECT_FLOAT_EQ(GlassFragmentDistance(m, Vector3(2.0f, 5.0f, 0.0f)), 5.0f);
}
