// The object's player operations, through its player controller.
#include "physics/objects/PhysicsObject.h"

#include "core/SystemInfo.h"
#include "physics/world/HavokWorld.h"
#include "physics/kit/KitBody.h"
#include "physics/world/PhysicsEngine.h"
#include "world/Entity.h"
#include "physics/movement/PlayerController.h"
#include "net/channel/PlayerInput.h"

namespace {

// Keeps a player's last position in the object's position form (the
// entity's origin), as the wall-passing check and the distance to the path
// read it; only for the controller of the body owner's own object.
class ObjectLastPosition final : public PlayerControllerOwner {
public:
    void StoreLastPosition(PlayerController& controller, const Vector3& bodyPosition) override
    {
        Entity* entity = controller.GetEntity();
        PhysicsObject* object = entity ? entity->physicsObject : nullptr;
        if (object && object->playerState && object->controller == &controller)
            object->playerState->lastPosition = bodyPosition + object->GetPivotOffset();
    }
};

ObjectLastPosition objectLastPosition;

} // namespace

void PhysicsObject::CreatePlayerController(const Vector3& position)
{
    if (!havokWorld || !havokWorld->GetEngine())
        return;
    // The controller moves the body itself: it starts where the body is.
    PlayerControllerSetup setup;
    setup.startPoint = body ? body->GetPosition() : position - GetPivotOffset();
    const float r = size * 0.2f;
    setup.extent = Vector3(2.0f * r, 5.5f * r, 2.0f * r);
    // The body stays free until the controller's first move pins it, so a
    // player that no input drives is moved by the single-player step.
    controller = new PlayerController(setup, havokWorld->GetKitWorld(), body, havokWorld->GetEngine()->tuning);
    controller->SetOwner(&objectLastPosition);
}

Vector3 PhysicsObject::ControllerGetVelocity() const
{
    return controller->GetVelocity();
}

void PhysicsObject::ControllerSetVelocity(const Vector3& velocity)
{
    controller->SetVelocity(velocity);
}

void PhysicsObject::ControllerTeleport(const Vector3& bodyPosition)
{
    controller->Teleport(bodyPosition);
}

void PhysicsObject::ControllerAddVelocity(const Vector3& velocity)
{
    controller->AddVelocity(velocity);
}

bool PhysicsObject::ControllerIsOnGround() const
{
    return controller->IsOnGround();
}

void PhysicsObject::ControllerPredictMove(bool interpolate)
{
    controller->PredictMove(interpolate);
}

bool PhysicsObject::FloorCheckMP(float depth)
{
    return controller ? controller->FloorCheckMP(depth) : false;
}

void PhysicsObject::SetPlayerFlying(float seconds)
{
    if (playerState)
        playerState->flyingTimer = seconds;
}

void PhysicsObject::HideFromPrediction()
{
    if (body)
        body->SetProperty(PROPERTY_HIDDEN_FROM_PREDICTION, 1);
}

void PhysicsObject::RunPlayerInput(float yaw, float pitch, float frameSeconds)
{
    if (!controller)
        return;
    controller->SetActions(actionBits);
    controller->AddFrameTime(frameSeconds);
    controller->SetViewAngles(yaw, pitch);
    controller->SetBody(body);
    controller->playerMove(false);
    actionBits = 0;
}

void PhysicsObject::RunNetPlayerInput(const PlayerInput* input, bool setCameraYaw, bool stampTime)
{
    if (!controller || !input)
        return;
    controller->SetLiveInput(*input);
    controller->SetBody(body);
    controller->playerMove(true);
    if (setCameraYaw)
        controller->SetCameraYaw(false);
    if (stampTime)
        controller->SetActionTime(GetTime());
    actionBits = 0;
}

void PhysicsObject::SetPlayerInputTime(uint32_t ms)
{
    if (controller)
        controller->SetActionTime(ms);
}

void PhysicsObject::SyncPlayerController()
{
    if (!controller)
        return;
    controller->SetBody(body);
    controller->SetCameraYaw(true);
    // Re-derives the velocity from its words, counting an influence.
    controller->AddVelocity(Vector3(0.0f, 0.0f, 0.0f));
}

int PhysicsObject::GetPitch() const
{
    return controller ? controller->GetPitch() : 0;
}

void PhysicsObject::SetMPByte(uint8_t value)
{
    if (!controller)
        return;
    if (controller->mpByte != value)
        controller->MarkInfluenced();
    controller->mpByte = value;
}

uint8_t PhysicsObject::GetMPByte() const
{
    return controller ? controller->mpByte : 0;
}

void PhysicsObject::MarkPlayerInfluenced()
{
    if (controller)
        controller->MarkInfluenced();
}

float PhysicsObject::GetDistanceFromPoint(const Vector3& p) const
{
    const Vector3 b = GetPosition();
    if (!playerState)
        return (b - p).Length();
    // The distance to the path of the player's last move.
    const Vector3 a = playerState->lastPosition;
    const Vector3 ab = b - a;
    const float t = ab.Dot(p - a);
    if (t <= 0.0f)
        return (a - p).Length();
    const float length = ab.Length();
    if (t / length >= length)
        return (b - p).Length();
    return (a + ab * (t / (length * length)) - p).Length();
}

float PhysicsObject::GetCameraFix() const
{
    return controller ? controller->scriptCameraFix : 0.0f;
}

void PhysicsObject::SetShockedTimer(uint16_t ms)
{
    if (!controller)
        return;
    controller->sinceExplosion = ms;
    controller->MarkInfluenced();
}

bool PhysicsObject::IsAirborne() const
{
    return controller && controller->falling != 0;
}

void PhysicsObject::AddVelocity(const Vector3& velocity)
{
    if (controller)
        controller->AddVelocity(velocity);
}
