/*
 * Runs Entity's client-side drawing and lighting code against a renderer on a recording device,
 * reached through a test WorldHost installed as gWorldHost. The fixture creates the device and
 * renderer, gives the renderer the camera, swaps in the host and clears the device log, so each
 * test sees only the calls it caused. TearDown puts the previous host back. The tests check the
 * light shading slots that PrepareLights fills, the world transforms and line points used to draw
 * boxes, and the distance measured to the camera, including the case without the fixture's
 * renderer.
 */
#include "RecordingDevice.h"

#include "fs/FsTestUtil.h"
#include "render/Renderer.h"
#include "world/Camera.h"
#include "world/Entity.h"
#include "world/Light.h"
#include "world/WorldHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ClientHost : public WorldHost {
public:
    // These tests need no World; only the renderer is handed out.
    World* GetWorld() override { return nullptr; }
    Renderer* GetRenderer() override { return renderer; }
    Renderer* renderer = nullptr;
};

// A client: a renderer on the recording device with a camera, reached
// through the World's host. Device misuses fail the test.
class EntityRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Any error the recording device reports becomes a test failure instead of going
        // unnoticed.
        factory.SetErrorHandler([](const std::string& e) { ADD_FAILURE() << "device: " << e; });
        ASSERT_TRUE(renderer.CreateDevice(1, 0, 0, 0, 0));
        ASSERT_TRUE(renderer.Init(0, 640, 480, 0));
        renderer.SetCamera(&camera);
        host.renderer = &renderer;
        // The previous global host is kept so that TearDown can restore it and a test can switch
        // back to it.
        saved = gWorldHost;
        gWorldHost = &host;
        // Device creation and Init log their own calls; clearing the log here leaves only the
        // calls made by the test.
        Device().Log().Clear();
    }
    void TearDown() override { gWorldHost = saved; }

    RecordingDevice& Device() { return *static_cast<RecordingDevice*>(renderer.GetDevice()); }

    TempDir tree;
    // Members are built in declaration order, so the working directory moves into the temporary
    // tree before the renderer is set up.
    WorkingDirectory cwd{tree.path};
    RecordingDeviceFactory factory;
    Renderer renderer;
    Camera camera;
    ClientHost host;
    WorldHost* saved = nullptr;
};

bool Near(const Vector4& a, const Vector4& b)
{
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f &&
           std::fabs(a.w - b.w) < 1e-5f;
}

TEST_F(EntityRenderTest, PreparedLightsFillEverySlotAndCountUpToTheIndex)
{
    Entity entity;
    entity.SetPosition(Vector3(0, 0, 0));
    camera.position = Vector3(0, 0, 10);
    Light above, side;
    above.SetType(LIGHT_DIRECTIONAL);
    above.SetDirection(Vector3(0, -1, 0));   // falls down: comes from +y
    side.SetType(LIGHT_DIRECTIONAL);
    side.SetDirection(Vector3(-1, 0, 0));
    entity.lights[0] = &above;
    entity.lights[1] = &side;
    // With lightCount at 2, slot 2 is ignored even though it holds a light.
    entity.lights[2] = &side;   // chosen once, but no longer counted
    entity.lightCount = 2;

    struct Case {
        int index;
        int prepared;
    };
    // Every case fits min(index, lightCount); for example, index 4 prepares only 2 because only
    // two lights are counted.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{4, 2}})
        EXPECT_EQ(entity.PrepareLights(c.index), c.prepared) << c.index;

    // v[0] holds the direction toward the light with w = 1, so a light falling along -y gives (0,
    // 1, 0).
    EXPECT_TRUE(Near(entity.lightShading[0].v[0], Vector4(0, 1, 0, 1)));
    // Half way between the light (+y) and the eye (+z).
    const float h = 1.0f / std::sqrt(2.0f);
    EXPECT_TRUE(Near(entity.lightShading[0].v[2], Vector4(0, h, h, 1)));
    EXPECT_TRUE(Near(entity.lightShading[1].v[0], Vector4(1, 0, 0, 1)));
    // The slots without a light are still written, and these fixed values are checked so that
    // leaving them unset would show up.
    for (int slot : {2, 3}) {
        EXPECT_TRUE(Near(entity.lightShading[slot].v[0], Vector4(0, 0, 0, 0))) << slot;
        EXPECT_TRUE(Near(entity.lightShading[slot].v[1], Vector4(1, 0, 0, 0))) << slot;
        EXPECT_TRUE(Near(entity.lightShading[slot].v[2], Vector4(1, 0, 0, 0))) << slot;
    }
}

