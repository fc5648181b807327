// The pieces both script-driven movement steps (ExecAction and its older
// multiplayer form) take in the same order: the ladder and flying paths,
// the slide count, the timers, what a take-off records, the steering in the
// air, the step-climbing change and the return of control after a shock.
#include "physics/objects/PhysicsObject.h"
#include "physics/objects/PhysicsObjectSinglePlayer.h"

#include "physics/kit/KitBody.h"
#include "world/World.h"

#include <cmath>

namespace single_player {

// Each step adds t to both timers. jumpKeyTimer is signed: while jump is held it counts up from 0,
// and while released it counts down from 0. A hold that follows a release starts at 0 rather than
// continuing. With t = 0.1, a timer at -0.3 becomes 0 on the first held step and 0.1 on the next.
void TickTimers(PlayerMoveState& s, bool jump, float t)
{
    s.timeSinceLanding += t;
    s.timeSinceJump += t;
    if (jump)
        s.jumpKeyTimer = s.jumpKeyTimer >= 0.0f ? s.jumpKeyTimer + t : 0.0f;
    else
        s.jumpKeyTimer = s.jumpKeyTimer <= 0.0f ? s.jumpKeyTimer - t : 0.0f;
}

// Only the first matching case applies, in this order: shock, jump, slide, leaving the ground. A
// shock adds t to shockedTimer and keeps the horizontal velocity's direction and length as the air
// direction and speed. A jump keeps the input direction. Walking off an edge records once, on the
// step where inAir first turns true. When no case matches, the state is left as it was.
void RecordTakeOff(PlayerMoveState& s, const TakeOff& step)
{
    if (step.shocked) {
        s.shockedTimer += step.t;
        s.airDirection = step.hv.Normalized();
        s.airActionBits = 0;
        s.moveSpeed = step.hv.Length();
        s.flags |= kKnocked;
    } else if (step.doJump) {
        s.flags &= ~kBunnyHopWindow;
        s.airDirection = step.m;
        s.airActionBits = step.bits & 30;
    } else if (step.sliding) {
        s.flags &= ~kBunnyHopWindow;
        s.airDirection = Vector3(0.0f, 0.0f, 0.0f);
        s.airActionBits = 0;
    } else if (step.inAir && !step.wasInAir) {
        s.airDirection = step.hv.Normalized();
        s.airActionBits = step.bits & 30;
    }
}

// The result replaces the caller's direction. d is positive when the current input opposes the
// take-off direction. Only then is moveSpeed reduced, and fwd is set only in that case.
Vector3 SteerInAir(PlayerMoveState& s, const Vector3& m, const Vector3& forward, const Vector3& side,
                   float slowdown, float t, bool& fwd)
{
    // In the air the input of the take-off drives; the current input can
    // only brake.
    Vector3 a = InputDirection(s.airActionBits, forward, side);
    if (a.Length() != 0.0f)
        a.Normalize();
    else if (s.flags & kKnocked)
        a = forward;
    const float d = -m.Dot(a);
    if (s.airDirection.Length() != 0.0f && d > 0.0f) {
        // No speed left to take from (a PlayerSpeed of 0): no slowdown.
        if (s.moveSpeed > 0.0f) {
            // The share is halved until it is below moveSpeed, so braking never reaches 0. With
            // moveSpeed 10, slowdown 20, t 0.1 and d 1: x = 200, halved to 6.25, leaving 3.75. The
            // isfinite checks end the loop on an infinite or NaN x and skip the subtraction.
            float x = slowdown * t * d * s.moveSpeed;
            while (std::isfinite(x) && x >= s.moveSpeed)
                x *= 0.5f;
            if (std::isfinite(x))
                s.moveSpeed -= x;
        }
        fwd = true;
    }
    return a;
}

// Probe 3 lifts by 0.8, probe 2 by 0.5 and any other by 0.4. Only probe 1 pushes ahead by 1.0; the
// rest use 0.3. The result is half the gap to the aimed velocity. Example: probe 2, m = (1,0,0),
// target 10, v = 0 gives (1.5, 2.5, 0).
Vector3 ClimbChange(int probe, const Vector3& m, const Vector3& v, float target)
{
    const Vector3 up(0.0f, 1.0f, 0.0f);
    const float lift = probe == 3 ? 0.8f : probe == 2 ? 0.5f : 0.4f;
    const float ahead = probe == 1 ? 1.0f : 0.3f;
    return ((up * lift + m * ahead) * target - v) * 0.5f;
}

// Gives the share of the shock already elapsed, from 0 at its start to 1 at its end, clamped at 1
// once the timer passes. With shockedTime 2 and timer 0.5: rest = 0.75, share 0.25.
float ShockShare(float shockedTime, float shockedTimer)
{
    double rest = (shockedTime - shockedTimer) / static_cast<double>(shockedTime);
    if (rest < 0.0)
        rest = 0.0;
    return static_cast<float>(1.0 - rest);
}

} // namespace single_player

using namespace single_player;

// Returning true means the step is fully handled and the caller must stop. Both paths clear
// actionBits and store v as previousVelocity.
bool PhysicsObject::LadderOrFlyingStep(const Vector3& first, const Vector3& second, const Vector3& v,
                                       bool inLadderZone, bool reportLandings)
{
    PlayerMoveState& s = *playerState;
    // Holding jump inside a ladder zone skips the climb and falls through to the flying or normal
    // path.
    if (inLadderZone && !(actionBits & kJump)) {
        onLadder = 1;
        ClimbStairs(first, second);
        actionBits = 0;
        s.previousVelocity = v;
        return true;
    }
    // A zero timer means not flying. The countdown is clamped at 0, so it ends exactly on this
    // check.
    if (s.flyingTimer == 0.0f)
        return false;
    s.flyingTimer -= TakeStepTime();
    if (s.flyingTimer < 0.0f)
        s.flyingTimer = 0.0f;
    const float landing = s.TakeLandingSpeed(v.y);
    actionBits = 0;
    s.previousVelocity = v;
    if (reportLandings)
        ReportLanding(landing, TimeScale());
    return true;
}

bool PhysicsObject::InLadderZone(World* world)
{
    return world && (world->IsInLadderZone(GetPawnFloorPos()) || world->IsInLadderZone(GetPawnHeadPos()));
}

// The counter rises by one per step on a floor steeper than slideAngle, capped at 10. A flatter
// floor resets it, and out of reach it decays by one. Sliding starts once it exceeds 5, i.e. after
// six steep steps.
bool PhysicsObject::CountSlope(bool onGround, float slideAngle)
{
    PlayerMoveState& s = *playerState;
    // When off the ground, a deeper check (-10) is used, so a steep floor just below still counts.
    const bool reach = onGround || FloorCheck(-10.0f, 4.5f, nullptr, false, true);
    if (reach) {
        // Compares against the cosine of the angle converted from degrees to radians. At 45° the
        // bound is 0.707, so a normal with y 0.6 counts as steep.
        const double steepest = std::cos(static_cast<double>(slideAngle * 0.017453292f));
        if (floorNormal.y < steepest) {
            if (s.slopeCounter <= 9)
                ++s.slopeCounter;
        } else {
            s.slopeCounter = 0;
        }
    } else if (s.slopeCounter > 0) {
        --s.slopeCounter;
    }
    return s.slopeCounter > 5;
}
