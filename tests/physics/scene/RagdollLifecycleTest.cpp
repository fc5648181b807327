#include "RagdollFixture.h"

#include "models/ModelGib.h"
#include "net/manager/NetManager.h"
#include "physics/kit/KitAction.h"
#include "physics/kit/KitConstraint.h"
#include "physics/kit/KitGroupFilter.h"
#include "physics/objects/PhysicsObject.h"
#include "physics/links/PhysicsObjectLink.h"
#include "physics/world/havokCollisionListener.h"

#include <cmath>

namespace {

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Every joint matrix moved by the same translation.
Array<Matrix4> Moved(const Array<Matrix4>& joints, const Vector3& by)
{
    Array<Matrix4> out = joints;
    for (int i = 0; i < out.Count(); ++i)
        out[i].SetTranslation(out[i].GetTranslation() + by);
    return out;
}

class RagdollLifecycleTest : public RagdollTest {
protected:
    void SetUp() override
    {
        RagdollTest::SetUp();
        std::vector<DollBody> bodies = ThreeBodies();
        bodies.push_back({"root_fixed", {0, 0, 0.5f}, 6.0f});
        mesh.skeleton.bones[0].name = String("root_fixed");
        std::vector<SceneJoint> joints = ThreeJoints();
        joints.push_back(BallJoint("root_fixed", "pelvis", {0, 0, 0.25f}, {0, 0, -0.25f}));
        SceneSpring spring;
        spring.name = "neck_spring";
        spring.bodyA = "chest";
        spring.bodyB = "head";
        WriteModelFile("doll.hke", DollScene(bodies, joints, {spring}));
    }
};

} // namespace

// Group 15 hands out the rotating groups in turn, wrapping from 19 to 10;
// groups outside 10..19 are used as given and leave the turn alone.
TEST_F(RagdollLifecycleTest, GroupFifteenTakesTheNextRotatingGroups)
{
    Model* a = ModelWithRagdoll();
    Model* b = ModelWithRagdoll();
    const struct {
        int turn, group, first, second, turnAfter;
    } cases[] = {
        {0, 15, 10, 11, 2}, {4, 10, 14, 15, 6}, {9, 19, 19, 10, 1}, {3, 9, 9, 9, 3}, {3, 20, 20, 20, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        gNextRagdollGroup = c.turn;
        RagdollOf(a)->SetCollisionGroup(c.group);
        RagdollOf(b)->SetCollisionGroup(c.group);
        EXPECT_EQ(RagdollOf(a)->GetCollisionGroup(), c.first);
        EXPECT_EQ(RagdollOf(b)->GetCollisionGroup(), c.second);
        EXPECT_EQ(gNextRagdollGroup, c.turnAfter);
        for (const RagdollBody& body : {RagdollOf(a)->bodies[1], RagdollOf(b)->bodies[3]}) {
            EXPECT_EQ(body.body->GetFilterInfo(), MakeCollisionFilterInfo(static_cast<uint32_t>(body.Group()), 0));
        }
        EXPECT_EQ(RagdollOf(a)->bodies[2].Group(), c.first);
        EXPECT_TRUE(RagdollOf(a)->bodies[3].IsPinned()); // the pinned bit stays
    }
}

// Keyframed, the bodies follow the animated joints; enabled, the joints
// follow the bodies; disabled, the bodies are keyframed again.
TEST_F(RagdollLifecycleTest, EnableAndDisableSwapWhoFollowsWhom)
{
    Model* m = ModelWithRagdoll();
    HavokRagdoll* r = RagdollOf(m);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->bodies.Count(), 4);
    EXPECT_EQ(r->flags, RAGDOLL_MOVED_BY_EXPLOSIONS);
    for (int i = 0; i < r->bodies.Count(); ++i) {
        EXPECT_TRUE(r->bodies[i].body->IsInWorld());
        EXPECT_TRUE(r->bodies[i].body->IsKeyframed());
    }
    EXPECT_EQ(r->constraints.Count(), 3);
    EXPECT_EQ(r->actions.Count(), 1);
    EXPECT_TRUE(Kit().GetConstraints().empty());

    // Pelvis bone at 0.5, its body at 1.0: the body rides 0.5 above the joint.
    const Array<Matrix4> pose = Moved(m->jointMatrices, Vector3(5, 0, 0));
    r->SetPoseFromJoints(pose);
    ExpectNear(r->bodies[0].body->GetPosition(), Vector3(5, 0, 1.0f));
    ExpectNear(r->bodies[2].body->GetPosition(), Vector3(5, 0, 2.0f));

    r->EnableRagdoll(pose, 6);
    EXPECT_TRUE(r->flags & RAGDOLL_ENABLED);
    EXPECT_FALSE(r->bodies[0].body->IsKeyframed());
    EXPECT_TRUE(r->bodies[3].body->IsKeyframed()); // "root_fixed" stays pinned
    EXPECT_EQ(Kit().GetConstraints().size(), 3u);
    EXPECT_EQ(Kit().GetActions().size(), 1u);
    ExpectNear(m->ragdollJoints[1].matrix.GetTranslation(), Vector3(5, 0, 0.5f));
    // The pinned body weighs what the body it is joined to weighs.
    EXPECT_FLOAT_EQ(r->bodies[3].body->GetMass(), r->bodies[0].body->GetMass());

    // The animation no longer moves an enabled ragdoll.
    r->SetPoseFromJoints(Moved(pose, Vector3(0, 3, 0)));
    ExpectNear(r->bodies[0].body->GetPosition(), Vector3(5, 0, 1.0f));

    for (int i = 0; i < 20; ++i)
        level->Step(1.0f / 45.0f);
    const Vector3 head = r->bodies[2].body->GetPosition();
    EXPECT_LT(head.y, -0.1f); // fallen under the world's gravity
    EXPECT_LT(m->ragdollJoints[3].matrix.GetTranslation().y, -0.1f);
    EXPECT_NEAR(r->bodies[3].body->GetPosition().y, 0.0f, 1e-4f); // pinned

    // Interpolation keeps the current rotation: between fractions 0 and 1
    // the joint moves by exactly what the body moved in the last step.
    const RagdollBody& rec = r->bodies[2];
    r->InterpolateBodiesToJoints(0.0f);
    const Vector3 at0 = m->ragdollJoints[3].matrix.GetTranslation();
    r->InterpolateBodiesToJoints(1.0f);
    const Vector3 at1 = m->ragdollJoints[3].matrix.GetTranslation();
    ExpectNear(at1 - at0, rec.body->GetPosition() - rec.previousPosition);
    EXPECT_NE(rec.body->GetPosition(), rec.previousPosition);

    r->DisableRagdoll();
    EXPECT_FALSE(r->flags & RAGDOLL_ENABLED);
    EXPECT_TRUE(Kit().GetConstraints().empty());
    EXPECT_TRUE(Kit().GetActions().empty());
    for (int i = 0; i < r->bodies.Count(); ++i) {
        EXPECT_TRUE(r->bodies[i].body->IsKeyframed());
        EXPECT_TRUE(r->bodies[i].body->IsInWorld());
        EXPECT_EQ(r->bodies[i].body->GetFilterInfo(), 6u);
    }
    r->SetPoseFromJoints(pose);
    ExpectNear(r->bodies[0].body->GetPosition(), Vector3(5, 0, 1.0f));
}

