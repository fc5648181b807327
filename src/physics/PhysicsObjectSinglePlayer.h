#pragma once

// What the single-player movement files share: the tuning they read, the
// engine's time scale and the World whose zones they test.

#include "math/Vector3.h"
#include "physics/PhysicsTuning.h"

#include <cstdint>

class PhysicsEngine;
class PhysicsObject;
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
