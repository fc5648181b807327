// The physics object's save-stream block and the player's movement section.
//
// Layout, little-endian, no padding (f32 IEEE single, Vector3 = 3 x f32):
//   i32 type; f32 size (-1.0 for a derived size);   <- read by the owner
//   u16 token 24134; u32 flags; i8 rotation mode; Vector3 velocity;
//   Vector3 angular velocity; u8 collision group; u8 awake; i8 in world;
//   i8 line traces; f32 mass, friction, restitution, linear damping,
//   angular damping; i8 keyframed; f32 inertia scale; 9 x f32 local inertia
//   tensor by columns;
//   with flag 0x2: 4 x f32 sight (range, near, horizontal half-angle,
//     vertical angle), Vector3 move velocity, Vector3 floor normal,
//     f32 movement constant, u8 always on floor, u8 on floor;
//   i8 has player state; the player section when 1;
//   the action-list section (its own token 24145).
// Player section:
//   f32 step time; u8 bits (0-4 flags bits 0-4, 5 jump held, 6 saved byte,
//   7 has time-scale gravity); u8 flung; f32 jump key timer, time since
//   jump, time since landing; Vector3 air direction; i32 air action bits;
//   i32 saved int; f32 flying timer, shocked timer; u32 saved word after it;
//   Vector3 previous velocity; f32 move speed; u8 slope counter; f32 last
//   time scale; f32 saved (-100); u32 saved word; 2 x f32 saved; 3 x f32
//   zero; f32 stored fall speed; Vector3 last position; i32 frames since
//   the last wall check; u8 (bit 0 restore flag, bit 1 attached or attach
//   requested).
#include "physics/objects/PhysicsObject.h"

#include "core/SaveToken.h"
#include "core/SectionReader.h"
#include "core/StreamValue.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitWorld.h"
#include "physics/objects/ObjectAction.h"
#include "physics/objects/PhysicsObjectActionList.h"
#include "world/World.h"
#include "world/WorldHost.h"

#include <cstring>

