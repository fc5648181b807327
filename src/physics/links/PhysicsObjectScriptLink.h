/*
 * Declares the physics-module side of ScriptPhysicsObjectHooks, which the ENTITY.PO_* script
 * entries call. Almost every member takes the PhysicsObject the entry passes and reads or changes
 * it. LineTraceLevelMesh takes a World and its mesh instead, IsLocalPlayer takes an Entity, and
 * the two ragdoll members take a Model entity. The definitions are spread over the source files
 * that the group comments below name. The ragdoll pair sits beside ScriptPhysicsLink's ragdoll
 * entries so it can share their Model-to-ragdoll lookup.
 */
#pragma once

#include "bindings/ScriptPhysicsObjectHooks.h"

// The ENTITY.PO_* script entries' road to the real physics objects.
class PhysicsObjectScriptLink : public ScriptPhysicsObjectHooks {
public:
    // Callers go through this accessor instead of building their own link; every member is an
    // override, so the bindings can reach it through a ScriptPhysicsObjectHooks pointer.
    static PhysicsObjectScriptLink* Get();

    float GetMaxSphereRay(PhysicsObject* o) override;
    void Activate(PhysicsObject* o, bool on) override;
    bool IsActive(PhysicsObject* o) override;
    void Enable(PhysicsObject* o, bool on) override;
    void SetMonsterMovement(PhysicsObject* o, const Vector3& v) override;
    void SetMonsterMovementConst(PhysicsObject* o, float value, bool alwaysOnFloor) override;
    void Rotate(PhysicsObject* o, const Vector3& v) override;
    void SetSightParams(PhysicsObject* o, float range, float nearDistance, float horizontal, float vertical) override;
    Vector3 GetPawnFloorPos(PhysicsObject* o) override;
    Vector3 GetPawnHeadPos(PhysicsObject* o) override;
    void SetPawnHeadPos(PhysicsObject* o, const Vector3& head) override;
    void Hit(PhysicsObject* o, const Vector3& point, const Vector3& impulse) override;
    void AccumulateRotation(PhysicsObject* o, const Vector3& point, const Vector3& direction) override;
    void Impulse(PhysicsObject* o, const Vector3& point, const Vector3& impulse) override;
    void EnableGravity(PhysicsObject* o, bool on) override;
    void SetGravity(PhysicsObject* o, const Vector3& g) override;
    void EnableSpeedDamping(PhysicsObject* o, bool on, float maxSpeed, float dampAbove, float damping) override;
    void MaintainLinearMovement(PhysicsObject* o, bool on, const Vector3& direction, bool byImpulses) override;
    void MaintainPosition(PhysicsObject* o, bool on, const Vector3& target, float strength) override;
    void MaintainVelocity(PhysicsObject* o, bool on, const Vector3& target, float strength) override;
    void MaintainAngularVelocity(PhysicsObject* o, bool on, const Vector3& target, float strength) override;
    void SetAsTransporter(PhysicsObject* o, bool on, const Vector3& velocity, float strength) override;
    void SetFreedomOfRotation(PhysicsObject* o, int mode, float factor) override;
    void SetFriction(PhysicsObject* o, float value) override;
    void SetRestitution(PhysicsObject* o, float value) override;
    void SetMass(PhysicsObject* o, float value) override;
    float GetMass(PhysicsObject* o) override;
    void ScaleInertiaTensor(PhysicsObject* o, float factor) override;
    void SetHardDeactivator(PhysicsObject* o) override;
    uint32_t GetFlags(PhysicsObject* o) override;
    void SetFlags(PhysicsObject* o, uint32_t flags) override;
    int GetCollisionGroup(PhysicsObject* o) override;
    void SetCollisionGroup(PhysicsObject* o, int group) override;
    void SetLinearDamping(PhysicsObject* o, float value) override;
    void SetAngularDamping(PhysicsObject* o, float value) override;
    float GetLinearDamping(PhysicsObject* o) override;
    float GetAngularDamping(PhysicsObject* o) override;
    void SetPlayerFlying(PhysicsObject* o, float value) override;
    void SetPinned(PhysicsObject* o, bool pinned) override;
    bool IsPinned(PhysicsObject* o) override;
    bool IsFlying(PhysicsObject* o, float low, float high) override;
    // The bool is the answer; normal is a non-const reference, so the implementation can hand the
    // floor normal back through it.
    bool IsOnFloor(PhysicsObject* o, Vector3& normal) override;
    bool IsOnLadder(PhysicsObject* o) override;
    uint32_t GetActionBits(PhysicsObject* o) override;
    void SetActionBits(PhysicsObject* o, uint32_t bits) override;
    void MoveCenterOfMass(PhysicsObject* o, const Vector3& offset) override;
    void* GetPhysicsBody(PhysicsObject* o) override;
    // hit is an out-parameter of the same ScriptTraceHit type that ScriptPhysicsLink's
    // RagdollLineTrace fills through CopyTraceHit.
    bool LineTrace(PhysicsObject* o, const Vector3& from, const Vector3& to, ScriptTraceHit& hit) override;
    // The one trace not tied to an object: it runs against a World's WorldMesh.
    bool LineTraceLevelMesh(World* world, WorldMesh* mesh, const Vector3& from, const Vector3& to,
                            ScriptTraceHit& hit) override;
    void SetPlayerShocked(PhysicsObject* o) override;
    bool JumpedInLastAction(PhysicsObject* o) override;
    bool IsFixed(PhysicsObject* o) override;
    void SetMissile(PhysicsObject* o, int kind) override;
    void HideFromPrediction(PhysicsObject* o) override;

    // Movement recording (PhysicsObjectRecordingLink.cpp).
    void RecordMovement(PhysicsObject* o, const char* name) override;
    void TestMovement(PhysicsObject* o, const char* name) override;

    // Single-player movement.
    void ExecAction(PhysicsObject* o, const Vector3& first, const Vector3& second) override;
    void AttachToUnderBody(PhysicsObject* o) override;
    void DetachFromUnderBody(PhysicsObject* o) override;

    // Bots and the player's movement values (PhysicsObjectPlayerScriptLink.cpp).
    bool FloorCheck(PhysicsObject* o) override;
    bool FloorCheckMP(PhysicsObject* o, float depth) override;
    // Takes the Entity itself, not its physics object.
    bool IsLocalPlayer(Entity* e) override;
    void RunPlayerInput(PhysicsObject* o, uint32_t actions, float yaw, float pitch, float frameSeconds) override;
    int GetPitch(PhysicsObject* o) override;
    int GetMPByte(PhysicsObject* o) override;
    // GetMPByte returns int but SetMPByte takes uint8_t, so an int passed in keeps only its low
    // eight bits: 300 arrives as 44.
    void SetMPByte(PhysicsObject* o, uint8_t value) override;
    float GetDistanceFromPoint(PhysicsObject* o, const Vector3& point) override;
    float GetCameraFix(PhysicsObject* o) override;

    // A Model's ragdoll (ScriptPhysicsLinkRagdoll.cpp).
    void SetRagdollMass(Entity* model, float mass) override;
    // Same lookup as SetRagdollMass; factor goes unchanged to the ragdoll's ScaleInertiaTensor.
    void ScaleRagdollInertia(Entity* model, float factor) override;
};
