/*
 * Stands in for the physics hooks the replication records call, keeping each entity's physics as
 * plain fields in a FakeObject. An entity maps to at most one object in objects: Give makes one on
 * demand with the defaults below, and CreateObject or CreatePlayerObject replace any existing one
 * with a fresh default before setting their own fields. Construction installs the instance in
 * gNetObjectHooks and destruction puts back the previous one, so instances must end in reverse
 * order of creation and cannot be copied. Creating, deleting, mass changes and player move updates
 * append a tag to calls, letting tests check their order. Most accessors dereference Of(e)
 * unchecked, so the entity must already have an object; only HasObject, GetNetId, IsPlayer,
 * GetMissile, GetPlayerMove, SetPlayerMove, GetPlayerInput and SetPlayerInput tolerate a missing
 * one.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "net/channel/NetObjectHooks.h"
#include "net/channel/PlayerInput.h"
#include "net/channel/PlayerMoveSnapshot.h"

// The physics layer of the replication records as plain state: each entity
// may hold one fake object whose every field a test sets and reads. It
// installs itself in gNetObjectHooks for its lifetime and logs the calls
// that make or change objects.
struct FakeObject {
    uint16_t flags = 0;
    uint8_t type = 0;
    float size = 1.0f;
    int8_t freedom = 0;
    float mass = 1.0f;
    float friction = 0.5f;
    float restitution = 0.25f;
    float linearDamping = 0.0f;
    bool pinned = false;
    uint8_t group = 3;
    bool gravity = true;
    // -1 means no net id, the same value GetNetId returns for an entity without an object.
    int16_t netId = -1;
    Vector3 position = Vector3(0.0f, 0.0f, 0.0f);
    Quaternion rotation = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    Vector3 velocity = Vector3(0.0f, 0.0f, 0.0f);
    Vector3 angular = Vector3(0.0f, 0.0f, 0.0f);
    bool missile = false;
    NetMissileState missileState;
    // Counts StepMissile calls; missileStepMs keeps the length of the last step.
    int missileSteps = 0;
    uint32_t missileStepMs = 0;
    bool player = false;
    PlayerMoveSnapshot move;
    PlayerInput input;
    uint32_t inputTime = 0;
    // Counts SyncPlayerController calls.
    int syncs = 0;
    // Every input passed to RunPlayerInput, in call order.
    std::vector<PlayerInput> inputsRun;
};

class FakeNetObjects : public NetObjectHooks {
public:
    FakeNetObjects() : previous(gNetObjectHooks) { gNetObjectHooks = this; }
    ~FakeNetObjects() override { gNetObjectHooks = previous; }
    FakeNetObjects(const FakeNetObjects&) = delete;
    FakeNetObjects& operator=(const FakeNetObjects&) = delete;

    // The map inserts a default object on first use and returns the existing one afterwards;
    // unlike the create hooks, nothing is logged.
    FakeObject& Give(Entity* e) { return objects[e]; }
    FakeObject* Of(Entity* e)
    {
        auto it = objects.find(e);
        return it == objects.end() ? nullptr : &it->second;
    }

    bool HasObject(Entity* e) override { return Of(e) != nullptr; }
    bool CreateObject(Entity* e, const Vector3& p, const Quaternion& q, int type, float size, int group) override
    {
        calls.push_back("create");
        // Assigning a fresh object drops fields a previous object set, such as netId or player.
        FakeObject& o = objects[e] = FakeObject();
        o.position = p;
        o.rotation = q;
        o.type = static_cast<uint8_t>(type);
        o.size = size;
        o.group = static_cast<uint8_t>(group);
        return true;
    }
    bool CreatePlayerObject(Entity* e) override
    {
        calls.push_back("player");
        FakeObject& o = objects[e] = FakeObject();
        o.player = true;
        o.type = 100;
        return true;
    }
    void DeleteObject(Entity* e) override
    {
        calls.push_back("delete");
        objects.erase(e);
    }
    int16_t GetNetId(Entity* e) override { return Of(e) ? Of(e)->netId : -1; }
    // Looks only in levelObjects, which the test fills apart from objects.
    Entity* FindEntityByObjectId(int16_t id) override
    {
        auto it = levelObjects.find(id);
        return it == levelObjects.end() ? nullptr : it->second;
    }
    bool IsPlayer(Entity* e) override { return Of(e) && Of(e)->player; }

    uint16_t GetFlags(Entity* e) override { return Of(e)->flags; }
    void SetFlags(Entity* e, uint16_t v) override { Of(e)->flags = v; }
    uint8_t GetType(Entity* e) override { return Of(e)->type; }
    float GetSize(Entity* e) override { return Of(e)->size; }
    int8_t GetFreedomOfRotation(Entity* e) override { return Of(e)->freedom; }
    void SetFreedomOfRotation(Entity* e, int8_t mode, float) override { Of(e)->freedom = mode; }
    float GetMass(Entity* e) override { return Of(e)->mass; }
    void SetMass(Entity* e, float v) override
    {
        calls.push_back("mass");
        Of(e)->mass = v;
    }
    float GetFriction(Entity* e) override { return Of(e)->friction; }
    void SetFriction(Entity* e, float v) override { Of(e)->friction = v; }
    float GetRestitution(Entity* e) override { return Of(e)->restitution; }
    void SetRestitution(Entity* e, float v) override { Of(e)->restitution = v; }
    float GetLinearDamping(Entity* e) override { return Of(e)->linearDamping; }
    bool IsPinned(Entity* e) override { return Of(e)->pinned; }
    void SetPinned(Entity* e, bool v) override { Of(e)->pinned = v; }
    uint8_t GetCollisionGroup(Entity* e) override { return Of(e)->group; }
    void SetCollisionGroup(Entity* e, uint8_t v) override { Of(e)->group = v; }
    Vector3 GetGravity(Entity* e) override
    {
        // Gravity is reported as a fixed -9.81 along y while enabled and zero otherwise.
        return Of(e)->gravity ? Vector3(0.0f, -9.81f, 0.0f) : Vector3(0.0f, 0.0f, 0.0f);
    }
    void EnableGravity(Entity* e, bool on) override { Of(e)->gravity = on; }
    Vector3 GetPosition(Entity* e) override { return Of(e)->position; }
    void SetPosition(Entity* e, const Vector3& v) override { Of(e)->position = v; }
    Quaternion GetRotation(Entity* e) override { return Of(e)->rotation; }
    void SetRotation(Entity* e, const Quaternion& q) override { Of(e)->rotation = q; }
    Vector3 GetVelocity(Entity* e) override { return Of(e)->velocity; }
    void SetVelocity(Entity* e, const Vector3& v) override { Of(e)->velocity = v; }
    Vector3 GetAngularVelocity(Entity* e) override { return Of(e)->angular; }
    void SetAngularVelocity(Entity* e, const Vector3& v) override { Of(e)->angular = v; }

    bool GetMissile(Entity* e, NetMissileState& out) override
    {
        if (!Of(e) || !Of(e)->missile)
            return false;
        out = Of(e)->missileState;
        return true;
    }
    void SetMissileState(Entity* e, const NetMissileState& s) override { Of(e)->missileState = s; }
    // Player objects are never turned into missiles, so GetMissile stays false for them.
    void MakeMissile(Entity* e, int) override
    {
        if (!Of(e)->player)
            Of(e)->missile = true;
    }
    // Every step reports success.
    bool StepMissile(Entity* e, uint32_t ms) override
    {
        Of(e)->missileSteps++;
        Of(e)->missileStepMs = ms;
        return true;
    }

    bool GetPlayerMove(Entity* e, PlayerMoveSnapshot& out) override
    {
        if (!Of(e) || !Of(e)->player)
            return false;
        out = Of(e)->move;
        return true;
    }
    // Tagged "move" for All, "remote" for Remote and "mp" for anything else. All copies the whole
    // snapshot but keeps influenceCount, which only MarkPlayerInfluenced changes; Remote copies
    // velocity, position and mpByte; any other value copies mpByte alone. Without an object,
    // nothing is logged.
    void SetPlayerMove(Entity* e, const PlayerMoveSnapshot& m, PlayerMoveFields fields) override
    {
        FakeObject* o = Of(e);
        if (!o)
            return;
        calls.push_back(fields == PlayerMoveFields::All ? "move" : fields == PlayerMoveFields::Remote ? "remote" : "mp");
        uint32_t influence = o->move.influenceCount;
        if (fields == PlayerMoveFields::All) {
            o->move = m;
            o->move.influenceCount = influence;
        } else if (fields == PlayerMoveFields::Remote) {
            for (int i = 0; i < 3; ++i)
                o->move.velocity[i] = m.velocity[i];
            o->move.position = m.position;
            o->move.mpByte = m.mpByte;
        } else {
            o->move.mpByte = m.mpByte;
        }
    }
    bool GetPlayerInput(Entity* e, PlayerInput& out) override
    {
        if (!Of(e) || !Of(e)->player)
            return false;
        out = Of(e)->input;
        return true;
    }
    void SetPlayerInput(Entity* e, const PlayerInput& in) override
    {
        if (Of(e))
            Of(e)->input = in;
    }
    // For example, with position.x at 5 and an input of 16 milliseconds, position.x becomes 21.
    void RunPlayerInput(Entity* e, const PlayerInput& in, bool, bool) override
    {
        FakeObject* o = Of(e);
        o->inputsRun.push_back(in);
        // One step: the position moves by the tick's milliseconds in x.
        o->move.position.x += static_cast<float>(in.milliseconds);
    }
    void SyncPlayerController(Entity* e) override { Of(e)->syncs++; }
    void SetPlayerInputTime(Entity* e, uint32_t time) override { Of(e)->inputTime = time; }
    // The count survives All updates in SetPlayerMove, so tests can see how many influences were
    // marked.
    void MarkPlayerInfluenced(Entity* e) override { Of(e)->move.influenceCount++; }

    std::map<Entity*, FakeObject> objects;
    std::map<int16_t, Entity*> levelObjects;
    std::vector<std::string> calls;

private:
    // The hooks that were installed before this instance and are put back by the destructor.
    NetObjectHooks* previous;
};
