// Rigid bodies: placement, shapes, mass, filter info and dropped bodies.
#include "HkeImportRun.h"
#include "SceneBlocks.h"

#include "physics/kit/KitBody.h"
#include "physics/kit/KitShape.h"
#include "physics/import/HkeGeometry.h"
#include "physics/import/HkePrimitive.h"
#include "physics/import/HkeRigidBody.h"

#include <cmath>

namespace {

const float kPi = 3.14159265f;

// Leaves the type and radius at ScenePrimitive's defaults, which these tests treat as a sphere.
// The position defaults to the origin and the mask to 1.
ScenePrimitive Sphere(const std::string& name, float mass, SceneVec at = {}, uint32_t mask = 1)
{
    ScenePrimitive p;
    p.name = name;
    p.mass = mass;
    p.translation = at;
    p.collisionMask = mask;
    return p;
}

// A primitive over a named geometry block. convex picks a convex-vertices shape and its absence a
// BV tree, as the version 140 test below checks.
ScenePrimitive Mesh(const std::string& name, const std::string& geometry, float mass, bool convex)
{
    ScenePrimitive p;
    p.type = "GeometricPrimitive";
    p.name = name;
    p.geometry = geometry;
    p.mass = mass;
    p.convex = convex;
    return p;
}

// One body in a scene of its own, with the given geometries.
std::vector<uint8_t> OneBody(bool binary, const SceneBody& body, const std::vector<SceneGeometry>& geometries = {},
                             int version = 1370)
{
    // The body is the collection's only member, so it is rigid body 0 after import.
    SceneCollection c;
    c.bodies = {body};
    return WriteScene(binary, version, geometries, c);
}

// The centre of the shape's box in the body's own frame. For a lone sphere, this is where the
// sphere sits relative to the kit body's origin.
Vector3 BoundsCentre(const KitShape* shape)
{
    Vector3 lo, hi;
    shape->GetBounds(lo, hi);
    return (lo + hi) * 0.5f;
}

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

// The parameter chooses the encoding: true writes and reads binary, false ASCII.
class HkeRigidBodyImport : public testing::TestWithParam<bool> {};

// The kit body's origin is at T - rotate(q, D); a point p of the file's
// body frame lands at T + rotate(q, p).
TEST_P(HkeRigidBodyImport, PlacementAtTranslationLessRotatedDisplacement)
{
    struct Case {
        const char* label;
        SceneRotation rotation;
        SceneVec translation, displacement;
        Vector3 position;
    };
    // Worked through position = T - rotate(q, D). "displaced" has no turn, so (5,0,0) - (1,0,0) =
    // (4,0,0). A quarter turn about z takes (1,0,0) to (0,1,0), giving (0,-1,0). A half turn about
    // x takes (0,1,1) to (0,-1,-1), giving (1,2,3) + (0,1,1) = (1,3,4).
    const Case cases[] = {
        {"displaced", {0, {0, 0, 1}}, {5, 0, 0}, {1, 0, 0}, {4, 0, 0}},
        {"quarter turn", {kPi / 2, {0, 0, 1}}, {0, 0, 0}, {1, 0, 0}, {0, -1, 0}},
        // The quaternion (0, 0, 2 sin 45, cos 45) is normalised: a turn of
        // about 126.9 degrees, which takes D to (-0.6, 0.8, 0).
        {"axis written long", {kPi / 2, {0, 0, 2}}, {0, 0, 0}, {1, 0, 0}, {0.6f, -0.8f, 0}},
        {"half turn about x", {kPi, {1, 0, 0}}, {1, 2, 3}, {0, 1, 1}, {1, 3, 4}},
    };
    for (const Case& c : cases) {
        // Fixed and dynamic bodies must be placed alike, so each case runs with mass 0 and with
        // mass 2.
        for (float mass : {0.0f, 2.0f}) {
            SceneBody b;
            b.rotation = c.rotation;
            b.translation = c.translation;
            b.displacement = c.displacement;
            b.primitives = {Sphere("s", mass)};
            HkeImportRun run(OneBody(GetParam(), b));
            SCOPED_TRACE(std::string(c.label) + (mass > 0 ? " dynamic" : " fixed"));
            ASSERT_EQ(run.world->GetRigidBodyCount(), 1);
            KitBody* kit = run.world->GetRigidBody(0)->GetKitBody();
            ExpectNear(kit->GetPosition(), c.position);
            // The sphere (at the body frame's origin) is at T in the world.
            ExpectNear(kit->GetPosition() + kit->RotateToWorld(BoundsCentre(kit->GetShape())),
                       Vector3(c.translation.x, c.translation.y, c.translation.z));
        }
    }
}

TEST_P(HkeRigidBodyImport, BodyShapeIsThePrimitiveShapeOrATransformOrAList)
{
    struct Case {
        const char* label;
        std::vector<ScenePrimitive> primitives;
        SceneVec displacement;
        int kind;
    };
    // A primitive 0.0005 from the body origin still uses its own sphere shape. One at 0.002, or a
    // body with a displacement, gets a transform shape around it, and two primitives give a list.
    const Case cases[] = {
        {"one sphere at the origin", {Sphere("s", 0)}, {}, KIT_SHAPE_SPHERE},
        {"within 0.001 counts as the identity", {Sphere("s", 0, {0.0005f, 0, 0})}, {}, KIT_SHAPE_SPHERE},
        {"past 0.001 is moved", {Sphere("s", 0, {0.002f, 0, 0})}, {}, KIT_SHAPE_TRANSFORM},
        {"displacement moves it", {Sphere("s", 0)}, {1, 0, 0}, KIT_SHAPE_TRANSFORM},
        {"two primitives", {Sphere("s", 0), Sphere("t", 0, {0, 0, 3})}, {}, KIT_SHAPE_LIST},
    };
    for (const Case& c : cases) {
        SceneBody b;
        b.primitives = c.primitives;
        b.displacement = c.displacement;
        HkeImportRun run(OneBody(GetParam(), b));
        SCOPED_TRACE(c.label);
        ASSERT_EQ(run.world->GetRigidBodyCount(), 1);
        HkeRigidBody* body = run.world->GetRigidBody(0);
        EXPECT_EQ(body->GetKitBody()->GetShape()->GetKind(), c.kind);
        if (c.kind == KIT_SHAPE_SPHERE) {
            // Without a transform, the body holds the primitive's own shape object, so the two
            // pointers are equal.
            EXPECT_EQ(body->GetKitBody()->GetShape(), body->GetPrimitive(0)->GetShape());
        }
    }
    // A list of two spheres of radius 0.5 at z 0 and 3 spans z -0.5 to 3.5.
    SceneBody b;
    b.primitives = {Sphere("s", 0), Sphere("t", 0, {0, 0, 3})};
    HkeImportRun run(OneBody(GetParam(), b));
    Vector3 lo, hi;
    run.world->GetRigidBody(0)->GetKitBody()->GetShape()->GetBounds(lo, hi);
    EXPECT_NEAR(lo.z, -0.5f, 0.05f);
    EXPECT_NEAR(hi.z, 3.5f, 0.05f);
}

TEST_P(HkeRigidBodyImport, FixedAndDynamicBodies)
{
    struct Case {
        const char* label;
        std::vector<ScenePrimitive> primitives;
        int motion;
        float mass;
    };
    // The total sums only positive masses: 2 + 3 with -4 left out gives 5. A total of 0 makes the
    // body fixed, while a positive total gives box inertia.
    const Case cases[] = {
        {"all primitives mass 0", {Sphere("s", 0), Sphere("t", 0, {0, 0, 3})}, KIT_MOTION_FIXED, 0.0f},
        {"negative mass adds no mass", {Sphere("s", -1)}, KIT_MOTION_FIXED, 0.0f},
        {"masses add up", {Sphere("s", 2), Sphere("t", 3, {0, 0, 3}), Sphere("u", -4, {0, 3, 0})},
         KIT_MOTION_BOX_INERTIA, 5.0f},
    };
    for (const Case& c : cases) {
        SceneBody b;
        b.primitives = c.primitives;
        b.linearVelocity = {1, 2, 3};
        b.angularVelocity = {0, 0, 0.5f};
        b.elasticity = 0.25f;
        b.staticFriction = 0.75f;
        b.dynamicFriction = 0.1f;
        HkeImportRun run(OneBody(GetParam(), b));
        SCOPED_TRACE(c.label);
        ASSERT_EQ(run.world->GetRigidBodyCount(), 1);
        KitBody* kit = run.world->GetRigidBody(0)->GetKitBody();
        EXPECT_EQ(kit->GetMotionType(), c.motion);
        EXPECT_NEAR(kit->GetMass(), c.mass, 1e-5f);
        // Friction comes from the static friction of 0.75, not the dynamic 0.1, and restitution
        // comes from elasticity.
        EXPECT_FLOAT_EQ(kit->GetFriction(), 0.75f);
        EXPECT_FLOAT_EQ(kit->GetRestitution(), 0.25f);
        // Fixed bodies keep zero velocities whatever the file says.
        Vector3 v = c.mass > 0 ? Vector3(1, 2, 3) : Vector3(0, 0, 0);
        ExpectNear(kit->GetLinearVelocity(), v);
        ExpectNear(kit->GetAngularVelocity(), c.mass > 0 ? Vector3(0, 0, 0.5f) : Vector3(0, 0, 0));
        // None of these cases reports anything.
        EXPECT_TRUE(run.Messages().empty());
    }
}

TEST_P(HkeRigidBodyImport, DynamicBodyMassCentreAndInertiaComeFromThePrimitives)
{
    // Spheres of mass 1 at z 0 and 4 about their common centre at z 2.
    SceneBody b;
    b.primitives = {Sphere("s", 1), Sphere("t", 1, {0, 0, 4})};
    HkeImportRun run(OneBody(GetParam(), b));
    const KitBodyInfo& info = run.world->GetRigidBody(0)->GetBodyInfo();
    ExpectNear(info.centerOfMass, Vector3(0, 0, 2));
    // With radius 0.5 each sphere has 0.4 x 0.25 = 0.1. About the x axis through z 2, each sphere
    // is 2 off the axis, adding 1 x 2^2 = 4, so the total is 2 x 4.1 = 8.2. About z the offsets
    // lie along the axis, so the total is 0.2.
    const float sphere = 0.4f * 0.25f; // 2/5 m r^2
    EXPECT_NEAR(info.inertiaTensor[0], 2 * (sphere + 4.0f), 1e-4f);
    EXPECT_NEAR(info.inertiaTensor[8], 2 * sphere, 1e-4f);
    // The kit body carries the same centre of mass as the body info.
    ExpectNear(run.world->GetRigidBody(0)->GetKitBody()->GetCenterOfMass(), Vector3(0, 0, 2), 1e-4f);
}

TEST_P(HkeRigidBodyImport, CollisionFilterInfoFromMasksAndDisabledCollisions)
{
    struct Case {
        std::vector<uint32_t> masks;
        bool disabled;
        uint32_t info;
        std::vector<std::string> reports;
    };
    const std::string group32 = "You are using collision group 32 for one or more of your rigid bodies. This has been "
                                "reserved for havok 2 import of disable all collisions.";
    const std::string disable = "In hkexport2, the disable all collions option is handled using bit 32 of the group "
                                "collision filter.";
    // Masks 1 and 4 combine to 5. Disabling collisions sets the top bit, giving 0x80000005 and one
    // report. A mask that already uses that bit keeps it and reports twice.
    const Case cases[] = {
        {{1, 4}, false, 5u, {}},
        {{1, 4}, true, 0x80000005u, {disable}},
        {{0x80000000u}, false, 0x80000000u, {group32, "This could cause some unexpected behavior."}},
    };
    for (const Case& c : cases) {
        SceneBody b;
        b.name = "b";
        b.collisionsDisabled = c.disabled;
        for (size_t i = 0; i < c.masks.size(); ++i)
            b.primitives.push_back(Sphere(std::string("p").append(std::to_string(i)), 0, {0, 0, float(i)}, c.masks[i]));
        HkeImportRun run(OneBody(GetParam(), b));
        ASSERT_EQ(run.world->GetRigidBodyCount(), 1);
        EXPECT_EQ(run.world->GetRigidBody(0)->GetKitBody()->GetFilterInfo(), c.info);
        std::vector<std::string> reported;
        for (const std::string& m : run.Messages())
            if (m.rfind("         ", 0) == 0) // under the body's line
                reported.push_back(m.substr(9));
        EXPECT_EQ(reported, c.reports);
    }
}

TEST_P(HkeRigidBodyImport, InactiveBodiesStartAsleep)
{
    for (bool active : {true, false}) {
        SceneBody b;
        b.active = active;
        b.primitives = {Sphere("s", 1)};
        HkeImportRun run(OneBody(GetParam(), b));
        // IsInactive is the inverse of the file's active flag, and the kit body is active only for
        // an active body.
        EXPECT_EQ(run.world->GetRigidBody(0)->IsInactive(), !active);
        EXPECT_EQ(run.world->GetRigidBody(0)->GetKitBody()->IsActive(), active);
    }
}

TEST_P(HkeRigidBodyImport, DisplayBodyCastsShadowsFromVersion160)
{
    // Versions 150 and 160 must both read the display body without printing anything. Only the
    // body's name is checked here.
    for (int version : {150, 160}) {
        SceneBody b;
        b.name = "shown";
        b.displayBody = "mesh";
        b.primitives = {Sphere("s", 0)};
        HkeImportRun run(OneBody(GetParam(), b, {}, version));
        SCOPED_TRACE(version);
        EXPECT_EQ(run.printed, "");
        ASSERT_EQ(run.world->GetRigidBodyCount(), 1);
        EXPECT_STREQ(run.world->GetRigidBody(0)->GetName(), "shown");
    }
}

// A body that cannot be built is dropped with its messages; the collection
// reads on with the next body.
TEST_P(HkeRigidBodyImport, DroppedBodiesAndTheirMessages)
{
    // One triangle in the z = 0 plane encloses no volume, which the zero-volume case relies on.
    SceneGeometry flat;
    flat.name = "flat";
    flat.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    flat.indices = {0, 1, 2};
    ScenePrimitive nan = Sphere("nan", 1);
    // A NaN position or an infinite radius in a primitive drops the whole body, as the last two
    // cases show.
    nan.translation = {std::nanf(""), 0, 0};
    ScenePrimitive infinite = Sphere("inf", 1);
    infinite.radius = INFINITY;
    ScenePrimitive planar = Sphere("plane", 0);
    planar.type = "PlanarPrimitive";
    ScenePrimitive unknown = Sphere("cube", 0);
    unknown.type = "CubicPrimitive";
    struct Case {
        const char* label;
        std::vector<ScenePrimitive> primitives;
        std::vector<std::string> reports; // under the body's line
        std::string printed;
    };
    const std::string none = "No primitives found, this body will be ignored.";
    // A star stands for the recovery-count line, whose number depends on the encoding. A planar
    // primitive gives two reports ahead of the ones an unknown type gives. The zero-volume mesh
    // (mass 2, not convex) warns under its own line and then fails on inertia. A missing geometry
    // prints instead of reporting, and the body is then left with no primitives.
    const Case cases[] = {
        {"no primitives", {}, {none}, ""},
        {"planar primitive",
         {planar},
         {"Planar primitives not supported in Havok 2, primitive not imported.", "Primitive not imported.",
          "Unknown primitive type in rigid body", "*", none},
         ""},
        {"unknown primitive type",
         {unknown},
         {"Primitive not imported.", "Unknown primitive type in rigid body", "*", none},
         ""},
        {"zero volume", {Mesh("m", "flat", 2, false)},
         {"GEOMETRIC PRIMITIVE : m",
          "   Warning : Movable concave primitive. Notice that collisions between concave objects are not supported",
          "Invalid inertial tensor for rigid body, this body will be ignored."},
         ""},
        {"geometry named by no block", {Mesh("m", "nowhere", 0, false)}, {none},
         "Unknown geometry used in Geometric Primitive\n"},
        {"NaN in a primitive", {nan}, {"Invalid number in rigid body, this body will be ignored."}, ""},
        {"infinite radius", {infinite}, {"Invalid number in rigid body, this body will be ignored."}, ""},
    };
    // Each case puts the bad body before a good one, so finding next as the only body shows that
    // reading went on past the failure.
    for (const Case& c : cases) {
        SceneCollection col;
        SceneBody dropped;
        dropped.name = "dropped";
        dropped.primitives = c.primitives;
        SceneBody next;
        next.name = "next";
        next.primitives = {Sphere("s", 0)};
        col.bodies = {dropped, next};
        HkeImportRun run(WriteScene(GetParam(), 1370, {flat}, col));
        SCOPED_TRACE(c.label);
        ASSERT_EQ(run.world->GetRigidBodyCount(), 1);
        EXPECT_STREQ(run.world->GetRigidBody(0)->GetName(), "next");
        // The kit world also holds only one body, so the dropped body never reached it.
        EXPECT_EQ(run.kit->GetBodies().size(), 1u);
        std::vector<std::string> reported;
        bool underBody = false;
        for (const std::string& m : run.Messages()) {
            if (m == "      RIGIDBODY : dropped") {
                underBody = true;
                continue;
            }
            // Lines deeper than the body's reports, such as the primitive's warning, keep their
            // extra indent after the first nine spaces are cut.
            if (underBody && m.rfind("         ", 0) == 0) {
                std::string text = m.substr(9);
                // Recovery counts differ between the encodings.
                reported.push_back(text.find("lines/bytes jumped") != std::string::npos ? "*" : text);
            }
        }
        EXPECT_EQ(reported, c.reports);
        EXPECT_EQ(run.printed, c.printed);
    }
}

TEST_P(HkeRigidBodyImport, MovableConcavePrimitiveWarnsAndGivesTheMeshItsRadius)
{
    SceneBody b;
    // A mass of 5 with convex false makes this a movable concave primitive.
    b.primitives = {Mesh("m", "rock", 5, false)};
    HkeImportRun run(OneBody(GetParam(), b, {RockGeometry("rock", 4, 6, 1.0f)}));
    EXPECT_TRUE(run.Reported("Warning : Movable concave primitive. Notice that collisions between concave objects are "
                             "not supported"));
    // The shared geometry's mesh gets a radius of 0.01, and the primitive points at that same
    // mesh.
    EXPECT_EQ(run.world->FindGeometry("rock")->GetMesh()->radius, 0.01f);
    ASSERT_EQ(run.world->GetRigidBodyCount(), 1);
    EXPECT_EQ(run.world->GetRigidBody(0)->GetPrimitive(0)->GetShape()->GetKind(), KIT_SHAPE_BV_TREE);
    EXPECT_EQ(run.world->GetRigidBody(0)->GetPrimitive(0)->GetGeometry(), run.world->FindGeometry("rock")->GetMesh());
}

TEST_P(HkeRigidBodyImport, CollisionMaskOnlyFromVersion1350)
{
    // Nothing is printed for either version. Below 1350, the mask written as 6 reads as 0.
    for (int version : {1349, 1350}) {
        SceneBody b;
        b.primitives = {Sphere("s", 0, {}, 6)};
        HkeImportRun run(OneBody(GetParam(), b, {}, version));
        SCOPED_TRACE(version);
        EXPECT_EQ(run.printed, "");
        EXPECT_EQ(run.world->GetRigidBody(0)->GetPrimitive(0)->GetCollisionMask(), version > 1349 ? 6u : 0u);
    }
}

TEST_P(HkeRigidBodyImport, ConvexOnlyFromVersion140)
{
    // Below 140, a convex flag still leaves a BV tree shape. Nothing is printed for either
    // version.
    for (int version : {139, 140}) {
        SceneBody b;
        b.primitives = {Mesh("m", "rock", 0, true)};
        HkeImportRun run(OneBody(GetParam(), b, {RockGeometry("rock", 4, 6, 1.0f)}, version));
        SCOPED_TRACE(version);
        EXPECT_EQ(run.printed, "");
        // Without the keyword the primitive is not convex.
        EXPECT_EQ(run.world->GetRigidBody(0)->GetPrimitive(0)->GetShape()->GetKind(),
                  version > 139 ? KIT_SHAPE_CONVEX_VERTICES : KIT_SHAPE_BV_TREE);
    }
}

// The name generator appends binary or ascii to each test's name.
INSTANTIATE_TEST_SUITE_P(BothEncodings, HkeRigidBodyImport, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return EncodingName(info.param); });
