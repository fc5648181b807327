#include "physics/kit/KitBody.h"
#include "physics/kit/KitCast.h"
#include "physics/kit/KitShape.h"
#include "physics/kit/KitWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

std::unique_ptr<KitBody> FixedBox(const Vector3& centre, const Vector3& half)
{
    KitBodyInfo info;
    info.shape = KitShape::CreateBox(half);
    info.position = centre;
    info.motionType = KIT_MOTION_FIXED;
    info.filterInfo = 1;
    return std::make_unique<KitBody>(info);
}

// A level-like floor: a triangle mesh at y = 0 with the level's convex
// radius of 0.05, so its surface lies at y = 0.05.
std::unique_ptr<KitBody> MeshFloor()
{
    const Vector3 corners[4] = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
    const uint16_t idx[6] = {0, 2, 1, 0, 3, 2};
    KitShape* shape = KitShape::CreateTriangleMesh(corners, 4, idx, 6, 0.05f);
    shape->AttachMoppCode(shape->CompileMoppCode());
    KitBodyInfo info;
    info.shape = shape;
    info.motionType = KIT_MOTION_FIXED;
    info.filterInfo = 1;
    return std::make_unique<KitBody>(info);
}

void ExpectNormal(const Vector3& n, const Vector3& expected, const char* name)
{
    EXPECT_NEAR(n.x, expected.x, 1e-3f) << name;
    EXPECT_NEAR(n.y, expected.y, 1e-3f) << name;
    EXPECT_NEAR(n.z, expected.z, 1e-3f) << name;
}

} // namespace

// A wall box filling [-1, 1]^3 and a moving box of half size 0.5: the
// moving box touches the wall's -x face with its centre at x = -1.5.
TEST(KitCastTest, BoxAgainstBoxGivesEarliestFractionAndOutwardNormal)
{
    auto wall = FixedBox(Vector3(0, 0, 0), Vector3(1, 1, 1));
    const Vector3 half(0.5f, 0.5f, 0.5f);
    struct Case {
        const char* name;
        Vector3 from, to;
        bool hits;
        float fraction;
        Vector3 normal;
    };
    const Case cases[] = {
        {"head on", {-5, 0, 0}, {0, 0, 0}, true, 0.7f, {-1, 0, 0}},
        {"from above", {0, 4, 0}, {0, 0, 0}, true, 0.625f, {0, 1, 0}},
        {"stops short", {-5, 0, 0}, {-3, 0, 0}, false, 1.0f, {}},
        {"passes beside", {-5, 2, 0}, {5, 2, 0}, false, 1.0f, {}},
        {"touching, moving in", {-1.5f, 0, 0}, {0, 0, 0}, true, 0.0f, {-1, 0, 0}},
        {"touching, moving away", {-1.5f, 0, 0}, {-4, 0, 0}, false, 1.0f, {}},
        {"touching, moving along", {-1.5f, 0, -0.5f}, {-1.5f, 0, 0.5f}, false, 1.0f, {}},
        {"overlapping, moving in", {-1.2f, 0, 0}, {0, 0, 0}, true, 0.0f, {-1, 0, 0}},
        {"overlapping, standing", {-1.2f, 0, 0}, {-1.2f, 0, 0}, true, 0.0f, {-1, 0, 0}},
        {"touching, standing", {-1.5f, 0, 0}, {-1.5f, 0, 0}, false, 1.0f, {}},
        {"apart, standing", {-3, 0, 0}, {-3, 0, 0}, false, 1.0f, {}},
    };
    for (const Case& c : cases) {
        KitCastHit hit;
        bool hits = KitCastBox(half, c.from, c.to, *wall, hit);
        ASSERT_EQ(hits, c.hits) << c.name;
        if (!hits) {
            EXPECT_EQ(hit.fraction, 1.0f) << c.name;
            continue;
        }
        EXPECT_NEAR(hit.fraction, c.fraction, 2e-3f) << c.name;
        ExpectNormal(hit.normal, c.normal, c.name);
    }
}

TEST(KitCastTest, PlayerBoxLandsOnMeshFloorAndWalksOnIt)
{
    auto floor = MeshFloor();
    const Vector3 half(0.4f, 1.1f, 0.4f);
    KitCastHit fall;
    ASSERT_TRUE(KitCastBox(half, Vector3(0, 5, 0), Vector3(0, 0, 0), *floor, fall));
    // Bottom on the surface at 0.05: centre at 1.15.
    EXPECT_NEAR(fall.fraction, (5.0f - 1.15f) / 5.0f, 2e-3f);
    ExpectNormal(fall.normal, Vector3(0, 1, 0), "fall");

    // Where the fall stopped, a walk along the floor is free, a walk that
    // also goes down stops at once on the floor, and the spot is free.
    const Vector3 standing(0, 5.0f - 5.0f * fall.fraction, 0);
    KitCastHit hit;
    EXPECT_FALSE(KitCastBox(half, standing, standing + Vector3(3, 0, 1), *floor, hit));
    EXPECT_FALSE(KitCastBox(half, standing, standing, *floor, hit));
    ASSERT_TRUE(KitCastBox(half, standing, standing + Vector3(1, -0.02f, 0), *floor, hit));
    EXPECT_NEAR(hit.fraction, 0.0f, 1e-3f);
    ExpectNormal(hit.normal, Vector3(0, 1, 0), "walk down");
    // Sunk 0.3 into the floor: the spot is not free.
    EXPECT_TRUE(KitCastBox(half, standing - Vector3(0, 0.3f, 0), standing - Vector3(0, 0.3f, 0), *floor, hit));
    EXPECT_EQ(hit.fraction, 0.0f);
}

