// Operations on a ragdoll's joints and bodies, on a hand-built ragdoll in a
// real level world: joints without bodies, damping, linked bodies, pinning,
// impulses, rotations, the line trace, the self-explosion and freezing.
#include "physics/world/ActiveMeshesDeactivator.h"
#include "physics/world/TraceResult.h"
#include "physics/world/havokCollisionListener.h"

#include "physics/PhysicsObjectTestUtil.h"
#include "physics/RagdollTestUtil.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Each test starts from a freshly built test ragdoll in the fixture's level world and deletes it
// afterwards. A test that deletes the model itself must set model to null so TearDown does not
// delete it again.
class RagdollOperations : public PhysicsObjectTest {
protected:
    void SetUp() override
    {
        PhysicsObjectTest::SetUp();
        model = BuildTestRagdoll(Level(), world, Vector3(0.0f, 5.0f, 0.0f));
        ragdoll = RagdollOf(model);
    }
    void TearDown() override
    {
        // Null only when a test has already released the ragdoll, as the self-explosion test does
        // after its script handler deletes the model.
        if (model)
            DeleteTestRagdoll(world, model);
        PhysicsObjectTest::TearDown();
    }
    // Indexes the ragdoll's body list, not its joints: Body(4) belongs to joint 9, as
    // GetJointFromBody shows further down, so joint numbers go through TestRagdollJoint.
    KitBody* Body(int i) { return ragdoll->bodies[i].body; }

    Model* model = nullptr;
    HavokRagdoll* ragdoll = nullptr;
};

// Everything a joint operation could change on any body.
struct BodiesSnapshot {
    std::vector<float> values;
    // Flattens per body its position, linear and angular velocity, three rotation components,
    // keyframed and in-world state, mass and whether a listener is attached. It then adds the
    // world's constraint and action counts. Comparison is exact float equality, so any change at
    // all makes two snapshots differ.
    explicit BodiesSnapshot(HavokRagdoll* r)
    {
        for (int i = 0; i < r->bodies.Count(); ++i) {
            const KitBody* b = r->bodies[i].body;
            const Vector3 v[4] = {b->GetPosition(), b->GetLinearVelocity(), b->GetAngularVelocity(),
                                  Vector3(b->GetRotation().x, b->GetRotation().y, b->GetRotation().w)};
            for (const Vector3& x : v)
                values.insert(values.end(), {x.x, x.y, x.z});
            values.push_back(b->IsKeyframed() ? 1.0f : 0.0f);
            values.push_back(b->IsInWorld() ? 1.0f : 0.0f);
            values.push_back(b->GetMass());
            values.push_back(r->bodies[i].listener ? 1.0f : 0.0f);
        }
        // Taken from body 0's world, so the counts cover everything in that world, not just this
        // ragdoll.
        values.push_back(static_cast<float>(r->bodies[0].body->GetWorld()->GetConstraints().size()));
        values.push_back(static_cast<float>(r->bodies[0].body->GetWorld()->GetActions().size()));
    }
    bool operator==(const BodiesSnapshot& o) const { return values == o.values; }
};