// Enabling a model whose own object moves hands that motion to the bodies.
TEST_F(RagdollLifecycleTest, EnablingTakesTheObjectsPointVelocities)
{
    Model* m = ModelWithRagdoll();
    PhysicsObject* o = pw->CreatePhysicsObject(Vector3(0, 0, 1), Quaternion(1, 0, 0, 0), 1, m, 1.0f, -1, false);
    ASSERT_NE(o, nullptr);
    m->physicsObject = o;
    KitBody* own = pw->GetLevel()->GetKitWorld()->GetBodies().back();
    own->SetLinearVelocity(Vector3(3, 0, 0));
    RagdollOf(m)->EnableRagdoll(m->jointMatrices, 6);
    ExpectNear(RagdollOf(m)->bodies[0].body->GetLinearVelocity(), Vector3(3, 0, 0), 1e-3f);
    ExpectNear(RagdollOf(m)->bodies[3].body->GetLinearVelocity(), Vector3(0, 0, 0));
    PhysicsObjectLink::Get()->DeleteObject(o);
    m->physicsObject = nullptr;
}

// Underwater raises the bodies' damping by the engine's factors; leaving
// the water brings it back.
TEST_F(RagdollLifecycleTest, UnderwaterOnAndOffChangesDampingAndBack)
{
    Model* m = ModelWithRagdoll();
    HavokRagdoll* r = RagdollOf(m);
    r->EnableRagdoll(m->jointMatrices, 6);
    KitBody* b = r->bodies[0].body;
    EXPECT_FLOAT_EQ(b->GetLinearDamping(), 0.05f);
    EXPECT_FLOAT_EQ(b->GetAngularDamping(), 0.003f);
    const PhysicsTuning::Underwater& uw = physics.tuning.underwater;
    level->MakeUnderwater(true);
    EXPECT_NEAR(b->GetLinearDamping(), 1.0f - 0.95f / uw.RaiseLinear, 1e-5f);
    EXPECT_NEAR(b->GetAngularDamping(), 1.0f - 0.997f / uw.RaiseAngular, 1e-5f);
    level->MakeUnderwater(false);
    EXPECT_NEAR(b->GetLinearDamping(), 0.05f, 1e-5f);
    EXPECT_NEAR(b->GetAngularDamping(), 0.003f, 1e-5f);

    // Enabled under water, the angular damping comes converted.
    Model* late = ModelWithRagdoll();
    level->MakeUnderwater(true);
    RagdollOf(late)->EnableRagdoll(late->jointMatrices, 6);
    EXPECT_NEAR(RagdollOf(late)->bodies[0].body->GetAngularDamping(), 1.0f - 0.997f / uw.RaiseAngular, 1e-5f);
    level->MakeUnderwater(false);
}

