#include "HkeImportRun.h"

#include "SceneJoints.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitConstraint.h"
#include "physics/kit/KitJoints.h"
#include "physics/import/HkeConstraintTypes.h"
#include "physics/import/HkeRigidBody.h"
#include "physics/import/HkeSubspace.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

HkeConstraint* FindConstraint(const HkeWorld& world, const std::string& name)
{
    for (int i = 0; i < world.GetConstraintCount(); ++i)
        if (name == world.GetConstraint(i)->GetName())
            return world.GetConstraint(i);
    return nullptr;
}

Vector3 WorldPoint(const KitBody* body, const Vector3& local)
{
    return body ? body->GetPosition() + body->RotateToWorld(local) : local;
}

// From the pivots of the record, or of the construction commands.
Vector3 PivotOffset(const KitJointRecord& r)
{
    Vector3 a = r.pivotA, b = r.pivotB;
    for (const KitJointCommand& c : r.commands) {
        if (c.kind == KIT_COMMAND_PIVOT_A)
            a = Vector3(c.values[0], c.values[1], c.values[2]);
        if (c.kind == KIT_COMMAND_PIVOT_B)
            b = Vector3(c.values[0], c.values[1], c.values[2]);
    }
    return WorldPoint(r.bodyA, a) - WorldPoint(r.bodyB, b);
}

float PivotGap(const KitJointRecord& r)
{
    return PivotOffset(r).Length();
}

// A box with a fixed box above it, or alone, for small scenes.
SceneCollection TwoBoxes()
{
    SceneCollection c;
    for (const char* name : {"a", "b"}) {
        SceneBody b;
        b.name = name;
        b.translation = {0, 0, name[0] == 'a' ? 1.0f : 2.0f};
        ScenePrimitive p;
        p.type = "GeometricPrimitive";
        p.name = std::string(name) + "_box";
        p.geometry = "cube";
        p.convex = true;
        p.mass = name[0] == 'a' ? 2.0f : 0.0f;
        b.primitives.push_back(p);
        c.bodies.push_back(b);
    }
    return c;
}

std::vector<uint8_t> TwoBoxScene(bool binary, int version, const std::vector<SceneJoint>& joints)
{
    return WriteJointScene(binary, version, {BoxGeometry("cube", {-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f})},
                           TwoBoxes(), joints);
}

} // namespace

