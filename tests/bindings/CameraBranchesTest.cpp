// The entries that act on the renderer's camera, with a test renderer set
// into the Engine as a client has one, and without one as on the server.
#include "bindings/BindingFixture.h"

#include "core/AdminMessages.h"
#include "net/manager/NetScriptLibrary.h"
#include "render/Renderer.h"
#include "world/Camera.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr float kQuarterTurn = 1.57079633f;

class CameraBranches : public BindingFixture {
protected:
    void SetUp() override
    {
        BindingFixture::SetUp();
        // The statistics switch lives in the NET library, which the
        // bindings do not register themselves.
        for (const luaL_Reg* entry = gNetLibraryEntries; entry->name; ++entry)
            if (std::strcmp(entry->name, "SetStatsShow") == 0)
                gScript.RegisterFunction("SetStatsShow", entry->func);
        renderer.SetCamera(&camera);
        engine.renderer = &renderer;
    }
    void TearDown() override
    {
        engine.renderer = nullptr;
        BindingFixture::TearDown();
    }

    // A plain entity with a unit box at p.
    Entity* BoxAt(const Vector3& p)
    {
        Entity* e = NewEntity();
        e->localBox = AABB(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
        e->SetPosition(p);
        return e;
    }

    // Looks down +z from the origin over a 640 x 480 viewport.
    void LookDownZ()
    {
        camera.viewportWidth = 640;
        camera.viewportHeight = 480;
    }

    Renderer renderer;
    Camera camera;
};

struct FlagCase {
    const char* call;
    uint32_t before;
    uint32_t after;
};

// Each switch sets or clears its own bit; the editing bit stands for the
// others, which no switch may touch.
const FlagCase kFlagCases[] = {
    {"WORLD.SetGameVisible(false)", 0, Camera::kHideGame},
    {"WORLD.SetGameVisible()", 0, Camera::kHideGame},
    {"WORLD.SetGameVisible(true)", Camera::kHideGame, 0},
    {"WORLD.SetupSky(1)", 0, Camera::kSky},
    {"WORLD.SetupSky(-3)", 0, Camera::kSky},
    {"WORLD.SetupSky(0)", Camera::kSky, 0},
    {"WORLD.SetupSky()", Camera::kSky, 0},
    {"WORLD.EnableOcclude(true)", 0, Camera::kOcclusion},
    {"WORLD.EnableOcclude()", 0, Camera::kOcclusion},
    {"WORLD.EnableOcclude(false)", Camera::kOcclusion, 0},
    {"WORLD.EnableOccludeAntiPortals(false)", 0, Camera::kNoAntiPortalOcclusion},
    {"WORLD.EnableOccludeAntiPortals(true)", Camera::kNoAntiPortalOcclusion, 0},
    {"WORLD.EnableOccludeAntiPortals()", Camera::kNoAntiPortalOcclusion, 0},
    {"SetStatsShow(true)", 0, Camera::kNetworkStats},
    {"SetStatsShow(false)", Camera::kNetworkStats, 0},
    {"SetStatsShow()", Camera::kNetworkStats, 0},
};

TEST_F(CameraBranches, EachSwitchSetsOrClearsItsCameraBit)
{
    for (const FlagCase& c : kFlagCases) {
        SCOPED_TRACE(c.call);
        camera.flags = c.before | Camera::kEditing;
        Run(c.call);
        EXPECT_EQ(camera.flags, c.after | Camera::kEditing);
    }
}

TEST_F(CameraBranches, WithoutARendererTheSwitchesChangeNothing)
{
    engine.renderer = nullptr;
    for (const FlagCase& c : kFlagCases) {
        SCOPED_TRACE(c.call);
        camera.flags = c.before;
        Run(c.call);
        EXPECT_EQ(camera.flags, c.before);
    }
}

TEST_F(CameraBranches, PickFindsTheBoxUnderTheScreenPoint)
{
    LookDownZ();
    Entity* ahead = BoxAt(Vector3(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(Shown("ENTITY.Pick(320, 240)"), std::to_string(ahead->index));
    EXPECT_EQ(Shown("ENTITY.Pick(0, 0)"), "0");
    // The physics mode traces the physics world, which holds nothing here.
    EXPECT_EQ(Shown("ENTITY.Pick(320, 240, true)"), "0");
    engine.renderer = nullptr;
    EXPECT_EQ(Shown("ENTITY.Pick(320, 240)"), "0");
}

TEST_F(CameraBranches, PickLooksThroughTheCameraPlacement)
{
    LookDownZ();
    // The camera stands at x = 10; only the box ahead of it is picked.
    camera.view = Matrix4::MakeTranslation(-10.0f, 0.0f, 0.0f);
    camera.position = Vector3(10.0f, 0.0f, 0.0f);
    BoxAt(Vector3(0.0f, 0.0f, 5.0f));
    Entity* ahead = BoxAt(Vector3(10.0f, 0.0f, 5.0f));
    EXPECT_EQ(Shown("ENTITY.Pick(320, 240)"), std::to_string(ahead->index));
}

void ExpectNear(const Vector3& got, const Vector3& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

TEST_F(CameraBranches, SetPosAndRotRelativeToCameraPlacesInTheCameraFrame)
{
    // The camera's world placement: a quarter turn about Y, then x = 10.
    const Matrix4 cameraWorld =
        Camera::AngleRotation(Vector3(kQuarterTurn, 0.0f, 0.0f)) * Matrix4::MakeTranslation(10.0f, 0.0f, 0.0f);
    camera.view = cameraWorld.Inverse();
    Entity* e = BoxAt(Vector3(0.0f, 0.0f, 0.0f));
    e->SetScale(2.0f);
    // A quarter turn about X, then one about Y, 2 ahead of the camera:
    // local (0, 1, 0) scales to (0, 2, 0), turns to (0, 0, 2), then to
    // (2, 0, 0), moves to (2, 0, 2) and lands at (12, 0, -2).
    gScript.DoString("ENTITY.SetPosAndRotRelativeToCamera(ENTITY.GetPtrByIndex(%d), 0, 0, 2, %.8f, %.8f, 0)",
                     e->index, kQuarterTurn, kQuarterTurn);
    EXPECT_NEAR(e->scale, 2.0f, 1e-5f);
    ExpectNear(e->matrix.TransformPoint(Vector3(0.0f, 0.0f, 0.0f)), Vector3(12.0f, 0.0f, 0.0f));
    ExpectNear(e->matrix.TransformPoint(Vector3(0.0f, 1.0f, 0.0f)), Vector3(12.0f, 0.0f, -2.0f));
}

TEST_F(CameraBranches, SetPosAndRotRelativeToCameraTurnsAboutZ)
{
    // At the origin, unturned: only the entity's own turns act.
    Entity* e = BoxAt(Vector3(5.0f, 5.0f, 5.0f));
    gScript.DoString("ENTITY.SetPosAndRotRelativeToCamera(ENTITY.GetPtrByIndex(%d), 1, 0, 0, 0, 0, %.8f)",
                     e->index, kQuarterTurn);
    ExpectNear(e->matrix.TransformPoint(Vector3(0.0f, 0.0f, 0.0f)), Vector3(1.0f, 0.0f, 0.0f));
    ExpectNear(e->matrix.TransformPoint(Vector3(1.0f, 0.0f, 0.0f)) - Vector3(1.0f, 0.0f, 0.0f),
               Matrix4::MakeRotationZ(kQuarterTurn).TransformVector(Vector3(1.0f, 0.0f, 0.0f)));
}

TEST_F(CameraBranches, SetPosAndRotRelativeToCameraWithoutARendererLeavesTheEntity)
{
    engine.renderer = nullptr;
    Entity* e = BoxAt(Vector3(5.0f, 6.0f, 7.0f));
    gScript.DoString("ENTITY.SetPosAndRotRelativeToCamera(ENTITY.GetPtrByIndex(%d), 1, 2, 3, 1, 1, 1)", e->index);
    ExpectNear(e->matrix.TransformPoint(Vector3(0.0f, 0.0f, 0.0f)), Vector3(5.0f, 6.0f, 7.0f));
}

// The camera entries, and an entity placed from the camera, refuse numbers
// that are not finite: the camera and the entity stay as they were, and the
// administrator hears of each entry once.
TEST_F(CameraBranches, NonFiniteNumbersLeaveTheCameraAsItWas)
{
    struct Log : AdminMessageSink {
        void ShowAdminMessage(const char* text) override { lines.push_back(text); }
        std::vector<std::string> lines;
    } log;
    InstallAdminMessageSink(&log);
    Entity* e = BoxAt(Vector3(5.0f, 6.0f, 7.0f));
    gScript.DoString("E = %d CAM.SetPos(1, 2, 3) CAM.SetAng(10, 20, 30)", e->index);
    const auto state = [&] {
        std::string out;
        for (const Vector3& v :
             {camera.position, camera.angles, camera.positionDisplacement, camera.rotationDisplacement})
            out += std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z) + " ";
        for (int i = 0; i < 16; ++i)
            out += std::to_string(camera.view(i / 4, i % 4)) + " " + std::to_string(e->matrix(i / 4, i % 4)) + " ";
        return out;
    };
    const char* const calls[] = {
        "CAM.SetPos(%s, 0, 0)",
        "CAM.SetAng(0, %s, 0)",
        "CAM.SetAngRad(0, 0, %s)",
        "CAM.LookAt(%s, 1, 1)",
        "CAM.SetPositionDisplacement(%s, 0, 0)",
        "CAM.SetRotationDisplacement(0, %s, 0)",
        "CAM.SetTransform(0, 0, 0, 1, %s, 0, 0)",
        "CAM.SetAdditionalRotation(%s, 0, 0, 0)",
        "ENTITY.SetPosAndRotRelativeToCamera(E, 0, 0, 2, %s, 0, 0)",
    };
    for (const char* call : calls) {
        for (const char* value : {"0/0", "1/0", "-1/0"}) {
            std::string text = call;
            text.replace(text.find("%s"), 2, value);
            const std::string before = state();
            gScript.DoString("%s", text.c_str());
            EXPECT_EQ(state(), before) << text;
        }
    }
    InstallAdminMessageSink(nullptr);
    EXPECT_EQ(log.lines.size(), std::size(calls));
    for (const std::string& line : log.lines)
        EXPECT_NE(line.find("refused: argument"), std::string::npos) << line;
}

} // namespace