// A gib's ragdoll starts with the velocities of the source's named joint.
TEST_F(RagdollLifecycleTest, GibRagdollTakesTheSourceJointsVelocities)
{
    Model* source = ModelWithRagdoll();
    RagdollOf(source)->EnableRagdoll(source->jointMatrices, 6);
    RagdollOf(source)->bodies[1].body->SetLinearVelocity(Vector3(1, 2, 3));
    RagdollOf(source)->bodies[1].body->SetAngularVelocity(Vector3(0.5f, 0, -0.5f));
    Vector3 linear(0, 0, 0), angular(0, 0, 0);
    EXPECT_FALSE(GetGibJointVelocities(source, "", linear, angular));
    EXPECT_FALSE(GetGibJointVelocities(source, "tail", linear, angular));
    ASSERT_TRUE(GetGibJointVelocities(source, "chest", linear, angular));
    ExpectNear(linear, Vector3(1, 2, 3));
    ExpectNear(angular, Vector3(0.5f, 0, -0.5f));

    Model* gib = ModelWithRagdoll();
    ASSERT_TRUE(EnableGibRagdoll(gib, 6, linear, angular));
    HavokRagdoll* r = RagdollOf(gib);
    EXPECT_TRUE(r->flags & RAGDOLL_ENABLED);
    for (int i = 0; i < r->bodies.Count(); ++i) {
        SCOPED_TRACE(i);
        ExpectNear(r->bodies[i].body->GetLinearVelocity(), Vector3(1, 2, 3));
        ExpectNear(r->bodies[i].body->GetAngularVelocity(), Vector3(0.5f, 0, -0.5f));
    }
    ExpectNear(gib->localBox.min, Vector3(-42, -42, -42));
    ExpectNear(gib->localBox.max, Vector3(42, 42, 42));

    // Models without a holder give nothing and are not enabled.
    EXPECT_FALSE(GetGibJointVelocities(NewModel(), "chest", linear, angular));
    EXPECT_FALSE(EnableGibRagdoll(NewModel(), 6, linear, angular));
}

// Gravity of its own: one gravity action per body, gone again at the
// world's gravity.
TEST_F(RagdollLifecycleTest, RagdollGravity)
{
    Model* m = ModelWithRagdoll();
    HavokRagdoll* r = RagdollOf(m);
    const Vector3 w = Kit().GetGravity();
    r->SetRagdollGravity(Vector3(0, 0, 0));
    EXPECT_EQ(Kit().GetActions().size(), 4u);
    ExpectNear(r->GetRagdollGravity(), Vector3(0, 0, 0));
    r->SetRagdollGravity(Vector3(0, -1, 0));
    EXPECT_EQ(Kit().GetActions().size(), 4u);
    ExpectNear(r->GetRagdollGravity(), Vector3(0, -1, 0));
    r->ResetGravity(true);
    EXPECT_TRUE(Kit().GetActions().empty());
    ExpectNear(r->GetRagdollGravity(), w);
}

// Body collisions switched off for an animated ragdoll come back with the
// next pose from the animation.
TEST_F(RagdollLifecycleTest, BodyCollisionsComeBackWithTheNextPose)
{
    Model* m = ModelWithRagdoll();
    HavokRagdoll* r = RagdollOf(m);
    r->DisableBodyCollisions();
    EXPECT_EQ(r->GetCollisionGroup(), 7);
    EXPECT_EQ(r->bodies[0].Group(), 6);
    r->SetPoseFromJoints(m->jointMatrices);
    EXPECT_EQ(r->GetCollisionGroup(), 6);
    EXPECT_FALSE(r->flags & RAGDOLL_BODY_COLLISIONS_OFF);
}