namespace {

constexpr uint8_t kAttachRequested = 0x20;
constexpr uint8_t kAttached = 0x40;

uint32_t FrameCounter(const HavokWorld* level)
{
    World* w = level && level->GetOwnerWorld() ? level->GetOwnerWorld() : GetHostWorld();
    return w ? w->frameCounter : 0;
}

// Everything of the object block after the token, before anything is applied.
struct ObjectBlock {
    uint32_t flags;
    int8_t mode;
    Vector3 velocity, angularVelocity;
    uint8_t group, awake;
    int8_t inWorld, lineTraces;
    float mass, friction, restitution, linearDamping, angularDamping;
    int8_t keyframed;
    float inertiaScale;
    KitMatrix3 inertia;
    float sight[4];
    Vector3 monsterMoveVelocity, floorNormal;
    float monsterMovementConst;
    uint8_t alwaysOnFloor, onFloor;
    int8_t hasPlayerState;
};

bool ReadObjectBlock(SectionReader& in, ObjectBlock& b)
{
    b.flags = in.Get<uint32_t>();
    b.mode = in.Get<int8_t>();
    b.velocity = in.Vec();
    b.angularVelocity = in.Vec();
    b.group = in.Get<uint8_t>();
    b.awake = in.Get<uint8_t>();
    b.inWorld = in.Get<int8_t>();
    b.lineTraces = in.Get<int8_t>();
    b.mass = in.Get<float>();
    b.friction = in.Get<float>();
    b.restitution = in.Get<float>();
    b.linearDamping = in.Get<float>();
    b.angularDamping = in.Get<float>();
    b.keyframed = in.Get<int8_t>();
    b.inertiaScale = in.Get<float>();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            b.inertia(row, column) = in.Get<float>();
    if (b.flags & PhysicsObject::FLAG_MONSTER) {
        for (float& f : b.sight)
            f = in.Get<float>();
        b.monsterMoveVelocity = in.Vec();
        b.floorNormal = in.Vec();
        b.monsterMovementConst = in.Get<float>();
        b.alwaysOnFloor = in.Get<uint8_t>();
        b.onFloor = in.Get<uint8_t>();
    }
    b.hasPlayerState = in.Get<int8_t>();
    return in.Ok();
}

// A setter is called only for a value that differs (a NaN always does).
template <class Getter, class Setter>
void SetIfChanged(float value, Getter get, Setter set)
{
    if (!(value == get()))
        set(value);
}

// The player section as read, before anything is applied.
struct PlayerSection {
    float step;
    uint8_t bits, flung;
    float timers[3];
    Vector3 air;
    int32_t airBits, savedInt;
    float flying, shocked;
    uint32_t afterShock;
    Vector3 previousVelocity;
    float speed;
    uint8_t slope;
    float timeScale, minus100;
    uint32_t word;
    float floats[2];
    float fall;
    Vector3 position;
    int32_t framesSince;
    uint8_t last;
};

bool ReadPlayerSection(SectionReader& in, PlayerSection& p)
{
    p.step = in.Get<float>();
    p.bits = in.Get<uint8_t>();
    p.flung = in.Get<uint8_t>();
    for (float& t : p.timers)
        t = in.Get<float>();
    p.air = in.Vec();
    p.airBits = in.Get<int32_t>();
    p.savedInt = in.Get<int32_t>();
    p.flying = in.Get<float>();
    p.shocked = in.Get<float>();
    p.afterShock = in.Get<uint32_t>();
    p.previousVelocity = in.Vec();
    p.speed = in.Get<float>();
    p.slope = in.Get<uint8_t>();
    p.timeScale = in.Get<float>();
    p.minus100 = in.Get<float>();
    p.word = in.Get<uint32_t>();
    p.floats[0] = in.Get<float>();
    p.floats[1] = in.Get<float>();
    for (int i = 0; i < 3; ++i)
        in.Get<float>();
    p.fall = in.Get<float>();
    p.position = in.Vec();
    p.framesSince = in.Get<int32_t>();
    p.last = in.Get<uint8_t>();
    return in.Ok();
}

void ApplyPlayerSection(const PlayerSection& p, PlayerMoveState& s, PhysicsObject& owner)
{
    s.stepTimeAccumulator = p.step;
    s.flags = static_cast<uint8_t>((s.flags & ~0x1F) | (p.bits & 0x1F));
    s.jumpHeld = (p.bits >> 5) & 1;
    s.savedByte = (p.bits >> 6) & 1;
    // The time-scale gravity comes back with the world's gravity as offset.
    if ((p.bits & 0x80) && owner.body && owner.havokWorld) {
        KitWorld* kit = owner.havokWorld->GetKitWorld();
        if (s.timeScaleGravity) {
            static_cast<GravityAction*>(s.timeScaleGravity)->SetOffset(kit->GetGravity());
        } else {
            s.timeScaleGravity = new GravityAction(owner.body, kit->GetGravity());
            kit->AddAction(s.timeScaleGravity);
        }
    }
    s.flung = p.flung & 1;
    s.jumpKeyTimer = p.timers[0];
    s.timeSinceJump = p.timers[1];
    s.timeSinceLanding = p.timers[2];
    s.airDirection = p.air;
    s.airActionBits = static_cast<uint32_t>(p.airBits);
    s.savedInt = p.savedInt;
    s.flyingTimer = p.flying;
    s.shockedTimer = p.shocked;
    s.savedAfterShock = p.afterShock;
    s.previousVelocity = p.previousVelocity;
    s.moveSpeed = p.speed;
    s.slopeCounter = p.slope;
    s.lastTimeScale = p.timeScale;
    s.savedMinus100 = p.minus100;
    s.savedWord = p.word;
    s.savedFloats[0] = p.floats[0];
    s.savedFloats[1] = p.floats[1];
    s.storedFallSpeed = p.fall;
    s.lastPosition = p.position;
    s.lastWallCheckFrame = FrameCounter(owner.havokWorld) - static_cast<uint32_t>(p.framesSince);
    s.restoreFlag = p.last & 1;
    // A player saved attached asks to attach again at its next move.
    s.flags = static_cast<uint8_t>(s.flags & ~(kAttachRequested | kAttached));
    if (p.last & 2)
        s.flags |= kAttachRequested;
}

} // namespace

