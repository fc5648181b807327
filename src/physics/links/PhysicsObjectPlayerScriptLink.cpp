// The PLAYER entries' road to a player's physics object and controller.
#include "physics/links/PhysicsObjectScriptLink.h"

#include "engine/Engine.h"
#include "net/manager/NetManager.h"
#include "physics/objects/PhysicsObject.h"

namespace {

// The floor ray's ends below and above the body, in fifths of its size.
constexpr float kFloorCheckLow = -8.5f;
constexpr float kFloorCheckHigh = 4.5f;

} // namespace

bool PhysicsObjectScriptLink::FloorCheck(PhysicsObject* o)
{
    // The ray ends come from the constants above, and the other arguments are fixed here, so
    // script callers cannot change them.
    return o->FloorCheck(kFloorCheckLow, kFloorCheckHigh, nullptr, false, true);
}

bool PhysicsObjectScriptLink::FloorCheckMP(PhysicsObject* o, float depth)
{
    // Unlike FloorCheck, this takes its depth from the caller.
    return o->FloorCheckMP(depth);
}

bool PhysicsObjectScriptLink::IsLocalPlayer(Entity* e)
{
    // This returns false for a null entity, or when there is no engine or no network manager.
    return e && gEngine && gEngine->netManager && gEngine->netManager->GetLocalPlayerEntity() == e;
}

void PhysicsObjectScriptLink::RunPlayerInput(PhysicsObject* o, uint32_t actions, float yaw, float pitch,
                                             float frameSeconds)
{
    // Without player state or a controller nothing changes, not even actionBits.
    if (!o->playerState || !o->controller)
        return;
    // The actions are stored before the run so it sees them, and GetActionBits later reads the
    // same field.
    o->actionBits = actions;
    o->RunPlayerInput(yaw, pitch, frameSeconds);
}

int PhysicsObjectScriptLink::GetPitch(PhysicsObject* o)
{
    return o->GetPitch();
}

int PhysicsObjectScriptLink::GetMPByte(PhysicsObject* o)
{
    return o->GetMPByte();
}

void PhysicsObjectScriptLink::SetMPByte(PhysicsObject* o, uint8_t value)
{
    o->SetMPByte(value);
}

float PhysicsObjectScriptLink::GetDistanceFromPoint(PhysicsObject* o, const Vector3& point)
{
    return o->GetDistanceFromPoint(point);
}

float PhysicsObjectScriptLink::GetCameraFix(PhysicsObject* o)
{
    return o->GetCameraFix();
}
