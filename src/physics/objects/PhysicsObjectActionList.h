#pragma once

#include "physics/objects/ObjectAction.h"

#include <cstdint>
#include <memory>
#include <vector>

class KitBody;
class NetMessage;
class Stream;
class havokCollisionListener;

// The actions of one physics object: at most one of each type, in the order
// in which each type first entered. The list owns its actions; an action is
// in the kit world exactly while its body is (added here when the body is in
// one, taken out with the body by the kit, and taken out when it leaves the
// list).
class PhysicsObjectActionList {
public:
    // The body that actions read from a stream or a message are made for.
    explicit PhysicsObjectActionList(KitBody* body = nullptr) : body(body) {}
    ~PhysicsObjectActionList() { ClearActions(); }
    PhysicsObjectActionList(const PhysicsObjectActionList&) = delete;
    PhysicsObjectActionList& operator=(const PhysicsObjectActionList&) = delete;

    KitBody* GetBody() const { return body; }
    void SetBody(KitBody* b) { body = b; }

    POAction* FindAction(int type) const;
    // Takes the action over; an action of the same type leaves the world and
    // is deleted, the new one keeps its place. The new action enters its
    // body's world when the body is in one.
    void SetAction(POAction* action);
    void RemoveAction(int type);
    // Deletes every action, taking those in a world out of it.
    void ClearActions();
    int GetActionCount() const { return static_cast<int>(actions.size()); }
    // Puts every listed action that is in no world into its body's world;
    // called after the body entered one.
    void AddActionsToWorld();
    // Re-creates every action with its values on another body (a rebuilt
    // one) and makes that the list's body; the new actions are in the new
    // body's world when it is in one.
    void MoveActionsTo(KitBody* newBody);

    // The object's own gravity: a gravity action with offset world gravity -
    // wanted gravity, none when the wanted gravity is the world's (within
    // 0.001 on each axis). An existing action takes the new offset in place.
    void SetGravity(const Vector3& worldGravity, const Vector3& wanted);
    Vector3 GetGravity(const Vector3& worldGravity) const;
    // An action switch: the action of the type leaves the list; a fresh one
    // (on) then goes to the end of it.
    void SwitchAction(int type, POAction* fresh);

    // The action-list section of a save stream, with the contact listener's
    // settings. Save: false when the token could not be written.
    bool SaveActions(Stream& stream, const havokCollisionListener* listener) const;
    // Load: false on a wrong token (nothing changes), an unknown type, or a
    // stream that ends early; what was read completely before stays applied.
    // The listener is replaced (or removed) as the section says.
    bool LoadActions(Stream& stream, havokCollisionListener*& listener);

    // The network form of the action of one type.
    void WriteActions(uint32_t type, NetMessage& message) const;
    // Applies one network form; false, with nothing applied, when the
    // message ends before the form does.
    bool ReadActions(NetMessage& message);

private:
    std::vector<std::unique_ptr<POAction>> actions;
    KitBody* body;
};
