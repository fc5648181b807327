// The player move step: one saved input turned into a velocity (running,
// air control, jumps and bunny hops, slopes, ladders, explosion shock) and
// handed to collide-and-slide. Rates are per sixtieth of a second, scaled by
// the move's milliseconds; every decision uses the integer words that a
// predicting client has too, and the float work stays in single precision.
#include <cmath>

#include "physics/kit/KitBody.h"
#include "physics/kit/KitVector.h"
#include "physics/world/PhysicsTuning.h"
#include "physics/movement/PlayerController.h"
#include "physics/movement/PlayerControllerPhantom.h"
#include "script/Script.h"
#include "world/Entity.h"
#include "world/World.h"

namespace {

constexpr uint32_t kForward = 2;
constexpr uint32_t kBack = 4;
constexpr uint32_t kStrafeAgainst = 8;
constexpr uint32_t kStrafeAlong = 16;
constexpr uint32_t kJump = 32;
constexpr uint32_t kMovementKeys = kForward | kBack | kStrafeAgainst | kStrafeAlong;
// Equal to kMovementKeys | kJump: every other action bit is dropped each move.
constexpr uint32_t kKeptBits = 0x3e;
// Moves over 25 ms are halved until each part fits.
constexpr int kLongestMove = 25;
constexpr float kPi = 3.1415927f;

float Horizontal(const Vector3& v, Vector3& out)
{
    out = Vector3(v.x, 0.0f, v.z);
    return out.Length();
}

// The view's forward and sideways directions of a yaw word.
void YawAxes(int16_t yawWord, Vector3& forward, Vector3& side)
{
    // Yaw word 32767 is pi radians. At yaw 0 forward is (0, 0, 1) and side is (-1, 0, 0).
    float a = static_cast<float>(yawWord) * kPi / 32767.0f;
    forward = Vector3(std::sin(a), 0.0f, std::cos(a));
    side = Vector3(-std::cos(a), 0.0f, std::sin(a));
}

// Opposite keys cancel: forward and back together give no forward part.
Vector3 KeyDirection(uint32_t bits, const Vector3& forward, const Vector3& side)
{
    Vector3 move(0.0f, 0.0f, 0.0f);
    if (bits & kForward)
        move += forward;
    if (bits & kBack)
        move -= forward;
    if (bits & kStrafeAlong)
        move += side;
    if (bits & kStrafeAgainst)
        move -= side;
    return move;
}

// Millisecond counters stop at 255: 250 + 10 gives 255.
uint8_t AddSaturated(uint8_t counter, int ms)
{
    int sum = counter + ms;
    return static_cast<uint8_t>(sum > 255 ? 255 : sum);
}

bool IsZero(const Vector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

} // namespace

void PlayerController::playerMove(bool fromNetwork)
{
    // Nothing moves without a body in the world.
    if (!body || !body->IsInWorld())
        return;
    // Pinned overlap records mark the move as influenced from outside, so a replay reports no
    // differences for it.
    if (phantom->GetPinnedCount() > 0)
        ++externalInfluence;
    // Both input copies end up equal: the network input replaces the saved one, or the saved one
    // is copied to the live one.
    if (fromNetwork)
        savedInput = liveInput;
    else
        liveInput = savedInput;
    StoreLastPosition();
    RecordInput();
    internalPlayerMove();
    scriptCameraFix = state.cameraFix;
    // The body is pinned and put at the move's result.
    body->SetPinned(true);
    body->SetPosition(state.position);
    // Actions last for one move unless set again.
    savedInput.actions = 0;
    RecordState();
}

void PlayerController::internalPlayerMove()
{
    int ms = savedInput.milliseconds;
    // Example: 61 ms runs as 30 then 31; each is over 25, so 15, 15, 15 and 16.
    if (ms > kLongestMove) {
        PlayerInput whole = savedInput;
        savedInput.milliseconds = static_cast<uint8_t>(ms >> 1);
        internalPlayerMove();
        // The first half may have cleared bits.
        savedInput.actions = whole.actions;
        savedInput.yaw = whole.yaw;
        savedInput.pitch = whole.pitch;
        // The second half takes the rest, so an odd total loses no millisecond.
        savedInput.milliseconds = static_cast<uint8_t>(ms - (ms >> 1));
        internalPlayerMove();
        return;
    }
    MoveOnce();
}

bool PlayerController::InLadderZone() const
{
    World* level = GetLevel();
    if (!level)
        return false;
    // Checks the box's bottom and a point 10/11 of the half height above it; without a level the
    // player is never on a ladder.
    Vector3 feet = state.position - Vector3(0.0f, halfExtents.y, 0.0f);
    if (level->IsInLadderZone(feet))
        return true;
    feet.y += halfExtents.y * 10.0f / 11.0f;
    return level->IsInLadderZone(feet);
}

void PlayerController::MoveOnce()
{
    const PhysicsTuning::MultiPlayerMove& mp = tuning.multiPlayerMove;
    const PhysicsTuning::PlayerMove& pm = tuning.playerMove;
    // Tuning speeds are in units a second; speed is kept in thousandths, so a PlayerSpeed of 5 is
    // 5000.
    const float playerSpeed = mp.PlayerSpeed * 1000.0f;
    const float maxHopSpeed = mp.MaximalBunnyHopSpeed * 1000.0f;

    const int ms = savedInput.milliseconds;
    // The milliseconds are consumed here, so frame time gathers from zero for the next move.
    savedInput.milliseconds = 0;
    // A zero speed, as at the first move, starts at running speed.
    if (speed == 0)
        speed = SaturateToUInt16(playerSpeed);
    savedInput.actions &= kKeptBits;
    Vector3& velocity = state.velocity;
    // Each move starts from the quantized words, which a predicting client also has.
    velocity = DequantizeVelocity();
    const bool inLadder = InLadderZone();

    Vector3 forward, side;
    YawAxes(static_cast<int16_t>(savedInput.yaw), forward, side);

    if (inLadder && !(savedInput.actions & kJump)) {
        // Pitch word 32767 is pi/2. With pitch word 16384 and yaw 0, forward becomes (0, 1, 1)
        // normalized, so y is about 0.707 and the player climbs.
        forward.y = std::tan(static_cast<float>(static_cast<int16_t>(savedInput.pitch)) * kPi / 2.0f / 32767.0f);
        forward = KitNormalize3(forward);
        Vector3 move = KeyDirection(savedInput.actions, forward, side);
        // The vertical part becomes a fixed stair speed, which is then scaled by PlayerSpeed like
        // the rest of the move.
        if (move.y > 0.3f)
            move.y = pm.StairsUpSpeed;
        else if (move.y < -0.3f)
            move.y = -pm.StairsDownSpeed;
        else
            move.y = 0.0f;
        if (!IsZero(move)) {
            previousVerticalVelocity = velocity.y;
            // Velocity closes 20% of the gap to the target each move, whatever its length: from 0
            // toward 5 it reaches 1.
            velocity += (move * mp.PlayerSpeed - velocity) * 0.2f;
        } else {
            // With no keys the velocity loses 30% and the actions are cleared.
            velocity *= 0.7f;
            savedInput.actions = 0;
            previousVerticalVelocity = velocity.y;
        }
        state.moveTime = static_cast<uint8_t>(ms);
        MoveOnLadder(state);
        QuantizeVelocity();
        return;
    }

    // A fast enough fall drops the jump bit unless a jump is already invalidated.
    if (velocity.y < mp.MultiPlayerMinimalFallSpeedToDisableJump && !jumpInvalidation)
        savedInput.actions &= ~kJump;
    // The falling state of the previous move, read before this move updates it.
    const bool wasFalling = falling != 0;
    Vector3 floorNormal(0.0f, 1.0f, 0.0f);
    ValidatePosition();
    onGround = TestLoweredCapsule(floorNormal) ? 1 : 0;
    falling = !onGround && !inLadder ? 1 : 0;
    bool airborne = falling != 0;

    Vector3 hvel;
    float hspeed = Horizontal(velocity, hvel);
    bool sliding = false;
    if (onGround) {
        float d = floorNormal.y;
        // A probe normal pointing sideways or down is replaced by the floor check's normal.
        if (d <= 0.0f) {
            CheckFloor(floorNormal);
            d = floorNormal.y;
        }
        // A floor steeper than the slide angle slides, but only while moving horizontally; a
        // sliding player is treated as airborne.
        sliding = d < std::cos(pm.SlopeAngleToSlide * 0.01745329f);
        if (sliding) {
            if (hvel.LengthSquared() == 0.0f)
                sliding = false;
            else
                airborne = true;
        }
    }

    Vector3 wish = KitNormalize3(KeyDirection(savedInput.actions, forward, side));
    // Strong control when almost still (speed up to 0.01) or when the keys point along the motion;
    // otherwise, including no keys while moving, weak.
    float airControl = hvel.LengthSquared() <= 0.0001f || hvel.Dot(wish) > 0.0f ? mp.StrongAirControl
                                                                                : mp.WeakAirControl;
    const float shockedTime = mp.ShockedTime * 1000.0f;
    // sinceExplosion starts at 10000 ms; within ShockedTime of an explosion the player is never on
    // the ground.
    const bool shocked = sinceExplosion < shockedTime;
    if (shocked)
        onGround = 0;

    const bool jumpPressed = (savedInput.actions & kJump) != 0;
    // Releasing jump allows the next press to jump.
    if (!jumpPressed)
        jumpInvalidation = 0;
    sinceLanded = AddSaturated(sinceLanded, ms);
    // How long jump has been held, 0 once it is released.
    sinceJumped = jumpPressed ? AddSaturated(sinceJumped, ms) : 0;
    // wasFalling is the previous move's state, so the move that lands cannot take off through this
    // path; a landing hop goes through the bunny case.
    const bool canJump = jumpPressed && !wasFalling && !jumpInvalidation && !sliding;
    const float beforeLanding = mp.SecondsWhenYouCanBunnyHopBeforeLanding * 1000.0f;
    // Holding jump in the air longer than the before-landing window spoils the next hop.
    if (sinceJumped > beforeLanding && airborne)
        jumpInvalidation = 1;
    // The last movement keys set the take-off direction.
    if (savedInput.actions & kMovementKeys)
        lastNonZeroAction = static_cast<int32_t>(savedInput.actions);
    bool bunny = canBunnyHop && canJump;
    int landedAgo = sinceLanded;

    if (shocked) {
        int since = sinceExplosion + ms;
        sinceExplosion = static_cast<uint16_t>(since > 65535 ? 65535 : since);
        jumpAction = lastNonZeroAction;
        // Under shock the current horizontal speed becomes the speed: 7.25 units a second gives
        // 7250.
        speed = SaturateToUInt16(hspeed * 1000.0f);
        hasJumpVector = speed != 0;
    } else if (canJump) {
        canBunnyHop = 0;
        hasJumpVector = !IsZero(wish);
        jumpAction = lastNonZeroAction;
        // One take-off per press: while the box is still within the ground
        // probe's reach the held key would take off again, and the jump's
        // height would grow with the client's input rate.
        jumpInvalidation = 1;
    } else if (sliding) {
        canBunnyHop = 0;
        hasJumpVector = 0;
        jumpAction = 0;
    } else if (airborne && !wasFalling) {
        // Walked off an edge.
        hasJumpVector = hvel.LengthSquared() > 0.0f;
        jumpAction = lastNonZeroAction;
    }

    // A sudden rise of vertical velocity by more than 20 from a fall faster than 20 reports a hit
    // of the ground with that (negative) difference.
    if (velocity.y > previousVerticalVelocity && previousVerticalVelocity < -20.0f &&
        velocity.y - previousVerticalVelocity > 20.0f) {
        gScript.SendGameMessage("PLAYER_HIT_GROUND", "%e,%f", GetEntity(),
                                static_cast<double>(previousVerticalVelocity - velocity.y));
    }

    if (wasFalling && onGround) {
        sinceLanded = 0;
        // Jump pressed shortly before landing hops at once, timed from the press; otherwise a hop
        // stays allowed for a later press.
        if (jumpPressed && sinceJumped < beforeLanding) {
            landedAgo = sinceJumped;
            bunny = true;
        } else {
            canBunnyHop = 1;
        }
        // The landing keeps the horizontal speed.
        speed = SaturateToUInt16(hspeed * 1000.0f);
    }
    // Caps speed, including a hop gain that overshot on the last move.
    if (speed > maxHopSpeed)
        speed = SaturateToUInt16(maxHopSpeed);

    if (bunny) {
        canBunnyHop = 0;
        float f = 1.0f;
        if (mp.BunnyHopDifficulty > 0.0f) {
            // Late hops gain less: 100 ms with difficulty 2 gives f = 0.8.
            f = 1.0f - static_cast<float>(landedAgo) / 1000.0f * mp.BunnyHopDifficulty;
            if (f < 0.0f)
                f = 0.0f;
        }
        if (speed < maxHopSpeed) {
            double gap = mp.MaximalBunnyHopSpeed - static_cast<float>(speed) / 1000.0f;
            // Computed in double. Example: max 10, speed 6000 gives a gap of 4 and 4^1.4 of about
            // 6.96; with acceleration 0.1 and f 0.8 the gain is about 557, so 6557.
            double gain = std::pow(gap, static_cast<double>(1.4f)) * mp.BunnyHopAcceleration * f * 1000.0;
            speed = SaturateToUInt16(static_cast<float>(speed + gain));
        } else {
            speed = SaturateToUInt16(maxHopSpeed);
        }
    } else if (sinceLanded > mp.SecondsWhenYouCanBunnyHopAfterLanding * 1000.0f) {
        // The hop speed lasts only while the player keeps hopping.
        if (canBunnyHop) {
            canBunnyHop = 0;
            speed = SaturateToUInt16(playerSpeed);
        } else if (!wasFalling && !airborne) {
            speed = SaturateToUInt16(playerSpeed);
        }
    }

    // A sliding player is pushed along its own horizontal motion.
    if (sliding)
        wish = KitNormalize3(hvel);

    if (airborne) {
        Vector3 jumpDir = KitNormalize3(KeyDirection(static_cast<uint32_t>(jumpAction), forward, side));
        float d = -jumpDir.Dot(wish);
        // Example: 16 ms, SlowdownDuringJump 20 and keys straight against take-off (d = 1) take
        // 320 thousandths off; speed never drops below 1000 this way.
        if (hasJumpVector && d > 0.0f) {
            // Keys against the take-off direction brake.
            float slow = static_cast<float>(ms) * mp.SlowdownDuringJump * d;
            speed = speed <= slow ? 1000 : SaturateToUInt16(static_cast<float>(speed) - slow);
            airControl = 1.0f;
        }
        wish = jumpDir;
    } else if (speed < playerSpeed) {
        speed = SaturateToUInt16(playerSpeed);
    }
    const float spd = static_cast<float>(speed) / 1000.0f;

    enum { Other, Accelerating, Decelerating } kind = Other;
    Vector3 dv(0.0f, 0.0f, 0.0f);
    if (canJump) {
        // Take-off only raises vertical velocity; horizontal velocity is unchanged on that move.
        float takeOff = 8.0f * mp.JumpStrength;
        if (velocity.y < takeOff)
            velocity.y = takeOff;
    } else if (airborne) {
        dv = wish * spd - hvel;
        // The air push grows with speed: at 4 units a second k is 0.2, below 1 it stays at 0.05.
        float k = hspeed < 1.0f ? 0.05f : 0.05f * hspeed;
        dv *= k * airControl;
    } else {
        kind = IsZero(wish) ? Decelerating : Accelerating;
        float factor = kind == Accelerating ? mp.AccelerationWhenWalking : mp.DecelerationWhenWalking;
        Vector3 target = wish * spd;
        if (hspeed > 0.0001f) {
            // Splits the target into parts along and across the motion. Example: hvel (4, 0, 0)
            // and target (0, 0, 5) give p = 0, so a = -4 is clamped to -1 and dv = (-factor, 0,
            // 1).
            float p = target.Dot(hvel) / hspeed;
            Vector3 along = hvel * (p / hspeed);
            Vector3 across = target - along;
            float a = p - hspeed;
            a = a < -1.0f ? -1.0f : (a > 1.0f ? 1.0f : a);
            a *= factor;
            dv = hvel * (a / hspeed) + across * 0.2f;
        } else {
            // From rest the target is cut to length 1 before the factor.
            dv = target;
            float length = dv.Length();
            if (length > 1.0f)
                dv *= 1.0f / length;
            dv *= factor;
        }
    }
    if (shocked) {
        // Control returns as the shock wears off: right after an explosion r is near 1 and dv near
        // 0.
        float r = (shockedTime - static_cast<float>(sinceExplosion)) / shockedTime;
        if (r < 0.0f)
            r = 0.0f;
        dv *= 1.0f - r;
    }
    // Rates are per sixtieth of a second: 16 ms scales by 0.96.
    dv *= 60.0f * static_cast<float>(ms) / 1000.0f;
    previousVerticalVelocity = velocity.y;

    Vector3 old = velocity;
    velocity += dv;
    if (kind == Accelerating) {
        float n = velocity.Length();
        float before = old.Length();
        // Speed is snapped to the target after crossing it or coming within 3 of it: before 4.5,
        // target 5, result 5.4 is scaled back to 5.
        if (n > 0.1f && ((before < spd && spd < n && n < spd + 3.0f) || (before >= spd && spd - 3.0f < n && n < spd)))
            velocity *= spd / n;
    } else if (kind == Decelerating) {
        // Braking that would reverse the motion halves the old velocity instead.
        if (velocity.Dot(old) < 0.0f)
            velocity = old * 0.5f;
    }

    state.moveTime = static_cast<uint8_t>(ms);
    MoveAndSlide(state);
    QuantizeVelocity();
}

bool PlayerController::TestLoweredCapsule(Vector3& normalOut)
{
    // The probe reaches 1.5/5.5 of the half height: 0.136 for a half height of 0.5. The sweep box
    // covers the whole path, from the lowered bottom to the current top.
    float drop = halfExtents.y * 1.5f / 5.5f;
    Vector3 lowered = state.position - Vector3(0.0f, drop, 0.0f);
    SetSweepBox(lowered - halfExtents, state.position + halfExtents);
    float fraction;
    Vector3 normal;
    if (Sweep(state.position, lowered, fraction, normal) < 0)
        return false;
    normalOut = KitNormalize3(normal);
    // Any hit counts as ground, but only a walkable normal clears the step height.
    if (normalOut.y > slideCosine)
        state.stepHeight = 0;
    return true;
}

bool PlayerController::FloorCheckMP(float depthSteps)
{
    // Depth in steps of the half height over 5.5, so 1.5 steps reaches as far as the
    // lowered-capsule test; only whether something was hit is returned.
    float drop = depthSteps * halfExtents.y / 5.5f;
    Vector3 lowered = state.position - Vector3(0.0f, drop, 0.0f);
    SetSweepBox(lowered - halfExtents, state.position + halfExtents);
    float fraction;
    Vector3 normal;
    return Sweep(state.position, lowered, fraction, normal) >= 0;
}