// Every joint type of the fixture, in both encodings and in the file
// generations the reader tells apart: each is read into its record, and
// after 45 steps of the kit world each still holds its boxes where its
// record says (a stiff spring at its length, a slider and a wheel within
// their travel).
TEST(HkeConstraintImportTest, EveryJointTypeStillHoldsItsBodiesAfter45Steps)
{
    struct Expected {
        const char* type;
        bool limited;
        float slack;
    };
    const std::map<std::string, Expected> expected = {
        {"PointToPoint", {"PointToPoint", false, 0.0f}},
        {"FatPointToPoint", {"PointToPoint", false, 0.0f}},
        {"StiffSpring", {"StiffSpring", false, 0.0f}},
        {"Hinge", {"Hinge", false, 0.0f}},
        {"LimitedHinge", {"Hinge", false, 0.0f}},
        {"Prismatic", {"Prismatic", false, 0.2f}},
        {"Carwheel", {"Wheel", false, 0.1f}},
        {"Ragdoll", {"Ragdoll", false, 0.0f}},
        {"LimitedPointToPoint", {"PointToPoint", true, 0.0f}},
        {"alone", {"PointToPoint", false, 0.0f}},
    };
    for (int version : {1319, 1330, 1369, 1370}) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::string(EncodingName(binary)) + " " + std::to_string(version));
            HkeImportRun run(JointScene(binary, version));
            for (const std::string& m : run.Messages())
                ADD_FAILURE() << m;
            EXPECT_EQ(run.printed, "");
            // Older wheels give world values without a steering axis: read
            // and dropped. Single-bodied blocks came with 1330.
            const int count = 10 - (version < 1370) - (version < 1330);
            ASSERT_EQ(run.world->GetConstraintCount(), count);
            ASSERT_EQ(FindConstraint(*run.world, "Carwheel") != nullptr, version >= 1370);
            for (int i = 0; i < 45; ++i)
                run.kit->Step(1.0f / 45.0f);
            for (const auto& [name, e] : expected) {
                HkeConstraint* c = FindConstraint(*run.world, name);
                if ((name == "Carwheel" && version < 1370) || (name == "alone" && version < 1330))
                    continue;
                SCOPED_TRACE(name);
                ASSERT_TRUE(c);
                EXPECT_STREQ(c->GetTypeName(), e.type);
                EXPECT_EQ(c->IsLimited(), e.limited);
                ASSERT_TRUE(c->GetKitConstraint());
                const KitJointRecord* r = c->GetKitConstraint()->GetRecord();
                ASSERT_TRUE(r);
                EXPECT_EQ(c->GetKitConstraint()->GetWorld(), run.kit.get());
                float gap = PivotGap(*r);
                if (name == "StiffSpring")
                    gap = std::fabs(gap - 0.2f);
                if (name == "Prismatic" && version < 1370) {
                    // No limits yet: free along the slide (z), held across it.
                    const Vector3 d = PivotOffset(*r);
                    gap = std::sqrt(d.x * d.x + d.y * d.y);
                }
                EXPECT_LT(gap, e.slack + 0.05f);
            }
            // The hanging boxes fell and swung: the joints did work.
            const HkeRigidBody* hanging = run.world->GetSubspace()->FindRigidBody("PointToPoint_a");
            ASSERT_TRUE(hanging);
            EXPECT_GT(std::fabs(hanging->GetKitBody()->GetPosition().x), 0.01f);
            // The limited hinge is the one handed over, the plain one stays empty.
            auto* hinge = static_cast<HkeHingeConstraint*>(FindConstraint(*run.world, "LimitedHinge"));
            EXPECT_TRUE(hinge->IsLimited());
            EXPECT_EQ(hinge->GetKitData(), nullptr);
            EXPECT_EQ(hinge->GetKitConstraint(), hinge->GetLimitedData());
            EXPECT_EQ(hinge->GetLimitedData()->GetRecord()->kind, KIT_JOINT_LIMITED_HINGE);
            EXPECT_EQ(hinge->GetLimitedData()->GetRecord()->minimum, -0.5f);
            EXPECT_EQ(hinge->GetLimitedData()->GetRecord()->friction, 0.0f);
        }
    }
}

// Strength 3 makes a wrapper of threshold 9; the world holds the wrapper,
// not the bare joint. Before 1370 there is no tail and nothing breaks.
TEST(HkeConstraintImportTest, BreakableStrengthThreeGivesThresholdNine)
{
    SceneJoint j;
    j.name = "weak";
    j.bodyA = "a";
    j.bodyB = "b";
    j.pointA = {0, 0, 0.5f};
    j.pointB = {0, 0, -0.5f};
    j.breakable = true;
    j.linearStrength = 3.0f;
    j.angularStrength = 7.0f;
    for (bool binary : {false, true}) {
        SCOPED_TRACE(EncodingName(binary));
        HkeImportRun run(TwoBoxScene(binary, 1370, {j}));
        ASSERT_EQ(run.world->GetConstraintCount(), 1);
        HkeConstraint* c = run.world->GetConstraint(0);
        ASSERT_TRUE(c->IsBreakable());
        KitConstraint* wrapper = c->GetBreakableConstraint();
        EXPECT_FLOAT_EQ(wrapper->GetBreakingThreshold(), 9.0f);
        EXPECT_FLOAT_EQ(std::sqrt(wrapper->GetBreakingThreshold()), 3.0f);
        EXPECT_EQ(wrapper->GetWrapped(), c->GetKitConstraint());
        const auto& inWorld = run.kit->GetConstraints();
        EXPECT_NE(std::find(inWorld.begin(), inWorld.end(), wrapper), inWorld.end());
        EXPECT_EQ(std::find(inWorld.begin(), inWorld.end(), c->GetKitConstraint()), inWorld.end());
        EXPECT_TRUE(run.Reported("Havok 2 breakable constraint has only one tolerance value, this will be taken "
                                 "from the linear strength parameter: 3.000000."));

        HkeImportRun older(TwoBoxScene(binary, 1369, {j}));
        ASSERT_EQ(older.world->GetConstraintCount(), 1);
        EXPECT_FALSE(older.world->GetConstraint(0)->IsBreakable());
    }
}

