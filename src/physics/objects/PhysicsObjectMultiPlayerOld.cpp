// The older multiplayer form of the script-driven movement step: the order
// and shape of ExecAction on the MultiPlayerMove tuning, without ice zones,
// flinging, transporters or riding, with a velocity jump and walking that
// accelerates and brakes by the tuning's own rates.
#include "physics/objects/PhysicsObject.h"
#include "physics/objects/PhysicsObjectSinglePlayer.h"

#include "core/LogFile.h"
#include "physics/kit/KitBody.h"
#include "physics/objects/PhysicsObjectWatch.h"
#include "world/World.h"

#include <algorithm>
#include <cmath>

using namespace single_player;

namespace {

const Vector3 kUp(0.0f, 1.0f, 0.0f);
const Vector3 kZero(0.0f, 0.0f, 0.0f);

// A walk without obstacle: the change along the motion (or, standing, along
// the input) is clamped to +-1 and scaled by the walking rate, the sideways
// part by 0.2.
Vector3 WalkChange(const PhysicsTuning::MultiPlayerMove& mp, const Vector3& m, const Vector3& hv, float target)
{
    // Example: hv = (4,0,0), no input, target 10. The change is (-4,0,0); along is the motion
    // direction and share -4 clamps to -1, giving DecelerationWhenWalking backwards. Standing
    // without input, every term is zero.
    const Vector3 change = m * target - hv;
    const Vector3 along = hv.Length() != 0.0f ? hv.Normalized() : m;
    const float share = along.Dot(change);
    const Vector3 sideways = change - along * share;
    const float rate = m.Length() != 0.0f ? mp.AccelerationWhenWalking : mp.DecelerationWhenWalking;
    return along * (std::clamp(share, -1.0f, 1.0f) * rate) + sideways * 0.2f;
}

// After the impulse: a speed that comes within 3.0 of the target from the
// side it came from is set to the target; braking without input that would
// turn the motion around leaves half the old velocity.
void SettleWalk(KitBody& body, const Vector3& m, const Vector3& hv, float target)
{
    // Example: target 10, speed 8 before and 11.5 after. That lands within 3 past the target, so
    // the horizontal speed is set to exactly 10 along the current direction while the vertical
    // part is kept.
    Vector3 now = body.GetLinearVelocity();
    const Vector3 nowH(now.x, 0.0f, now.z);
    // Without input, a brake that reversed the pre-step direction is replaced by half the old
    // horizontal velocity.
    if (m.Length() == 0.0f) {
        if (nowH.Dot(hv) < 0.0f)
            body.SetLinearVelocity(Vector3(hv.x * 0.5f, now.y, hv.z * 0.5f));
        return;
    }
    const float before = hv.Length();
    const float after = nowH.Length();
    const bool accelerating = before < target && after > target && after - target < 3.0f;
    const bool slowing = before > target && after < target && target - after < 3.0f;
    if (!accelerating && !slowing)
        return;
    const Vector3 exact = nowH.Normalized() * target;
    body.SetLinearVelocity(Vector3(exact.x, now.y, exact.z));
}

} // namespace