void PlayerMoveState::Save(Stream& stream, const PhysicsObject& owner) const
{
    WriteValue(stream, stepTimeAccumulator);
    uint8_t bits = static_cast<uint8_t>(flags & 0x1F);
    bits |= jumpHeld ? 0x20 : 0;
    bits |= savedByte ? 0x40 : 0;
    bits |= timeScaleGravity ? 0x80 : 0;
    WriteValue(stream, bits);
    WriteValue(stream, static_cast<uint8_t>(flung ? 1 : 0));
    WriteValue(stream, jumpKeyTimer);
    WriteValue(stream, timeSinceJump);
    WriteValue(stream, timeSinceLanding);
    WriteValue(stream, airDirection);
    WriteValue(stream, static_cast<int32_t>(airActionBits));
    WriteValue(stream, savedInt);
    WriteValue(stream, flyingTimer);
    WriteValue(stream, shockedTimer);
    WriteValue(stream, savedAfterShock);
    WriteValue(stream, previousVelocity);
    WriteValue(stream, moveSpeed);
    WriteValue(stream, slopeCounter);
    WriteValue(stream, lastTimeScale);
    WriteValue(stream, savedMinus100);
    WriteValue(stream, savedWord);
    WriteValue(stream, savedFloats[0]);
    WriteValue(stream, savedFloats[1]);
    for (int i = 0; i < 3; ++i)
        WriteValue(stream, 0.0f);
    WriteValue(stream, storedFallSpeed);
    WriteValue(stream, lastPosition);
    // Saved while the World's counter was lastWallCheckFrame + frames.
    WriteValue(stream, static_cast<int32_t>(FrameCounter(owner.havokWorld) - lastWallCheckFrame));
    uint8_t last = restoreFlag ? 1 : 0;
    if (flags & (kAttachRequested | kAttached))
        last |= 2;
    WriteValue(stream, last);
}

bool PlayerMoveState::Load(Stream& stream, PhysicsObject& owner)
{
    SectionReader in(stream);
    PlayerSection section;
    if (!ReadPlayerSection(in, section))
        return false;
    ApplyPlayerSection(section, *this, owner);
    return true;
}

bool PhysicsObject::SavePO(Stream& stream)
{
    WriteValue(stream, static_cast<int32_t>(type));
    WriteValue(stream, (flags & FLAG_DERIVED_SIZE) ? -1.0f : size);
    if (!WriteToken(stream, kTokenPhysicsObject))
        return false;
    WriteValue(stream, flags);
    WriteValue(stream, static_cast<int8_t>(rotationMode));
    WriteValue(stream, GetVelocity());
    WriteValue(stream, GetAngularVelocity());
    WriteValue(stream, static_cast<uint8_t>(GetCollisionGroup() & 0xFF));
    WriteValue(stream, static_cast<uint8_t>(IsActive() ? 1 : 0));
    WriteValue(stream, static_cast<int8_t>(IsEnabled() ? 1 : 0));
    WriteValue(stream, static_cast<int8_t>(CanLineTraceCollision() ? 1 : 0));
    WriteValue(stream, GetMass());
    WriteValue(stream, GetFriction());
    WriteValue(stream, GetRestitution());
    WriteValue(stream, GetLinearDamping());
    WriteValue(stream, GetAngularDamping());
    WriteValue(stream, static_cast<int8_t>(IsPinned() ? 1 : 0));
    WriteValue(stream, inertiaScale);
    const KitMatrix3 inertia = body ? body->GetInertiaLocal() : KitMatrix3();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            WriteValue(stream, inertia(row, column));
    if (flags & FLAG_MONSTER) {
        WriteValue(stream, sightRange);
        WriteValue(stream, sightNearDistance);
        WriteValue(stream, sightHorizontalHalfAngle);
        WriteValue(stream, sightVerticalAngle);
        WriteValue(stream, monsterMoveVelocity);
        WriteValue(stream, floorNormal);
        WriteValue(stream, monsterMovementConst);
        WriteValue(stream, monsterAlwaysOnFloor);
        WriteValue(stream, monsterOnFloor);
    }
    WriteValue(stream, static_cast<int8_t>(playerState ? 1 : 0));
    if (playerState)
        playerState->Save(stream, *this);
    if (actions)
        return actions->SaveActions(stream, listener);
    return PhysicsObjectActionList(body).SaveActions(stream, listener);
}