// Deleting the holder releases every kit object, bodies taken out of the
// world included; the sanitizer build reports anything left behind.
TEST_F(RagdollLifecycleTest, DestructionReleasesEverything)
{
    const size_t bodiesBefore = Kit().GetBodies().size();
    Model* m = ModelWithRagdoll();
    Model* idle = ModelWithRagdoll();
    HavokRagdoll* r = RagdollOf(m);
    r->EnableRagdoll(m->jointMatrices, 15);
    r->SetRagdollGravity(Vector3(0, 0, 0));
    r->SetHardDeactivator();
    r->bodies[1].listener = new havokCollisionListener(r->bodies[1].body, 0.4f, 1.0f, 0.0f);
    std::vector<KitBody*> bodies;
    for (int i = 0; i < r->bodies.Count(); ++i)
        bodies.push_back(r->bodies[i].body);
    Kit().RemoveBody(bodies[2]); // out of the world, as a joint switched off
    EXPECT_EQ(level->ragdolls.Count(), 2);

    m->RemoveRagdoll();
    EXPECT_EQ(m->ragdollHolder, nullptr);
    for (KitBody* b : bodies)
        EXPECT_FALSE(KitBody::IsLive(b));
    EXPECT_EQ(level->ragdolls.Count(), 1);
    EXPECT_EQ(level->ragdolls[0], RagdollOf(idle));
    EXPECT_TRUE(Kit().GetConstraints().empty());
    EXPECT_TRUE(Kit().GetActions().empty());
    EXPECT_EQ(Kit().GetBodies().size(), bodiesBefore + 4);

    // The world going first takes the idle ragdoll's kit objects; the model
    // still deletes its holder afterwards.
    world.physicsWorld = nullptr;
    delete pw;
    pw = nullptr;
    EXPECT_EQ(RagdollOf(idle)->bodies.Count(), 0);
    Forget(idle);
}

// A Model asks for its ragdoll through the installed hooks: the holder
// comes from its mesh's scene file.
TEST_F(RagdollLifecycleTest, ModelGetsItsHolderThroughTheHooks)
{
    Model* m = NewModel();
    m->RecreateRagdollIfNone();
    ASSERT_NE(m->ragdollHolder, nullptr);
    HavokRagdoll* r = RagdollOf(m);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->holder, m->ragdollHolder);
    EXPECT_EQ(r->model, m);
    EXPECT_EQ(r->bodies.Count(), 4);
    EXPECT_EQ(r->FindBody(2), &r->bodies[1]);
    EXPECT_EQ(r->FindBody(4), nullptr); // "arm" has no body
    EXPECT_EQ(r->FindBody(-1), nullptr);
    EXPECT_EQ(r->FindBody(5), nullptr);
    EXPECT_EQ(r->bodies[0].body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER), m);
    EXPECT_EQ(r->bodies[0].body->GetProperty(KIT_PROPERTY_RAGDOLL), 1u);
    // The world's lookups find the joint of a body and the joints a
    // constraint joins.
    int joint = -7;
    EXPECT_TRUE(PhysicsObjectLink::Get()->GetRagdollJoint(m, r->bodies[2].body, joint));
    EXPECT_EQ(joint, 3);
    EXPECT_FALSE(PhysicsObjectLink::Get()->GetRagdollJoint(NewModel(), r->bodies[2].body, joint));
    int a = -1, b = -1;
    PhysicsObjectLink::Get()->GetConstraintJoints(m, r->constraints[0].constraint, a, b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // Without a physics world there is no ragdoll.
    Model* lost = NewModel();
    world.physicsWorld = nullptr;
    lost->RecreateRagdollIfNone();
    EXPECT_EQ(lost->ragdollHolder, nullptr);
    world.physicsWorld = pw;
}

// After the steps an animated model's idle ragdoll stops colliding with
// bodies, unless the program serves a game (the dedicated server) or the
// ragdoll is enabled.
TEST_F(RagdollLifecycleTest, IdleAnimatedRagdollLosesBodyCollisionsOnlyWithoutAServer)
{
    Model* animated = ModelWithRagdoll();
    Model* enabled = ModelWithRagdoll();
    Model* still = ModelWithRagdoll();
    animated->mixer.Push(AnimationChannel());
    enabled->mixer.Push(AnimationChannel());
    RagdollOf(enabled)->EnableRagdoll(enabled->jointMatrices, 6);

    NetManager server;
    server.state = ENetServer;
    engine.netManager = &server;
    level->Step(1.0f / 45.0f);
    EXPECT_EQ(RagdollOf(animated)->GetCollisionGroup(), 6);

    engine.netManager = nullptr;
    level->Step(1.0f / 45.0f);
    EXPECT_EQ(RagdollOf(animated)->GetCollisionGroup(), 7);
    EXPECT_TRUE(RagdollOf(animated)->flags & RAGDOLL_BODY_COLLISIONS_OFF);
    EXPECT_FALSE(RagdollOf(enabled)->flags & RAGDOLL_BODY_COLLISIONS_OFF);
    EXPECT_FALSE(RagdollOf(still)->flags & RAGDOLL_BODY_COLLISIONS_OFF);
}