void PhysicsObject::ExecActionMultiPlayerOld(const Vector3& first, const Vector3& second, bool noHitMessage)
{
    onLadder = 0;
    // Input is dropped even when the step cannot run, so it does not carry into the next step.
    if (!playerState || !body || !body->GetWorld()) {
        actionBits = 0;
        return;
    }
    PlayerMoveState& s = *playerState;
    const PhysicsTuning::MultiPlayerMove& mp = TuningOf(*this).multiPlayerMove;
    const double ts = TimeScale();
    World* world = WorldOf(*this);
    const float r = size * 0.2f;

    body->Activate();
    // A speed of 0 is seeded from PlayerSpeed.
    if (s.moveSpeed == 0.0f)
        s.moveSpeed = mp.PlayerSpeed;
    actionBits &= kForward | kBack | kStrafeAgainst | kStrafeAlong | kJump;
    if (ts != 1.0)
        ApplyTimeScaleGravity(ts);
    else
        DropTimeScaleGravity();

    Vector3 v = body->GetLinearVelocity();
    const bool inLadderZone = InLadderZone(world);
    // Ladder and flying steps end the whole step. With noHitMessage, no landing is reported.
    if (LadderOrFlyingStep(first, second, v, inLadderZone, !noHitMessage))
        return;

    StickToFloor();
    Vector3 platform(0.0f, 0.0f, 0.0f);
    // The velocity of a movable body underneath is removed, so every speed test below is relative
    // to it.
    if (KitBody* below = FindUnderBody(0.05f * r); below && !below->IsFixed()) {
        platform = below->GetLinearVelocity();
        v -= platform;
    }
    // Falling faster than 10 cancels a jump press unless jumpHeld is set.
    if (v.y < -10.0f && !s.jumpHeld)
        actionBits &= ~kJump;
    EnableGravity(true);

    const bool wasInAir = (s.flags & kInAir) != 0;
    bool onGround = FloorCheck(-7.0f, 4.5f, nullptr, false, true) || JitterFloorCheck(-7.0f, 4.5f);
    bool inAir = !onGround && !(s.flags & kOnStep) && !inLadderZone;
    // kInAir is stored before sliding forces inAir, so a slide alone never marks the next step's
    // wasInAir.
    s.flags = static_cast<uint8_t>(inAir ? s.flags | kInAir : s.flags & ~kInAir);

    const bool sliding = CountSlope(onGround, mp.SlopeAngleToSlide);
    if (sliding)
        inAir = true;
    // A running shock hides the ground, so the landing branch below is skipped.
    const bool shocked = mp.ShockedTime > s.shockedTimer;
    if (shocked)
        onGround = false;

    const Vector3 hv(v.x, 0.0f, v.z);
    // Read before TickTimers resets the timer to 0 on a new press.
    const bool releasedBefore = s.jumpKeyTimer < 0.0f;
    const bool jump = (actionBits & kJump) != 0;
    if (!jump)
        s.jumpHeld = 0;

    const Vector3 side(second.x, 0.0f, second.z);
    const Vector3 forward = kUp.Cross(side);
    Vector3 m = InputDirection(actionBits, forward, side).Normalized();
    const Vector3 input = m;
    if (actionBits & 30)
        s.lastMoveBits = actionBits & 30;
    body->SetFriction(0.0f);

    const float t = TakeStepTime();
    TickTimers(s, jump, t);
    s.timeSinceBunnyHop += t;

    // A double jump needs jump to have been released on the previous step, the player to have been
    // in the air then, the double jump still unused this flight, and a small vertical speed.
    const bool doubleJump = releasedBefore && jump && wasInAir && !(s.flags & kDoubleJumpUsed) &&
                            std::fabs(v.y) < mp.AbsoluteVerticalVelocityBelowWhichDoubleJumpHappens;
    if (doubleJump)
        s.flags |= kDoubleJumpUsed;
    // A ground jump needs a fresh press, the ground on the previous step, and 0.2 s since the last
    // jump.
    const bool doJump = (jump && !wasInAir && !s.jumpHeld && s.timeSinceJump >= 0.2f) || doubleJump;
    if (doJump)
        s.timeSinceJump = 0.0f;
    const bool hopAllowed = s.timeSinceBunnyHop > mp.MinimalTimeBetweenBunnyHops;
    bool bunny = (s.flags & kBunnyHopWindow) && doJump && !doubleJump && hopAllowed;
    float hopDelay = s.timeSinceLanding;
    // Holding jump past the pre-landing window marks it held, so landing cannot start a jump until
    // release.
    if (s.jumpKeyTimer > mp.SecondsWhenYouCanBunnyHopBeforeLanding && inAir)
        s.jumpHeld = 1;

    // Rescales the velocity by old/new time scale. Going from 1 to 0.5 doubles it, matching target
    // = moveSpeed / ts.
    if (static_cast<double>(s.lastTimeScale) != ts)
        body->SetLinearVelocity(body->GetLinearVelocity() * static_cast<float>(s.lastTimeScale / ts));
    s.lastTimeScale = static_cast<float>(ts);

    RecordTakeOff(s, TakeOff{shocked, doJump, sliding, inAir, wasInAir, hv, m, actionBits, t});

    {
        // The handler may delete the player.
        PhysicsObjectWatch watch(GetEntity(), this);
        // The landing speed is taken even when no message is sent. A deleted object ends the step
        // at once.
        const float landing = s.TakeLandingSpeed(v.y);
        if (!noHitMessage)
            ReportLanding(landing, ts);
        if (!watch.ObjectAlive())
            return;
    }

    // A landing clears the knock and the double jump. A press made within the pre-landing window
    // becomes a hop delayed by its hold time; otherwise the hop window opens.
    if (wasInAir && onGround) {
        s.flags &= ~(kKnocked | kDoubleJumpUsed);
        s.timeSinceLanding = 0.0f;
        if (s.jumpKeyTimer > 0.0f && s.jumpKeyTimer < mp.SecondsWhenYouCanBunnyHopBeforeLanding && jump &&
            hopAllowed) {
            bunny = true;
            hopDelay = s.jumpKeyTimer;
        } else {
            s.flags |= kBunnyHopWindow;
        }
        s.moveSpeed = static_cast<float>(hv.Length() * ts);
    }

    // The cap also catches a hop that overshot on the previous step.
    if (s.moveSpeed > mp.MaximalBunnyHopSpeed)
        s.moveSpeed = mp.MaximalBunnyHopSpeed;
    if (bunny) {
        s.flags &= ~(kKnocked | kBunnyHopWindow);
        s.timeSinceBunnyHop = 0.0f;
        if (s.moveSpeed < mp.MaximalBunnyHopSpeed) {
            // Later hops gain less. With max 20, speed 12, acceleration 0.1 and no delay: 8^1.4 ≈
            // 18.4, giving 13.84.
            const float ease = std::max(0.0f, 1.0f - hopDelay * mp.BunnyHopDifficulty);
            s.moveSpeed += static_cast<float>(std::pow(mp.MaximalBunnyHopSpeed - s.moveSpeed, 1.4)) *
                           mp.BunnyHopAcceleration * ease;
        } else {
            s.moveSpeed = mp.MaximalBunnyHopSpeed;
        }
    } else if (s.timeSinceLanding > mp.SecondsWhenYouCanBunnyHopAfterLanding && onGround) {
        s.flags &= ~(kKnocked | kBunnyHopWindow);
        s.moveSpeed = mp.PlayerSpeed;
    }

    if (sliding) {
        m = hv.Normalized();
    } else if (inAir) {
        bool braking = false;
        m = SteerInAir(s, m, forward, side, mp.SlowdownDuringJump, t, braking);
    } else if (s.moveSpeed < mp.PlayerSpeed) {
        s.moveSpeed = mp.PlayerSpeed;
    }

    // Dividing by ts undoes the scaling applied to moveSpeed at landing.
    const float target = static_cast<float>(s.moveSpeed / ts);
    const float mass = body->GetMass();
    // Riding a fast body: its upward push is cancelled unless jump is held.
    if (platform.Length() > 5.0f && s.jumpKeyTimer <= 0.0f && v.y > 0.0f)
        body->ApplyLinearImpulse(Vector3(0.0f, -mass * v.y, 0.0f));
    Vector3 dv;
    bool walking = false;
    // The jump sets the vertical velocity to at least JumpStrength × 8 directly.
    if (doJump) {
        // A velocity jump: no probe, only the horizontal part is steered.
        Vector3 now = body->GetLinearVelocity();
        if (now.y < mp.JumpStrength * 8.0f) {
            now.y = mp.JumpStrength * 8.0f;
            body->SetLinearVelocity(now);
        }
        dv = WalkChange(mp, m, hv, target);
    } else {
        const int probe = ProbeStep(m, 1.0f);
        switch (probe) {
        // Probe 4 cancels half the horizontal motion and resets the air direction and speed.
        case 4:
            s.flags &= ~kOnStep;
            dv = hv * -0.5f;
            s.airDirection = kZero;
            s.moveSpeed = mp.PlayerSpeed;
            break;
        case 3:
        case 2:
        case 1:
            s.flags |= kOnStep;
            dv = ClimbChange(probe, m, v, target);
            break;
        default:
            s.flags &= ~kOnStep;
            if (inAir) {
                // Strong control while the motion follows the input.
                const bool strong = hv.Dot(input) > 0.0f;
                // The input direction is used, not the air steering result held in m.
                dv = (m * target - hv) * (strong ? mp.StrongAirControl : mp.WeakAirControl);
            } else {
                dv = WalkChange(mp, m, hv, target);
                walking = true;
            }
            break;
        }
    }

    // A shock scales the change from 0 up to full as it runs out.
    if (shocked)
        dv *= ShockShare(mp.ShockedTime, s.shockedTimer);
    if (t == 0.0f)
        gLog.Printf("Zero actionDelta!!\n");
    // At t = 1/60 the impulse is dv × mass, i.e. a velocity change of exactly dv.
    body->ApplyLinearImpulse(dv * (mass * t * 60.0f));
    // Snapping applies only to ground walking; jumps, climbs and air control keep the raw impulse.
    if (walking && onGround)
        SettleWalk(*body, m, hv, target);
    actionBits = 0;
    s.previousVelocity = v;
}
