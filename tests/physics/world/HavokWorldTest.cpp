/*
 * Tests HavokWorld's fixed and variable stepping, its border and region-phantom reports, and how
 * LevelMeshClass sorts level meshes by name and flags. Each HavokWorldTest fixture installs a
 * CountingHooks object as the process-wide PhysicsObjectHooks instance. The world's sub-step,
 * frame and interpolation callbacks therefore land in counters that are checked against
 * hand-traced accumulator values. Border and region events are read back as text through
 * Messages(). Bodies the world takes out remain owned by the test, which deletes them.
 */
#include "physics/world/HavokWorld.h"
#include "physics/world/LevelMeshClass.h"
#include "physics/world/TraceResult.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/world/PhysicsWorld.h"
#include "world/Region.h"
#include "world/World.h"

#include "physics/PhysicsTestUtil.h"

namespace {

// Counts the step hooks.
class CountingHooks : public PhysicsObjectHooks {
public:
    // Counts each sub-step and keeps its float length and the whole-millisecond length the world
    // passes alongside it.
    void AfterSubStep(HavokWorld&, float subDt, int msPerStep) override
    {
        ++subSteps;
        lastSubDt = subDt;
        lastMs = msPerStep;
    }
    // Keeps the whole frame time handed to Step, not the sum of the sub-steps.
    void AfterSubSteps(HavokWorld&, float dt) override { frameDt = dt; }
    void InterpolateRagdolls(HavokWorld&, float fraction) override
    {
        ++interpolations;
        lastFraction = fraction;
    }
    int subSteps = 0;
    int interpolations = 0;
    float lastSubDt = 0.0f;
    int lastMs = 0;
    float frameDt = 0.0f;
    // Starts at -1 so a value never set by InterpolateRagdolls can be told apart from a fraction
    // of 0.
    float lastFraction = -1.0f;
};

class HavokWorldTest : public ScriptedTest {
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        // Installs the hooks before any world exists, so every callback in the test reaches this
        // fixture's counters.
        PhysicsObjectHooks::SetInstance(&hooks);
    }
    void TearDown() override
    {
        // Clears the instance before the fixture and its hooks member are destroyed, so nothing
        // can call through a dangling pointer.
        PhysicsObjectHooks::SetInstance(nullptr);
        ScriptedTest::TearDown();
    }
    PhysicsEngine engine;
    CountingHooks hooks;
};

} // namespace

TEST_F(HavokWorldTest, FixedStepsWithAccumulatorAndCap)
{
    HavokWorld w(&engine, 5.0f, 0.3f);
    // A zero frame adds nothing to the accumulator, so no step runs and no interpolation fires.
    EXPECT_FALSE(w.Step(0.0f));
    EXPECT_EQ(hooks.interpolations, 0);

    // At 45 steps per second the accumulator counts steps: 1/45 s adds exactly 1.0, so one
    // sub-step runs. Its millisecond length is 1000/45 = 22.2, truncated to 22.
    EXPECT_TRUE(w.Step(1.0f / 45.0f));
    EXPECT_EQ(hooks.subSteps, 1);
    EXPECT_EQ(w.stepCounter, 1);
    EXPECT_EQ(hooks.lastMs, 22);
    EXPECT_FLOAT_EQ(hooks.lastSubDt, 1.0f / 45.0f);

    w.stepAccumulator = 0.0f;
    // 0.01 s adds 0.01 * 45 = 0.45 of a step, which is below one, so nothing runs and the fraction
    // is kept.
    EXPECT_FALSE(w.Step(0.01f));
    EXPECT_EQ(hooks.subSteps, 1);
    EXPECT_NEAR(w.stepAccumulator, 0.45f, 1e-6f);
    // The remainder carries: 0.45 + 0.6 makes one step.
    EXPECT_TRUE(w.Step(0.6f / 45.0f));
    EXPECT_EQ(hooks.subSteps, 2);
    EXPECT_NEAR(w.stepAccumulator, 0.05f, 1e-5f);

    // 22.5 due steps: none runs, the time is dropped, ragdolls interpolate.
    w.stepAccumulator = 0.0f;
    int before = hooks.interpolations;
    // 0.5 s is 0.5 * 45 = 22.5 due steps, above the cap, so none runs. Only the fraction 0.5 is
    // kept, and the interpolation hook fires once.
    EXPECT_FALSE(w.Step(0.5f));
    EXPECT_EQ(hooks.subSteps, 2);
    EXPECT_NEAR(w.stepAccumulator, 0.5f, 1e-5f);
    EXPECT_EQ(hooks.interpolations, before + 1);

    // 15 due steps still run.
    w.stepAccumulator = 0.0f;
    // 15.0045 due steps are within the cap, so fifteen run (2 + 15 = 17), and the frame hook sees
    // the full frame time.
    EXPECT_TRUE(w.Step(15.0f / 45.0f + 0.0001f));
    EXPECT_EQ(hooks.subSteps, 17);
    EXPECT_FLOAT_EQ(hooks.frameDt, 15.0f / 45.0f + 0.0001f);
}

