// Mass, inertia and material of a physics object's body.
#include "physics/world/ActiveMeshesDeactivator.h"
#include "physics/kit/KitMassProperties.h"

#include "physics/PhysicsObjectTestUtil.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

// Non-finite inputs that each setter must refuse.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A body of mass 10 with a known tensor in mode 3 (inertia 4 on each axis).
PhysicsObject* MassFollowing(PhysicsObject* object)
{
    object->SetMass(10.0f);
    object->SetFreedomOfRotation(2, 1.0f);
    return object;
}

} // namespace

// Each bad call runs in the default mode and again with the tensor following the mass. It must
// leave the mass, tensor, inertia scale, mode and original mass as they were, and the body must
// still fall normally.
TEST_F(PhysicsObjectTest, BadMassesAndFactorsChangeNothing)
{
    struct Case {
        const char* what;
        void (*call)(PhysicsObject*);
        // False marks inputs that are clamped instead of refused when the tensor follows the mass.
        bool whenMassFollows = true; // also refused in modes 2 and 3
    };
    const Case cases[] = {
        {"SetMass(0)", [](PhysicsObject* o) { o->SetMass(0.0f); }},
        {"SetMass(-5)", [](PhysicsObject* o) { o->SetMass(-5.0f); }},
        {"SetMass(NaN)", [](PhysicsObject* o) { o->SetMass(kNaN); }},
        {"SetMass(inf)", [](PhysicsObject* o) { o->SetMass(kInf); }},
        {"ScaleMass(NaN)", [](PhysicsObject* o) { o->ScaleMass(kNaN); }},
        {"ScaleMass(inf)", [](PhysicsObject* o) { o->ScaleMass(kInf); }},
        {"ScaleMass(0)", [](PhysicsObject* o) { o->ScaleMass(0.0f); }, false},
        {"ScaleMass(-2)", [](PhysicsObject* o) { o->ScaleMass(-2.0f); }, false},
        {"ScaleInertiaTensor(NaN)", [](PhysicsObject* o) { o->ScaleInertiaTensor(kNaN); }},
        {"ScaleInertiaTensor(inf)", [](PhysicsObject* o) { o->ScaleInertiaTensor(-kInf); }},
        {"SetFreedomOfRotation(7)", [](PhysicsObject* o) { o->SetFreedomOfRotation(7, 1.0f); }},
        {"SetFreedomOfRotation(-1)", [](PhysicsObject* o) { o->SetFreedomOfRotation(-1, 1.0f); }},
    };
    for (bool followsMass : {false, true}) {
        for (const Case& c : cases) {
            // In that mode a factor of 0 or below is scaled by 0.0001, as the test below shows, so
            // refusal is not expected.
            if (followsMass && !c.whenMassFollows)
                continue;
            PhysicsObject* o = NewObject(1, 1.0f);
            o->SetMass(10.0f);
            if (followsMass)
                o->SetFreedomOfRotation(3, 1.0f);
            // -1 stands for no original mass recorded; any call that records one would overwrite
            // it.
            o->originalMass = -1.0f;
            const KitMatrix3 inertia = o->GetPhysicsBody()->GetInertiaLocal();
            const float scale = o->inertiaScale;
            const uint8_t mode = o->GetFreedomOfRotation();
            c.call(o);
            EXPECT_EQ(o->GetMass(), 10.0f) << c.what;
            EXPECT_TRUE(o->GetPhysicsBody()->GetInertiaLocal() == inertia) << c.what;
            EXPECT_EQ(o->inertiaScale, scale) << c.what;
            EXPECT_EQ(o->GetFreedomOfRotation(), mode) << c.what;
            EXPECT_EQ(o->originalMass, -1.0f) << c.what;
            // The body still falls like a body.
            o->GetPhysicsBody()->SetPosition(Vector3(0.0f, 50.0f, 0.0f));
            Step();
            EXPECT_TRUE(o->GetPhysicsBody()->GetPosition().IsValid()) << c.what;
            EXPECT_LT(o->GetPhysicsBody()->GetLinearVelocity().y, 0.0f) << c.what;
        }
    }
}

