// The object's player operations: filled by the player controller module
// (until then no player has a controller, and these answer as without one).
#include "physics/PhysicsObject.h"

#include "physics/KitBody.h"

void PhysicsObject::CreatePlayerController(const Vector3& position)
{
    // Filled by the player controller: a controller for the new player.
    (void)position;
}

Vector3 PhysicsObject::ControllerGetVelocity() const
{
    // Filled by the player controller: its velocity.
    return body ? body->GetLinearVelocity() : Vector3(0.0f, 0.0f, 0.0f);
}

void PhysicsObject::ControllerSetVelocity(const Vector3& velocity)
{
    // Filled by the player controller: SetVelocity.
    (void)velocity;
}

void PhysicsObject::ControllerTeleport(const Vector3& bodyPosition)
{
    // Filled by the player controller: Teleport.
    (void)bodyPosition;
}

void PhysicsObject::ControllerAddVelocity(const Vector3& velocity)
{
    // Filled by the player controller: AddVelocity.
    (void)velocity;
}

bool PhysicsObject::ControllerIsOnGround() const
{
    // Filled by the player controller: IsOnGround.
    return false;
}

void PhysicsObject::ControllerPredictMove(bool interpolate)
{
    // Filled by the player controller: PredictMove.
    (void)interpolate;
}

bool PhysicsObject::FloorCheckMP(float depth)
{
    // Filled by the player controller: FloorCheckMP.
    (void)depth;
    return false;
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
    // Filled by the player controller: the local or bot move.
    (void)yaw, (void)pitch, (void)frameSeconds;
}

void PhysicsObject::RunNetPlayerInput(const PlayerInput* input, bool setCameraYaw, bool stampTime)
{
    // Filled by the player controller: the move of a client's input.
    (void)input, (void)setCameraYaw, (void)stampTime;
}

void PhysicsObject::SetPlayerInputTime(uint32_t ms)
{
    // Filled by the player controller: SetActionTime.
    (void)ms;
}

void PhysicsObject::SyncPlayerController()
{
    // Filled by the player controller: the client's resynchronisation.
}

int PhysicsObject::GetPitch() const
{
    // Filled by the player controller: the live input's pitch word.
    return 0;
}

void PhysicsObject::SetMPByte(uint8_t value)
{
    // Filled by the player controller: the MP byte.
    (void)value;
}

uint8_t PhysicsObject::GetMPByte() const
{
    // Filled by the player controller: the MP byte.
    return 0;
}

void PhysicsObject::MarkPlayerInfluenced()
{
    // Filled by the player controller: external influence + 1.
}

float PhysicsObject::GetDistanceFromPoint(const Vector3& point) const
{
    // Filled by the player controller: the distance to the last move's path.
    return (GetPosition() - point).Length();
}

float PhysicsObject::GetCameraFix() const
{
    // Filled by the player controller: the camera fix.
    return 0.0f;
}

void PhysicsObject::SetShockedTimer(uint16_t ms)
{
    // Filled by the player controller: the shocked timer.
    (void)ms;
}

bool PhysicsObject::IsAirborne() const
{
    // Filled by the player controller: the falling flag.
    return false;
}

void PhysicsObject::AddVelocity(const Vector3& velocity)
{
    // Filled by the player controller: AddVelocity.
    (void)velocity;
}
