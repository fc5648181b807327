#include "physics/kit/KitCompoundShapes.h"
#include "physics/kit/KitConstraint.h"
#include "physics/kit/KitJoints.h"
#include "physics/kit/KitWorld.h"

#include "physics/PhysicsTestUtil.h"

#include <cmath>
#include <functional>
#include <memory>

namespace {

// A box body whose own frame is turned a quarter about z and whose centre
// of mass sits off its origin, so that body-local values only land right
// when they pass through both.
KitBody* MakeTurnedBox(const Vector3& position, float mass = 10.0f, bool turned = true)
{
    KitBodyInfo info;
    info.shape = KitShape::CreateBox(Vector3(0.3f, 0.3f, 0.3f));
    info.position = position;
    if (turned)
        info.rotation = Quaternion(-std::sqrt(0.5f), 0.0f, 0.0f, std::sqrt(0.5f)); // engine order: x goes to y
    info.centerOfMass = Vector3(0.1f, 0.0f, 0.0f);
    info.mass = mass;
    info.motionType = KIT_MOTION_BOX_INERTIA;
    return new KitBody(info);
}

Vector3 WorldPoint(KitBody* body, const Vector3& local)
{
    return body ? body->GetPosition() + body->RotateToWorld(local) : local;
}

struct JointCase {
    const char* name;
    std::function<void(KitJointRecord&)> fill;
    // How far apart the two pivots may be once the joint has settled.
    std::function<float(const KitJointRecord&)> gap;
};

float PivotGap(const KitJointRecord& r)
{
    return (WorldPoint(r.bodyA, r.pivotA) - WorldPoint(r.bodyB, r.pivotB)).Length();
}

} // namespace

// Body A hangs from body B, which hangs from the world by a stiff spring so
// that both move; A is kicked sideways. After a second (45 steps) every kind
// of joint still holds A where its record says.
TEST(KitJointsTest, EveryJointKindStillHoldsItsBodiesAfter45Steps)
{
    const Vector3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // A is turned a quarter about z: its local x points along world y, its
    // local y along world -x. B is not turned.
    const JointCase cases[] = {
        {"ball and socket", [](KitJointRecord& r) { r.kind = KIT_JOINT_BALL_AND_SOCKET; }, PivotGap},
        {"stiff spring",
         [](KitJointRecord& r) {
             r.kind = KIT_JOINT_STIFF_SPRING;
             r.restLength = 0.4f;
             r.pivotA = Vector3(0.1f, 0.0f, 0.0f); // world (0, -0.9, 0)
         },
         [](const KitJointRecord& r) { return std::fabs(PivotGap(r) - 0.4f); }},
        {"hinge",
         [&](KitJointRecord& r) {
             r.kind = KIT_JOINT_HINGE;
             r.axisB = z;
             r.perpendicularA = x;
             r.thirdA = y; // axis in A = u x w = z
         },
         PivotGap},
        {"limited hinge",
         [&](KitJointRecord& r) {
             r.kind = KIT_JOINT_LIMITED_HINGE;
             r.axisA = r.axisB = z;
             r.perpendicularA = Vector3(0, -1, 0); // world x
             r.perpendicularB = x;
             r.thirdA = r.perpendicularA.Cross(r.axisA);
             r.minimum = -0.5f;
             r.maximum = 0.5f;
         },
         PivotGap},
        {"prismatic",
         [&](KitJointRecord& r) {
             r.kind = KIT_JOINT_PRISMATIC;
             r.axisA = x; // world y
             r.axisB = y;
             r.perpendicularA = y; // world -x
             r.perpendicularB = Vector3(-1, 0, 0);
             r.minimum = -0.2f;
             r.maximum = 0.2f;
         },
         [](const KitJointRecord& r) { return std::max(0.0f, PivotGap(r) - 0.2f); }},
        {"ragdoll",
         [&](KitJointRecord& r) {
             r.kind = KIT_JOINT_RAGDOLL;
             r.axisA = x;
             r.axisB = y;
             r.perpendicularA = y;
             r.perpendicularB = Vector3(-1, 0, 0);
             r.cone = std::cos(0.5f);
             r.minimum = std::sin(-0.2f);
             r.maximum = std::sin(0.4f);
             r.twistMinimum = std::sin(-0.3f);
             r.twistMaximum = std::sin(0.3f);
         },
         PivotGap},
        {"wheel",
         [&](KitJointRecord& r) {
             KitJointRecord d = KitJoints::WheelDefaults();
             r.kind = d.kind;
             r.minimum = -0.1f;
             r.maximum = 0.1f;
             r.axisA = y; // world -x
             r.axisB = Vector3(-1, 0, 0);
             r.suspensionB = y;
         },
         [](const KitJointRecord& r) { return std::max(0.0f, PivotGap(r) - 0.1f); }},
        {"generic",
         [&](KitJointRecord& r) {
             const Vector3 pivotA = r.pivotA, pivotB = r.pivotB;
             KitConstructionKit kit(r.bodyA, r.bodyB);
             kit.SetPivotA(r.pivotA);
             kit.SetPivotB(r.pivotB);
             kit.ConstrainAllLinear();
             // Both frames along the world axes.
             const Vector3 inA[3] = {Vector3(0, -1, 0), x, z};
             const Vector3 inB[3] = {x, y, z};
             kit.SetAngularBasisA(inA);
             kit.SetAngularBasisB(inB);
             kit.SetAngularLimit(0, -0.3f, 0.3f);
             kit.SetAngularLimit(1, -0.5f, 0.5f);
             kit.SetAngularLimit(2, -0.5f, 0.5f);
             std::unique_ptr<KitConstraint> built(kit.End());
             ASSERT_TRUE(built);
             r = *built->GetRecord();
             r.pivotA = pivotA; // for the gap
             r.pivotB = pivotB;
         },
         PivotGap},
    };
    for (const JointCase& c : cases) {
        SCOPED_TRACE(c.name);
        KitWorld world{KitWorldInfo()};
        std::unique_ptr<KitBody> b(MakeTurnedBox(Vector3(0.0f, 0.0f, 0.0f), 20.0f, false));
        std::unique_ptr<KitBody> a(MakeTurnedBox(Vector3(0.0f, -1.0f, 0.0f)));
        world.AddBody(b.get());
        world.AddBody(a.get());
        std::unique_ptr<KitConstraint> rope(KitConstraint::CreateStiffSpring(
            b.get(), nullptr, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), 1.0f));
        world.AddConstraint(rope.get());

        KitJointRecord r;
        r.bodyA = a.get();
        r.bodyB = b.get();
        // The point half-way between the two boxes: world (0, -0.5, 0).
        r.pivotA = Vector3(0.5f, 0.0f, 0.0f);
        r.pivotB = Vector3(0.0f, -0.5f, 0.0f);
        c.fill(r);
        ASSERT_EQ(r.bodyA, a.get());
        std::unique_ptr<KitConstraint> joint(KitJoints::Create(r));
        ASSERT_TRUE(joint);
        ASSERT_TRUE(joint->GetRecord());
        EXPECT_EQ(joint->GetRecord()->kind, r.kind);
        world.AddConstraint(joint.get());
        a->SetLinearVelocity(Vector3(1.5f, 0.0f, 1.0f));
        for (int i = 0; i < 45; ++i)
            world.Step(1.0f / 45.0f);
        EXPECT_LT(c.gap(r), 0.05f);
        // Gravity pulled the pair down and to the side: something moved.
        EXPECT_GT((a->GetPosition() - Vector3(0.0f, -1.0f, 0.0f)).Length(), 0.05f);
    }
}

