/*
 * Builds and tears down the player controller and holds its small setters for input, velocity and
 * position. The controller creates its phantom around the start point at construction and deletes
 * it on destruction, then closes any open recording. Velocity is kept both as floats and as
 * saturated int16 words; every setter requantizes and counts an external influence. Teleport hands
 * the new position to the owner, clears the step height and checks the position.
 */
#include "physics/movement/PlayerController.h"
#include "physics/movement/PhysicsObjectFrameTime.h"

#include <cmath>
#include <limits>

#include "physics/kit/KitBody.h"
#include "physics/world/PhysicsTuning.h"
#include "physics/movement/PlayerControllerPhantom.h"
#include "world/Entity.h"

namespace {

// NaN gives 0; otherwise the value is clamped to T's range and truncated toward zero. Example:
// int16 of 40000.5 gives 32767, of -3.7 gives -3; uint16 of -3.7 gives 0 here, since its minimum
// is 0.
template <class T>
T Saturate(float value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<float>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // The float nearest the maximum of a 32-bit type rounds up past it.
    if (value >= static_cast<float>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kPi = 3.1415927f;

} // namespace

int32_t SaturateToInt32(float value)
{
    return Saturate<int32_t>(value);
}

int16_t SaturateToInt16(float value)
{
    return Saturate<int16_t>(value);
}

uint16_t SaturateToUInt16(float value)
{
    return Saturate<uint16_t>(value);
}

// slideCosine is the cosine of the slide angle; a floor normal whose y exceeds it counts as
// walkable when the capsule test reads it.
PlayerController::PlayerController(const PlayerControllerSetup& setup, KitWorld* world_, KitBody* body_,
                                   const PhysicsTuning& tuning_)
    : displayPosition(setup.startPoint),
      slideCosine(std::cos(tuning_.playerMove.SlopeAngleToSlide * kDegreesToRadians)),
      halfExtents(setup.extent), lastKnownGoodPosition(setup.startPoint), tuning(tuning_), world(world_),
      body(body_)
{
    state.position = setup.startPoint;
    // The phantom's box spans the body's box at the start point, and the owner body keeps the
    // player's own body out of its blocking bodies.
    phantom = new PlayerControllerPhantom(world, setup.startPoint - halfExtents, setup.startPoint + halfExtents);
    phantom->SetOwnerBody(body);
}

PlayerController::~PlayerController()
{
    // The phantom goes before the recording is closed.
    delete phantom;
    EndRecording();
}

void PlayerController::SetBody(KitBody* body_)
{
    body = body_;
    // A null body also empties the phantom's blocking bodies.
    phantom->SetOwnerBody(body_);
}

Entity* PlayerController::GetEntity() const
{
    return body ? body->GetPropertyPointer<Entity>(KIT_PROPERTY_OWNER) : nullptr;
}

World* PlayerController::GetLevel() const
{
    Entity* entity = GetEntity();
    return entity ? entity->world : nullptr;
}

void PlayerController::AddFrameTime(float seconds)
{
    // Fractions of a millisecond carry over in the remainder. Example: two frames of 0.016 s give
    // 17 ms (remainder about -0.001), then 15 ms, so 32 ms in all.
    savedInput.milliseconds = AddPlayerFrameTime(frameTimeRemainder, savedInput.milliseconds, seconds);
}

void PlayerController::SetViewAngles(float yaw, float pitch)
{
    // Pitch uses twice yaw's scale: a pitch of pi/2 and a yaw of pi both map to 32767, and the
    // words keep the int16 bit pattern.
    savedInput.pitch = static_cast<uint16_t>(SaturateToInt16(pitch * 65535.0f / kPi));
    savedInput.yaw = static_cast<uint16_t>(SaturateToInt16(yaw * 32767.0f / kPi));
}

void PlayerController::SetCameraYaw(bool useLive)
{
    cameraYaw = static_cast<int16_t>(useLive ? liveInput.yaw : savedInput.yaw);
}

void PlayerController::QuantizeVelocity()
{
    // Example: 1 unit a second becomes 172 words; 32767 words, the saturation limit, is about 190
    // units a second.
    for (int i = 0; i < 3; ++i)
        quantizedVelocity[i] = SaturateToInt16(state.velocity[i] * kVelocityQuantum);
}

Vector3 PlayerController::DequantizeVelocity() const
{
    // Gives the velocity on the quantum grid: 172 words read back as about 0.9973 units a second.
    return Vector3(quantizedVelocity[0] / kVelocityQuantum, quantizedVelocity[1] / kVelocityQuantum,
                   quantizedVelocity[2] / kVelocityQuantum);
}

void PlayerController::SetVelocity(const Vector3& v)
{
    state.velocity = v;
    QuantizeVelocity();
    ++externalInfluence;
}

void PlayerController::AddVelocity(const Vector3& v)
{
    // Builds on the quantized words, not state.velocity, so the float residue below one word is
    // dropped.
    state.velocity = DequantizeVelocity() + v;
    QuantizeVelocity();
    ++externalInfluence;
}

void PlayerController::Teleport(const Vector3& position)
{
    state.position = position;
    // Runs after the position is set, so the owner stores the teleport target.
    StoreLastPosition();
    state.stepHeight = 0;
    ValidatePosition();
    ++externalInfluence;
    state.cameraFix = 0.0f;
}

void PlayerController::StoreLastPosition()
{
    if (owner)
        owner->StoreLastPosition(*this, state.position);
}

void DestroyPlayerController(PlayerController* controller)
{
    delete controller;
}