TEST_F(PhysicsObjectTest, MassChangesScaleOnlyTheMassFollowingInertia)
{
    // Modes 2 and 3 scale the tensor with the mass.
    PhysicsObject* sphere = MassFollowing(NewObject(1, 1.0f));
    EXPECT_EQ(sphere->GetFreedomOfRotation(), 3);
    EXPECT_FLOAT_EQ(sphere->GetPhysicsBody()->GetInertiaLocal()(1, 1), 4.0f);
    // With the tensor following the mass, going from 10 to 20 doubles each diagonal entry from 4
    // to 8 and sets the inertia scale to 20 / 10 = 2.
    sphere->SetMass(20.0f);
    EXPECT_FLOAT_EQ(sphere->GetMass(), 20.0f);
    EXPECT_FLOAT_EQ(sphere->GetPhysicsBody()->GetInertiaLocal()(0, 0), 8.0f);
    EXPECT_FLOAT_EQ(sphere->GetPhysicsBody()->GetInertiaLocal()(2, 2), 8.0f);
    EXPECT_FLOAT_EQ(sphere->inertiaScale, 2.0f);
    sphere->ScaleInertiaTensor(0.5f);
    EXPECT_FLOAT_EQ(sphere->GetPhysicsBody()->GetInertiaLocal()(1, 1), 4.0f);
    EXPECT_FLOAT_EQ(sphere->GetMass(), 20.0f);
    // Scaling the mass by 3 gives 20 × 3 = 60 and scales the tensor by 3 as well: 4 × 3 = 12.
    sphere->ScaleMass(3.0f);
    EXPECT_FLOAT_EQ(sphere->GetMass(), 60.0f);
    EXPECT_FLOAT_EQ(sphere->GetPhysicsBody()->GetInertiaLocal()(1, 1), 12.0f);
    EXPECT_FLOAT_EQ(sphere->inertiaScale, 3.0f);
    EXPECT_FLOAT_EQ(sphere->GetOriginalMass(), 80.0f);

    // Mode 1 (the creator's) keeps its tensor: only yaw stays free.
    PhysicsObject* yawOnly = NewObject(1, 1.0f, Vector3(5.0f, 0.0f, 0.0f));
    yawOnly->SetMass(40.0f);
    yawOnly->ScaleInertiaTensor(2.0f);
    EXPECT_FLOAT_EQ(yawOnly->GetMass(), 40.0f);
    // After the factor of 2 the yaw axis holds 10, while x stays at FLT_MAX, which locks pitch and
    // roll.
    EXPECT_FLOAT_EQ(yawOnly->GetPhysicsBody()->GetInertiaLocal()(1, 1), 10.0f);
    EXPECT_EQ(yawOnly->GetPhysicsBody()->GetInertiaLocal()(0, 0), FLT_MAX);
    EXPECT_FLOAT_EQ(yawOnly->GetOriginalMass(), 80.0f);

    // Mode 4 gives each axis ten times the factor and restarts the scale.
    sphere->SetFreedomOfRotation(4, 2.0f);
    EXPECT_TRUE(sphere->GetPhysicsBody()->GetInertiaLocal() == KitMatrix3::Diagonal(Vector3(20.0f, 20.0f, 20.0f)));
    EXPECT_EQ(sphere->inertiaScale, 1.0f);
}

// Where the tensor follows the mass, a factor of 0 or below scales by the
// least factor 0.0001 instead.
TEST_F(PhysicsObjectTest, MassFollowingInertiaScalesByTheLeastFactorForNoFactor)
{
    // 0, -2 and 0.00001 all fall below 0.0001 and are clamped to it: mass 10 × 0.0001 = 0.001,
    // tensor 4 × 0.0001 = 0.0004.
    for (float k : {0.0f, -2.0f, 0.00001f}) {
        PhysicsObject* o = MassFollowing(NewObject(1, 1.0f));
        o->ScaleMass(k);
        EXPECT_FLOAT_EQ(o->GetMass(), 0.001f) << k;
        EXPECT_FLOAT_EQ(o->GetPhysicsBody()->GetInertiaLocal()(1, 1), 0.0004f) << k;
        EXPECT_FLOAT_EQ(o->inertiaScale, 0.0001f) << k;
    }
}

