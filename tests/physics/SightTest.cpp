/*
 * Tests sight queries on objects that are only the addresses of ints in tags, each mapped by the
 * installed hooks to a box body and to sight parameters of size 5. The physics world is made at
 * construction with no World. SetUp installs the hooks before any query. TearDown uninstalls them,
 * then frees the bodies and the world. The test checks range, the view cone, a wall and its
 * no-trace property, and an unknown object.
 */
#include "physics/KitWorld.h"
#include "physics/PhysicsEngine.h"
#include "physics/PhysicsObjectHooks.h"
#include "physics/PhysicsWorld.h"
#include "physics/HavokWorld.h"

#include "PhysicsTestUtil.h"

#include <map>
#include <memory>

namespace {

// Objects are stand-in addresses with a body and sight parameters each.
class SightHooks : public PhysicsObjectHooks {
public:
    KitBody* GetBody(PhysicsObject* o) override { return bodies.count(o) ? bodies[o] : nullptr; }
    bool GetSightParams(PhysicsObject* o, SightParams& out) override
    {
        // An object missing from bodies has no sight, which makes SeesEntity false for the
        // stranger below.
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
        // owned.size() is 1 for the first object and grows with every owned body, the wall
        // included, so each object gets its own address.
        auto* o = reinterpret_cast<PhysicsObject*>(&tags[owned.size()]);
        hooks.bodies[o] = b;
        hooks.sight[o] = SightParams();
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
    EXPECT_TRUE(pw->SeesPoint(viewer, Vector3(0.0f, eyeY, 30.0f)));
    // With size 5, the reach ahead lies between 30 and 50. The point at -z is behind, and (30, 1)
    // is far outside the cone.
    EXPECT_FALSE(pw->SeesPoint(viewer, Vector3(0.0f, eyeY, 50.0f)));
    EXPECT_FALSE(pw->SeesPoint(viewer, Vector3(0.0f, eyeY, -30.0f)));
    EXPECT_FALSE(pw->SeesPoint(viewer, Vector3(30.0f, eyeY, 1.0f)));
    // Within two reaches no trace is needed.
    EXPECT_TRUE(pw->SeesPoint(viewer, Vector3(0.0f, eyeY, 1.5f)));

    KitBodyInfo wallInfo;
    wallInfo.shape = KitShape::CreateBox(Vector3(5.0f, 5.0f, 0.5f));
    wallInfo.motionType = KIT_MOTION_FIXED;
    wallInfo.position = Vector3(0.0f, eyeY, 15.0f);
    KitBody* wall = new KitBody(wallInfo);
    owned.push_back(wall);
    pw->GetLevel()->GetKitWorld()->AddBody(wall);
    EXPECT_FALSE(pw->SeesPoint(viewer, Vector3(0.0f, eyeY, 30.0f)));
    // An excluded body does not block the sight line.
    wall->SetProperty(KIT_PROPERTY_NO_TRACE, 1);
    EXPECT_TRUE(pw->SeesPoint(viewer, Vector3(0.0f, eyeY, 30.0f)));

    PhysicsObject* side = Add(Vector3(10.0f, 0.0f, 0.0f));
    EXPECT_TRUE(pw->SeesEntity(viewer, side));
    // 0.785398 is about pi/4, so the cone spans 45 degrees either side of +z. side, 90 degrees off
    // along +x, falls outside it.
    hooks.sight[viewer].horizontalHalfAngle = 0.785398f;
    EXPECT_FALSE(pw->SeesEntity(viewer, side));
    int stranger = 0;
    EXPECT_FALSE(pw->SeesEntity(viewer, reinterpret_cast<PhysicsObject*>(&stranger)));
}
