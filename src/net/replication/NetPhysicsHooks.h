#pragma once

#include <cstdint>

class Entity;
class Glass;
class NetMessage;
class PhysicsWorld;
class WorldMesh;
struct PlayerInput;

// The network's road to the physics engine, which sits above this module:
// the physics module installs its implementation in gNetPhysicsHooks. The
// defaults are a program without physics: no movement settings block, the
// default 45 steps per second, no steps made, no glass panes and no player
// movement.
class NetPhysicsHooks {
public:
    virtual ~NetPhysicsHooks() = default;

    // The movement settings block of the map message, at the cursor.
    virtual void WriteMoveSettings(NetMessage& msg) { (void)msg; }
    virtual void ReadMoveSettings(NetMessage& msg) { (void)msg; }
    // The tuning record from the script tables again.
    virtual void ApplyTweaks() {}
    virtual uint32_t GetStepsPerSecond() { return 45; }
    // The engine's flag for smoothing predicted enemies (no engine: nothing).
    virtual void SetEnemyPredictionInterpolation(bool on) { (void)on; }
    // A rate a server sent; kept within what the scripts may set.
    virtual void SetStepsPerSecond(uint32_t steps) { (void)steps; }
    // Simulation steps the level's physics world has made.
    virtual uint32_t GetStepCount(PhysicsWorld* physicsWorld)
    {
        (void)physicsWorld;
        return 0;
    }
    // Server: one received input moves the client's player (null when the
    // client has no player entity).
    virtual void RunPlayerInput(Entity* player, const PlayerInput& input) { (void)player, (void)input; }
    // The world mesh of a breakable glass pane.
    virtual WorldMesh* GetGlassMesh(Glass* glass)
    {
        (void)glass;
        return nullptr;
    }
};

extern NetPhysicsHooks* gNetPhysicsHooks;
