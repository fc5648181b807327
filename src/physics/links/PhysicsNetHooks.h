#pragma once

#include "net/replication/NetPhysicsHooks.h"

// The physics module's side of the network's road to physics: the engine
// that PhysicsEngineLink made for the Engine (installed by InstallPhysicsLink).
class PhysicsNetHooks : public NetPhysicsHooks {
public:
    static PhysicsNetHooks* Get();

    void WriteMoveSettings(NetMessage& msg) override;
    void ReadMoveSettings(NetMessage& msg) override;
    void ApplyTweaks() override;
    uint32_t GetStepsPerSecond() override;
    void SetEnemyPredictionInterpolation(bool on) override;
    void SetStepsPerSecond(uint32_t steps) override;
    uint32_t GetStepCount(PhysicsWorld* physicsWorld) override;
    WorldMesh* GetGlassMesh(Glass* glass) override;
    void RunPlayerInput(Entity* player, const PlayerInput& input) override;
};
