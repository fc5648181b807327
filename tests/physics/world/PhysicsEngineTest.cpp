/*
 * Tests PhysicsEngine's tuning values: the built-in defaults, and how ApplyTweaks reads the
 * script's Tweak and Cfg tables and corrects out-of-range values. It also checks the byte layout
 * of the move-settings block that WriteMoveSettings writes to a NetMessage and ReadMoveSettings
 * reads back. The block starts with a little-endian 16-bit length that counts its own two bytes,
 * followed by floats and one byte flag at fixed offsets. The reader takes only whole fields that
 * lie inside both that length and the received data. Further tests cover Tick with no worlds,
 * worlds unlisting themselves, and the engine's convex hull builder.
 */
#include "net/channel/NetMessage.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/world/PhysicsWorld.h"

#include "physics/PhysicsTestUtil.h"

#include <cmath>
#include <cstring>
#include <functional>

// Uses the ScriptedTest fixture; the tests set the Tweak and Cfg globals through gScript before
// ApplyTweaks reads them.
class PhysicsEngineTest : public ScriptedTest {};

// Until ApplyTweaks runs, the tuning holds built-in values, and StepsPerSecond is 45.
TEST_F(PhysicsEngineTest, DefaultsStandUntilTweaksAreApplied)
{
    PhysicsEngine e;
    EXPECT_EQ(e.tuning.playerMove.PlayerSpeed, 9.0f);
    EXPECT_EQ(e.tuning.playerMove.CurrentPlayerSpeed, 9.0f);
    EXPECT_EQ(e.tuning.globalData.Gravity, 19.62f);
    EXPECT_EQ(e.tuning.multiPlayerMove.MaxTimeToZeroCamera, 300);
    EXPECT_EQ(e.tuning.cfg.NetcodeEnemyPredictionInterpolationFactor, 0.66f);
    EXPECT_EQ(e.StepsPerSecond, 45);
}

TEST_F(PhysicsEngineTest, ApplyTweaksReadsAndCorrects)
{
    // Each case runs a one-line script and then reads one field back through a lambda for an exact
    // comparison.
    struct Case {
        const char* script;
        std::function<float(const PhysicsTuning&)> read;
        float expected;
    };
    // Corrections shown here: ShockedTime at or below 0 becomes 0.00001, and
    // DecelerationWhenWalking is held in 0..1. The prediction factor is capped at 1, and
    // RaiseLinear below 1 becomes 1. MaxTimeToZeroCamera drops its fraction toward zero (2.9 to 2,
    // -2.9 to -2). The interpolation flag follows script truth, so 0 reads as true and only false
    // as false. Setting PlayerSpeed also sets CurrentPlayerSpeed.
    const Case cases[] = {
        {"Tweak.PlayerMove.ShockedTime = 0", [](auto& t) { return t.playerMove.ShockedTime; }, 0.00001f},
        {"Tweak.PlayerMove.ShockedTime = -3", [](auto& t) { return t.playerMove.ShockedTime; }, 0.00001f},
        {"Tweak.PlayerMove.ShockedTime = 0.25", [](auto& t) { return t.playerMove.ShockedTime; }, 0.25f},
        {"Tweak.MultiPlayerMove.ShockedTime = 0", [](auto& t) { return t.multiPlayerMove.ShockedTime; },
         0.00001f},
        {"Tweak.MultiPlayerMove.DecelerationWhenWalking = 2",
         [](auto& t) { return t.multiPlayerMove.DecelerationWhenWalking; }, 1.0f},
        {"Tweak.MultiPlayerMove.DecelerationWhenWalking = -1",
         [](auto& t) { return t.multiPlayerMove.DecelerationWhenWalking; }, 0.0f},
        {"Cfg.NetcodeEnemyPredictionInterpolationFactor = 1.5",
         [](auto& t) { return t.cfg.NetcodeEnemyPredictionInterpolationFactor; }, 1.0f},
        {"Tweak.Underwater.RaiseLinear = 0.5", [](auto& t) { return t.underwater.RaiseLinear; }, 1.0f},
        {"Tweak.Underwater.RaiseAngular = 3", [](auto& t) { return t.underwater.RaiseAngular; }, 3.0f},
        {"Tweak.MultiPlayerMove.MaxTimeToZeroCamera = 2.9",
         [](auto& t) { return static_cast<float>(t.multiPlayerMove.MaxTimeToZeroCamera); }, 2.0f},
        {"Tweak.MultiPlayerMove.MaxTimeToZeroCamera = -2.9",
         [](auto& t) { return static_cast<float>(t.multiPlayerMove.MaxTimeToZeroCamera); }, -2.0f},
        {"Cfg.NetcodeEnemyPredictionInterpolation = 0",
         [](auto& t) { return t.cfg.NetcodeEnemyPredictionInterpolation ? 1.0f : 0.0f; }, 1.0f},
        {"Cfg.NetcodeEnemyPredictionInterpolation = false",
         [](auto& t) { return t.cfg.NetcodeEnemyPredictionInterpolation ? 1.0f : 0.0f; }, 0.0f},
        // A key left out of its table reads as 0, not as the default.
        {"", [](auto& t) { return t.playerMove.JumpStrength; }, 0.0f},
        {"Tweak.GlobalData.Gravity = 30", [](auto& t) { return t.globalData.Gravity; }, 30.0f},
        {"Tweak.PlayerMove.PlayerSpeed = 7", [](auto& t) { return t.playerMove.CurrentPlayerSpeed; }, 7.0f},
    };
    for (const Case& c : cases) {
        // Resets both globals to empty tables before each case so no value carries over. With
        // every sub-table present, any key a case leaves out reads as 0.
        gScript.DoString("Cfg = {} Tweak = {PlayerMove = {}, MultiPlayerMove = {}, GlobalData = {}, "
                         "PromodePlayerMove = {}, Underwater = {}, ActiveMeshesDeactivator = {}, Glass = {}}");
        gScript.DoString("%s", c.script);
        // A fresh engine per case, so each starts from the defaults.
        PhysicsEngine e;
        e.ApplyTweaks();
        EXPECT_EQ(c.read(e.tuning), c.expected) << c.script;
    }
}