bool PhysicsObject::LoadPO(Stream& stream)
{
    if (!CheckToken(stream, kTokenPhysicsObject, kTokenFailPhysicsObject))
        return false;
    if (!body)
        return false;
    SectionReader in(stream);
    ObjectBlock b;
    if (!ReadObjectBlock(in, b))
        return false;
    // A stream that announces a player section for an object without one
    // is refused; the section is read whole before anything is applied.
    if (b.hasPlayerState == 1 && !playerState)
        return false;
    PlayerSection player;
    if (b.hasPlayerState == 1 && !ReadPlayerSection(in, player))
        return false;

    if ((b.flags & FLAG_HARD_DEACTIVATOR) && !(flags & FLAG_HARD_DEACTIVATOR))
        SetHardDeactivator();
    // An object the hard deactivator holds keeps the flag that releases it.
    flags = b.flags | (flags & FLAG_HARD_DEACTIVATOR);
    SetIfChanged(b.mass, [this] { return GetMass(); }, [this](float v) { SetMass(v); });
    SetIfChanged(b.friction, [this] { return GetFriction(); }, [this](float v) { SetFriction(v); });
    SetIfChanged(b.restitution, [this] { return GetRestitution(); }, [this](float v) { SetRestitution(v); });
    SetIfChanged(b.linearDamping, [this] { return GetLinearDamping(); }, [this](float v) { SetLinearDamping(v); });
    SetIfChanged(b.angularDamping, [this] { return GetAngularDamping(); }, [this](float v) { SetAngularDamping(v); });
    EnableLineTraceCollisions(b.lineTraces != 0);
    if (b.group != GetCollisionGroup())
        SetCollisionGroup(b.group);
    if (b.inWorld && !IsEnabled())
        Enable(true);
    if (static_cast<uint8_t>(b.mode) != rotationMode)
        SetFreedomOfRotation(b.mode, 1.0f);
    if (b.keyframed)
        SetPinned(true);
    if (!(b.velocity == GetVelocity()))
        SetVelocity(b.velocity);
    if (!(b.angularVelocity == GetAngularVelocity()))
        SetAngularVelocity(b.angularVelocity);
    inertiaScale = b.inertiaScale;
    body->SetInertiaLocal(b.inertia);
    if (b.flags & FLAG_MONSTER) {
        sightRange = b.sight[0];
        sightNearDistance = b.sight[1];
        sightHorizontalHalfAngle = b.sight[2];
        sightVerticalAngle = b.sight[3];
        monsterMoveVelocity = b.monsterMoveVelocity;
        floorNormal = b.floorNormal;
        monsterMovementConst = b.monsterMovementConst;
        monsterAlwaysOnFloor = b.alwaysOnFloor;
        monsterOnFloor = b.onFloor;
    }
    if (b.hasPlayerState == 1) {
        ApplyPlayerSection(player, *playerState, *this);
        playerState->lastPosition = GetPosition();
    }
    Activate(b.awake != 0);
    if (!actions)
        actions = new PhysicsObjectActionList(body);
    actions->SetBody(body);
    return actions->LoadActions(stream, listener);
}
