/*
 * Drives the client-side script libraries through BindingFixture's Lua state and compares what
 * comes back as Show texts. The tests cover fixed stub answers, which entries read their
 * arguments, the function count of each library, and timers that read the Engine's clock fields.
 * They also cover segment distance helpers, colour packing, and ColorSubstr both as a C++ function
 * and as a HUD entry. The CAM entries are tested without a renderer and then with a second fixture
 * that installs a renderer with a camera and a rounding Near helper.
 */
#include "bindings/BindingFixture.h"

#include "bindings/HudText.h"
#include "core/SystemInfo.h"
#include "render/Renderer.h"
#include "world/Camera.h"

#include <cmath>
#include <string>

namespace {

using ClientLibraries = BindingFixture;

// Fixed answers of the client-side libraries, shown as Show() texts ("" is
// no result at all, which a script reads as nil).
TEST_F(ClientLibraries, StubsGiveTheirFixedAnswers)
{
    // The text pairs with the Show output: "" means the entry returned no values, while "nil"
    // means it returned one nil value. Some stubs echo an argument, as SetBorderScroller does with
    // 'first' and SetScrollerForBorder does with 12.
    struct Case {
        const char* call;
        const char* shown;
    } cases[] = {
        {"INP.Key()", "0"},
        {"INP.Action()", "false"},
        {"INP.UIAction()", "false"},
        {"INP.LoadBindings()", ""},
        {"INP.GetActionStatus()", "0"},
        {"INP.IsFireSwitched()", "false"},
        {"INP.GetAsyncKeyState()", "0"},
        {"INP.GetUseDInput()", "false"},
        {"INP.SetUseDInput(false)", ""},
        {"INP.GetDIDeltaScale()", "0"},
        {"INP.SetDIDeltaScale(2)", ""},
        {"INP.GetKeyNameByEngName('SPACE')", ""},
        {"INP.GetShortNameByEngName('SPACE')", ""},
        {"INP.GetEngNameByShortName(7)", ""},
        {"INP.GetKBType()", "1"},
        {"INP.GetLastTimeStep()", "0"},
        {"INP.TakeScreenshot()", ""},
        {"MOUSE.GetPos()", "0,0"},
        {"MOUSE.X()", "0"},
        {"MOUSE.RB()", "0"},
        {"MOUSE.Lock()", ""},
        {"MOUSE.IsLocked()", "false"},
        {"MOUSE.GetDelta()", "0,0"},
        {"CONSOLE.IsActive()", "false"},
        {"CONSOLE.GetCurrentText()", ""},
        {"CONSOLE.DemoIsPlaying()", "false"},
        {"CONSOLE.DemoGetLastFPS()", "0"},
        {"MPSTATS.IsActive()", ""},
        {"MPSTATS.GetTeamsScore()", ""},
        {"MBOARD.IsCardInSlot(1, 2)", "false"},
        {"MBOARD.SetCashCheat()", ""},
        {"DMENU.Active()", "false"},
        {"DMENU.SetBorderScroller('first', 'second')", "first"},
        {"DMENU.SetScrollerForBorder(12, 'x')", "12"},
        {"DMENU.GetTextEditValue()", ""},
        {"DMENU.GetSelectedServerPort()", "0"},
        {"DMENU.StartServer()", "true"},
        {"DMENU.JoinServer('1.2.3.4')", ""},
        {"DMENU.JoinDHTV()", "false"},
        {"DMENU.MapGetCurrLevel()", "0"},
        {"DMENU.MapGetCurrChapter()", "0"},
        {"DMENU.GetLoadingScreenOverall()", "0"},
        {"DMENU.GetSelectedSGSlot()", "nil"},
        {"DMENU.GetTextColor()", ""},
        {"DMENU.SwitchToLevelSel(false)", ""},
        {"R3D.ScreenSize()", "640,480"},
        {"R3D.GetCameraFOV()", "90"},
        {"R3D.GetHWClass()", "0"},
        {"R3D.IsFullscreen()", "false"},
        {"R3D.GetAvailableResolutions()", ""},
        {"R3D.EnableShadows(true)", ""},
        {"SOUND.Play2D('a.wav')", "-1"},
        {"SOUND.Play3D('a.wav', 1, 2, 3)", "-1"},
        {"SOUND.StreamGetVolume()", "1"},
        {"SOUND.StreamGetLowPass()", "1"},
        {"SOUND.GetNumOfProviders()", "0"},
        {"SOUND.SetNextSuccesful3DSoundProvider()", "None"},
        {"SOUND.Set3DSoundProvider(1)", "false"},
        {"SOUND.GetCurrent3DSoundProviderName()", "No Audio"},
        {"SOUND.Get3DSoundProviderName(0)", "No Audio"},
        {"SOUND.Get3DSoundFalloff()", "0"},
        {"SOUND.StopAllSounds()", ""},
        {"SOUND3D.Create('x')", "-1"},
        {"SOUND3D.IsPlaying(-1)", "false"},
        {"SOUND3D.GetLowPass(-1)", "1"},
        {"SOUND3D.Play(-1)", ""},
        {"SOUND2D.Create('x')", "-1"},
        {"SOUND2D.IsPlaying(-1)", "false"},
        {"SOUND2D.GetLowPass(-1)", "1"},
        {"SND.IsPlaying()", "false"},
        {"SND.GetSound3DPtr()", "-1"},
        {"SND.Play()", ""},
        {"HUD.GetTransparency()", "0"},
        {"HUD.GetTextWidth('abc')", ""},
        {"HUD.GetTextHeight('abc')", ""},
        {"HUD.PrepareString('abc')", ""},
        {"HUD.StripColorInfo('#1red#2blue')", "#1red#2blue"},
        {"HUD.PrintXY(1, 2, 'x')", ""},
    };
    // Streaming the call text names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(Shown(c.call), c.shown) << c.call;
}

// Stubs that read nothing take any arguments; those that read a text or a
// number raise the argument error for a table there.
TEST_F(ClientLibraries, ArgumentsAreReadOnlyWhereTheEntryUsesThem)
{
    // These entries are given tables, functions or nil where they read nothing, and each must
    // still run without raising.
    for (const char* call : {"INP.Key({}, print, 'x', nil, true)", "MOUSE.GetPos({})", "SOUND.Play3D({}, {})",
                             "DMENU.StartServer({})", "R3D.RenderLine({}, {}, {})", "HUD.DrawRect({})",
                             "MPSTATS.Draw({})", "INP.SetUseDInput({})", "CAM.UpdateViewport({})"}) {
        // pcall inside a function keeps a raised error from aborting DoString, so OK records
        // whether the call raised.
        gScript.DoString("OK = pcall(function() return %s end)", call);
        EXPECT_TRUE(Global("OK").ToBool()) << call;
    }
    // Each call places a table where the entry reads a text or number, such as the second argument
    // of CAM.SetPos(1, {}).
    for (const char* call : {"INP.GetKeyNameByEngName({})", "INP.SetDIDeltaScale({})", "INP.SetTimeMultiplier({})",
                             "DMENU.SetBorderScroller('a', {})", "R3D.DistToLine(0, {})", "R3D.RGB({})",
                             "HUD.ColorSubstr('abc', {})", "HUD.PrepareString({})", "CAM.SetPos(1, {})"}) {
        gScript.DoString("OK, ERR = pcall(function() return %s end)", call);
        EXPECT_FALSE(Global("OK").ToBool()) << call;
        // "bad argument" is the start of the standard Lua auxiliary library's argument error
        // message.
        EXPECT_NE(std::string(Global("ERR").ToString()).find("bad argument"), std::string::npos) << call;
    }
}

TEST_F(ClientLibraries, LibrariesHoldTheirEntryCounts)
{
    struct Count {
        const char* library;
        int entries;
    } counts[] = {
        {"INP", 28},  {"MOUSE", 15}, {"CONSOLE", 17}, {"MPSTATS", 15}, {"MBOARD", 5},  {"DMENU", 145}, {"R3D", 41},
        {"SOUND", 32}, {"SOUND3D", 20}, {"SOUND2D", 15}, {"SND", 6},    {"HUD", 15},    {"CAM", 19},
    };
    for (const Count& c : counts) {
        // Only values of type function in each library table are counted, so adding or removing an
        // entry changes N and fails the check.
        gScript.DoString("N = 0 for _, f in pairs(%s) do if type(f) == 'function' then N = N + 1 end end", c.library);
        EXPECT_EQ(Global("N").ToInt(), c.entries) << c.library;
    }
}

TEST_F(ClientLibraries, TimersReadTheEngineClock)
{
    // The reset point is placed 5000 GetTime units before now, so the elapsed reading must be at
    // least 5000 and stay below 6000.
    engine.systemInfo.timerStart = static_cast<int32_t>(GetTime() - 5000);
    double sinceReset = std::stod(Shown("INP.GetTimeFromTimerReset()"));
    EXPECT_GE(sinceReset, 5000.0);
    EXPECT_LT(sinceReset, 6000.0);
    Run("INP.ResetTimer()");
    // After ResetTimer the count restarts from now, so the next reading falls below 500.
    EXPECT_LT(std::stod(Shown("INP.GetTimeFromTimerReset()")), 500.0);

    double before = GetTimeSeconds();
    // The script time may not be earlier than the time read just before it, give or take 0.001,
    // nor a second or more later.
    double now = std::stod(Shown("INP.GetTime()"));
    EXPECT_GE(now, before - 0.001);
    EXPECT_LT(now, before + 1.0);

    // 0.0222f is not exact in binary, but Show's %.6g prints it as 0.0222.
    engine.lastStep = 0.0222f;
    EXPECT_EQ(Shown("INP.GetTimeDelta()"), "0.0222");
    engine.fps = 45;
    EXPECT_EQ(Shown("R3D.GetFPS()"), "45");
}

// The game-time scale is the one WORLD.SetWorldSpeed sets; no argument
// stops game time.
TEST_F(ClientLibraries, TimeMultiplierIsTheEngineTimeScale)
{
    Run("INP.SetTimeMultiplier(2.5)");
    // 2.5 is exact in binary, so an exact comparison holds.
    EXPECT_EQ(engine.timeScale, 2.5);
    EXPECT_EQ(Shown("INP.GetTimeMultiplier()"), "2.5");
    Run("INP.SetTimeMultiplier()");
    EXPECT_EQ(engine.timeScale, 0.0);
    EXPECT_EQ(Shown("INP.GetTimeMultiplier()"), "0");
}

TEST_F(ClientLibraries, WithoutAnEngineTheTimersAnswerZero)
{
    // With no engine, every timer reads 0. The writing entries run next and must not raise.
    gEngine = nullptr;
    EXPECT_EQ(Shown("INP.GetTime()"), "0");
    EXPECT_EQ(Shown("INP.GetTimeFromTimerReset()"), "0");
    EXPECT_EQ(Shown("INP.GetTimeDelta()"), "0");
    EXPECT_EQ(Shown("R3D.GetFPS()"), "0");
    Run("INP.ResetTimer() INP.SetTimeMultiplier(3) INP.TakeScreenshot() DMENU.SwitchToLevelSel(false)");
    gEngine = &engine;
}

// Arguments are the point, then A, then B. The distance is measured to the segment, so the ends
// clamp it. For example, (-4, 0, 3) against A = (-1, 0, 0) gives sqrt(9 + 9) = 4.24264.
// DistToLine2D with A = B at the origin gives the plain distance 5 to (3, 4).
TEST_F(ClientLibraries, SegmentDistancesAndClosestPoints)
{
    struct Case {
        const char* call;
        const char* shown;
    } cases[] = {
        {"R3D.DistToLine(0, 1, 0, -1, 0, 0, 1, 0, 0)", "1"},
        {"R3D.DistToLine(5, 0, 0, -1, 0, 0, 1, 0, 0)", "4"},         // beyond B: to B
        {"R3D.DistToLine(-4, 0, 3, -1, 0, 0, 1, 0, 0)", "4.24264"},  // before A: to A
        {"R3D.DistToLine2D(0, 1, -1, 0, 1, 0)", "1"},
        {"R3D.DistToLine2D(3, 4, 0, 0, 0, 0)", "5"},
        {"R3D.ClosestPointOnLine(-1, 3, 0, -1, 0, 0, 1, 0, 0)", "-1,0,0"},  // above A
        {"R3D.ClosestPointOnLine(0.5, 3, 7, -1, 0, 0, 1, 0, 0)", "0.5,0,0"},
        {"R3D.ClosestPointOnLine(9, 9, 9, 2, 3, 4, 2, 3, 4)", "2,3,4"},     // A = B
        {"R3D.ClosestPointOnLine()", "0,0,0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(c.call), c.shown) << c.call;
}

// Packed in unsigned 32-bit arithmetic, read back as signed; components are
// not masked, so one above 255 spills into its neighbour.
TEST_F(ClientLibraries, ColoursPackAsSigned32BitValues)
{
    // Values read as alpha << 24 | r << 16 | g << 8 | b, where RGB sets alpha to 255. So RGBA(1,
    // 2, 3, 0) is 65536 + 512 + 3 = 66051, and green 256 shifts into the red byte to give 65536.
    struct Case {
        const char* call;
        const char* shown;
    } cases[] = {
        {"R3D.RGB(255, 0, 0)", "-65536"},
        {"R3D.RGB()", "-16777216"},
        {"R3D.RGBA(1, 2, 3, 0)", "66051"},
        {"R3D.RGBA(255, 255, 255, 127)", "2147483647"},
        {"R3D.RGBA(0, 0, 0, 128)", "-2147483648"},
        {"R3D.RGBA(0, 256, 0, 0)", "65536"},
        {"R3D.RGBA(0, 0, -1, 0)", "-1"},
    };
    // Show's %.6g would print -16777216 as -1.67772e+07, so each value is first formatted whole
    // with %.0f.
    for (const Case& c : cases)
        EXPECT_EQ(Shown(std::string("string.format('%.0f', ") + c.call + ")"), c.shown) << c.call;
}

// ColorSubstr keeps count + 1 visible characters, so ("abcde", 2) gives "abc". A "#" and the
// character after it are carried along without counting, and a negative count behaves like 0.
TEST(ColorSubstr, CountsCharactersAndCarriesCodes)
{
    struct Case {
        const char* text;
        int count;
        std::string result;
    } cases[] = {
        {"abcde", 2, "abc"},
        {"#1abc", 0, "#1a"},
        {"ab#1cd", 2, "ab#1c"},
        {"ab#", 100, "ab#"},   // a lone "#" at the end
        {"ab#", 1, "ab"},
        {"#", 5, "#"},
        {"#1", 5, "#1"},
        {"#1#2ab", 0, "#1#"},  // the character after a code counts, even "#"
        {"", 3, ""},
        {"abc", -5, "a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorSubstr(c.text, c.count), c.result) << c.text << " " << c.count;
}

TEST_F(ClientLibraries, ColorSubstrEntryDefaultsAndLongResults)
{
    EXPECT_EQ(Shown("HUD.ColorSubstr('abcde', 2)"), "abc");
    EXPECT_EQ(Shown("HUD.ColorSubstr('#1abc', 0)"), "#1a");
    // 300 characters with no count come back as 101, which is what the count-plus-one rule gives
    // for a count of 100.
    EXPECT_EQ(Shown("string.len(HUD.ColorSubstr(string.rep('x', 300)))"), "101");
    // No cut at 256 bytes.
    EXPECT_EQ(Shown("string.len(HUD.ColorSubstr(string.rep('#1x', 200), 1000))"), "600");
    EXPECT_EQ(Shown("HUD.ColorSubstr()"), "");
}

// This fixture never sets engine.renderer, so the setters run without effect and the getters
// answer zeros. The quaternion reads 0,0,0,0 rather than an identity rotation.
TEST_F(ClientLibraries, WithoutARendererTheCameraAnswersZeros)
{
    Run("CAM.SetPos(1, 2, 3) CAM.SetAng(10, 20, 30) CAM.LookAt(5, 5, 5) CAM.SetTransform(1, 2, 3) "
        "CAM.EnableInterpolation(true)");
    EXPECT_EQ(Shown("CAM.GetPos()"), "0,0,0");
    EXPECT_EQ(Shown("CAM.GetAngRad()"), "0,0,0");
    EXPECT_EQ(Shown("CAM.GetForwardVector()"), "0,0,0");
    EXPECT_EQ(Shown("CAM.GetQuaternion()"), "0,0,0,0");
}

// A renderer with a camera, as a client has one.
class ClientLibrariesWithRenderer : public BindingFixture {
protected:
    void SetUp() override
    {
        BindingFixture::SetUp();
        renderer.SetCamera(&camera);
        // The camera goes into the renderer before the renderer goes into the engine, and TearDown
        // clears engine.renderer before the base TearDown runs.
        engine.renderer = &renderer;
        // Numbers rounded to four places, so that -0 and 1e-8 read as 0.
        Run("function Near(...) local t = {} for i = 1, select('#', ...) do "
            "t[i] = string.format('%g', math.floor(select(i, ...) * 1e4 + 0.5) / 1e4 + 0) end "
            "return table.concat(t, ',') end");
    }
    void TearDown() override
    {
        engine.renderer = nullptr;
        BindingFixture::TearDown();
    }

    void ExpectView(const Matrix4& want)
    {
        // Checks all 16 entries within 1e-5 and streams the row and column of any entry that
        // differs.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(camera.view(r, c), want(r, c), 1e-5f) << r << "," << c;
    }

    Renderer renderer;
    Camera camera;
};

TEST_F(ClientLibrariesWithRenderer, ZeroAnglesAtTheOriginMirrorZ)
{
    // The view starts as an unrelated translation, which shows that SetAng rewrites it whole. Zero
    // angles at the origin only mirror z, so forward reads as -z.
    camera.view = Matrix4::MakeTranslation(7, 7, 7);
    Run("CAM.SetAng(0, 0, 0)");
    ExpectView(Matrix4::MakeScale(Vector3(1, 1, -1)));
    EXPECT_EQ(Shown("Near(CAM.GetForwardVector())"), "0,0,-1");
    EXPECT_EQ(Shown("Near(CAM.GetRightVector())"), "1,0,0");
    EXPECT_EQ(Shown("Near(CAM.GetUpVector())"), "0,1,0");
}

TEST_F(ClientLibrariesWithRenderer, PositionAnglesAndDisplacements)
{
    Run("CAM.SetPos(1, 2, 3)");
    EXPECT_EQ(Shown("Near(CAM.GetPos())"), "1,2,3");
    // The view is the translation by minus the position, followed by the z mirror.
    ExpectView(Matrix4::MakeTranslation(-1, -2, -3) * Matrix4::MakeScale(Vector3(1, 1, -1)));
    Run("CAM.SetAngRad(math.pi / 2, 0, 0)");
    // A quarter turn in radians reads back as 90 degrees and turns forward to +x.
    EXPECT_EQ(Shown("Near(CAM.GetAng())"), "90,0,0");
    EXPECT_EQ(Shown("Near(CAM.GetForwardVector())"), "1,0,0");

    // Displacements show in reads at once; the view waits for an update.
    Matrix4 before = camera.view;
    Run("CAM.SetPositionDisplacement(10, 0, 0) CAM.SetRotationDisplacement(0, 0, 5)");
    EXPECT_EQ(Shown("Near(CAM.GetPos())"), "11,2,3");
    EXPECT_EQ(Shown("Near(CAM.GetRotation())"), "90,0,5");
    EXPECT_EQ(Shown("Near(CAM.GetRawRotation())"), "90,0,0");
    // The 5-degree roll displacement shows in radians as 5 * pi / 180 = 0.0873.
    EXPECT_EQ(Shown("Near(CAM.GetAngRad())"), "1.5708,0,0.0873");
    ExpectView(before);
}

TEST_F(ClientLibrariesWithRenderer, LookAtAndTransformsSetTheViewOnly)
{
    // From (1, 0, 0), looking at (1, 0, -10) faces -z, which gives the same view as zero angles.
    Run("CAM.SetPos(1, 0, 0) CAM.LookAt(1, 0, -10)");
    ExpectView(Matrix4::MakeTranslation(-1, 0, 0) * Matrix4::MakeScale(Vector3(1, 1, -1)));
    Run("CAM.LookAt(5, 0, 0)");
    EXPECT_EQ(Shown("Near(CAM.GetForwardVector())"), "1,0,0");
    // LookAt turned the view to +x but left the stored position and angles as they were.
    EXPECT_EQ(Shown("Near(CAM.GetPos())"), "1,0,0");
    EXPECT_EQ(Shown("Near(CAM.GetAng())"), "0,0,0");

    Run("CAM.SetTransform(4, 5, 6)");
    ExpectView(Matrix4::MakeTranslation(-4, -5, -6) * Matrix4::MakeScale(Vector3(1, 1, -1)));
    // SetTransform moves the view to (4, 5, 6) while GetPos still reads the stored (1, 0, 0).
    EXPECT_EQ(Shown("Near(CAM.GetPos())"), "1,0,0");

    // Half a turn about Y: the transposed rotation turns the view back.
    Run("CAM.SetAdditionalRotation(0, 0, 1, 0)");
    ExpectView(Matrix4::MakeTranslation(-1, 0, 0) * Matrix4::MakeScale(Vector3(-1, 1, 1)));
    EXPECT_EQ(Shown("select('#', CAM.GetQuaternion())"), "4");
}

TEST_F(ClientLibrariesWithRenderer, InterpolationAndTheScreenEntries)
{
    // Without an argument, interpolation turns on.
    Run("CAM.EnableInterpolation()");
    EXPECT_EQ(camera.interpolate, 1);
    Run("CAM.EnableInterpolation(false)");
    EXPECT_EQ(camera.interpolate, 0);

    // With a renderer, text sizes read 0, where the stubs above gave no result. PrepareString
    // returns the text with its colour codes intact.
    EXPECT_EQ(Shown("HUD.GetTextWidth('abc')"), "0");
    EXPECT_EQ(Shown("HUD.GetTextHeight()"), "0");
    EXPECT_EQ(Shown("HUD.PrepareString('#1abc')"), "#1abc");
}

// Leaving for the level selection without the game shown hides it.
TEST_F(ClientLibrariesWithRenderer, SwitchToLevelSelHidesTheGameOnlyWhenAsked)
{
    // With no argument or true, the flags stay at 0. Passing false at 1019 adds kHideGame and
    // keeps kEditing.
    for (const char* call : {"DMENU.SwitchToLevelSel()", "DMENU.SwitchToLevelSel(true)"}) {
        Run(call);
        EXPECT_EQ(camera.flags, 0u) << call;
    }
    camera.flags = Camera::kEditing;
    Run("DMENU.SwitchToLevelSel(false)");
    EXPECT_EQ(camera.flags, Camera::kEditing | Camera::kHideGame);
}

} // namespace