TEST_F(PhysicsEngineTest, MissingTablesKeepTheirFields)
{
    // Only PlayerMove exists, so its missing JumpStrength reads 0. The absent MultiPlayerMove and
    // GlobalData tables and the unset Cfg keep their defaults.
    gScript.DoString("Tweak = {PlayerMove = {PlayerSpeed = 5}}");
    PhysicsEngine e;
    e.ApplyTweaks();
    EXPECT_EQ(e.tuning.playerMove.PlayerSpeed, 5.0f);
    EXPECT_EQ(e.tuning.playerMove.JumpStrength, 0.0f);
    EXPECT_EQ(e.tuning.multiPlayerMove.PlayerSpeed, 9.0f);
    EXPECT_EQ(e.tuning.globalData.Gravity, 19.62f);
    EXPECT_EQ(e.tuning.cfg.NetcodeEnemyPredictionInterpolationFactor, 0.66f);

    // With Tweak nil and Cfg a number rather than a table, every field keeps its default.
    gScript.DoString("Tweak = nil Cfg = 3");
    PhysicsEngine f;
    f.ApplyTweaks();
    EXPECT_EQ(f.tuning.playerMove.PlayerSpeed, 9.0f);
    EXPECT_EQ(f.tuning.cfg.NetcodeEnemyPredictionInterpolationFactor, 0.66f);
}

namespace {

// memcpy reads the 4 bytes without an aligned float load, which matters at odd offsets such as
// 139. The float is taken in host byte order.
float FloatAt(const NetMessage& m, int offset)
{
    float f;
    memcpy(&f, m.GetData() + offset, 4);
    return f;
}

} // namespace

