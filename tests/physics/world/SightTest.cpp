/*
 * Checks PhysicsWorld's sight and portal queries. SeesPoint and SeesEntity read a viewer's body
 * and SightParams through SightHooks, which maps object pointers to bodies and parameters. The
 * fixture installs that instance in SetUp and clears it in TearDown before freeing the boxes and
 * the world. The tests cover range, view cone, blocking bodies and unknown objects. A separate
 * test builds a World with three box zones, two of them joined by one square portal.
 * PortalPathExists must then find a path only when the line actually crosses the portal's outline,
 * and it marks the portal it used.
 */
#include "physics/kit/KitWorld.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsObjectHooks.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/HavokWorld.h"
#include "world/Portal.h"
#include "world/World.h"
#include "world/Zone.h"

#include "physics/PhysicsTestUtil.h"

#include <map>
#include <memory>

namespace {

// Objects are stand-in addresses with a body and sight parameters each.
class SightHooks : public PhysicsObjectHooks {
public:
    // An object that was never added has no body.
    KitBody* GetBody(PhysicsObject* o) override { return bodies.count(o) ? bodies[o] : nullptr; }
    bool GetSightParams(PhysicsObject* o, SightParams& out) override
    {
        // Unknown objects report no sight parameters, and SeesEntity on the stranger below depends
        // on that.
        if (!bodies.count(o))
            return false;
        out = sight[o];
        return true;
    }
    std::map<PhysicsObject*, KitBody*> bodies;
    std::map<PhysicsObject*, SightParams> sight;
};

class SightTest : public ::testing::Test {
protected:
    void SetUp() override { PhysicsObjectHooks::SetInstance(&hooks); }
    void TearDown() override
    {
        PhysicsObjectHooks::SetInstance(nullptr);
        for (auto& b : owned)
            delete b;
        delete pw;
    }
    PhysicsObject* Add(const Vector3& at)
    {
        KitBody* b = MakeBox(at);
        owned.push_back(b);
        // Each object is the address of a distinct tags element, taken at the new size of owned.
        // The first Add uses &tags[1], which allows at most seven objects.
        auto* o = reinterpret_cast<PhysicsObject*>(&tags[owned.size()]);
        hooks.bodies[o] = b;
        hooks.sight[o] = SightParams();
        // Every object starts from default SightParams with only size changed.
        hooks.sight[o].size = 5.0f;
        return o;
    }
    SightHooks hooks;
    PhysicsEngine engine;
    PhysicsWorld* pw = engine.CreateWorld(nullptr, 5.0f, 0.3f);
    std::vector<KitBody*> owned;
    int tags[8] = {};
};

} // namespace

TEST_F(SightTest, RangeConeAndObstacles)
{
    PhysicsObject* viewer = Add(Vector3(0.0f, 0.0f, 0.0f));
    // Straight ahead of an unrotated body is +z (the kit rotation negates w).
    const float eyeY = 5.0f * 4.5f * 0.2f;
    // The viewer is unrotated, so +z is ahead. A point 30 ahead is in range, 50 is not, -30 is
    // behind, and (30, y, 1) lies outside the cone.
    EXPECT_TRUE(pw->SeesPoint(viewer, Vector3(0.0f, eyeY, 30.0f)));
    EXPECT_FALSE(pw->SeesPoint(viewer, Vector3(0.0f, eyeY, 50.0f)));
    EXPECT_FALSE(pw->SeesPoint(viewer, Vector3(0.0f, eyeY, -30.0f)));
    EXPECT_FALSE(pw->SeesPoint(viewer, Vector3(30.0f, eyeY, 1.0f)));
    // Within two reaches no trace is needed.
    EXPECT_TRUE(pw->SeesPoint(viewer, Vector3(0.0f, eyeY, 1.5f)));

    KitBodyInfo wallInfo;
    wallInfo.shape = KitShape::CreateBox(Vector3(5.0f, 5.0f, 0.5f));
    wallInfo.motionType = KIT_MOTION_FIXED;
    wallInfo.position = Vector3(0.0f, eyeY, 15.0f);
    // This fixed box stands at z 15 between the viewer and the target at z 30, at eye height, so
    // it blocks the trace.
    KitBody* wall = new KitBody(wallInfo);
    owned.push_back(wall);
    pw->GetLevel()->GetKitWorld()->AddBody(wall);
    EXPECT_FALSE(pw->SeesPoint(viewer, Vector3(0.0f, eyeY, 30.0f)));
    // An excluded body does not block the sight line.
    wall->SetProperty(KIT_PROPERTY_NO_TRACE, 1);
    EXPECT_TRUE(pw->SeesPoint(viewer, Vector3(0.0f, eyeY, 30.0f)));

    PhysicsObject* side = Add(Vector3(10.0f, 0.0f, 0.0f));
    // Under the default cone the body at x 10, square to the side, is seen. A half angle of pi/4
    // (45 degrees) puts it outside the cone.
    EXPECT_TRUE(pw->SeesEntity(viewer, side));
    hooks.sight[viewer].horizontalHalfAngle = 0.785398f;
    EXPECT_FALSE(pw->SeesEntity(viewer, side));
    int stranger = 0;
    // An object unknown to the hooks is never seen.
    EXPECT_FALSE(pw->SeesEntity(viewer, reinterpret_cast<PhysicsObject*>(&stranger)));
}