TEST(KitCastTest, StepFaceAndTopAreTellApart)
{
    // A 0.5 high step whose face is at x = 1.
    auto step = FixedBox(Vector3(3, 0.25f, 0), Vector3(2, 0.25f, 2));
    const Vector3 half(0.4f, 1.1f, 0.4f);
    KitCastHit face;
    ASSERT_TRUE(KitCastBox(half, Vector3(-1, 1.1f, 0), Vector3(2, 1.1f, 0), *step, face));
    EXPECT_NEAR(face.fraction, (0.6f - -1.0f) / 3.0f, 2e-3f);
    ExpectNormal(face.normal, Vector3(-1, 0, 0), "face");
    // Lifted above the step's top (0.5), the walk is free.
    KitCastHit top;
    EXPECT_FALSE(KitCastBox(half, Vector3(-1, 1.62f, 0), Vector3(2, 1.62f, 0), *step, top));
}

TEST(KitCastTest, CastFollowsTheBodyNotItsCentreOfMass)
{
    // The same box, once with its centre of mass moved and turned: the cast
    // must still see the shape where the body is.
    KitBodyInfo info;
    info.shape = KitShape::CreateBox(Vector3(1, 1, 1));
    info.mass = 5.0f;
    info.centerOfMass = Vector3(0.5f, 0.3f, 0);
    info.rotation = Quaternion(std::sqrt(0.5f), 0, std::sqrt(0.5f), 0);
    KitBody moved(info);
    KitCastHit hit;
    ASSERT_TRUE(KitCastBox(Vector3(0.5f, 0.5f, 0.5f), Vector3(-5, 0, 0), Vector3(0, 0, 0), moved, hit));
    EXPECT_NEAR(hit.fraction, 0.7f, 2e-3f);
}

TEST(KitCastTest, RefusesNonFiniteAndShapelessInput)
{
    auto wall = FixedBox(Vector3(0, 0, 0), Vector3(1, 1, 1));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    KitCastHit hit;
    EXPECT_FALSE(KitCastBox(Vector3(0.5f, 0.5f, 0.5f), Vector3(nan, 0, 0), Vector3(0, 0, 0), *wall, hit));
    EXPECT_FALSE(KitCastBox(Vector3(0.5f, 0.5f, 0.5f), Vector3(-5, 0, 0), Vector3(inf, 0, 0), *wall, hit));
    EXPECT_FALSE(KitCastBox(Vector3(0, 0.5f, 0.5f), Vector3(-5, 0, 0), Vector3(0, 0, 0), *wall, hit));
    EXPECT_EQ(hit.fraction, 1.0f);
    KitRayHit ray;
    EXPECT_FALSE(KitCastRay(Vector3(nan, 0, 0), Vector3(0, 0, 0), *wall, ray));
    EXPECT_FALSE(KitCastRay(Vector3(-5, 0, 0), Vector3(-5, 0, 0), *wall, ray));
    EXPECT_EQ(ray.fraction, 1.0f);
}

TEST(KitCastTest, RayMeetsOnlyTheGivenBodyInWorldSpace)
{
    KitWorld world{KitWorldInfo()};
    auto near = FixedBox(Vector3(-3, 0, 0), Vector3(1, 1, 1));
    // A box turned 45 degrees about y: its corner points at the ray.
    KitBodyInfo info;
    info.shape = KitShape::CreateBox(Vector3(1, 1, 1));
    info.motionType = KIT_MOTION_FIXED;
    info.position = Vector3(2, 0, 0);
    const float s = std::sin(3.1415927f / 8.0f), c = std::cos(3.1415927f / 8.0f);
    info.rotation = Quaternion(c, 0, s, 0);
    KitBody turned(info);
    world.AddBody(near.get());
    world.AddBody(&turned);
    turned.SetProperty(KIT_PROPERTY_NO_TRACE, 1);

    KitRayHit hit;
    // Passes through the near box without seeing it; meets the turned box's
    // corner at x = 2 - sqrt(2), from a direction halfway between faces.
    ASSERT_TRUE(KitCastRay(Vector3(-10, 0.5f, 0.2f), Vector3(10, 0.5f, 0.2f), turned, hit));
    float hitX = -10.0f + 20.0f * hit.fraction;
    EXPECT_NEAR(hitX, 2.0f - std::sqrt(2.0f) + 0.2f, 1e-3f);
    EXPECT_NEAR(hit.normal.Length(), 1.0f, 1e-4f);
    EXPECT_LT(hit.normal.x, -0.5f);
    EXPECT_NEAR(std::fabs(hit.normal.z), std::sqrt(0.5f), 1e-3f);
    KitRayHit miss;
    EXPECT_FALSE(KitCastRay(Vector3(-10, 3, 0), Vector3(10, 3, 0), turned, miss));
    EXPECT_EQ(miss.fraction, 1.0f);
    world.RemoveBody(&turned);
    world.RemoveBody(near.get());
}