// A block naming a body the scene does not have is reported with the
// constraint's name and passed over; the next block is read normally.
TEST(HkeConstraintImportTest, UnknownBodyDropsOnlyItsBlock)
{
    struct Case {
        const char* type;
        bool unknownFirst; // which of the two names is wrong
        const char* message;
    };
    const Case cases[] = {
        {"PointToPoint", true, "Unknown Rigidbody in Point to Point: H"},
        {"LimitedPointToPoint", false, "Unknown Rigidbody in Point to Point: H"},
        {"StiffSpring", false, "Unknown Rigidbody in Stiff Spring: H"},
        {"Hinge", true, "Unknown Rigidbody in Hinge: H"},
        {"Prismatic", true, "Unknown Reference Rigidbody in Prismatic: H"},
        {"Prismatic", false, "Unknown Attached Rigidbody in Prismatic: H"},
        {"Ragdoll", true, "Unknown Reference Rigidbody in Ragdoll: H"},
        {"Ragdoll", false, "Unknown Attached Rigidbody in Ragdoll: H"},
        {"Carwheel", true, "Unknown Chassis Rigidbody in Wheel Constraint: H"},
        {"Carwheel", false, "Unknown Wheel Rigidbody in Wheel Constraint: H"},
    };
    for (const Case& c : cases) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::string(c.type) + " " + c.message + " " + EncodingName(binary));
            SceneJoint bad;
            bad.type = c.type;
            bad.name = "H";
            bad.bodyA = c.unknownFirst ? "nobody" : "b";
            bad.bodyB = c.unknownFirst ? "a" : "nobody";
            SceneJoint good;
            good.name = "next";
            good.bodyA = "a";
            good.bodyB = "b";
            HkeImportRun run(TwoBoxScene(binary, 1370, {bad, good}));
            EXPECT_TRUE(run.Reported(c.message));
            ASSERT_EQ(run.world->GetConstraintCount(), 1);
            EXPECT_STREQ(run.world->GetConstraint(0)->GetName(), "next");
            EXPECT_EQ(run.context.GetDepth(), -1);
        }
    }
}

// Type keywords: "Wheel" is no type in a file; an unknown type is skipped.
TEST(HkeConstraintImportTest, TypeKeywords)
{
    SceneJoint wheel;
    wheel.type = "Wheel";
    wheel.name = "w";
    SceneJoint good;
    good.name = "next";
    good.bodyA = "a";
    good.bodyB = "b";
    HkeImportRun run(TwoBoxScene(false, 1370, {wheel, good}));
    EXPECT_TRUE(run.Reported("Import of constraint type: Wheel unsupported in Havok 2."));
    ASSERT_EQ(run.world->GetConstraintCount(), 1);
    EXPECT_STREQ(run.world->GetConstraint(0)->GetName(), "next");
}

TEST(HkeConstraintImportTest, PerpendicularOfTheAxisReaders)
{
    struct Case {
        Vector3 in, out;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 1, 0}},      {{0, 0, 2}, {0, 2, 0}},    {{3, 1, 2}, {2, 0, -3}},
        {{1, 2, 0.5f}, {-2, 1, 0}}, {{1, 1, 5}, {0, 5, -1}},   {{2, 2, 2}, {0, 2, -2}},
        {{0.6f, 0.48f, 0.64f}, {0.64f, 0, -0.6f}},
        // A NaN from a damaged file gives no axis rather than a read past the three.
        {{std::nanf(""), 1, 2}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vector3 p = HkePerpendicular(c.in);
        EXPECT_EQ(p.x, c.out.x);
        EXPECT_EQ(p.y, c.out.y);
        EXPECT_EQ(p.z, c.out.z);
    }
}