TEST_F(PhysicsEngineTest, MoveSettingsBlockLayout)
{
    PhysicsEngine e;
    // Distinct values so every offset tells its field.
    e.tuning.multiPlayerMove.AbsoluteVerticalVelocityBelowWhichDoubleJumpHappens = 101.0f;
    e.tuning.multiPlayerMove.AccelerationWhenWalking = 102.0f;
    e.tuning.multiPlayerMove.BunnyHopAcceleration = 103.0f;
    e.tuning.globalData.Gravity = 104.0f;
    e.tuning.multiPlayerMove.MultiPlayerMinimalFallSpeedToDisableJump = 105.0f;
    e.tuning.playerMove.IceSlideModifier = 106.0f;
    e.tuning.multiPlayerMove.MinimalExplosionImpulse = 107.0f;
    e.tuning.promodePlayerMove.PlayerSpeed = 108.0f;
    e.tuning.promodePlayerMove.Gravity = 109.0f;
    e.tuning.promodePlayerMove.DoubleJump = true;
    e.tuning.promodePlayerMove.SecondsYouHaveSameSpeedAfterLanding = 110.0f;
    e.tuning.multiPlayerMove.DecelerationWhenWalking = 0.25f;

    NetMessage m(1400);
    // A marker byte comes first, so the block starts at offset 1 and every offset below is
    // relative to b = 1.
    m.WriteU8(0xAA);
    e.WriteMoveSettings(m);
    // 151 bytes are written, and the length field at the block's start holds the same 151, so the
    // count includes its own two bytes.
    ASSERT_EQ(m.GetPosition(), 1 + 151);
    EXPECT_EQ(m.GetData()[1] | (m.GetData()[2] << 8), 151);
    const int b = 1;
    EXPECT_EQ(FloatAt(m, b + 2), 101.0f);
    // The field at offset 14 is not set here and holds the default of 9.
    EXPECT_EQ(FloatAt(m, b + 14), 9.0f);
    EXPECT_EQ(FloatAt(m, b + 18), 102.0f);
    EXPECT_EQ(FloatAt(m, b + 22), 103.0f);
    EXPECT_EQ(FloatAt(m, b + 46), 104.0f);
    EXPECT_EQ(FloatAt(m, b + 50), 105.0f);
    EXPECT_EQ(FloatAt(m, b + 66), 106.0f);
    EXPECT_EQ(FloatAt(m, b + 90), 107.0f);
    EXPECT_EQ(FloatAt(m, b + 94), 108.0f);
    EXPECT_EQ(FloatAt(m, b + 134), 109.0f);
    // DoubleJump takes a single byte at 138, which puts the next float at odd offset 139; the last
    // float, at 147, ends at byte 151.
    EXPECT_EQ(m.GetData()[b + 138], 1);
    EXPECT_EQ(FloatAt(m, b + 139), 110.0f);
    EXPECT_EQ(FloatAt(m, b + 147), 0.25f);

    m.Finish();
    PhysicsEngine r;
    // Reading starts past the marker and ends at 152, the byte just after the block.
    m.Seek(1);
    r.ReadMoveSettings(m);
    EXPECT_EQ(m.GetPosition(), 152);
    EXPECT_EQ(r.tuning.globalData.Gravity, 104.0f);
    EXPECT_TRUE(r.tuning.promodePlayerMove.DoubleJump);
    EXPECT_EQ(r.tuning.multiPlayerMove.DecelerationWhenWalking, 0.25f);
    EXPECT_EQ(r.tuning.promodePlayerMove.SecondsYouHaveSameSpeedAfterLanding, 110.0f);
}

