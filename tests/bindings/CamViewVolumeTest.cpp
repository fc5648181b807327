#include "bindings/BindingFixture.h"

#include "render/Renderer.h"
#include "world/Camera.h"
#include "world/PerspectiveFixture.h"

namespace {

// A client's renderer camera with a perspective projection: every CAM entry
// that moves or turns the view leaves the view volume facing the new way.
class CamViewVolume : public BindingFixture {
protected:
    void SetUp() override
    {
        BindingFixture::SetUp();
        camera.projection = TestPerspective(1.5707964f, 1.0f, 0.5f, 100.0f);
        renderer.SetCamera(&camera);
        engine.renderer = &renderer;
    }
    void TearDown() override
    {
        engine.renderer = nullptr;
        BindingFixture::TearDown();
    }
    bool Sees(const Vector3& p) const { return camera.viewVolume.ContainsPoint(p); }

    Renderer renderer;
    Camera camera;
};

TEST_F(CamViewVolume, EveryViewSetterMovesTheVolume)
{
    struct Case {
        const char* script;
        Vector3 seen, unseen;
    } cases[] = {
        {"CAM.SetPos(0, 0, 0) CAM.SetAng(90, 0, 0)", {10, 0, 0}, {-10, 0, 0}},
        {"CAM.SetAngRad(-math.pi / 2, 0, 0)", {-10, 0, 0}, {10, 0, 0}},
        {"CAM.SetPos(0, 0, 50)", {-10, 0, 50}, {-10, 0, 0}},
        {"CAM.LookAt(0, 0, 100)", {0, 0, 60}, {0, 0, 40}},
        {"CAM.SetTransform(0, 0, 0, 1, 0, 0, 0)", {0, 0, -10}, {0, 0, 10}},
        // On top of the angles (looking along -x from (0, 0, 50)), a half turn.
        {"CAM.SetAdditionalRotation(0, 0, 1, 0)", {10, 0, 50}, {-10, 0, 50}},
    };
    for (const Case& c : cases) {
        Run(c.script);
        EXPECT_EQ(6, camera.viewVolume.count) << c.script;
        EXPECT_TRUE(Sees(c.seen)) << c.script;
        EXPECT_FALSE(Sees(c.unseen)) << c.script;
    }
}

} // namespace
