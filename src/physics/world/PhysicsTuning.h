/*
 * A plain data record with no methods. There is one nested struct per tuning group, and every
 * field has a default given in the class, so a freshly made PhysicsTuning already holds usable
 * numbers before any script values are applied. Code reads it through the engine's tuning member.
 * PhysicsWorld, for example, turns globalData.Gravity into its kit world's gravity when it is
 * built, and passes the glass thresholds to each glass pane's collision listener. Groups that
 * share field names are separate copies: setting PlayerMove.PlayerSpeed leaves
 * MultiPlayerMove.PlayerSpeed as it was.
 */
#pragma once

#include <cstdint>

// The movement and physics tuning record: built-in defaults, overwritten from
// the script tables by PhysicsEngine::ApplyTweaks. Each group holds the keys
// of its script table (Tweak.<group>, or Cfg).
struct PhysicsTuning {
    struct PlayerMove {
        float AbsoluteVerticalVelocityBelowWhichDoubleJumpHappens = 1.0f;
        float SecondsWhenYouCanBunnyHopAfterLanding = 0.2f;
        float SecondsWhenYouCanBunnyHopBeforeLanding = 0.2f;
        // This default equals CurrentPlayerSpeed's 9.0, so the working copy starts out matching
        // the tuned speed; changing one default without the other makes them start apart.
        float PlayerSpeed = 9.0f;
        float BunnyHopAcceleration = 0.1f;
        float JumpStrength = 1.1f;
        float StairsUpSpeed = 1.0f;
        float StairsDownSpeed = 1.0f;
        float MaximalItemPushMass = 2500.0f;
        float MaximalBunnyHopSpeed = 40.0f;
        float SlowdownDuringJump = 20.0f;
        float StrongAirControl = 0.2f;
        float WeakAirControl = 0.002f;
        float IceSlideModifier = 0.1f;
        float IceSlideAngleModifier = 0.5f;
        float PlayerSpeedIce = 12.0f;
        float SlopeAngleToSlide = 45.0f;
        float ShockedTime = 0.5f;
        float ExplosionShockedTime = 0.1f;
        // Working copy of PlayerSpeed that single-player code may change.
        float CurrentPlayerSpeed = 9.0f;
        // Set by code that wants CurrentPlayerSpeed reset on the next tick.
        bool ResetPlayerSpeed = false;
    } playerMove;

    struct GlobalData {
        // PhysicsWorld's constructor reads this value once to set its kit world's gravity, so a
        // world already built keeps the value it saw at construction.
        float Gravity = 19.62f; // magnitude; the world gravity is (0, -Gravity, 0)
        float MinimalFallSpeedToDisableJump = -10.0f;
    } globalData;

    // Separate from PlayerMove even where the names match, and it adds walking acceleration, step
    // heights, camera catch-up and rocket-jump settings of its own.
    struct MultiPlayerMove {
        float AbsoluteVerticalVelocityBelowWhichDoubleJumpHappens = 1.0f;
        float SecondsWhenYouCanBunnyHopAfterLanding = 0.2f;
        float SecondsWhenYouCanBunnyHopBeforeLanding = 0.2f;
        float PlayerSpeed = 9.0f;
        float AccelerationWhenWalking = 1.0f;
        float DecelerationWhenWalking = 1.0f;
        float BunnyHopAcceleration = 0.1f;
        float JumpStrength = 1.1f;
        float StairsUpSpeed = 1.0f;
        float StairsDownSpeed = 1.0f;
        float MaximalItemPushMass = 2500.0f;
        float MaximalBunnyHopSpeed = 40.0f;
        // Not read from the scripts.
        float MultiPlayerMinimalFallSpeedToDisableJump = -10.0f;
        float SlowdownDuringJump = 20.0f;
        float StrongAirControl = 0.2f;
        float WeakAirControl = 0.002f;
        float SlopeAngleToSlide = 45.0f;
        float MinimalTimeBetweenBunnyHops = 0.3f;
        float BunnyHopDifficulty = 0.0f;
        float ShockedTime = 0.1f;
        float ExplosionShockedTime = 0.1f;
        float MinimalExplosionImpulse = 0.9f;
        float MaxStepHeightWhileInAir = 0.7f;
        float MaxStepHeight = 0.7f;
        float PhantomTolerance = 0.1f;
        float Overbounce = 1.01f;
        // The only integer field in the record.
        int32_t MaxTimeToZeroCamera = 300;
        float MinCameraCatchup = 0.02f;
        float MaxCameraDiff = 0.5f;
        float MaxCorrectPosSearchDist = 0.1f;
        bool AlternateRocketJump = false;
        bool AlternateRocketJumpOnlyMyRockets = false;
        float AlternateRocketJumpWorkAboveThisStrength = 0.0f;
        float KnockbackMultiplier = 0.005f;
    } multiPlayerMove;

    struct Cfg {
        bool NetcodeEnemyPredictionInterpolation = false;
        float NetcodeEnemyPredictionInterpolationFactor = 0.66f;
    } cfg;

    struct PromodePlayerMove {
        float PlayerSpeed = 8.0f;
        float StrafeSpeedModifier = 1.75f;
        float JumpStrength = 1.35f;
        float MinimalFallSpeedToDisableJump = -10.0f;
        float GroundFriction = 4.0f;
        float StopSpeedFactor = 0.5f;
        float GroundFrictionModifierNearFalls = 2.0f;
        float AirAcceleration = 10.0f;
        float GroundAcceleration = 10.0f;
        float AirMaxAccelerationSpeedModifier = 0.15f;
        // Separate from globalData.Gravity; the kit world's gravity set in PhysicsWorld comes from
        // globalData only.
        float Gravity = 19.62f;
        bool DoubleJump = false;
        float SecondsYouHaveSameSpeedAfterLanding = 0.1f;
        float HorizontalSpeedAfterLandingMultiplier = 0.2f;
    } promodePlayerMove;

    struct Underwater {
        // Kept apart from globalData.Gravity, with a much smaller default.
        float Gravity = 0.1f;
        float RaiseLinear = 2.0f;
        float RaiseAngular = 1.5f;
        float UnderwaterSpeed = 10.0f;
        float SpeedOfDecelerationUnderwater = 0.2f;
        bool NormalizeMovementVectorUnderwater = false;
    } underwater;

    struct ActiveMeshesDeactivator {
        float HighFrequencyMinimalLinearVelocity = 0.5f;
        float HighFrequencyMinimalAngularVelocity = 0.5f;
        float LowFrequencyMinimalLinearVelocity = 1.0f;
        float LowFrequencyMinimalAngularVelocity = 1.0f;
    } activeMeshesDeactivator;

    struct Glass {
        // AddLevelMesh passes this as the fourth argument of each glass pane's
        // havokCollisionListener, after MinimalGlassBreakSpeed and a leading 0.
        float MinimalGlassBreakMass = 20.0f;
        float MinimalGlassBreakSpeed = 10.0f;
    } glass;
};
