/*
 * Reads and writes the player block's fixed input forms, and moves inputs between entities and the
 * wire through gNetObjectHooks.
 */
#include "net/channel/NetMessage.h"
#include "net/channel/NetObjectHooks.h"
#include "net/channel/PlayerInput.h"

void PlayerInput::WriteActionsAndView(NetMessage& msg) const
{
    msg.WriteU32(actions);
    WriteView(msg);
}

void PlayerInput::ReadActionsAndView(NetMessage& msg)
{
    actions = msg.ReadU32();
    ReadView(msg);
}

void PlayerInput::WriteView(NetMessage& msg) const
{
    msg.WriteU16(yaw);
    msg.WriteU16(pitch);
}

void PlayerInput::ReadView(NetMessage& msg)
{
    yaw = msg.ReadU16();
    pitch = msg.ReadU16();
}

PlayerInput PlayerInput::Capture(Entity* entity)
{
    PlayerInput input;
    // A null entity keeps the zero input. A failed hook call discards anything the hook may have
    // written into it.
    if (entity && !gNetObjectHooks->GetPlayerInput(entity, input))
        input = PlayerInput();
    return input;
}

void PlayerInput::Apply(Entity* entity) const
{
    if (entity)
        gNetObjectHooks->SetPlayerInput(entity, *this);
}