TEST_F(PhysicsEngineTest, ShortAndTruncatedBlocks)
{
    PhysicsEngine w;
    w.tuning.multiPlayerMove.AbsoluteVerticalVelocityBelowWhichDoubleJumpHappens = 1.5f;
    w.tuning.multiPlayerMove.SecondsWhenYouCanBunnyHopAfterLanding = 2.5f;
    w.tuning.multiPlayerMove.SecondsWhenYouCanBunnyHopBeforeLanding = 3.5f;
    w.tuning.multiPlayerMove.PlayerSpeed = 4.5f;
    NetMessage m(1400);
    w.WriteMoveSettings(m);
    // A length of 14 covers three fields.
    m.GetData()[0] = 14;
    m.GetData()[1] = 0;
    m.Finish();
    m.Seek(0);
    PhysicsEngine r;
    r.ReadMoveSettings(m);
    // The reader stops at the stated length, so the PlayerSpeed field beyond it keeps the default
    // 9 rather than 4.5.
    EXPECT_EQ(m.GetPosition(), 14);
    EXPECT_EQ(r.tuning.multiPlayerMove.SecondsWhenYouCanBunnyHopBeforeLanding, 3.5f);
    EXPECT_EQ(r.tuning.multiPlayerMove.PlayerSpeed, 9.0f);

    // A message cut inside the block: the whole fields are read, nothing past the end.
    NetMessage cut(1400);
    // Copies 12 bytes and sets the length to 151, while only 12 bytes count as received.
    cut.WriteBytes(m.GetData(), 12);
    cut.GetData()[0] = 151;
    cut.SetReceived(12);
    PhysicsEngine c;
    c.ReadMoveSettings(cut);
    EXPECT_FALSE(cut.HasError());
    // The floats at 2 and 6 fit in 12 bytes, but the one at 10 would need bytes 10..13. So
    // SecondsWhenYouCanBunnyHopBeforeLanding keeps its default 0.2, and no error is raised.
    EXPECT_EQ(c.tuning.multiPlayerMove.SecondsWhenYouCanBunnyHopAfterLanding, 2.5f);
    EXPECT_EQ(c.tuning.multiPlayerMove.SecondsWhenYouCanBunnyHopBeforeLanding, 0.2f);
}

TEST_F(PhysicsEngineTest, TickWithoutWorldsStillResetsPlayerSpeed)
{
    PhysicsEngine e;
    e.tuning.playerMove.CurrentPlayerSpeed = 3.0f;
    e.tuning.playerMove.ResetPlayerSpeed = true;
    // With no worlds, Tick returns false but still applies the pending reset: CurrentPlayerSpeed
    // returns to PlayerSpeed's 9 and the flag clears.
    EXPECT_FALSE(e.Tick(1.0f / 45.0f, false));
    EXPECT_EQ(e.tuning.playerMove.CurrentPlayerSpeed, 9.0f);
    EXPECT_FALSE(e.tuning.playerMove.ResetPlayerSpeed);
}

TEST_F(PhysicsEngineTest, WorldsUnlistThemselves)
{
    PhysicsEngine e;
    PhysicsWorld* a = e.CreateWorld(nullptr, 5.0f, 0.3f);
    PhysicsWorld* b = e.CreateWorld(nullptr, 5.0f, 0.3f);
    ASSERT_EQ(e.Worlds.Count(), 2);
    // Deleting a world removes it from the engine's list, leaving b as the only entry.
    delete a;
    ASSERT_EQ(e.Worlds.Count(), 1);
    EXPECT_EQ(e.Worlds[0], b);
    // The engine deletes the rest.
}

TEST_F(PhysicsEngineTest, ConvexHullOfACube)
{
    PhysicsEngine e;
    Array<Vector3> points = BoxCorners(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));
    // The centre point is inside the cube and must not become a hull vertex.
    points.Push(Vector3(0.0f, 0.0f, 0.0f));
    Array<Vector3> vertices;
    Array<uint16_t> indices;
    ASSERT_TRUE(e.BuildConvexHull(points, vertices, indices));
    EXPECT_EQ(vertices.Count(), 8);
    // 6 faces of 2 triangles each give 12 triangles, or 36 indices.
    EXPECT_EQ(indices.Count(), 36);
    // Reversed winding: each triangle's normal points into the hull.
    for (int t = 0; t < indices.Count(); t += 3) {
        Vector3 a = vertices[indices[t]], b = vertices[indices[t + 1]], c = vertices[indices[t + 2]];
        Vector3 n = (b - a).Cross(c - a);
        // The cube is centred on the origin, so an inward normal points away from each vertex's
        // position, and its dot product with a is negative.
        EXPECT_LT(n.Dot(a), 0.0f);
    }
    Array<Vector3> flat;
    for (int i = 0; i < 4; ++i)
        flat.Push(Vector3(static_cast<float>(i), 0.0f, static_cast<float>(i * i)));
    EXPECT_FALSE(e.BuildConvexHull(flat, vertices, indices));
    // On failure the output arrays keep what the previous call put there.
    EXPECT_EQ(vertices.Count(), 8);
}
