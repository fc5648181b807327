// The action list and its two byte forms. All values little-endian, floats
// IEEE single precision.
//
// Save-stream section:
//   u16 token 24145
//   u8  listener flag (1: three f32 settings of the contact listener follow:
//       least seconds between reports, least speed, glass-breaking mass)
//   u32 record count
//   records in type order 0, 1, 2, 3, 4, 5, 7, each a u8 type and its values:
//     0 gravity offset: 3 x f32
//     1 speed damping: f32 maximum speed, f32 damping speed, f32 factor
//     2 linear movement: 3 x f32 direction, 3 x f32 start point, u8 impulses
//     3, 4, 5, 7: 3 x f32 target (position, velocity, spin, carrying
//       velocity), f32 strength
//
// Network form (one action): u8 type, u8 bool "listed"; when listed and the
// type is known, the record's values follow (the linear-movement flag as a
// bool byte).

#include "physics/objects/PhysicsObjectActionList.h"

#include "core/SaveToken.h"
#include "core/Stream.h"
#include "core/StreamValue.h"
#include "net/channel/NetMessage.h"
#include "physics/kit/KitBody.h"
#include "physics/kit/KitVector.h"
#include "physics/kit/KitWorld.h"
#include "physics/world/havokCollisionListener.h"

#include <algorithm>

namespace {

const int kSavedTypeOrder[] = {PO_ACTION_GRAVITY,         PO_ACTION_SPEED_DAMPING,     PO_ACTION_LINEAR_MOVEMENT,
                               PO_ACTION_POSITION,        PO_ACTION_VELOCITY,          PO_ACTION_ANGULAR_VELOCITY,
                               PO_ACTION_TRANSPORTER};

bool ReadByte(Stream& stream, uint8_t& out)
{
    return stream.Read(&out, 1) == 1;
}

// The values of a record of a known type; false when the stream ends first.
bool ReadRecord(Stream& stream, int type, POActionRecord& record)
{
    if (!ReadFloats(stream, record.values, POActionFloatCount(type)))
        return false;
    return !POActionHasFlag(type) || ReadByte(stream, record.flag);
}

void AddToBodyWorld(POAction* action)
{
    KitWorld* world = action->GetBody()->GetWorld();
    if (world && !action->GetWorld())
        world->AddAction(action);
}

} // namespace

POAction* PhysicsObjectActionList::FindAction(int type) const
{
    for (const auto& a : actions)
        if (a->GetActionType() == type)
            return a.get();
    return nullptr;
}

void PhysicsObjectActionList::SetAction(POAction* action)
{
    if (!action || FindAction(action->GetActionType()) == action)
        return;
    std::unique_ptr<POAction> owned(action);
    AddToBodyWorld(action);
    for (auto& slot : actions)
        if (slot->GetActionType() == action->GetActionType()) {
            // Deleting the old action takes it out of its world.
            slot = std::move(owned);
            return;
        }
    actions.push_back(std::move(owned));
}

void PhysicsObjectActionList::RemoveAction(int type)
{
    auto it = std::find_if(actions.begin(), actions.end(),
                           [type](const std::unique_ptr<POAction>& a) { return a->GetActionType() == type; });
    if (it != actions.end())
        actions.erase(it);
}

void PhysicsObjectActionList::ClearActions()
{
    actions.clear();
}

void PhysicsObjectActionList::AddActionsToWorld()
{
    for (auto& a : actions)
        AddToBodyWorld(a.get());
}

void PhysicsObjectActionList::MoveActionsTo(KitBody* newBody)
{
    body = newBody;
    if (!newBody) {
        ClearActions();
        return;
    }
    for (auto& slot : actions) {
        POActionRecord record;
        slot->GetRecord(record);
        std::unique_ptr<POAction> fresh(CreatePOAction(slot->GetActionType(), newBody, record));
        AddToBodyWorld(fresh.get());
        slot = std::move(fresh);
    }
}