namespace {

// Zones are numbered in push order, so the three BoxZone calls below give indices 0, 1 and 2.
Zone* BoxZone(World& world, const Vector3& min, const Vector3& max)
{
    Zone* z = new Zone();
    z->box = AABB(min, max);
    world.zones.Push(z);
    return z;
}

} // namespace

// Zone a spans x from -10 to 0 and zone b spans 0 to 10. The door is a 10-by-10 square in the x =
// 0 plane listed in both zones. Zone 2 at x 20 to 30 has no portal.
TEST(PortalWalkTest, PathsGoThroughCrossedPortalsOnly)
{
    PhysicsEngine engine;
    World world;
    Zone* a = BoxZone(world, Vector3(-10, -10, -10), Vector3(0, 10, 10));
    Zone* b = BoxZone(world, Vector3(0, -10, -10), Vector3(10, 10, 10));
    BoxZone(world, Vector3(20, -10, -10), Vector3(30, 10, 10));
    Portal* door = new Portal();
    door->outline.count = 4;
    door->outline.vertices[0] = Vector3(0, -5, -5);
    door->outline.vertices[1] = Vector3(0, 5, -5);
    door->outline.vertices[2] = Vector3(0, 5, 5);
    door->outline.vertices[3] = Vector3(0, -5, 5);
    door->zones.Push(a);
    door->zones.Push(b);
    a->portals.Push(door);
    b->portals.Push(door);
    world.portals.Push(door);
    PhysicsWorld* pw = engine.CreateWorld(&world, 5.0f, 0.3f);

    // (-5, 0, 0) lies in zone a, the first zone pushed.
    EXPECT_EQ(world.FindZoneAt(Vector3(-5, 0, 0)), 0);
    door->mark = 7;
    // The expected result equals the mark just set on the only portal.
    EXPECT_EQ(pw->ClearPortalMarks(), 7);
    // A line from zone 0 to zone 1 at y 0 crosses inside the door's outline. The portal it uses is
    // left with mark 1.
    EXPECT_TRUE(pw->PortalPathExists(Vector3(-5, 0, 0), Vector3(5, 0, 0), 0, 1));
    EXPECT_EQ(door->mark, 1);
    // Marks are put back to 0 before each further query.
    pw->SetPortalMarks(0);
    // The line passes the doorway's plane above its outline.
    EXPECT_FALSE(pw->PortalPathExists(Vector3(-5, 0, 0), Vector3(5, 20, 0), 0, 1));
    pw->SetPortalMarks(0);
    // Zone 2 shares no portal with zone 0, so no path exists.
    EXPECT_FALSE(pw->PortalPathExists(Vector3(-5, 0, 0), Vector3(25, 0, 0), 0, 2));
    // Start and end in the same zone need no portal.
    EXPECT_TRUE(pw->PortalPathExists(Vector3(-5, 0, 0), Vector3(-6, 0, 0), 0, 0));
    delete pw;
}