// The limited point joint: seven handles that give back what the block
// said, its pivot carried by the body's displacement.
TEST(HkeConstraintImportTest, LimitedPointToPointKeepsItsHandles)
{
    SceneCollection c = TwoBoxes();
    c.bodies[0].displacement = {0.5f, 0, 0};
    SceneJoint j;
    j.type = "LimitedPointToPoint";
    j.name = "neck";
    j.bodyA = "a";
    j.bodyB = "b";
    j.pointA = {1, 2, 3};
    j.pointB = {0, 0, -0.5f};
    const float limits[6] = {-0.1f, 0.2f, -0.3f, 0.4f, -0.5f, 0.6f};
    std::copy(limits, limits + 6, j.limits);
    for (bool binary : {false, true}) {
        SCOPED_TRACE(EncodingName(binary));
        HkeImportRun run(WriteJointScene(binary, 1370,
                                         {BoxGeometry("cube", {-0.3f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f})}, c, {j}));
        ASSERT_EQ(run.world->GetConstraintCount(), 1);
        auto* limited = static_cast<HkeLimitedPointToPointConstraint*>(run.world->GetConstraint(0));
        EXPECT_STREQ(limited->GetTypeName(), "PointToPoint");
        EXPECT_TRUE(limited->IsLimited());
        ASSERT_EQ(limited->GetKitConstraint(), limited->GetGenericData());
        const KitJointRecord* r = limited->GetGenericData()->GetRecord();
        for (int i = 0; i < 7; ++i)
            ASSERT_TRUE(r->GetCommand(limited->GetParameterHandle(i))) << i;
        const KitJointCommand* pivotA = r->GetCommand(limited->GetParameterHandle0());
        EXPECT_EQ(pivotA->kind, KIT_COMMAND_PIVOT_A);
        EXPECT_FLOAT_EQ(pivotA->values[0], 1.5f);
        EXPECT_FLOAT_EQ(pivotA->values[1], 2.0f);
        EXPECT_FLOAT_EQ(pivotA->values[2], 3.0f);
        // Angle 0: the identity basis.
        const KitJointCommand* basisA = r->GetCommand(limited->GetParameterHandle2());
        EXPECT_EQ(basisA->kind, KIT_COMMAND_BASIS_A);
        EXPECT_FLOAT_EQ(basisA->values[0], 1.0f);
        EXPECT_FLOAT_EQ(basisA->values[4], 1.0f);
        EXPECT_FLOAT_EQ(basisA->values[8], 1.0f);
        for (int axis = 0; axis < 3; ++axis) {
            const KitJointCommand* limit = r->GetCommand(limited->GetParameterHandle(4 + axis));
            EXPECT_EQ(limit->kind, KIT_COMMAND_ANGULAR_LIMIT);
            EXPECT_EQ(limit->values[0], static_cast<float>(axis));
            EXPECT_FLOAT_EQ(limit->values[1], limits[axis * 2]);
            EXPECT_FLOAT_EQ(limit->values[2], limits[axis * 2 + 1]);
        }
    }
    // A failed read leaves every handle unset.
    j.bodyB = "nobody";
    HkeImportRun failed(TwoBoxScene(false, 1370, {j}));
    EXPECT_EQ(failed.world->GetConstraintCount(), 0);
}