TEST_F(HavokWorldTest, VariableStepsFollowTheFrame)
{
    HavokWorld w(&engine, 5.0f, 0.3f);
    // A zero frame time runs no step.
    EXPECT_FALSE(w.StepVariant(0.0f, true));
    // Running: one step up to 0.034 s, else steps of at most 0.03 s.
    EXPECT_TRUE(w.StepVariant(0.02f, true));
    EXPECT_EQ(hooks.subSteps, 1);
    EXPECT_FLOAT_EQ(hooks.lastSubDt, 0.02f);
    // 0.1 s is over 0.034, so it is split into ceil(0.1 / 0.03) = 4 steps of 0.025 s, taking the
    // count from 1 to 5.
    EXPECT_TRUE(w.StepVariant(0.1f, true));
    EXPECT_EQ(hooks.subSteps, 5);
    EXPECT_FLOAT_EQ(hooks.lastSubDt, 0.025f);
    EXPECT_FLOAT_EQ(w.lastSubstep, 0.025f);
    // Not running: one step, held within 3.5 times the last one either way.
    w.StepVariant(1.0f, false);
    // 1.0 s is clamped down to 3.5 times the last sub-step of 0.025, giving 0.0875 s.
    EXPECT_FLOAT_EQ(hooks.lastSubDt, 0.025f * 3.5f);
    w.StepVariant(0.0001f, false);
    // The last sub-step is now 0.0875, so 0.0001 is raised to 0.0875 / 3.5 = 0.025.
    EXPECT_FLOAT_EQ(hooks.lastSubDt, 0.025f);
    // Variable steps leave the fixed-step counter at zero.
    EXPECT_EQ(w.stepCounter, 0);
}

TEST_F(HavokWorldTest, BodyLeavingTheBorderIsReportedOnceAndTakenOut)
{
    HavokWorld w(&engine, 5.0f, 0.3f);
    Entity owner;
    owner.index = 7;
    owner.deathZoneTest = 1;
    KitBody* box = MakeBox(Vector3(1498.0f, 0.0f, 0.0f));
    box->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(&owner));
    // At 200 units per second, ten 1/45 s steps carry the box about 44 units along x, which takes
    // it past the world's border.
    box->SetLinearVelocity(Vector3(200.0f, 0.0f, 0.0f));
    w.GetKitWorld()->AddBody(box);
    for (int i = 0; i < 10; ++i)
        w.Step(1.0f / 45.0f);
    std::vector<std::string> msgs = Messages();
    // One message in ten steps: once the body is taken out, it is not reported again.
    ASSERT_EQ(msgs.size(), 1u);
    // The message starts with the owner's index 7 and also carries the ",havok2" field.
    EXPECT_EQ(msgs[0].rfind("IN_DEATH_ZONE,7,", 0), 0u) << msgs[0];
    EXPECT_NE(msgs[0].find(",havok2"), std::string::npos);
    // The report clears the owner's death-zone test, removes the body from the world, sets its
    // filter info to 7 and hides the owner with ENTITY_FLAG_NODRAW.
    EXPECT_EQ(owner.deathZoneTest, 0);
    EXPECT_FALSE(box->IsInWorld());
    EXPECT_EQ(box->GetFilterInfo(), 7u);
    EXPECT_TRUE(owner.flags & ENTITY_FLAG_NODRAW);
    // The world no longer holds the box, so the test frees it.
    delete box;
}

TEST_F(HavokWorldTest, RegionPhantomRaisesEnterAndLeave)
{
    PhysicsWorld* pw = engine.CreateWorld(nullptr, 5.0f, 0.3f);
    pw->Start(true);
    Region region;
    region.index = 3;
    Entity visitor;
    visitor.index = 9;
    Array<Vector3> corners = BoxCorners(Vector3(-2.0f, -2.0f, -2.0f), Vector3(2.0f, 2.0f, 2.0f));
    Array<Vector3> three;
    three.Push(corners[0]);
    three.Push(corners[1]);
    three.Push(corners[2]);
    // Three points enclose no volume, so no phantom is built.
    EXPECT_EQ(pw->BuildRegionFromPoint(three, &region, 1.0f), nullptr);
    KitBody* phantom = pw->BuildRegionFromPoint(corners, &region, 1.0f);
    ASSERT_NE(phantom, nullptr);
    // The phantom is keyframed and carries a nonzero NO_TRACE property.
    EXPECT_TRUE(phantom->IsKeyframed());
    EXPECT_NE(phantom->GetProperty(KIT_PROPERTY_NO_TRACE), 0u);

    // A box flies through the region without gravity.
    pw->GetLevel()->GetKitWorld()->SetGravity(Vector3(0.0f, 0.0f, 0.0f));
    // Over 90 steps of 1/45 s (2 s) at 9 units per second, the box moves 18 units, from x = -6 to
    // about 12. That carries it through the region spanning -2..2.
    KitBody* box = MakeBox(Vector3(-6.0f, 0.0f, 0.0f));
    box->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(&visitor));
    box->SetLinearVelocity(Vector3(9.0f, 0.0f, 0.0f));
    pw->GetLevel()->GetKitWorld()->AddBody(box);
    for (int i = 0; i < 90; ++i)
        pw->Step(1.0f / 45.0f);
    std::vector<std::string> msgs = Messages();
    // Exactly one enter and one leave message, each naming region index 3 and then visitor index
    // 9.
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0], "REGION_ENTERED,3,9");
    EXPECT_EQ(msgs[1], "REGION_LEFT,3,9");
    EXPECT_GT(box->GetPosition().x, 3.0f);

    // A line trace ignores the phantom.
    TraceResult r{};
    // A vertical trace straight through the phantom's centre still hits nothing.
    EXPECT_FALSE(pw->LineTrace(Vector3(0.0f, 10.0f, 0.0f), Vector3(0.0f, -10.0f, 0.0f), r));
    pw->DestroyRegionPhantom(phantom);
    // After DestroyRegionPhantom the body is no longer live.
    EXPECT_FALSE(KitBody::IsLive(phantom));
    delete box;
    delete pw;
}

