#pragma once

#include <cstdint>

#include "math/Quaternion.h"
#include "math/Vector3.h"

class Entity;
struct PlayerInput;
struct PlayerMoveSnapshot;

// A missile's replicated state as the missile holds it.
struct NetMissileState {
    Vector3 position = Vector3(0.0f, 0.0f, 0.0f);
    // velocity x 172.46317, clamped to the signed 16-bit range
    int16_t velocity[3] = {0, 0, 0};
    uint8_t flags = 0;
    uint16_t flightTime = 0;
    float gravityFactor = 1.0f;
    float friction = 0.0f;
    float linearDamping = 0.0f;
    Vector3 angularVelocity = Vector3(0.0f, 0.0f, 0.0f);
};

// Which fields of a movement snapshot reach a player's controller.
enum class PlayerMoveFields {
    All,     // every field but the influence count
    Remote,  // velocity words, position and MP byte
    MPByte,  // the MP byte alone
};

// The replication records' road to the physics objects, missiles and player
// controllers of entities, which live in the physics module above this one:
// it installs its implementation in gNetObjectHooks. Every operation names
// the entity that owns the object. The defaults answer as a program without
// physics objects: no entity has one, none can be made, and every setter
// does nothing.
class NetObjectHooks {
public:
    virtual ~NetObjectHooks() = default;

    // Objects.
    virtual bool HasObject(Entity* entity) { (void)entity; return false; }
    // A new rigid object for the entity at that place (replacing any it had);
    // false when none could be made.
    virtual bool CreateObject(Entity* entity, const Vector3& position, const Quaternion& rotation, int type,
                              float size, int group)
    {
        (void)entity, (void)position, (void)rotation, (void)type, (void)size, (void)group;
        return false;
    }
    // A player object (type 100, size 1, no group), replacing any it had.
    virtual bool CreatePlayerObject(Entity* entity) { (void)entity; return false; }
    virtual void DeleteObject(Entity* entity) { (void)entity; }
    // Its id in the physics world's object map, -1 when not in it.
    virtual int16_t GetNetId(Entity* entity) { (void)entity; return -1; }
    // The entity of the physics world's level object with that id; null for
    // an id that names none.
    virtual Entity* FindEntityByObjectId(int16_t id) { (void)id; return nullptr; }
    virtual bool IsPlayer(Entity* entity) { (void)entity; return false; }

    // Body parameters.
    virtual uint16_t GetFlags(Entity* entity) { (void)entity; return 0; }
    virtual void SetFlags(Entity* entity, uint16_t flags) { (void)entity, (void)flags; }
    virtual uint8_t GetType(Entity* entity) { (void)entity; return 0; }
    virtual float GetSize(Entity* entity) { (void)entity; return 0.0f; }
    virtual int8_t GetFreedomOfRotation(Entity* entity) { (void)entity; return 0; }
    virtual void SetFreedomOfRotation(Entity* entity, int8_t mode, float factor)
    {
        (void)entity, (void)mode, (void)factor;
    }
    virtual float GetMass(Entity* entity) { (void)entity; return 0.0f; }
    virtual void SetMass(Entity* entity, float mass) { (void)entity, (void)mass; }
    virtual float GetFriction(Entity* entity) { (void)entity; return 0.0f; }
    virtual void SetFriction(Entity* entity, float friction) { (void)entity, (void)friction; }
    virtual float GetRestitution(Entity* entity) { (void)entity; return 0.0f; }
    virtual void SetRestitution(Entity* entity, float restitution) { (void)entity, (void)restitution; }
    virtual float GetLinearDamping(Entity* entity) { (void)entity; return 0.0f; }
    virtual bool IsPinned(Entity* entity) { (void)entity; return false; }
    virtual void SetPinned(Entity* entity, bool pinned) { (void)entity, (void)pinned; }
    virtual uint8_t GetCollisionGroup(Entity* entity) { (void)entity; return 0; }
    virtual void SetCollisionGroup(Entity* entity, uint8_t group) { (void)entity, (void)group; }
    // The world's gravity minus the object's gravity-action offset.
    virtual Vector3 GetGravity(Entity* entity) { (void)entity; return Vector3(0.0f, 0.0f, 0.0f); }
    virtual void EnableGravity(Entity* entity, bool on) { (void)entity, (void)on; }

    // Body state (pivot-corrected position).
    virtual Vector3 GetPosition(Entity* entity) { (void)entity; return Vector3(0.0f, 0.0f, 0.0f); }
    virtual void SetPosition(Entity* entity, const Vector3& position) { (void)entity, (void)position; }
    virtual Quaternion GetRotation(Entity* entity) { (void)entity; return Quaternion(1.0f, 0.0f, 0.0f, 0.0f); }
    virtual void SetRotation(Entity* entity, const Quaternion& rotation) { (void)entity, (void)rotation; }
    virtual Vector3 GetVelocity(Entity* entity) { (void)entity; return Vector3(0.0f, 0.0f, 0.0f); }
    virtual void SetVelocity(Entity* entity, const Vector3& velocity) { (void)entity, (void)velocity; }
    virtual Vector3 GetAngularVelocity(Entity* entity) { (void)entity; return Vector3(0.0f, 0.0f, 0.0f); }
    virtual void SetAngularVelocity(Entity* entity, const Vector3& velocity) { (void)entity, (void)velocity; }

    // Missiles: false when the object flies none.
    virtual bool GetMissile(Entity* entity, NetMissileState& out) { (void)entity, (void)out; return false; }
    virtual void SetMissileState(Entity* entity, const NetMissileState& state) { (void)entity, (void)state; }
    // Makes the object a missile of that kind (0 to 6); players stay players.
    virtual void MakeMissile(Entity* entity, int kind) { (void)entity, (void)kind; }
    // One flight step; false when there is no missile (any more: a hit
    // handler may have deleted it or its entity, which must not be touched).
    virtual bool StepMissile(Entity* entity, uint32_t milliseconds)
    {
        (void)entity, (void)milliseconds;
        return false;
    }

    // Player movement: false when the object has no player controller.
    virtual bool GetPlayerMove(Entity* entity, PlayerMoveSnapshot& out) { (void)entity, (void)out; return false; }
    virtual void SetPlayerMove(Entity* entity, const PlayerMoveSnapshot& move, PlayerMoveFields fields)
    {
        (void)entity, (void)move, (void)fields;
    }
    virtual bool GetPlayerInput(Entity* entity, PlayerInput& out) { (void)entity, (void)out; return false; }
    // The controller's input, and the object's action bits from it.
    virtual void SetPlayerInput(Entity* entity, const PlayerInput& input) { (void)entity, (void)input; }
    // One movement step with that input.
    virtual void RunPlayerInput(Entity* entity, const PlayerInput& input, bool resetYaw, bool stampTime)
    {
        (void)entity, (void)input, (void)resetYaw, (void)stampTime;
    }
    virtual void SyncPlayerController(Entity* entity) { (void)entity; }
    virtual void SetPlayerInputTime(Entity* entity, uint32_t time) { (void)entity, (void)time; }
    virtual void MarkPlayerInfluenced(Entity* entity) { (void)entity; }
};

extern NetObjectHooks* gNetObjectHooks;

// Physics kind of an entity as the records carry it.
enum : uint8_t {
    kPhysicsNone = 0,
    kPhysicsRigid = 1,
    kPhysicsPlayer = 2,
    kPhysicsMissile = 3,
};
uint8_t GetPhysicsKind(Entity* entity);