// Asymmetric cones turn the reference twist axis to the middle and say so;
// small offsets do not.
TEST(HkeConstraintImportTest, RagdollConeCentring)
{
    struct Case {
        float coneMin, coneMax;
        bool reported;
    };
    for (Case c : {Case{-0.5f, 0.5f, false}, Case{0.0f, 0.4f, true}, Case{0.0f, 0.002f, false}}) {
        SCOPED_TRACE(c.coneMax);
        SceneJoint j;
        j.type = "Ragdoll";
        j.name = "r";
        j.bodyA = "b";
        j.bodyB = "a";
        j.refColumns[0] = j.attColumns[0] = {0, 0, -1};
        j.refColumns[2] = j.attColumns[2] = {1, 0, 0};
        j.refColumns[3] = {0, 0, -0.5f};
        j.attColumns[3] = {0, 0, 0.5f};
        const float limits[6] = {-1.5707964f, 1.5707964f, c.coneMin, c.coneMax, 0.0f, 0.3f};
        std::copy(limits, limits + 6, j.limits);
        HkeImportRun run(TwoBoxScene(false, 1370, {j}));
        ASSERT_EQ(run.world->GetConstraintCount(), 1);
        EXPECT_EQ(run.Reported("Cone limits are non symmetrical, the reference twist axis will be rotated by "
                               "(0.200000 rads) to center the limits."),
                  c.reported && c.coneMax == 0.4f);
        EXPECT_EQ(run.Reported("explains the conversion to a single cone limit."), c.reported);
        const KitJointRecord* r = run.world->GetConstraint(0)->GetKitConstraint()->GetRecord();
        EXPECT_FLOAT_EQ(r->cone, std::cos((c.coneMin - c.coneMax) * 0.5f));
        EXPECT_FLOAT_EQ(r->twistMinimum, -1.0f);
        EXPECT_FLOAT_EQ(r->twistMaximum, 1.0f);
        EXPECT_FLOAT_EQ(r->minimum, 0.0f);
        // The reference twist axis (world -z) turned by -0.2 about x, or not at all.
        const float turn = c.reported ? -0.2f : 0.0f;
        EXPECT_NEAR(r->axisA.y, std::sin(turn), 1e-5f);
        EXPECT_NEAR(r->axisA.z, -std::cos(turn), 1e-5f);
        EXPECT_NEAR(r->axisB.z, -1.0f, 1e-6f);
    }
}

// The prismatic frames: attached at the origin of its own frame, the
// reference pivot at the translation, both axes along the slide.
TEST(HkeConstraintImportTest, PrismaticFramesAndLimits)
{
    struct Case {
        int version;
        bool limited;
        float minimum, maximum;
    };
    for (Case c : {Case{1370, true, -0.2f, 0.2f}, Case{1370, false, -3.4028235e38f, 3.4028235e38f},
                   Case{1369, true, -3.4028235e38f, 3.4028235e38f}}) {
        SCOPED_TRACE(c.version);
        SceneJoint j;
        j.type = "Prismatic";
        j.name = "slide";
        j.bodyA = "b";
        j.bodyB = "a";
        j.translation = {0, 1, 0};
        j.slide = {0, 0, 2};
        j.limited = c.limited;
        j.minimum = -0.2f;
        j.maximum = 0.2f;
        j.friction = 0.7f;
        HkeImportRun run(TwoBoxScene(true, c.version, {j}));
        ASSERT_EQ(run.world->GetConstraintCount(), 1);
        const KitJointRecord* r = run.world->GetConstraint(0)->GetKitConstraint()->GetRecord();
        EXPECT_EQ(r->kind, KIT_JOINT_PRISMATIC);
        EXPECT_EQ(r->pivotA.Length(), 0.0f);
        EXPECT_FLOAT_EQ(r->pivotB.y, 1.0f);
        EXPECT_FLOAT_EQ(r->axisB.z, 1.0f);
        EXPECT_FLOAT_EQ(r->axisA.z, 2.0f);
        EXPECT_EQ(r->minimum, c.minimum);
        EXPECT_EQ(r->maximum, c.maximum);
        EXPECT_EQ(r->friction, c.version >= 1370 && c.limited ? 0.7f : 0.0f);
    }
}

// A float that is not finite refuses the whole constraint.
TEST(HkeConstraintImportTest, NonFiniteValueRefusesTheConstraint)
{
    SceneJoint j;
    j.name = "bad";
    j.bodyA = "a";
    j.bodyB = "b";
    j.breakable = true;
    j.linearStrength = INFINITY;
    HkeImportRun run(TwoBoxScene(true, 1370, {j}));
    EXPECT_EQ(run.world->GetConstraintCount(), 0);
    EXPECT_TRUE(run.kit->GetConstraints().empty());
}