TEST_F(RagdollOperations, JointsWithoutABodyChangeNothing)
{
    EnableTestRagdoll(ragdoll);
    const Vector3 v(1.0f, 2.0f, 3.0f);
    const Quaternion q(0.0f, 1.0f, 0.0f, 0.0f);
    const std::vector<std::pair<const char*, std::function<void(int)>>> operations = {
        {"ApplyVelocitiesToJoint", [&](int j) { ragdoll->ApplyVelocitiesToJoint(j, v, v); }},
        {"ApplyVelocitiesToJointLinked", [&](int j) { ragdoll->ApplyVelocitiesToJointLinked(j, v, v); }},
        {"SetJointPositionLowLevel", [&](int j) { ragdoll->SetJointPositionLowLevel(j, v); }},
        {"ApplyPositionToJoint", [&](int j) { ragdoll->ApplyPositionToJoint(j, v); }},
        {"CopyMatrixFromJointToJoint", [&](int j) { ragdoll->CopyMatrixFromJointToJoint(j, Matrix4::MakeTranslation(v)); }},
        {"ApplyRotationToJoint", [&](int j) { ragdoll->ApplyRotationToJoint(j, q); }},
        {"SetPinnedJoint", [&](int j) { ragdoll->SetPinnedJoint(j, true); }},
        {"EnableJoint", [&](int j) { ragdoll->EnableJoint(j, false); }},
        {"EnableCollisionsToRagdoll", [&](int j) { ragdoll->EnableCollisionsToRagdoll(j, 0.4f, 1.0f, 0.0f); }},
        {"BreakConstraintsForJoint", [&](int j) { ragdoll->BreakConstraintsForJoint(j); }},
    };
    // One snapshot before all operations: each operation is checked against the untouched state,
    // so a change by one would also fail every later check.
    const BodiesSnapshot before(ragdoll);
    // Joints the test ragdoll maps to no body, plus values below zero and at or past
    // kTestRagdollJoints.
    for (int joint : {-1, 0, 2, 10, kTestRagdollJoints, 1000}) {
        for (const auto& op : operations) {
            op.second(joint);
            EXPECT_TRUE(BodiesSnapshot(ragdoll) == before) << op.first << " on joint " << joint;
        }
        // Sentinel values: the getters must leave their outputs as they were when the joint has no
        // body.
        Vector3 pos(7.0f, 7.0f, 7.0f);
        Quaternion rot(0.5f, 0.5f, 0.5f, 0.5f);
        ragdoll->GetRagdollJointPos(joint, pos);
        ragdoll->GetRagdollJointRotation(joint, rot);
        EXPECT_EQ(pos, Vector3(7.0f, 7.0f, 7.0f)) << joint;
        EXPECT_EQ(rot.w, 0.5f) << joint;
        EXPECT_EQ(ragdoll->GetJointLinearVelocity(joint), Vector3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(ragdoll->GetJointAngularVelocity(joint), Vector3(0.0f, 0.0f, 0.0f));
        EXPECT_FALSE(ragdoll->IsPinnedJoint(joint));
    }
}

TEST_F(RagdollOperations, DampingIsClampedAndReachesBodiesOnlyWhenEnabled)
{
    const struct {
        float given, stored;
    } cases[] = {{-1.0f, 0.0f}, {2.0f, 1.0f}, {0.3f, 0.3f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
    const float bodyLinear = Body(0)->GetLinearDamping();
    for (const auto& c : cases) {
        ragdoll->SetRagdollLinearDamping(c.given);
        ragdoll->SetRagdollAngularDamping(c.given);
        EXPECT_EQ(ragdoll->linearDamping, c.stored) << c.given;
        EXPECT_EQ(ragdoll->angularDamping, c.stored) << c.given;
        // While disabled, the stored value changes but the bodies keep their own damping.
        EXPECT_EQ(Body(0)->GetLinearDamping(), bodyLinear) << "a disabled ragdoll's bodies keep theirs";
    }
    EnableTestRagdoll(ragdoll);
    // Once enabled, the clamped value reaches every body: 2.0 arrives as 1.0.
    ragdoll->SetRagdollLinearDamping(2.0f);
    ragdoll->SetRagdollAngularDamping(0.25f);
    for (int i = 0; i < ragdoll->bodies.Count(); ++i) {
        EXPECT_FLOAT_EQ(Body(i)->GetLinearDamping(), 1.0f);
        EXPECT_FLOAT_EQ(Body(i)->GetAngularDamping(), 0.25f);
    }
}

TEST_F(RagdollOperations, UnderwaterDampingGoesAndComesBack)
{
    EnableTestRagdoll(ragdoll);
    ragdoll->SetRagdollLinearDamping(0.2f);
    // Going underwater raises the linear damping from 0.2 to 0.6. Leaving restores the stored 0.2,
    // within float error.
    ragdoll->MakeUnderwater(true, 2.0f, 4.0f);
    EXPECT_FLOAT_EQ(Body(1)->GetLinearDamping(), 0.6f);
    ragdoll->MakeUnderwater(false, 2.0f, 4.0f);
    EXPECT_NEAR(Body(1)->GetLinearDamping(), 0.2f, 1e-6f);
}

// Bodies 0-1-2 by constraints, 3-4 by a two-body dashpot; body 3's one-body
// dashpot links nothing. Without the spring, the two groups stay apart.
TEST_F(RagdollOperations, JointsLinkedFollowsConstraintsAndTwoBodyActions)
{
    DeleteTestRagdoll(world, model);
    // Rebuilt with the last argument false; the test's own comment says this build has no spring,
    // so the two groups of bodies stay unlinked.
    model = BuildTestRagdoll(Level(), world, Vector3(0.0f, 5.0f, 0.0f), false);
    ragdoll = RagdollOf(model);
    const struct {
        int a, b;
        bool linked;
    } cases[] = {
        {1, 5, true}, {5, 1, true},  {1, 3, true},   {7, 9, true},  {9, 7, true},  {1, 7, false},
        {9, 5, false}, {2, 2, true}, {-1, -1, true}, {2, 4, false}, {1, 2, false}, {-1, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ragdoll->JointsLinked(c.a, c.b), c.linked) << c.a << " " << c.b;

    EnableTestRagdoll(ragdoll);
    const Vector3 v(0.0f, 3.0f, 0.0f);
    // The velocity spreads through joint 1's constraint group, so only bodies 0 to 2 get it;
    // bodies 3 and 4 keep theirs.
    ragdoll->ApplyVelocitiesToJointLinked(TestRagdollJoint(1), v, v);
    for (int i = 0; i < kTestRagdollBodies; ++i)
        EXPECT_EQ(Body(i)->GetLinearVelocity() == v, i <= 2) << i;
}

TEST_F(RagdollOperations, ImpulseIsSharedByAllBodiesButPinnedOnesGetNothing)
{
    EnableTestRagdoll(ragdoll);
    ragdoll->SetPinnedJoint(TestRagdollJoint(0), true);
    EXPECT_TRUE(ragdoll->IsPinnedJoint(TestRagdollJoint(0)));
    EXPECT_TRUE(ragdoll->IsPinned());
    // The 50 units are split over 5 bodies, giving 10 each; at mass 2 that is 5 units of speed.
    // The pinned body 0 gets nothing.
    ragdoll->ApplyPointImpulseToRagdoll(Vector3(100.0f, 0.0f, 0.0f), Vector3(0.0f, 50.0f, 0.0f));
    EXPECT_EQ(Body(0)->GetLinearVelocity(), Vector3(0.0f, 0.0f, 0.0f));
    // 50 / 5 bodies on a mass of 2.
    EXPECT_NEAR(Body(2)->GetLinearVelocity().y, 5.0f, 1e-4f);
    ragdoll->SetPinned(false);
    EXPECT_FALSE(ragdoll->IsPinned());
}

// The scripts see the kit's own rotation: the engine rotation with its real
// part negated, and ApplyRotationToJoint takes the same form back.
TEST_F(RagdollOperations, JointRotationsCrossInTheKitsForm)
{
    const Quaternion q(0.5f, 0.5f, 0.5f, 0.5f);
    // q is given in the kit's form; the body stores it with the real part negated (w = -0.5), and
    // the getter turns it back.
    ragdoll->ApplyRotationToJoint(TestRagdollJoint(2), q);
    const Quaternion engine = Body(2)->GetRotation();
    EXPECT_NEAR(engine.w, -0.5f, 1e-6f);
    EXPECT_NEAR(engine.x, 0.5f, 1e-6f);
    Quaternion back;
    ragdoll->GetRagdollJointRotation(TestRagdollJoint(2), back);
    EXPECT_NEAR(back.w, 0.5f, 1e-6f);
    EXPECT_NEAR(back.z, 0.5f, 1e-6f);
}

TEST_F(RagdollOperations, PlacingJointsUsesTheInverseOffset)
{
    ragdoll->ApplyPositionToJoint(TestRagdollJoint(1), Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Body(1)->GetPosition(), Vector3(1.0f, 2.0f, 3.0f));
    // MoveAllJoints adds the offset to each body's position: y goes from 2 to 3.
    // GetRagdollJointPos reads the moved position back.
    ragdoll->MoveAllJoints(Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(Body(1)->GetPosition(), Vector3(1.0f, 3.0f, 3.0f));
    Vector3 out;
    ragdoll->GetRagdollJointPos(TestRagdollJoint(1), out);
    EXPECT_EQ(out, Vector3(1.0f, 3.0f, 3.0f));
    ragdoll->SetJointPositionLowLevel(TestRagdollJoint(0), Vector3(-4.0f, 0.0f, 0.0f));
    EXPECT_EQ(Body(0)->GetPosition(), Vector3(-4.0f, 0.0f, 0.0f));
}

TEST_F(RagdollOperations, MassAndInertiaScale)
{
    // Five bodies of mass 2 make a total of 10, so SetMass(20) gives body 3 a mass of 4.
    EXPECT_FLOAT_EQ(ragdoll->GetMass(), 10.0f);
    ragdoll->SetMass(20.0f);
    EXPECT_FLOAT_EQ(Body(3)->GetMass(), 4.0f);
    // A zero mass request must not keep the ragdoll from reaching 20 again afterwards.
    ragdoll->SetMass(0.0f);
    ragdoll->SetMass(20.0f);
    EXPECT_FLOAT_EQ(ragdoll->GetMass(), 20.0f);
    const float inertia = Body(0)->GetInertiaLocal()(0, 0);
    // Likewise a zero inertia scale: after scaling by 2 the inertia is twice the original, and
    // inertiaScale stores 2.
    ragdoll->ScaleInertiaTensor(0.0f);
    ragdoll->ScaleInertiaTensor(2.0f);
    EXPECT_FLOAT_EQ(Body(0)->GetInertiaLocal()(0, 0), 2.0f * inertia);
    EXPECT_FLOAT_EQ(ragdoll->inertiaScale, 2.0f);
}

TEST_F(RagdollOperations, BreakingAJointTakesItsLinksOutOfTheWorldButKeepsTheRecords)
{
    EnableTestRagdoll(ragdoll);
    KitWorld* kit = Level().GetKitWorld();
    ASSERT_EQ(kit->GetConstraints().size(), 2u);
    // Joint 1 takes both world constraints with it, and all three actions stay in the world.
    ragdoll->BreakConstraintsForJoint(TestRagdollJoint(1));
    EXPECT_TRUE(kit->GetConstraints().empty());
    EXPECT_EQ(kit->GetActions().size(), 3u);
    // Joint 4 removes only the two-body dashpot of bodies 3 and 4; body 3's one-body dashpot
    // stays.
    ragdoll->BreakConstraintsForJoint(TestRagdollJoint(4));
    EXPECT_EQ(kit->GetActions().size(), 2u) << "the dashpot of bodies 3-4 goes";
    // Breaking only takes links out of the world: the ragdoll still records 2 constraints and 3
    // actions.
    EXPECT_EQ(ragdoll->constraints.Count(), 2);
    EXPECT_EQ(ragdoll->actions.Count(), 3);
}

TEST_F(RagdollOperations, ConstraintLookupsSeeThroughTheWrapper)
{
    KitConstraint* wrapper = ragdoll->constraints[0].constraint;
    EXPECT_EQ(ragdoll->FindConstraint(wrapper), 0);
    // The lookup matches the wrapper and the kit constraint it wraps alike; null finds nothing and
    // gives -1.
    EXPECT_EQ(ragdoll->FindConstraint(wrapper->GetWrapped()), 0);
    EXPECT_EQ(ragdoll->FindConstraint(nullptr), -1);
    int a = 0, b = 0;
    EXPECT_TRUE(ragdoll->GetConstraintJoints(ragdoll->constraints[1].constraint, a, b));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 5);
    EXPECT_EQ(ragdoll->GetJointFromBody(Body(4)), 9);
    EXPECT_EQ(ragdoll->GetJointFromBody(nullptr), -1);
    ragdoll->SetRagdollBreakablesThreshold(30.0f);
    // The threshold is stored squared: 30 becomes 900.
    EXPECT_FLOAT_EQ(wrapper->GetBreakingThreshold(), 900.0f);
}

TEST_F(RagdollOperations, LineTraceFindsTheNearestBody)
{
    TraceResult out{};
    out.distance = -7.0f;
    // A miss leaves the result untouched, as the -7 sentinel shows.
    EXPECT_FALSE(ragdoll->LineTrace(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), out));
    EXPECT_EQ(out.distance, -7.0f);
    // Along the row from beyond body 4: body 4's far face at x = 2.65.
    ASSERT_TRUE(ragdoll->LineTrace(Vector3(10.0f, 5.0f, 0.0f), Vector3(-10.0f, 5.0f, 0.0f), out));
    EXPECT_EQ(out.body, Body(4));
    EXPECT_EQ(out.owner, model);
    EXPECT_NEAR(out.point.x, 2.65f, 0.02f);
    EXPECT_NEAR(out.distance, 7.35f, 0.02f);
    EXPECT_NEAR(out.normal.x, 1.0f, 1e-3f);
}

// Game_GetMsg deletes the model from the EXPLOSION handler: the explosion
// must not touch the ragdoll after raising it.
Model* gDoomed = nullptr;
World* gDoomedWorld = nullptr;
// Deletes the doomed model once, then clears gDoomed. A repeat call does nothing, and the test can
// check that the handler ran.
int DeleteDoomedModel(lua_State*)
{
    if (gDoomed)
        DeleteTestRagdoll(*gDoomedWorld, gDoomed);
    gDoomed = nullptr;
    return 0;
}

TEST_F(RagdollOperations, SelfExplosionPushesOnlyAnEnabledRagdollMovedByExplosions)
{
    const Vector3 centre(1.2f, 4.0f, 0.0f);
    // The centre lies below body 2. The ragdoll is not yet enabled, so nothing is pushed.
    ragdoll->RagdollSelfExplosion(centre, 100.0f, 5.0f, 1, 2, 10.0f, 7, nullptr);
    EXPECT_EQ(Body(2)->GetLinearVelocity(), Vector3(0.0f, 0.0f, 0.0f));
    EnableTestRagdoll(ragdoll);
    ragdoll->flags &= ~RAGDOLL_MOVED_BY_EXPLOSIONS;
    // Enabled but without RAGDOLL_MOVED_BY_EXPLOSIONS: still no push, no message, and the world
    // keeps only the ragdoll's own bodies.
    ragdoll->RagdollSelfExplosion(centre, 100.0f, 5.0f, 1, 2, 10.0f, 7, nullptr);
    EXPECT_EQ(Body(2)->GetLinearVelocity(), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Level().GetKitWorld()->GetBodies().size(), static_cast<size_t>(kTestRagdollBodies))
        << "the temporary probe leaves the world";

    ragdoll->flags |= RAGDOLL_MOVED_BY_EXPLOSIONS;
    // A damage value of 0 pushes the bodies but raises no message.
    ragdoll->RagdollSelfExplosion(centre, 100.0f, 5.0f, 1, 2, 0.0f, 7, nullptr);
    EXPECT_GT(Body(2)->GetLinearVelocity().y, 0.5f) << "pushed up, away from the centre below";
    EXPECT_TRUE(Messages().empty()) << "no damage, no message";
    ragdoll->RagdollSelfExplosion(centre, 100.0f, 5.0f, 1, 2, 10.0f, 7, nullptr);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("EXPLOSION,", 0), 0u) << Messages()[0];
    // The message carries the serial 7 followed by the two numbers passed before the radius, 1 and
    // 2.
    EXPECT_NE(Messages()[0].find(",7,1,2,"), std::string::npos) << "serial, then the two numbers: " << Messages()[0];

    gDoomed = model;
    gDoomedWorld = &world;
    gScript.RegisterFunction("DeleteDoomedModel", DeleteDoomedModel);
    // The script's message handler deletes the model while the explosion is still running.
    gScript.DoString("function Game_GetMsg(name) DeleteDoomedModel() end");
    ragdoll->RagdollSelfExplosion(centre, 100.0f, 5.0f, 1, 2, 10.0f, 7, nullptr);
    EXPECT_EQ(gDoomed, nullptr);
    // Already deleted by the handler; clearing it keeps TearDown from deleting it a second time.
    model = nullptr;
    EXPECT_TRUE(Level().ragdolls.Count() == 0);
    EXPECT_TRUE(Level().GetKitWorld()->GetBodies().empty());
}

TEST_F(RagdollOperations, FreezingTwiceLeavesTheStateOfOnce)
{
    EnableTestRagdoll(ragdoll);
    // Puts all five bodies under the level's deactivator; freezing must take them off it again.
    ragdoll->SetHardDeactivator();
    ASSERT_EQ(Level().GetDeactivator()->GetBodyCount(), kTestRagdollBodies);
    ragdoll->EternallyFreeze();
    const uint32_t flags = ragdoll->flags;
    const BodiesSnapshot once(ragdoll);
    ragdoll->EternallyFreeze();
    EXPECT_EQ(ragdoll->flags, flags);
    EXPECT_TRUE(BodiesSnapshot(ragdoll) == once);
    // Of the three bits, only RAGDOLL_FROZEN remains: freezing clears enabled and
    // hard-deactivator.
    EXPECT_EQ(flags & (RAGDOLL_FROZEN | RAGDOLL_ENABLED | RAGDOLL_HARD_DEACTIVATOR), RAGDOLL_FROZEN);
    EXPECT_EQ(Level().GetDeactivator()->GetBodyCount(), 0);
    for (int i = 0; i < kTestRagdollBodies; ++i)
        EXPECT_TRUE(Body(i)->IsKeyframed());
    EXPECT_TRUE(Level().GetKitWorld()->GetConstraints().empty());
}

TEST_F(RagdollOperations, JointsLeaveAndReenterTheWorld)
{
    ragdoll->EnableJoint(TestRagdollJoint(4), false);
    EXPECT_FALSE(Body(4)->IsInWorld());
    // Disabling a joint that is already out of the world changes nothing, and enabling brings the
    // body back.
    ragdoll->EnableJoint(TestRagdollJoint(4), false);
    ragdoll->EnableJoint(TestRagdollJoint(4), true);
    EXPECT_TRUE(Body(4)->IsInWorld());
    // A body left out of the world is still released with the ragdoll (ASan).
    ragdoll->EnableJoint(TestRagdollJoint(4), false);
}

TEST_F(RagdollOperations, ListenersLineTracesAndMaterial)
{
    ragdoll->EnableCollisionsToRagdoll(TestRagdollJoint(2), 0.4f, 1.0f, 0.0f);
    // A second call replaces the listener's parameters: the third one reads 3, not 0.
    ragdoll->EnableCollisionsToRagdoll(TestRagdollJoint(2), 0.5f, 2.0f, 3.0f);
    ASSERT_NE(ragdoll->bodies[2].listener, nullptr);
    float t[3];
    ragdoll->bodies[2].listener->GetParameters(t[0], t[1], t[2]);
    EXPECT_EQ(t[2], 3.0f);
    EXPECT_TRUE(ragdoll->CanLineTraceCollision());
    ragdoll->EnableLineTraceCollisions(false);
    EXPECT_FALSE(ragdoll->CanLineTraceCollision());
    // Turning line traces off marks the bodies with KIT_PROPERTY_NO_TRACE; body 4 stands for all
    // of them.
    EXPECT_TRUE(Body(4)->HasProperty(KIT_PROPERTY_NO_TRACE));
    ragdoll->EnableLineTraceCollisions(true);
    EXPECT_TRUE(ragdoll->CanLineTraceCollision());
    ragdoll->SetRagdollFriction(0.7f);
    ragdoll->SetRagdollRestitution(0.1f);
    ragdoll->SetRagdollDeactivationHardness(0.3f);
    // Friction, restitution and deactivation size go to every body; body 3 stands for all of them.
    EXPECT_FLOAT_EQ(Body(3)->GetFriction(), 0.7f);
    EXPECT_FLOAT_EQ(Body(3)->GetRestitution(), 0.1f);
    EXPECT_FLOAT_EQ(Body(3)->GetDeactivationReferenceSize(), 0.3f);
}

} // namespace