// A box hangs by a breakable wrapper of strength 3: the wrapper keeps 9 and
// the joint gives way above an impulse of 3 a step, not above 9.
TEST(KitJointsTest, BreakableWrapperKeepsTheSquareAndGivesWayAtItsRoot)
{
    struct Case {
        float mass; // gravity's impulse per step: mass * 9.8 / 45
        bool breaks;
    };
    for (Case c : {Case{10.0f, false}, Case{25.0f, true}}) {
        SCOPED_TRACE(c.mass);
        KitWorld world{KitWorldInfo()};
        std::unique_ptr<KitBody> box(MakeTurnedBox(Vector3(0.0f, -1.0f, 0.0f), c.mass));
        world.AddBody(box.get());
        KitJointRecord r;
        r.bodyA = box.get();
        r.pivotB = Vector3(0.0f, -0.5f, 0.0f);
        r.pivotA = Vector3(0.5f, 0.0f, 0.0f); // world (0, -0.5, 0), above the centre of mass
        KitConstraint* joint = KitJoints::Create(r);
        ASSERT_TRUE(joint);
        KitConstraint* wrapper = KitConstraint::CreateBreakable(joint);
        ASSERT_TRUE(wrapper);
        joint->RemoveReference(); // the wrapper keeps the joint alive
        wrapper->SetBreakingThreshold(3.0f * 3.0f);
        EXPECT_FLOAT_EQ(wrapper->GetBreakingThreshold(), 9.0f);
        EXPECT_EQ(wrapper->GetWrapped(), joint);
        EXPECT_EQ(wrapper->GetRecord()->kind, KIT_JOINT_BALL_AND_SOCKET);
        world.AddConstraint(wrapper);
        for (int i = 0; i < 30; ++i)
            world.Step(1.0f / 45.0f);
        EXPECT_EQ(wrapper->IsBroken(), c.breaks);
        EXPECT_EQ(box->GetPosition().y < -2.0f, c.breaks);
        wrapper->RemoveReference();
    }
}

