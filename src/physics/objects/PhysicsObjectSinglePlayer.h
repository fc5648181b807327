#pragma once

// What the single-player movement files share: the tuning they read, the
// engine's time scale and the World whose zones they test.

#include "math/Vector3.h"
#include "physics/world/PhysicsTuning.h"

#include <cstdint>

class PhysicsEngine;
class PhysicsObject;
struct PlayerMoveState;
class World;

namespace single_player {

// The physics engine of the object's level; null without one.
PhysicsEngine* EngineOf(const PhysicsObject& object);
// The engine's tuning, or the built-in defaults without an engine.
const PhysicsTuning& TuningOf(const PhysicsObject& object);
// The game-speed factor of the Engine (1.0 without an Engine).
double TimeScale();
// The World whose ladder and ice zones the step tests; null without one.
World* WorldOf(const PhysicsObject& object);

// The sum of the directions the movement bits ask for: forward for 2,
// backward for 4, along `side` for 16, against it for 8 (not normalised).
Vector3 InputDirection(uint32_t bits, const Vector3& forward, const Vector3& side);

// What a step records when the player leaves the ground.
struct TakeOff {
    bool shocked, doJump, sliding, inAir, wasInAir;
    Vector3 hv, m;
    uint32_t bits;
    float t;
};

// The pieces both movement steps share (PhysicsObjectMoveSteps.cpp).
// Adds t to the time since landing and since jump, and to the time the
// jump key has been held (or released).
void TickTimers(PlayerMoveState& s, bool jump, float t);
// Leaving the ground records what steers the flight.
void RecordTakeOff(PlayerMoveState& s, const TakeOff& step);
// The direction in the air: the take-off's input; the current input m can
// only brake (fwd is set when it does).
Vector3 SteerInAir(PlayerMoveState& s, const Vector3& m, const Vector3& forward, const Vector3& side,
                   float slowdown, float t, bool& fwd);
// The velocity change onto a step of probe class 1, 2 or 3 without a jump.
Vector3 ClimbChange(int probe, const Vector3& m, const Vector3& v, float target);
// The share of control a shocked player has.
float ShockShare(float shockedTime, float shockedTimer);

// Action bits of a movement step.
constexpr unsigned kForward = 2;
constexpr unsigned kBack = 4;
constexpr unsigned kStrafeAgainst = 8;
constexpr unsigned kStrafeAlong = 16;
constexpr unsigned kJump = 32;

// PlayerMoveState flag bits.
constexpr unsigned kOnStep = 0x01;
constexpr unsigned kInAir = 0x02;
constexpr unsigned kBunnyHopWindow = 0x04;
constexpr unsigned kDoubleJumpUsed = 0x08;
constexpr unsigned kKnocked = 0x10;
constexpr unsigned kAttachRequest = 0x20;
constexpr unsigned kAttached = 0x40;

} // namespace single_player
