/*
 * Declares the hook set through which replication records reach an entity's physics object and
 * player controller. It covers lifecycle and identity calls, paired getters and setters for
 * material and motion properties, missile state, and player move and input state. Nearly every
 * call takes the Entity itself, so callers never hold a physics object. FindEntityByObjectId is
 * the one call that goes the other way, from a 16-bit object id back to its entity.
 */
#pragma once

#include "net/channel/NetObjectHooks.h"

// The replication records' road to the physics objects and player
// controllers of entities (installed by InstallPhysicsLink).
class PhysicsNetObjects : public NetObjectHooks {
public:
    static PhysicsNetObjects* Get();

    bool HasObject(Entity* entity) override;
    bool CreateObject(Entity* entity, const Vector3& position, const Quaternion& rotation, int type, float size,
                      int group) override;
    bool CreatePlayerObject(Entity* entity) override;
    void DeleteObject(Entity* entity) override;
    // GetNetId and FindEntityByObjectId are the two directions of one mapping, and both use a
    // signed 16-bit id.
    int16_t GetNetId(Entity* entity) override;
    Entity* FindEntityByObjectId(int16_t id) override;
    bool IsPlayer(Entity* entity) override;

    uint16_t GetFlags(Entity* entity) override;
    void SetFlags(Entity* entity, uint16_t flags) override;
    uint8_t GetType(Entity* entity) override;
    float GetSize(Entity* entity) override;
    int8_t GetFreedomOfRotation(Entity* entity) override;
    // The mode is a signed byte here, and the getter above returns only the mode, not the factor
    // the setter also takes.
    void SetFreedomOfRotation(Entity* entity, int8_t mode, float factor) override;
    float GetMass(Entity* entity) override;
    void SetMass(Entity* entity, float mass) override;
    float GetFriction(Entity* entity) override;
    void SetFriction(Entity* entity, float friction) override;
    float GetRestitution(Entity* entity) override;
    void SetRestitution(Entity* entity, float restitution) override;
    float GetLinearDamping(Entity* entity) override;
    bool IsPinned(Entity* entity) override;
    void SetPinned(Entity* entity, bool pinned) override;
    uint8_t GetCollisionGroup(Entity* entity) override;
    void SetCollisionGroup(Entity* entity, uint8_t group) override;
    Vector3 GetGravity(Entity* entity) override;
    void EnableGravity(Entity* entity, bool on) override;

    Vector3 GetPosition(Entity* entity) override;
    void SetPosition(Entity* entity, const Vector3& position) override;
    Quaternion GetRotation(Entity* entity) override;
    void SetRotation(Entity* entity, const Quaternion& rotation) override;
    Vector3 GetVelocity(Entity* entity) override;
    void SetVelocity(Entity* entity, const Vector3& velocity) override;
    Vector3 GetAngularVelocity(Entity* entity) override;
    void SetAngularVelocity(Entity* entity, const Vector3& velocity) override;

    // GetMissile reports through an out parameter plus a bool, the same pattern GetPlayerMove and
    // GetPlayerInput use below.
    bool GetMissile(Entity* entity, NetMissileState& out) override;
    void SetMissileState(Entity* entity, const NetMissileState& state) override;
    void MakeMissile(Entity* entity, int kind) override;
    bool StepMissile(Entity* entity, uint32_t milliseconds) override;

    bool GetPlayerMove(Entity* entity, PlayerMoveSnapshot& out) override;
    void SetPlayerMove(Entity* entity, const PlayerMoveSnapshot& move, PlayerMoveFields fields) override;
    bool GetPlayerInput(Entity* entity, PlayerInput& out) override;
    void SetPlayerInput(Entity* entity, const PlayerInput& input) override;
    void RunPlayerInput(Entity* entity, const PlayerInput& input, bool resetYaw, bool stampTime) override;
    void SyncPlayerController(Entity* entity) override;
    void SetPlayerInputTime(Entity* entity, uint32_t time) override;
    void MarkPlayerInfluenced(Entity* entity) override;
};