TEST_F(PhysicsObjectTest, MassOfAMasslessBodyStartsFromTheSmallestMass)
{
    PhysicsObject* o = MassFollowing(NewObject(1, 1.0f));
    // A tiny mass is lifted to the least one before it is scaled.
    o->GetPhysicsBody()->SetMass(0.00001f);
    o->SetMass(5.0f);
    EXPECT_FLOAT_EQ(o->GetMass(), 5.0f);
    // A scale of 50000 means the mass was treated as 5 / 50000 = 0.0001 before scaling, not the
    // body's 0.00001.
    EXPECT_NEAR(o->inertiaScale, 50000.0f, 1.0f);
}

TEST_F(PhysicsObjectTest, CentreOfMassMovesWithItsInertia)
{
    PhysicsObject* o = MassFollowing(NewObject(1, 1.0f));
    o->MoveCenterOfMass(Vector3(0.0f, 0.5f, 0.0f));
    EXPECT_FLOAT_EQ(o->GetPhysicsBody()->GetCenterOfMassLocal().y, 0.5f);
    // About the new centre the tensor loses m (|c|^2 E - c c^T): 2.5 on x and z.
    EXPECT_TRUE(o->GetPhysicsBody()->GetInertiaLocal() == KitMatrix3::Diagonal(Vector3(1.5f, 4.0f, 1.5f)));
    // Moving it back restores the tensor.
    o->MoveCenterOfMass(Vector3(0.0f, -0.5f, 0.0f));
    EXPECT_TRUE(o->GetPhysicsBody()->GetInertiaLocal() == KitMatrix3::Diagonal(Vector3(4.0f, 4.0f, 4.0f)));
}

TEST_F(PhysicsObjectTest, DampingIsRaisedUnderwater)
{
    PhysicsObject* o = NewObject(1, 1.0f);
    // The underwater raise applies only when a damping is set while Level().underwater is on.
    engine.tuning.underwater.RaiseLinear = 4.0f;
    engine.tuning.underwater.RaiseAngular = 2.0f;
    Level().underwater = 1;
    o->SetLinearDamping(0.2f);
    // The body gets the raised value, 0.2 × 4 = 0.8, while the object keeps the value it was asked
    // for.
    EXPECT_NEAR(o->GetPhysicsBody()->GetLinearDamping(), 0.8f, 1e-6f);
    EXPECT_NEAR(o->GetLinearDamping(), 0.2f, 1e-6f);
    o->SetAngularDamping(0.5f);
    EXPECT_NEAR(o->GetPhysicsBody()->GetAngularDamping(), 0.75f, 1e-6f);
    EXPECT_NEAR(o->GetAngularDamping(), 0.5f, 1e-6f);
    Level().underwater = 0;
    // Clearing the flag alone does not update the body; the damping is set again, and only then
    // does the body go back to 0.2.
    o->SetLinearDamping(0.2f);
    EXPECT_NEAR(o->GetPhysicsBody()->GetLinearDamping(), 0.2f, 1e-6f);
}

TEST_F(PhysicsObjectTest, GroupTraceFlagAndDeactivator)
{
    PhysicsObject* o = NewObject(1, 1.0f);
    o->SetCollisionGroup(9);
    EXPECT_EQ(o->GetCollisionGroup(), 9u);
    // The creator leaves object bodies out of line traces.
    EXPECT_FALSE(o->CanLineTraceCollision());
    o->EnableLineTraceCollisions(true);
    EXPECT_TRUE(o->CanLineTraceCollision());
    // Enabling twice leaves the flag on and does not toggle it.
    o->EnableLineTraceCollisions(true);
    EXPECT_TRUE(o->CanLineTraceCollision());
    o->SetHardDeactivator();
    o->SetHardDeactivator();
    // Two calls still register the body only once.
    EXPECT_EQ(Level().GetDeactivator()->GetBodyCount(), 1);
    Entity* owner = o->GetEntity();
    delete o;
    // The entity must not keep a pointer to the deleted object.
    owner->physicsObject = nullptr;
    // Deleting the object takes its body out of the deactivator.
    EXPECT_EQ(Level().GetDeactivator()->GetBodyCount(), 0);
}
