#pragma once

#include "math/Vector3.h"

#include <cstdint>

class Entity;
class PhysicsObject;
class World;
class WorldMesh;

// Flag bits of a physics object that the scripts switch directly.
constexpr uint32_t PO_FLAG_MONSTER = 0x2;
constexpr uint32_t PO_FLAG_GRENADE = 0x20;
constexpr uint32_t PO_FLAG_ENTITY_STEERED = 0x400;
constexpr uint32_t PO_FLAG_FLYING = 0x800;
constexpr uint32_t PO_FLAG_NOT_MOVED_BY_EXPLOSIONS = 0x1000;

// What a ray against one body found.
struct ScriptTraceHit {
    float distance = 0.0f;
    Vector3 point{0.0f, 0.0f, 0.0f};
    Vector3 normal{0.0f, 0.0f, 0.0f};
    void* body = nullptr;     // the kit body hit, for the scripts to hand back
    Entity* owner = nullptr;  // the entity that owns it, or null
};

// The operations the script entries need of an entity's physics object.
// The physics-object module installs its implementation with Set; every
// method is only reached with an entity's own object (or, for ragdolls, with
// a Model that holds one). The default answers as an absent object does:
// getters give the values the scripts get without a body, setters do nothing.
class ScriptPhysicsObjectHooks {
public:
    virtual ~ScriptPhysicsObjectHooks() = default;

    static ScriptPhysicsObjectHooks& Get();
    // Null restores the default.
    static void Set(ScriptPhysicsObjectHooks* hooks);

    virtual float GetMaxSphereRay(PhysicsObject*) { return 0.0f; }
    virtual void Activate(PhysicsObject*, bool) {}
    virtual bool IsActive(PhysicsObject*) { return false; }
    // Puts the body into the physics world or takes it out (whether it is in
    // one, and its type, are ScriptPhysicsHooks' answers).
    virtual void Enable(PhysicsObject*, bool) {}

    // Stored for the monster movement code.
    virtual void SetMonsterMovement(PhysicsObject*, const Vector3&) {}
    virtual void SetMonsterMovementConst(PhysicsObject*, float, bool) {}
    // An angular impulse.
    virtual void Rotate(PhysicsObject*, const Vector3&) {}

    // Range, near distance, horizontal half-angle and vertical limit (radians)
    // of the line-of-sight test.
    virtual void SetSightParams(PhysicsObject*, float, float, float, float) {}

    virtual Vector3 GetPawnFloorPos(PhysicsObject*) { return Vector3(0.0f, 0.0f, 0.0f); }
    virtual Vector3 GetPawnHeadPos(PhysicsObject*) { return Vector3(0.0f, 0.0f, 0.0f); }
    virtual void SetPawnHeadPos(PhysicsObject*, const Vector3&) {}

    virtual void Hit(PhysicsObject*, const Vector3&, const Vector3&) {}
    virtual void AccumulateRotation(PhysicsObject*, const Vector3&, const Vector3&) {}
    virtual void Impulse(PhysicsObject*, const Vector3&, const Vector3&) {}

    virtual void EnableGravity(PhysicsObject*, bool) {}
    virtual void SetGravity(PhysicsObject*, const Vector3&) {}
    virtual void EnableSpeedDamping(PhysicsObject*, bool, float, float, float) {}
    virtual void MaintainLinearMovement(PhysicsObject*, bool, const Vector3&, bool) {}
    virtual void MaintainPosition(PhysicsObject*, bool, const Vector3&, float) {}
    virtual void MaintainVelocity(PhysicsObject*, bool, const Vector3&, float) {}
    virtual void MaintainAngularVelocity(PhysicsObject*, bool, const Vector3&, float) {}
    virtual void SetAsTransporter(PhysicsObject*, bool, const Vector3&, float) {}
    virtual void SetFreedomOfRotation(PhysicsObject*, int, float) {}

    virtual void SetFriction(PhysicsObject*, float) {}
    virtual void SetRestitution(PhysicsObject*, float) {}
    virtual void SetMass(PhysicsObject*, float) {}
    virtual float GetMass(PhysicsObject*) { return 0.0f; }
    virtual void ScaleInertiaTensor(PhysicsObject*, float) {}
    virtual void SetHardDeactivator(PhysicsObject*) {}
    // A Model's ragdoll follows the body's mass and inertia.
    virtual void SetRagdollMass(Entity*, float) {}
    virtual void ScaleRagdollInertia(Entity*, float) {}