TEST(KitCastTest, ClosestPointsGiveDistanceDepthAndNormal)
{
    KitWorld world{KitWorldInfo()};
    auto floor = FixedBox(Vector3(0, -1, 0), Vector3(5, 1, 5));
    struct Case {
        const char* name;
        float boxY;     // centre of a box of half size 0.5 above the floor top at y = 0
        float maxDistance;
        bool found;
        float distance;
    };
    const Case cases[] = {
        {"apart, within reach", 0.8f, 0.5f, true, 0.3f},
        {"apart, out of reach", 0.8f, 0.2f, false, 0.0f},
        {"resting within tolerance", 0.55f, 0.1f, true, 0.05f},
        {"sunk", 0.3f, 0.1f, true, -0.2f},
    };
    for (const Case& c : cases) {
        KitBodyInfo info;
        info.shape = KitShape::CreateBox(Vector3(0.5f, 0.5f, 0.5f));
        info.position = Vector3(1, c.boxY, 2);
        KitBody box(info);
        KitClosestPoint p;
        ASSERT_EQ(KitClosestPoints(world, box, *floor, c.maxDistance, p), c.found) << c.name;
        if (!c.found)
            continue;
        EXPECT_NEAR(p.distance, c.distance, 2e-3f) << c.name;
        ExpectNormal(p.normal, Vector3(0, 1, 0), c.name); // from the floor towards the box
        EXPECT_NEAR(p.position.y, 0.0f, 2e-3f) << c.name;
        // Asked the other way round, the normal turns.
        KitClosestPoint q;
        ASSERT_TRUE(KitClosestPoints(world, *floor, box, c.maxDistance, q)) << c.name;
        EXPECT_NEAR(q.distance, c.distance, 2e-3f) << c.name;
        ExpectNormal(q.normal, Vector3(0, -1, 0), c.name);
    }
    KitClosestPoint self;
    EXPECT_FALSE(KitClosestPoints(world, *floor, *floor, 10.0f, self));
}

namespace {

// A floor at y = 0 and a wall at x = 2 in one level-like mesh (radius 0.05).
std::unique_ptr<KitBody> FloorAndWall(bool movable)
{
    const Vector3 v[8] = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20},
                          {2, 0, -20},   {2, 5, -20},  {2, 5, 20},  {2, 0, 20}};
    const uint16_t idx[12] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7};
    KitShape* shape = movable ? KitShape::CreateMovableMesh(v, 8, idx, 12, 0.05f)
                              : KitShape::CreateTriangleMesh(v, 8, idx, 12, 0.05f);
    if (!movable)
        shape->AttachMoppCode(shape->CompileMoppCode());
    KitBodyInfo info;
    info.shape = shape;
    info.motionType = movable ? KIT_MOTION_KEYFRAMED : KIT_MOTION_FIXED;
    info.filterInfo = movable ? 3 : 1;
    return std::make_unique<KitBody>(info);
}

} // namespace

// The sweep-and-slide loop of player movement, run against the kit's cast:
// a player walking diagonally into a wall slides along it on the floor,
// neither passing the wall nor sinking, sticking or rising.
TEST(KitCastTest, SlideAlongWallOnFloorOfEitherMeshKind)
{
    for (bool movable : {false, true}) {
        auto level = FloorAndWall(movable);
        const Vector3 half(0.4f, 1.1f, 0.4f);
        Vector3 p(0, 1.1505f, 0);
        Vector3 v(5, -0.5f, 5);
        for (int part = 0; part < 20; ++part) {
            float seconds = 0.025f;
            for (int pass = 0; pass < 4 && seconds > 0.0f; ++pass) {
                const Vector3 disp = v * seconds;
                KitCastHit hit;
                if (!KitCastBox(half, p, p + disp, *level, hit)) {
                    p += disp;
                    break;
                }
                p += disp * hit.fraction;
                seconds -= seconds * hit.fraction;
                v -= hit.normal * (v.Dot(hit.normal) * 1.01f);
            }
            v.y = -0.5f; // gravity's share of the next part
        }
        const char* kind = movable ? "movable mesh" : "level mesh";
        EXPECT_LE(p.x, 2.0f - 0.05f - 0.4f + 1e-3f) << kind;
        EXPECT_GT(p.x, 1.5f) << kind;
        EXPECT_GT(p.z, 2.4f) << kind; // 20 parts of 25 ms at 5 along z
        EXPECT_NEAR(p.y, 1.15f, 2e-3f) << kind;
    }
}