TEST_F(EntityRenderTest, BoxesDrawUnderTheEntityMatrixOrTheIdentity)
{
    Entity entity;
    entity.localBox = AABB(Vector3(0, 0, 0), Vector3(1, 2, 3));
    entity.SetPosition(Vector3(5, 0, 0));
    const Matrix4 identity = Matrix4::Identity();

    // RenderBBox sets the entity's matrix as the world transform, draws the box lines, then puts
    // back the identity, which makes two SetWorldTransform calls.
    entity.RenderBBox(0x00FF00);
    std::vector<const DeviceCall*> transforms = Device().Log().Named("SetWorldTransform");
    ASSERT_EQ(transforms.size(), 2u);
    EXPECT_EQ(memcmp(transforms[0]->matrix->Data(), entity.matrix.Data(), 64), 0);
    EXPECT_EQ(memcmp(transforms[1]->matrix->Data(), identity.Data(), 64), 0);
    // The identity comes back after the lines are drawn.
    EXPECT_EQ(Device().Log().Names().rfind("DrawPrimitive SetWorldTransform"),
              Device().Log().Names().size() - std::string("DrawPrimitive SetWorldTransform").size());
    const DeviceCall* lines = Device().Log().Last("DrawPrimitive");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->args.substr(0, 2), "4 ");
    std::vector<Vector3> points = lines->Positions();
    ASSERT_EQ(points.size(), 48u);
    EXPECT_EQ(points[0], Vector3(0, 0, 0));   // local corners: the device moves them
    // The points stay within the local box; the move to x = 5 is left to the world transform.
    for (const Vector3& p : points)
        EXPECT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 2 && p.z >= 0 && p.z <= 3);

    Device().Log().Clear();
    // RenderWorldBBox draws the box already moved into world space, so only the identity is set
    // and the first corner comes out shifted to (5, 0, 0).
    entity.RenderWorldBBox(0x00FF00);
    transforms = Device().Log().Named("SetWorldTransform");
    ASSERT_EQ(transforms.size(), 1u);
    EXPECT_EQ(memcmp(transforms[0]->matrix->Data(), identity.Data(), 64), 0);
    points = Device().Log().Last("DrawPrimitive")->Positions();
    ASSERT_EQ(points.size(), 48u);
    EXPECT_EQ(points[0], Vector3(5, 0, 0));
}

TEST_F(EntityRenderTest, DistanceToTheCameraIsFromTheWorldBoxCentre)
{
    Entity entity;
    entity.localBox = AABB(Vector3(-1, -1, -1), Vector3(1, 1, 1));
    entity.SetPosition(Vector3(3, 4, 0));
    camera.position = Vector3(0, 0, 0);
    // The world box centre is (3, 4, 0) and the camera is at the origin, so the distance is sqrt(9
    // + 16) = 5.
    EXPECT_FLOAT_EQ(entity.GetDistanceToCamera(), 5.0f);
    camera.positionDisplacement = Vector3(3, 0, 0);
    // The displacement moves the read camera position to (3, 0, 0), which leaves only the 4 in y.
    EXPECT_FLOAT_EQ(entity.GetDistanceToCamera(), 4.0f);

    // Without a renderer (the server) nothing is measured or drawn.
    gWorldHost = saved;
    Device().Log().Clear();
    // Under the saved host, the distance reads 0 and neither box call reaches the device.
    EXPECT_EQ(entity.GetDistanceToCamera(), 0.0f);
    entity.RenderBBox(0xFFFFFF);
    entity.RenderWorldBBox(0xFFFFFF);
    EXPECT_EQ(Device().Log().All().size(), 0u);
}

} // namespace