// What the hinge hands over, from body-frame and from world values.
TEST(HkeConstraintImportTest, HingeFramesFromTheFile)
{
    struct Case {
        int version;
        bool limited;
        Vector3 dir;
        Vector3 axisB, u, w;
        float uLength;
    };
    const Case cases[] = {
        // Body frames: unit axis, u = unit(perpendicular), w = axis x u.
        {1370, false, {0, 0, 2}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, 1.0f},
        // World values: u at the length the perpendicular has.
        {1369, false, {0.6f, 0.48f, 0.64f}, {0.6f, 0.48f, 0.64f}, {0.64f, 0, -0.6f}, {0, 0, 0}, 0.877268f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SceneJoint j;
        j.type = "Hinge";
        j.name = "H";
        j.bodyA = "a";
        j.bodyB = "b";
        j.dirA = j.dirB = j.worldDir = {c.dir.x, c.dir.y, c.dir.z};
        j.perpA = j.perpB = {0, 1, 0};
        j.pointA = {0, 0, 0.5f};
        j.worldPoint = {0, 0, 1.5f};
        HkeImportRun run(TwoBoxScene(false, c.version, {j}));
        ASSERT_EQ(run.world->GetConstraintCount(), 1);
        auto* hinge = static_cast<HkeHingeConstraint*>(run.world->GetConstraint(0));
        EXPECT_FALSE(hinge->IsLimited());
        ASSERT_EQ(hinge->GetKitConstraint(), hinge->GetKitData());
        const KitJointRecord* r = hinge->GetKitData()->GetRecord();
        EXPECT_EQ(r->kind, KIT_JOINT_HINGE);
        EXPECT_NEAR(r->axisB.x, c.axisB.x, 1e-6f);
        EXPECT_NEAR(r->axisB.y, c.axisB.y, 1e-6f);
        EXPECT_NEAR(r->axisB.z, c.axisB.z, 1e-6f);
        EXPECT_NEAR(r->perpendicularA.Length(), c.uLength, 1e-5f);
        EXPECT_NEAR(r->perpendicularA.x, c.u.x, 1e-6f);
        EXPECT_NEAR(r->perpendicularA.y, c.u.y, 1e-6f);
        EXPECT_NEAR(r->perpendicularA.z, c.u.z, 1e-6f);
        const Vector3 w = c.version >= 1370 ? c.w : r->axisA.Cross(r->perpendicularA);
        EXPECT_NEAR(r->thirdA.x, w.x, 1e-6f);
        EXPECT_NEAR(r->thirdA.y, w.y, 1e-6f);
        EXPECT_NEAR(r->thirdA.z, w.z, 1e-6f);
        // World values go through A's placement: the pivot 0.5 above A's origin.
        EXPECT_NEAR(r->pivotA.z, 0.5f, 1e-6f);
    }
}

// Single-bodied blocks leave the optional body out; a stiff spring keeps
// its written length whatever the distance of its points.
TEST(HkeConstraintImportTest, SingleBodiedAndSpringLength)
{
    SceneJoint alone;
    alone.name = "alone";
    alone.twoBodied = false;
    alone.bodyA = "a";
    alone.pointB = {0, 0, 1.5f};
    SceneJoint spring;
    spring.type = "StiffSpring";
    spring.name = "spring";
    spring.bodyA = "a";
    spring.bodyB = "b";
    spring.pointA = {0, 0, 0.5f};
    spring.pointB = {0, 0, -0.5f};
    spring.springLength = 0.0f;
    spring.pointB = {1, 0, 0};
    HkeImportRun run(TwoBoxScene(true, 1370, {alone, spring}));
    ASSERT_EQ(run.world->GetConstraintCount(), 2);
    HkeConstraint* one = run.world->GetConstraint(0);
    EXPECT_EQ(one->GetSecondBody(), nullptr);
    EXPECT_EQ(one->GetKitConstraint()->GetRecord()->bodyB, nullptr);
    EXPECT_FLOAT_EQ(one->GetKitConstraint()->GetRecord()->pivotB.z, 1.5f);
    EXPECT_EQ(run.world->GetConstraint(1)->GetKitConstraint()->GetRecord()->restLength, 0.0f);
}
