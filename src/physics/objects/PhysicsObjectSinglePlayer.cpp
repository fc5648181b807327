// The script-driven movement step of a player: the action bits and two
// directions become one impulse on the body, after deciding whether the
// player is on a ladder, flung, riding a body, on the ground, in the air,
// sliding, shocked or on ice, and what stands in front of it.
#include "physics/objects/PhysicsObject.h"
#include "physics/objects/PhysicsObjectSinglePlayer.h"

#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/ObjectAction.h"
#include "physics/world/PhysicsEngine.h"
#include "physics/objects/PhysicsObjectActionList.h"
#include "physics/objects/PhysicsObjectWatch.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cmath>

using namespace single_player;

namespace {

const Vector3 kUp(0.0f, 1.0f, 0.0f);
const Vector3 kZero(0.0f, 0.0f, 0.0f);

Vector3 Normalized(Vector3 v)
{
    v.Normalize();
    return v;
}

// The carrying velocity of the transporter that owns the body, if any.
bool TransporterVelocity(const KitBody& below, Vector3& velocity)
{
    const Entity* owner = below.GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER);
    const PhysicsObject* object = owner ? owner->physicsObject : nullptr;
    const POAction* action =
        object && object->actions ? object->actions->FindAction(PO_ACTION_TRANSPORTER) : nullptr;
    if (!action)
        return false;
    float strength = 0.0f;
    static_cast<const TransporterAction*>(action)->GetParameters(velocity, strength);
    return true;
}

// Ice traction: the normal ground share 0.2 with the input along the
// motion, down to 0.2 x IceSlideModifier at the worst angle or standing.
// A worst-angle cosine of 1.0 or more leaves only the worst share.
float IceShare(const PhysicsTuning::PlayerMove& tuning, const Vector3& m, const Vector3& hv)
{
    const float a = tuning.IceSlideAngleModifier;
    float c = 0.0f;
    if (a < 1.0f) {
        c = a;
        const float speed = hv.Length();
        if (speed > 0.001f)
            c = std::fmax(m.Dot(hv) / speed, a);
        c = (c - a) / (1.0f - a);
    }
    const double exponent = c * std::log10(static_cast<double>(0.2f)) +
                            (1.0f - c) * std::log10(static_cast<double>(tuning.IceSlideModifier * 0.2f));
    return static_cast<float>(std::pow(10.0, exponent));
}

} // namespace