// For FIXED results only the group and the noTrace flag are checked, and for MOVABLE results only
// the object kind; unused columns of the table are ignored.
TEST(LevelMeshClassTest, NamesChooseGroupPropertyAndKind)
{
    const uint32_t phys = 0x1000000, noclip = 0x400000, water = 0x8000000;
    struct Case {
        const char* name;
        uint32_t flags;
        LevelMeshClass::Kind kind;
        int group;
        bool noTrace;
        int objectKind;
    };
    const Case cases[] = {
        {"wall01", 0, LevelMeshClass::FIXED, 1, false, 0},
        {"monster_barrier", 0, LevelMeshClass::FIXED, 27, true, 0},
        {"barrier_water", 0, LevelMeshClass::FIXED, 22, true, 0},
        {"lake_water", water, LevelMeshClass::FIXED, 7, false, 0},
        {"groundmesh_a", 0, LevelMeshClass::FIXED, 24, false, 0},
        {"pipe_notrace", 0, LevelMeshClass::FIXED, 1, true, 0},
        {"ghost", noclip, LevelMeshClass::SKIPPED, 0, false, 0},
        {"pool_water", noclip | water, LevelMeshClass::FIXED, 7, false, 0},
        {"wall_decal", 0, LevelMeshClass::SKIPPED, 0, false, 0},
        {"crate_statdest3Shape", 0, LevelMeshClass::STATDEST, 0, false, 0},
        {"crate_physdest3_a", phys, LevelMeshClass::MOVABLE, 0, false, 7},
        {"crate_physdest3_concave", phys, LevelMeshClass::MOVABLE, 0, false, 8},
        {"lamp_pinned", phys, LevelMeshClass::MOVABLE, 0, false, 7},
    };
    for (const Case& c : cases) {
        LevelMeshClass r = LevelMeshClass::Classify(c.name, c.flags, true);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        if (r.kind == LevelMeshClass::FIXED) {
            EXPECT_EQ(r.group, c.group) << c.name;
            EXPECT_EQ(r.noTrace, c.noTrace) << c.name;
        }
        if (r.kind == LevelMeshClass::MOVABLE) {
            EXPECT_EQ(r.objectKind, c.objectKind) << c.name;
        }
    }
    EXPECT_EQ(LevelMeshClass::Classify("wall_decal", 0, false).kind, LevelMeshClass::FIXED);
    EXPECT_TRUE(LevelMeshClass::Classify("crate_physdest3_a", phys, true).debris);
    EXPECT_TRUE(LevelMeshClass::Classify("lamp_pinned", phys, true).pinned);
    EXPECT_TRUE(LevelMeshClass::Classify("rock_autodelete", phys, true).autodelete);
    // A pinned name does not also get autodelete, even though it carries the autodelete suffix.
    EXPECT_FALSE(LevelMeshClass::Classify("rock_pinned_autodelete", phys, true).autodelete);
}

TEST_F(HavokWorldTest, AWorldThatEndsReportsNoLeaving)
{
    PhysicsWorld* pw = engine.CreateWorld(nullptr, 5.0f, 0.3f);
    pw->Start(true);
    Region region;
    region.index = 3;
    Entity visitor;
    visitor.index = 9;
    Array<Vector3> corners = BoxCorners(Vector3(-2.0f, -2.0f, -2.0f), Vector3(2.0f, 2.0f, 2.0f));
    ASSERT_NE(pw->BuildRegionFromPoint(corners, &region, 1.0f), nullptr);
    pw->GetLevel()->GetKitWorld()->SetGravity(Vector3(0.0f, 0.0f, 0.0f));
    // The box starts at rest inside the region, so one step raises only the enter message.
    KitBody* box = MakeBox(Vector3(0.0f, 0.0f, 0.0f));
    box->SetProperty(KIT_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(&visitor));
    pw->GetLevel()->GetKitWorld()->AddBody(box);
    pw->Step(1.0f / 45.0f);
    ASSERT_EQ(Messages().size(), 1u);
    // Deleting the world raises no leave message and takes the box out of it. The box is still
    // owned by the test.
    delete pw;
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_FALSE(box->IsInWorld());
    delete box;
}