TEST(KitJointsTest, ConstructionKitHandlesGiveBackTheirCommands)
{
    std::unique_ptr<KitBody> a(MakeTurnedBox(Vector3(0.0f, 0.0f, 0.0f)));
    KitConstructionKit kit(a.get(), nullptr);
    const int pivotA = kit.SetPivotA(Vector3(1.5f, 2.0f, 3.0f));
    const int pivotB = kit.SetPivotB(Vector3(0.0f, 1.0f, 0.0f));
    kit.ConstrainAllLinear();
    const Vector3 basis[3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    const int basisA = kit.SetAngularBasisA(basis);
    const int limit = kit.SetAngularLimit(2, -0.25f, 0.75f);
    std::unique_ptr<KitConstraint> joint(kit.End());
    ASSERT_TRUE(joint);
    const KitJointRecord& r = *joint->GetRecord();
    EXPECT_EQ(r.kind, KIT_JOINT_GENERIC);
    EXPECT_EQ(r.bodyB, nullptr);
    ASSERT_TRUE(r.GetCommand(pivotA) && r.GetCommand(pivotB) && r.GetCommand(basisA) && r.GetCommand(limit));
    EXPECT_EQ(r.GetCommand(pivotA)->values[0], 1.5f);
    EXPECT_EQ(r.GetCommand(pivotB)->values[1], 1.0f);
    EXPECT_EQ(r.GetCommand(basisA)->count, 9);
    EXPECT_EQ(r.GetCommand(basisA)->values[3], -1.0f); // column 1, x
    EXPECT_EQ(r.GetCommand(limit)->values[1], -0.25f);
    EXPECT_EQ(r.GetCommand(limit)->values[2], 0.75f);
    EXPECT_EQ(r.GetCommand(-1), nullptr);
    EXPECT_EQ(r.GetCommand(99), nullptr);
}

TEST(KitJointsTest, JointsRefuseMissingBodiesAndNonFiniteValues)
{
    std::unique_ptr<KitBody> a(MakeTurnedBox(Vector3(0.0f, 0.0f, 0.0f)));
    KitJointRecord r;
    r.kind = KIT_JOINT_LIMITED_HINGE;
    EXPECT_EQ(KitJoints::Create(r), nullptr); // no body at all
    r.bodyA = a.get();
    r.axisA = Vector3(0.0f, NAN, 0.0f);
    EXPECT_EQ(KitJoints::Create(r), nullptr);
    r.axisA = Vector3(0.0f, 0.0f, 1.0f);
    r.maximum = INFINITY;
    EXPECT_EQ(KitJoints::Create(r), nullptr);
}

// A list of a sphere and a moved box: the box's place shows in the bounds,
// and the children stay alive for as long as the list needs them.
TEST(KitJointsTest, ListAndTransformShapesHoldTheirChildren)
{
    KitShape* sphere = KitShape::CreateSphere(0.5f);
    KitShape* box = KitShape::CreateBox(Vector3(1.0f, 1.0f, 1.0f));
    const float quarter[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    KitShape* placed = KitCompoundShapes::CreateTransform(box, quarter, Vector3(10.0f, 0.0f, 0.0f));
    ASSERT_TRUE(placed);
    box->RemoveReference();
    KitShape* children[2] = {sphere, placed};
    KitShape* list = KitCompoundShapes::CreateList(children, 2);
    ASSERT_TRUE(list);
    sphere->RemoveReference();
    placed->RemoveReference();
    EXPECT_EQ(list->GetKind(), KIT_SHAPE_LIST);
    Vector3 lo, hi;
    list->GetBounds(lo, hi);
    EXPECT_NEAR(lo.x, -0.5f, 0.1f);
    EXPECT_NEAR(hi.x, 11.0f, 0.1f);
    EXPECT_NEAR(hi.y, 1.0f, 0.1f);

    // A body takes over the list: it falls as one.
    KitBodyInfo info;
    info.shape = list;
    info.mass = 1.0f;
    info.motionType = KIT_MOTION_BOX_INERTIA;
    KitWorld world{KitWorldInfo()};
    std::unique_ptr<KitBody> body(new KitBody(info));
    world.AddBody(body.get());
    world.Step(1.0f / 45.0f);
    EXPECT_LT(body->GetPosition().y, 0.0f);

    KitShape* ball = KitShape::CreateSphere(1.0f);
    EXPECT_EQ(KitCompoundShapes::CreateTransform(ball, quarter, Vector3(NAN, 0.0f, 0.0f)), nullptr);
    EXPECT_EQ(KitCompoundShapes::CreateList(nullptr, 0), nullptr);
    ball->RemoveReference();
}