void PhysicsObject::ExecAction(const Vector3& first, const Vector3& second)
{
    onLadder = 0;
    if (!playerState || !body || !body->GetWorld()) {
        actionBits = 0;
        return;
    }
    PlayerMoveState& s = *playerState;
    PhysicsEngine* engine = EngineOf(*this);
    const PhysicsTuning::PlayerMove& pm = TuningOf(*this).playerMove;
    const double ts = TimeScale();
    World* world = WorldOf(*this);
    const float r = size * 0.2f;

    // A script changed PlayerSpeed: players at the old speed take the new.
    if (pm.PlayerSpeed != pm.CurrentPlayerSpeed && s.moveSpeed == pm.CurrentPlayerSpeed) {
        s.moveSpeed = pm.PlayerSpeed;
        if (engine)
            engine->tuning.playerMove.ResetPlayerSpeed = true;
    }
    body->Activate();
    if (s.moveSpeed == 0.0f)
        s.moveSpeed = pm.PlayerSpeed;

    actionBits &= kForward | kBack | kStrafeAgainst | kStrafeAlong | kJump;
    if (s.flyingTimer != 0.0f)
        s.flung = 1;

    if (ts != 1.0 && !s.flung) {
        ApplyTimeScaleGravity(ts);
    } else {
        if (s.flung)
            actionBits &= ~kJump;
        DropTimeScaleGravity();
    }

    Vector3 v = body->GetLinearVelocity();
    const bool inLadderZone = InLadderZone(world);
    if (LadderOrFlyingStep(first, second, v, inLadderZone, true))
        return;

    // Ground contact and what lies below.
    StickToFloor();
    const bool onIce = world && world->IsInIceZone(GetPawnFloorPos());
    KitBody* below = FindUnderBody(0.5f * r);
    Vector3 platform(0.0f, 0.0f, 0.0f);
    if (below) {
        Vector3 carrying;
        if (TransporterVelocity(*below, carrying)) {
            v -= carrying;
        } else if (!below->IsFixed()) {
            platform = below->GetLinearVelocity();
            v -= platform;
            if (s.flags & kAttachRequest) {
                s.flags = static_cast<uint8_t>((s.flags | kAttached) & ~kAttachRequest);
                s.underBody = below;
                s.underBodyOffset = body->GetPosition() - below->GetPosition();
            }
        }
    }
    if (v.y < TuningOf(*this).globalData.MinimalFallSpeedToDisableJump && !s.jumpHeld)
        actionBits &= ~kJump;
    EnableGravity(true);

    const bool wasInAir = (s.flags & kInAir) != 0;
    bool onGround = FloorCheck(-7.0f, 4.5f, nullptr, false, true) || JitterFloorCheck(-7.0f, 4.5f);
    bool fwd = (actionBits & kForward) != 0;
    bool inAir = !onGround && !(s.flags & kOnStep) && !inLadderZone;
    s.flags = static_cast<uint8_t>(inAir ? s.flags | kInAir : s.flags & ~kInAir);
    if (!inAir)
        s.flung = 0;

    // Six steps in a row on a floor steeper than the slide angle slide.
    const bool sliding = CountSlope(onGround, pm.SlopeAngleToSlide);
    if (sliding) {
        fwd = false;
        inAir = true;
    }

    const bool shocked = pm.ShockedTime > s.shockedTimer;
    if (shocked)
        onGround = false;

    const Vector3 hv(v.x, 0.0f, v.z);
    const bool releasedBefore = s.jumpKeyTimer < 0.0f;
    const bool jump = (actionBits & kJump) != 0;
    if (!jump)
        s.jumpHeld = 0;

    // Riding a body: follow it until a jump.
    if (s.flags & kAttached) {
        KitBody* under = s.underBody;
        if (jump || !KitBody::IsLive(under) || !under->GetWorld()) {
            s.underBody = nullptr;
            s.flags &= ~kAttached;
        } else {
            body->SetPosition(under->GetPosition() + s.underBodyOffset + Vector3(0.0f, 0.1f, 0.0f));
            body->SetLinearVelocity(under->GetLinearVelocity());
            return;
        }
    }

    const Vector3 side(second.x, 0.0f, second.z);
    const Vector3 forward = kUp.Cross(side);
    Vector3 m = Normalized(InputDirection(actionBits, forward, side));

    // Without input the player is held by contact friction; with input (or
    // on ice) the impulses alone steer it.
    body->SetFriction(onIce || actionBits != 0 ? 0.0f : 1.0f);

    const float t = TakeStepTime();
    TickTimers(s, jump, t);

    const bool doubleJump = releasedBefore && jump && wasInAir && !(s.flags & kDoubleJumpUsed) &&
                            std::fabs(v.y) < pm.AbsoluteVerticalVelocityBelowWhichDoubleJumpHappens;
    if (doubleJump)
        s.flags |= kDoubleJumpUsed;
    const bool doJump = (jump && !wasInAir && !s.jumpHeld) || doubleJump;
    if (doJump)
        s.timeSinceJump = 0.0f;
    bool bunny = (s.flags & kBunnyHopWindow) && doJump && !doubleJump;
    if (s.jumpKeyTimer > pm.SecondsWhenYouCanBunnyHopBeforeLanding && inAir)
        s.jumpHeld = 1;

    if (static_cast<double>(s.lastTimeScale) != ts)
        body->SetLinearVelocity(body->GetLinearVelocity() * static_cast<float>(s.lastTimeScale / ts));
    s.lastTimeScale = static_cast<float>(ts);

    RecordTakeOff(s, TakeOff{shocked, doJump, sliding, inAir, wasInAir, hv, m, actionBits, t});

    {
        // The handler may delete the player.
        PhysicsObjectWatch watch(GetEntity(), this);
        ReportLanding(s.TakeLandingSpeed(v.y), ts);
        if (!watch.ObjectAlive())
            return;
    }

    if (wasInAir && onGround) {
        s.flags &= ~(kKnocked | kDoubleJumpUsed);
        s.timeSinceLanding = 0.0f;
        if (s.jumpKeyTimer > 0.0f && s.jumpKeyTimer < pm.SecondsWhenYouCanBunnyHopBeforeLanding && jump)
            bunny = true;
        else
            s.flags |= kBunnyHopWindow;
        s.moveSpeed = static_cast<float>(hv.Length() * ts);
    }

    if (s.moveSpeed > pm.MaximalBunnyHopSpeed)
        s.moveSpeed = pm.MaximalBunnyHopSpeed;
    if (bunny) {
        s.flags &= ~(kKnocked | kBunnyHopWindow);
        if (s.moveSpeed < pm.MaximalBunnyHopSpeed)
            s.moveSpeed += (pm.MaximalBunnyHopSpeed - s.moveSpeed) * pm.BunnyHopAcceleration;
        else
            s.moveSpeed = pm.MaximalBunnyHopSpeed;
    } else if (s.timeSinceLanding > pm.SecondsWhenYouCanBunnyHopAfterLanding && onGround) {
        s.flags &= ~(kKnocked | kBunnyHopWindow);
        s.moveSpeed = pm.PlayerSpeed;
    }

    if (sliding) {
        m = Normalized(hv);
    } else if (inAir) {
        m = SteerInAir(s, m, forward, side, pm.SlowdownDuringJump, t, fwd);
    } else if (s.moveSpeed < pm.PlayerSpeed) {
        s.moveSpeed = pm.PlayerSpeed;
    }

    float target = static_cast<float>(s.moveSpeed / ts);
    const int probe = ProbeStep(m, 1.0f);
    const float mass = body->GetMass();
    // Riding a fast body: its upward push is cancelled unless jump is held.
    if (platform.Length() > 5.0f && s.jumpKeyTimer <= 0.0f && v.y > 0.0f)
        body->ApplyLinearImpulse(Vector3(0.0f, -mass * v.y, 0.0f));
    const float j = doJump ? static_cast<float>(pm.JumpStrength * 0.7 * pm.PlayerSpeed / ts) : 0.0f;

    Vector3 dv;
    switch (probe) {
    case 4: // a wall: jump straight up, or lose half the speed along it
        s.flags &= ~kOnStep;
        dv = doJump ? kUp * j - v : hv * -0.5f;
        s.airDirection = kZero;
        s.moveSpeed = pm.PlayerSpeed;
        break;
    case 3:
        s.flags |= kOnStep;
        dv = ClimbChange(3, m, v, target);
        break;
    case 2:
        s.flags |= kOnStep;
        dv = doJump ? kUp * j + m * (0.3f * target) - v : ClimbChange(2, m, v, target);
        break;
    case 1:
        s.flags |= kOnStep;
        dv = doJump ? kUp * j + m * target - v : ClimbChange(1, m, v, target);
        break;
    default:
        s.flags &= ~kOnStep;
        if (doJump) {
            if (onIce) {
                s.moveSpeed = static_cast<float>((hv * static_cast<float>(ts)).Length());
                target = hv.Length();
            }
            dv = kUp * j + m * target - v;
        } else if (inAir) {
            const bool strong = hv.Length() * 0.05f * (fwd ? 1.0f : 0.0f) != 0.0f;
            dv = (m * target - hv) * (strong ? pm.StrongAirControl : pm.WeakAirControl);
        } else if (onIce) {
            if (wasInAir) {
                s.moveSpeed *= pm.PlayerSpeed / pm.PlayerSpeedIce;
                target = static_cast<float>(s.moveSpeed / ts);
            }
            dv = (m * (target * pm.PlayerSpeedIce / pm.PlayerSpeed) - hv) * IceShare(pm, m, hv);
        } else {
            dv = (m * target - hv) * 0.2f;
        }
        break;
    }

    // Control comes back in proportion to the time since a shock.
    if (shocked)
        dv *= ShockShare(pm.ShockedTime, s.shockedTimer);
    body->ApplyLinearImpulse(dv * mass);
    actionBits = 0;
    s.previousVelocity = v;
}