void PhysicsObjectActionList::SetGravity(const Vector3& worldGravity, const Vector3& wanted)
{
    auto* action = static_cast<GravityAction*>(FindAction(PO_ACTION_GRAVITY));
    if (KitEquals3(GetGravity(worldGravity), wanted, 0.001f))
        return;
    if (KitEquals3(wanted, worldGravity, 0.001f))
        RemoveAction(PO_ACTION_GRAVITY);
    else if (action)
        action->SetOffset(worldGravity - wanted);
    else if (body)
        SetAction(new GravityAction(body, worldGravity - wanted));
}

Vector3 PhysicsObjectActionList::GetGravity(const Vector3& worldGravity) const
{
    const auto* action = static_cast<const GravityAction*>(FindAction(PO_ACTION_GRAVITY));
    return action ? worldGravity - action->GetOffset() : worldGravity;
}

void PhysicsObjectActionList::SwitchAction(int type, POAction* fresh)
{
    RemoveAction(type);
    SetAction(fresh);
}

bool PhysicsObjectActionList::SaveActions(Stream& stream, const havokCollisionListener* listener) const
{
    if (!WriteToken(stream, kTokenPhysicsPartActions))
        return false;
    WriteValue(stream, static_cast<uint8_t>(listener ? 1 : 0));
    if (listener) {
        float settings[3];
        listener->GetParameters(settings[0], settings[1], settings[2]);
        WriteFloats(stream, settings, 3);
    }
    int left = GetActionCount();
    WriteValue(stream, static_cast<uint32_t>(left));
    for (int type : kSavedTypeOrder) {
        const POAction* action = FindAction(type);
        if (!action)
            continue;
        POActionRecord record;
        action->GetRecord(record);
        WriteValue(stream, static_cast<uint8_t>(type));
        WriteFloats(stream, record.values, POActionFloatCount(type));
        if (POActionHasFlag(type))
            WriteValue(stream, record.flag);
        --left;
    }
    return left == 0;
}

bool PhysicsObjectActionList::LoadActions(Stream& stream, havokCollisionListener*& listener)
{
    if (!CheckToken(stream, kTokenPhysicsPartActions, kTokenFailPhysicsPartActions))
        return false;
    ClearActions();

    // The listener item is applied only when it was read whole.
    uint8_t hasListener = 0;
    float settings[3];
    if (!ReadByte(stream, hasListener) || (hasListener && !ReadFloats(stream, settings, 3)))
        return false;
    if (listener) {
        listener->Release();
        listener = nullptr;
    }
    if (hasListener && body)
        listener = new havokCollisionListener(body, settings[0], settings[1], settings[2]);

    uint32_t count = 0;
    if (!ReadU32(stream, count))
        return false;
    for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
        uint8_t type = 0;
        POActionRecord record;
        if (!ReadByte(stream, type) || !IsPOActionType(type) || !ReadRecord(stream, type, record))
            return false;
        SetAction(CreatePOAction(type, body, record));
    }
    return true;
}

void PhysicsObjectActionList::WriteActions(uint32_t type, NetMessage& message) const
{
    const POAction* action = FindAction(static_cast<int>(type));
    message.WriteU8(static_cast<uint8_t>(type));
    message.WriteBool(action != nullptr);
    if (!action)
        return;
    POActionRecord record;
    action->GetRecord(record);
    for (int i = 0; i < POActionFloatCount(action->GetActionType()); ++i)
        message.WriteFloat(record.values[i]);
    if (POActionHasFlag(action->GetActionType()))
        message.WriteBool(record.flag != 0);
}

bool PhysicsObjectActionList::ReadActions(NetMessage& message)
{
    if (message.GetRemaining() < 2)
        return false;
    int type = message.ReadU8();
    bool listed = message.ReadBool();
    if (!listed) {
        RemoveAction(type);
        return true;
    }
    if (!IsPOActionType(type))
        return true;
    int floats = POActionFloatCount(type);
    int bytes = floats * 4 + (POActionHasFlag(type) ? 1 : 0);
    if (message.GetRemaining() < bytes)
        return false;
    POActionRecord record;
    for (int i = 0; i < floats; ++i)
        record.values[i] = message.ReadFloat();
    if (POActionHasFlag(type))
        record.flag = message.ReadBool() ? 1 : 0;
    if (POAction* existing = FindAction(type))
        existing->SetRecord(record);
    else
        SetAction(CreatePOAction(type, body, record));
    return true;
}