    virtual uint32_t GetFlags(PhysicsObject*) { return 0; }
    virtual void SetFlags(PhysicsObject*, uint32_t) {}

    virtual int GetCollisionGroup(PhysicsObject*) { return 0; }
    virtual void SetCollisionGroup(PhysicsObject*, int) {}
    virtual void SetLinearDamping(PhysicsObject*, float) {}
    virtual void SetAngularDamping(PhysicsObject*, float) {}
    virtual float GetLinearDamping(PhysicsObject*) { return 0.0f; }
    virtual float GetAngularDamping(PhysicsObject*) { return 0.0f; }

    virtual void SetPlayerFlying(PhysicsObject*, float) {}
    virtual void SetPinned(PhysicsObject*, bool) {}
    virtual bool IsPinned(PhysicsObject*) { return false; }
    // True when the downward probe (offsets below and above the body) finds
    // ground; the probe refreshes the floor normal.
    virtual bool IsFlying(PhysicsObject*, float, float) { return true; }
    // The on-floor flag and the floor normal kept by the movement code.
    virtual bool IsOnFloor(PhysicsObject*, Vector3& normal)
    {
        normal = Vector3(0.0f, 1.0f, 0.0f);
        return false;
    }
    virtual bool IsOnLadder(PhysicsObject*) { return false; }

    // The player's action bits as the movement code reads them.
    virtual uint32_t GetActionBits(PhysicsObject*) { return 0; }
    virtual void SetActionBits(PhysicsObject*, uint32_t) {}

    virtual void MoveCenterOfMass(PhysicsObject*, const Vector3&) {}
    // The kit body; null without one.
    virtual void* GetPhysicsBody(PhysicsObject*) { return nullptr; }
    // A ray from a point to a point against this object's body only.
    virtual bool LineTrace(PhysicsObject*, const Vector3&, const Vector3&, ScriptTraceHit&) { return false; }
    // The same against a world mesh's body in the level's fixed physics.
    virtual bool LineTraceLevelMesh(World*, WorldMesh*, const Vector3&, const Vector3&, ScriptTraceHit&)
    {
        return false;
    }

    virtual void SetPlayerShocked(PhysicsObject*) {}
    virtual bool JumpedInLastAction(PhysicsObject*) { return false; }
    virtual bool IsFixed(PhysicsObject*) { return true; }
    virtual void SetMissile(PhysicsObject*, int) {}
    virtual void HideFromPrediction(PhysicsObject*) {}

    // Movement recording: a player's controller records its moves to the
    // file, or replays the file; nothing for an object without a player
    // record and a controller.
    virtual void RecordMovement(PhysicsObject*, const char*) {}
    virtual void TestMovement(PhysicsObject*, const char*) {}

    // Single-player movement (PLAYER.ExecAction and the under-body entries).
    // One movement step from the object's action bits with the look and
    // sideways directions; the step may clear the bits.
    virtual void ExecAction(PhysicsObject*, const Vector3&, const Vector3&) {}
    virtual void AttachToUnderBody(PhysicsObject*) {}
    virtual void DetachFromUnderBody(PhysicsObject*) {}

    // Bots and the player's movement values (PLAYER).
    // The floor test under the body, asking the player's controller first.
    virtual bool FloorCheck(PhysicsObject*) { return false; }
    // The controller's floor test to the depth; false without a controller.
    virtual bool FloorCheckMP(PhysicsObject*, float) { return false; }
    // True for the entity this process plays itself (a bot's input never
    // drives it).
    virtual bool IsLocalPlayer(Entity*) { return false; }
    // Hands the action bits and view angles to the controller and runs one
    // movement step; the object's action bits are 0 afterwards. Nothing for
    // an object without a player record and a controller.
    virtual void RunPlayerInput(PhysicsObject*, uint32_t, float, float, float) {}
    virtual int GetPitch(PhysicsObject*) { return 0; }
    virtual int GetMPByte(PhysicsObject*) { return 0; }
    virtual void SetMPByte(PhysicsObject*, uint8_t) {}
    virtual float GetDistanceFromPoint(PhysicsObject*, const Vector3&) { return 10000000.0f; }
    virtual float GetCameraFix(PhysicsObject*) { return 0.0f; }
};
