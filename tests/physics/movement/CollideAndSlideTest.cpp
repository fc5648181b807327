#include <cmath>

#include <gtest/gtest.h>

#include "physics/PlayerFixture.h"

namespace {

constexpr uint32_t kForward = 2;

void Settle(PlayerController& c)
{
    PlayerWorld::Hold(c, 0, 300);
}

// Walking into a rise: what MaxStepHeight (0.7) allows is climbed and the
// rise goes into the camera fix, which then shrinks; a higher block stops
// the player.
TEST(CollideAndSlide, StepIsClimbedBlockStops)
{
    struct Case {
        float height;
        bool climbed;
    } cases[] = {{0.5f, true}, {1.0f, false}};
    for (const Case& k : cases) {
        PlayerWorld w;
        w.AddBox(Vector3(-2.0f, 0.0f, 2.0f), Vector3(2.0f, k.height, 20.0f));
        PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
        Settle(c);
        float maxFix = 0.0f;
        for (int t = 0; t < 1000; t += 22) {
            PlayerWorld::Run(c, kForward, 22);
            maxFix = std::max(maxFix, c.scriptCameraFix);
        }
        if (k.climbed) {
            EXPECT_NEAR(c.GetPosition().y, 1.1f + k.height, 0.02f) << k.height;
            EXPECT_GT(c.GetPosition().z, 3.0f) << k.height;
            EXPECT_GT(maxFix, 0.2f) << k.height;
            EXPECT_LE(maxFix, 0.5f) << k.height;
            // 0.02 at least per move: long gone after a second on the step.
            EXPECT_EQ(c.scriptCameraFix, 0.0f) << k.height;
        } else {
            EXPECT_NEAR(c.GetPosition().y, 1.1f, 0.02f) << k.height;
            EXPECT_LT(c.GetPosition().z, 2.0f - 0.4f + 0.01f) << k.height;
            EXPECT_GT(c.GetPosition().z, 1.3f) << k.height;
        }
    }
}

TEST(CollideAndSlide, CameraFixDecaysAndIsCapped)
{
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
    struct Case {
        float fix;
        uint8_t moveTime;
        float after;
    } cases[] = {
        {0.3f, 0, 0.28f},      // at least MinCameraCatchup
        {0.3f, 150, 0.15f},    // half of MaxTimeToZeroCamera takes half
        {0.3f, 255, 0.045f},
        {0.01f, 10, 0.0f},     // never below zero
        {0.9f, 0, 0.5f},       // capped at MaxCameraDiff
        {0.0f, 10, 0.0f},
    };
    for (const Case& k : cases) {
        PlayerMoveRecord r;
        r.cameraFix = k.fix;
        r.moveTime = k.moveTime;
        c.UpdateCameraFix(r);
        EXPECT_NEAR(r.cameraFix, k.after, 1e-5f) << k.fix << " " << int(k.moveTime);
    }
    w.tuning.multiPlayerMove.MaxTimeToZeroCamera = 100;
    PlayerMoveRecord r;
    r.cameraFix = 0.4f;
    r.moveTime = 100;
    c.UpdateCameraFix(r);
    EXPECT_EQ(r.cameraFix, 0.0f);
}

TEST(CollideAndSlide, MoveSplitRunsPartsOfAtMost25Ms)
{
    // Every part ends with at least 0.02 off the camera fix.
    struct Case {
        uint32_t ms;
        int parts;
    } cases[] = {{25, 1}, {26, 2}, {51, 3}, {60, 4}};
    for (const Case& k : cases) {
        PlayerWorld w;
        PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
        PlayerMoveRecord r = c.state;
        r.cameraFix = 0.5f;
        c.MoveSplit(r, k.ms);
        EXPECT_NEAR(r.cameraFix, 0.5f - 0.02f * static_cast<float>(k.parts), 0.002f) << k.ms;
    }
}

TEST(CollideAndSlide, StuckPlayerGoesBackToItsLastGoodPosition)
{
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
    Settle(c);
    Vector3 good = c.GetPosition();
    ASSERT_EQ(c.lastKnownGoodPosition.y, good.y);

    // Into a wall: back to the good position at once.
    w.AddBox(Vector3(4.0f, 0.0f, -1.0f), Vector3(6.0f, 3.0f, 1.0f));
    uint32_t influence = c.externalInfluence;
    c.state.position = Vector3(5.0f, 1.1f, 0.0f);
    c.ValidatePosition();
    EXPECT_EQ(c.GetPosition().x, good.x);
    EXPECT_EQ(c.GetPosition().y, good.y);
    EXPECT_EQ(c.externalInfluence, influence + 1);

    // A stuck good position stays where it is after three random tries.
    c.lastKnownGoodPosition = Vector3(5.0f, 1.1f, 0.0f);
    c.state.position = Vector3(5.0f, 1.5f, 0.0f);
    c.ValidatePosition();
    EXPECT_EQ(c.GetPosition().x, 5.0f);
    EXPECT_EQ(c.GetPosition().y, 1.1f);

    // A free position far below the level is never remembered as good.
    c.lastKnownGoodPosition = good;
    c.state.position = Vector3(0.0f, -400.0f, 0.0f);
    c.ValidatePosition();
    EXPECT_EQ(c.lastKnownGoodPosition.y, good.y);
    EXPECT_EQ(c.GetPosition().y, -400.0f);
}

TEST(CollideAndSlide, TeleportPlacesAndCountsAnInfluence)
{
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
    c.state.cameraFix = 0.3f;
    c.state.stepHeight = 40;
    uint32_t influence = c.externalInfluence;
    c.Teleport(Vector3(3.0f, 2.0f, 3.0f));
    EXPECT_EQ(c.GetPosition().x, 3.0f);
    EXPECT_EQ(c.lastKnownGoodPosition.x, 3.0f);
    EXPECT_EQ(c.state.cameraFix, 0.0f);
    EXPECT_EQ(c.state.stepHeight, 0);
    EXPECT_EQ(c.externalInfluence, influence + 1);
}

TEST(CollideAndSlide, WedgedBetweenTwoPlayersDoesNotMove)
{
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
    w.AddPlayer(Vector3(-0.45f, 1.1f, 0.6f));
    w.AddPlayer(Vector3(0.45f, 1.1f, 0.6f));
    Settle(c);
    Vector3 start = c.GetPosition();
    PlayerWorld::Hold(c, kForward, 220);
    EXPECT_NEAR(c.GetPosition().z, start.z, 1e-4f);

    // With one of them gone the player slides past the other.
    PlayerWorld v;
    PlayerController& d = v.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
    v.AddPlayer(Vector3(0.45f, 1.1f, 0.6f));
    Settle(d);
    PlayerWorld::Hold(d, kForward, 440);
    EXPECT_GT(d.GetPosition().z, 0.5f);
    EXPECT_LT(d.GetPosition().x, -0.1f);
}

TEST(CollideAndSlide, PredictionRunsOnlyBetweenInputsAndAtMost500Ms)
{
    struct Case {
        uint32_t late;
        float fixAfter; // the copy's parts each take 0.02 off
    } cases[] = {
        {0, 0.5f},    // nothing to predict: the fix stays
        {1, 0.48f},   // one part
        {100, 0.42f}, // 100 = 4 x 25: four parts
        {501, 0.48f}, // older than 500 ms: 1 ms only
    };
    // Stamped early on, and just before the clock's 32-bit count wraps: the
    // lateness is the same.
    for (uint32_t stamp : {1000u, 0xFFFFFFC0u}) {
        for (const Case& k : cases) {
            PlayerWorld w;
            PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
            Settle(c);
            c.state.cameraFix = 0.5f;
            c.scriptCameraFix = 0.5f;
            c.SetActionTime(stamp);
            Vector3 before = c.GetPosition();
            c.PredictMove(false, stamp + k.late);
            EXPECT_NEAR(c.scriptCameraFix, k.fixAfter, 0.002f) << stamp << " " << k.late;
            // The body stays on the controller's own position.
            EXPECT_EQ(c.GetBody()->GetPosition().y, before.y) << stamp << " " << k.late;
        }
    }
    // Never stamped (a bot) or in the future, across the wrap too: nothing.
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
    c.scriptCameraFix = 0.5f;
    c.state.cameraFix = 0.5f;
    c.PredictMove(false, 5000);
    EXPECT_EQ(c.scriptCameraFix, 0.5f);
    c.SetActionTime(6000);
    c.PredictMove(false, 5000);
    EXPECT_EQ(c.scriptCameraFix, 0.5f);
    c.SetActionTime(0x10);
    c.PredictMove(false, 0xFFFFFFF0u);
    EXPECT_EQ(c.scriptCameraFix, 0.5f);
}

TEST(CollideAndSlide, PredictedYawTakesTheShortWayRound)
{
    PlayerWorld w;
    PlayerController& c = w.AddPlayer(Vector3(0.0f, 1.1f, 0.0f));
    c.SetActionTime(1000);
    c.smoothedYaw = -32000;
    c.cameraYaw = 32000;
    c.PredictMove(false, 1010);
    // The difference 64000 wraps to -1535; a third of it is taken.
    EXPECT_EQ(c.smoothedYaw, -32000 - 506);
    c.smoothedYaw = -32700;
    c.PredictMove(false, 1020);
    EXPECT_GT(c.smoothedYaw, 32000) << "wrapped past -32768";
}

} // namespace
